#include "app/windows/CanvasSizeDialogData.h"

#include <cmath>

namespace Quarn::Brushwerk::Framework {

namespace canvas_size_dialog_detail {

// Pixels in 16.16: x * 65536 + 0.5, truncated.
int32_t to_fixed(float pixels) {
  return int32_t(std::trunc(double(pixels) * 65536.0 + 0.5));
}

void set_scaled_bounds(FloatDataFormatter& formatter, float scale) {
  formatter.SetScale(scale);
  formatter.SetMaximum(kCanvasSizeLargestSide / scale);
  formatter.SetMinimum(1.0f / scale);
  formatter.SetPrecision(2);
}

}  // namespace canvas_size_dialog_detail

using namespace canvas_size_dialog_detail;

CanvasSizeDialogData::CanvasSizeDialogData(float width, float height, float resolution)
    : originalFormat_(kCanvasSizeOriginalFormatSource, &originalFormatter_, false),
      format_(kCanvasSizeFormatSource, &pixelFormatter_, false),
      originalWidth_(kCanvasSizeOriginalWidth, to_fixed(width), false),
      originalHeight_(kCanvasSizeOriginalHeight, to_fixed(height), false),
      newSize_(kCanvasSizeNewSize, 65536, false),
      newWidth_(kCanvasSizeNewWidth, originalWidth_.GetValue(), false),
      newHeight_(kCanvasSizeNewHeight, originalHeight_.GetValue(), false),
      unit_(kCanvasSizeUnit, kCanvasUnitPixels, false) {
  pixelFormatter_.SetMaximum(kCanvasSizeLargestSide);
  pixelFormatter_.SetMinimum(1.0f);
  const float ppi = std::isfinite(resolution) && resolution > 0.0f ? resolution : 72.0f;
  set_scaled_bounds(inchFormatter_, ppi);
  set_scaled_bounds(centimetreFormatter_, ppi / 2.54f);
  unitBinding_.Bind(&unit_, this, &CanvasSizeDialogData::OnUnitChanged, true);
}

void CanvasSizeDialogData::OnUnitChanged(DataBinding::IDataSource* /*source*/) {
  IDataFormatter* chosen = nullptr;
  switch (unit_.GetValue()) {
    case kCanvasUnitPixels:
      chosen = &pixelFormatter_;
      break;
    case kCanvasUnitInches:
      chosen = &inchFormatter_;
      break;
    case kCanvasUnitCentimetres:
      chosen = &centimetreFormatter_;
      break;
    default:
      return;
  }
  format_.SetValue(chosen);
}

}  // namespace Quarn::Brushwerk::Framework
