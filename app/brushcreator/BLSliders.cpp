#include "app/brushcreator/BLSliders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/brushes/BrushControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/services/NumberFormat.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocRedraw.h"
#include "app/views/ViewZoom.h"
#include "platform/toolbox/theme.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace {

void to_pstring(const char* text, unsigned char out[256]) {
  const size_t n = std::min<size_t>(std::strlen(text), 255);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, text, n);
}

}  // namespace

void ScaleSliderLabel(int32_t value, unsigned char out[256], bool unit) {
  const auto percent = float(std::pow(10.0, double(value) / 65536.0) * 100.0);
  // Half away from zero, as the percentage formatting rounds.
  const auto rounded = int16_t(std::lround(percent));
  char text[16];
  std::snprintf(text, sizeof text, unit ? "%d%%" : "%d", int(rounded));
  to_pstring(text, out);
}

void BrushSizeSliderLabel(int32_t value, unsigned char out[256], bool) {
  char text[32];
  std::snprintf(text, sizeof text, "%4.1f", std::exp(double(value) / 65536.0));
  strip_leading_blanks(text);
  localize_decimal_point(text);
  to_pstring(text, out);
}

namespace bl_sliders_detail {

// The slider is still drawing when the zoom's redraw (and the scroll that
// recentres it) sets and clears the window's clip: it gets its own back.
class SavedDrawingState {
 public:
  explicit SavedDrawingState(bw::platform::WindowRef window) {
    if (bw::platform::GetThemeDrawingState(window, &state_) != bw::platform::kNoErr)
      state_ = nullptr;
  }
  ~SavedDrawingState() {
    if (state_ != nullptr) bw::platform::SetThemeDrawingState(state_, true);
  }
  SavedDrawingState(const SavedDrawingState&) = delete;
  SavedDrawingState& operator=(const SavedDrawingState&) = delete;

 private:
  bw::platform::ThemeDrawingState state_ = nullptr;
};

}  // namespace bl_sliders_detail

void ScaleSliderChanged() {
  BwrkEditArea* area = AsBwrkEditArea(current_edit_area());
  if (area == nullptr || area->document == nullptr) return;
  const bl_sliders_detail::SavedDrawingState saved(area->platform_window());
  const double zoom =
      std::pow(10.0, double(area->document->view_layout.zoom_slider_value) / 65536.0);
  bw::views::set_view_scale(int32_t(std::lround(zoom * 65536.0)), area, false, nullptr, false);
  redraw_document_window(*area);
}

BLScaleSlider::BLScaleSlider(const QDRect& frame, EditArea* area) : BLSlider(frame), area_(area) {
  SetPicture(kScaleSliderPicture);
  if (area != nullptr && area->document != nullptr)
    SetBoundValue(&area->document->view_layout.zoom_slider_value);
  SetMinimum(kScaleSliderMinimum);
  SetMaximum(kScaleSliderMaximum);
  SetScale(kScaleSliderStep);
  SetChangeCallback(&ScaleSliderChanged);
  SetLabelCallback(&ScaleSliderLabel);
}

BLBrushSizeSlider::BLBrushSizeSlider(const QDRect& frame) : BLSlider(frame) {
  SetPicture(kSizeSliderPicture);
  SetBoundValue(&brush_control_state().size);
  SetMinimum(kSizeSliderMinimum);
  SetMaximum(kSizeSliderMaximum);
  SetScale(kSizeSliderStep);
  SetLabelCallback(&BrushSizeSliderLabel);
}

void BLBrushSizeSlider::BroadcastValue() {
  notify_layer_data_source(kBrushSizeSource, *GetBoundValue(), 0);
  apply_brush_size(true);
  record_brush_parameter32(kBrushSizeCommand,
                           int32_t(double(current_brush_variant().radius) * 65536.0 + 0.5));
  build_brush_if_needed(true);
  BLSlider::BroadcastValue();
}

}  // namespace Quarn::Brushwerk::BrushCreator
