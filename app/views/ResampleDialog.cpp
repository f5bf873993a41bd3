#include "app/views/ResampleDialog.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/document/model/Picture.h"
#include "app/framework/widgets/Button.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/windows/Dialog.h"

namespace resample_dialog_detail {

constexpr float kMaxPixels = 5100.0f;
constexpr float kMinPixels = 1.0f;
constexpr double kMinResolution = 50.0;
constexpr double kMaxResolution = 600.0;
constexpr float kCmPerInch = 2.54f;

// A number as 16.16: the integer part of x * 65536 + 0.5, within 32 bits.
int32_t to_fixed(double x) {
  const double k = std::trunc(x * 65536.0 + 0.5);
  if (!(k > -2147483648.0)) return INT32_MIN;
  if (k > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(k);
}

double from_fixed(int32_t v) {
  return static_cast<double>(v) / 65536.0;
}

// Whole pixels: add one half, truncate.
double whole(double pixels) {
  return std::trunc(pixels + 0.5);
}

int16_t short_value(Quarn::Brushwerk::DataBinding::IDataSource* source) {
  auto* s = dynamic_cast<Quarn::Brushwerk::DataBinding::DataSource<int16_t>*>(source);
  return s != nullptr ? s->GetValue() : int16_t(-1);
}

// A 16.16 pixel count rounded to the nearest pixel, within 16 bits.
int16_t rounded_pixels(int32_t fixed) {
  const int32_t pixels = int32_t((int64_t(fixed) + 0x8000) >> 16);
  return int16_t(std::clamp<int32_t>(pixels, INT16_MIN, INT16_MAX));
}

}  // namespace resample_dialog_detail

namespace rdd = resample_dialog_detail;

int16_t ResampleUnitIndexForCode(int16_t code) {
  switch (code) {
    case kSizeCodePixels:
      return kResamplePixels;
    case kSizeCodeInches:
      return kResampleInches;
    case kSizeCodeCentimetres:
      return kResampleCentimetres;
    case kSizeCodePercent:
      return kResamplePercent;
    default:
      return -1;
  }
}

int16_t ResampleUnitCodeForIndex(int16_t index) {
  switch (index) {
    case kResamplePixels:
      return kSizeCodePixels;
    case kResampleInches:
      return kSizeCodeInches;
    case kResampleCentimetres:
      return kSizeCodeCentimetres;
    case kResamplePercent:
      return kSizeCodePercent;
    default:
      return -1;
  }
}

ResampleDialogData::ResampleDialogData(double width, double height, double resolution)
    : resolutionFormat("Dialog-Resample-Resolution-Format", &ppiFormatter, false),
      resolution("Dialog-Resample-Resolution", rdd::to_fixed(96.0), true),
      resolutionUnit("Dialog-Resample-ResUnit", 0, true),
      widthFormat("Dialog-Resample-Width-Format", &pixelFormatter, false),
      heightFormat("Dialog-Resample-Height-Format", &pixelFormatter, false),
      startingSizeFormat("Dialog-Resample-OriginalSize-Format", &startingSizeFormatter, false),
      startingResolutionFormat("Dialog-Resample-OriginalResolution-Format",
                               &startingResolutionFormatter, false),
      width("Dialog-Resample-Width", rdd::to_fixed(800.0), true),
      height("Dialog-Resample-Height", rdd::to_fixed(600.0), true),
      dimensionUnit("Dialog-Resample-DimUnit", 0, true),
      constrain("Dialog-Resample-Constrain", false, false),
      startingWidth("Dialog-Resample-OriginalWidth", rdd::to_fixed(width), false),
      startingHeight("Dialog-Resample-OriginalHeight", rdd::to_fixed(height), false),
      startingResolution("Dialog-Resample-OriginalResolution", rdd::to_fixed(resolution), false),
      documentWidth_(width),
      documentHeight_(height),
      documentResolution_(resolution),
      currentWidth_(width),
      currentHeight_(height),
      currentResolution_(resolution) {
  for (FloatDataFormatter* f : {&ppiFormatter, &ppcmFormatter, &inchFormatter, &cmFormatter,
                                &widthPercentFormatter, &heightPercentFormatter})
    f->SetPrecision(2);
  ppiFormatter.SetMaximum(600.0f);
  ppiFormatter.SetMinimum(50.0f);
  ppcmFormatter.SetMaximum(600.0f / rdd::kCmPerInch);
  ppcmFormatter.SetMinimum(50.0f / rdd::kCmPerInch);
  ppcmFormatter.SetScale(rdd::kCmPerInch);
  pixelFormatter.SetMaximum(rdd::kMaxPixels);
  pixelFormatter.SetMinimum(rdd::kMinPixels);
  inchFormatter.SetMaximum(rdd::kMaxPixels / 96.0f);
  inchFormatter.SetMinimum(rdd::kMinPixels / 96.0f);
  cmFormatter.SetMaximum(rdd::kMaxPixels / 96.0f * rdd::kCmPerInch);
  cmFormatter.SetMinimum(rdd::kMinPixels / 96.0f * rdd::kCmPerInch);
  // Percent of the starting size; the larger side reaches 5100 pixels.
  const double larger = std::max(width, height);
  const float percentMaximum = larger > 0.0 ? float(rdd::kMaxPixels / larger * 100.0) : 0.0f;
  widthPercentFormatter.SetScale(float(width / 100.0));
  widthPercentFormatter.SetMaximum(percentMaximum);
  widthPercentFormatter.SetMinimum(1.0f);
  heightPercentFormatter.SetScale(float(height / 100.0));
  heightPercentFormatter.SetMaximum(percentMaximum);
  heightPercentFormatter.SetMinimum(1.0f);

  resolutionBinding_.Bind(&this->resolution, this, &ResampleDialogData::OnResolutionChanged, true);
  resolutionUnitBinding_.Bind(&resolutionUnit, this, &ResampleDialogData::OnResolutionUnitChanged,
                              true);
  dimensionUnitBinding_.Bind(&dimensionUnit, this, &ResampleDialogData::OnDimensionUnitChanged,
                             true);
  widthBinding_.Bind(&this->width, this, &ResampleDialogData::OnWidthChanged, true);
  heightBinding_.Bind(&this->height, this, &ResampleDialogData::OnHeightChanged, true);
  constrainBinding_.Bind(&constrain, this, &ResampleDialogData::OnConstrainChanged, true);
  ready_ = true;
}

// The bindings leave their sources first; the persistent sources then
// store their values.
ResampleDialogData::~ResampleDialogData() = default;

void ResampleDialogData::OnResolutionChanged(IDataSource* /*source*/) {
  const double r = rdd::from_fixed(resolution.GetValue());
  currentResolution_ = r;
  // A resolution the formatters never let through (a damaged preference)
  // would make every size bound infinite: the bounds stay as they were.
  if (!(r > 0.0)) return;
  const float rf = float(r);
  inchFormatter.SetScale(rf);
  inchFormatter.SetMaximum(rdd::kMaxPixels / rf);
  inchFormatter.SetMinimum(rdd::kMinPixels / rf);
  const float perCm = rf / rdd::kCmPerInch;
  cmFormatter.SetScale(perCm);
  cmFormatter.SetMaximum(rdd::kMaxPixels / perCm);
  cmFormatter.SetMinimum(rdd::kMinPixels / perCm);
  widthFormat.NotifyListeners();
  heightFormat.NotifyListeners();
}

void ResampleDialogData::OnResolutionUnitChanged(IDataSource* source) {
  switch (rdd::short_value(source)) {
    case kResamplePerInch:
      resolutionFormat.SetValue(&ppiFormatter);
      break;
    case kResamplePerCentimetre:
      resolutionFormat.SetValue(&ppcmFormatter);
      break;
    default:
      break;
  }
  widthFormat.NotifyListeners();
  heightFormat.NotifyListeners();
}

void ResampleDialogData::OnDimensionUnitChanged(IDataSource* source) {
  switch (rdd::short_value(source)) {
    case kResamplePixels:
      widthFormat.SetValue(&pixelFormatter);
      heightFormat.SetValue(&pixelFormatter);
      break;
    case kResampleInches:
      resolution.NotifyListeners();
      widthFormat.SetValue(&inchFormatter);
      heightFormat.SetValue(&inchFormatter);
      break;
    case kResampleCentimetres:
      resolution.NotifyListeners();
      widthFormat.SetValue(&cmFormatter);
      heightFormat.SetValue(&cmFormatter);
      break;
    case kResamplePercent:
      widthFormat.SetValue(&widthPercentFormatter);
      heightFormat.SetValue(&heightPercentFormatter);
      break;
    default:
      break;
  }
}

void ResampleDialogData::OnWidthChanged(IDataSource* /*source*/) {
  SizeChanged(width, true);
}

void ResampleDialogData::OnHeightChanged(IDataSource* /*source*/) {
  SizeChanged(height, false);
}

void ResampleDialogData::SizeChanged(DataSource<int32_t>& changed, bool isWidth) {
  const double fresh = rdd::whole(rdd::from_fixed(changed.GetValue()));
  double& current = isWidth ? currentWidth_ : currentHeight_;
  if (!ready_ || fresh <= 0.0 || fresh == rdd::whole(current)) return;
  ready_ = false;
  const int16_t unit = dimensionUnit.GetValue();
  if (unit == kResamplePixels || unit == kResamplePercent) constrain.SetValue(false);
  const double documentSide = isWidth ? documentWidth_ : documentHeight_;
  if (constrain.GetValue()) {
    // The pixels stay; the resolution takes the change of physical size.
    current = documentSide;
    changed.SetValue(rdd::to_fixed(documentSide));
    const double r =
        std::clamp(current * currentResolution_ / fresh, rdd::kMinResolution, rdd::kMaxResolution);
    resolution.SetValue(rdd::to_fixed(r));
    currentResolution_ = r;
  } else {
    // The proportions stay.
    const double otherDocumentSide = isWidth ? documentHeight_ : documentWidth_;
    const double other =
        documentSide > 0.0 ? rdd::whole(otherDocumentSide * fresh / documentSide) : 0.0;
    DataSource<int32_t>& otherSource = isWidth ? height : width;
    (isWidth ? currentHeight_ : currentWidth_) = other;
    otherSource.SetValue(rdd::to_fixed(other));
    current = fresh;
    changed.SetValue(rdd::to_fixed(fresh));
  }
  ready_ = true;
}

void ResampleDialogData::OnConstrainChanged(IDataSource* /*source*/) {
  if (!constrain.GetValue()) return;
  ready_ = false;
  width.SetValue(rdd::to_fixed(documentWidth_));
  height.SetValue(rdd::to_fixed(documentHeight_));
  resolution.SetValue(rdd::to_fixed(documentResolution_));
  currentWidth_ = documentWidth_;
  currentHeight_ = documentHeight_;
  currentResolution_ = documentResolution_;
  ready_ = true;
}

bool RunResampleDialog(ResampleDialogResult& result) {
  const canvas* document = get_current_picture();
  if (document == nullptr) return false;
  ResampleDialogData data(document->width, document->height, document->resolution);
  const int16_t widthUnit = document->resolution_settings[1];
  const int16_t heightUnit = document->resolution_settings[2];
  data.dimensionUnit.SetValue(
      ResampleUnitIndexForCode(widthUnit == heightUnit ? widthUnit : general_unit_preference()));
  // Resolution unit codes are 1 per inch and 2 per centimetre; a document
  // without one (an older file) shows per inch rather than no unit at all.
  data.resolutionUnit.SetValue(document->resolution_settings[3] == 2 ? kResamplePerCentimetre
                                                                     : kResamplePerInch);
  data.width.SetValue(rdd::to_fixed(document->width));
  data.height.SetValue(rdd::to_fixed(document->height));
  data.resolution.SetValue(rdd::to_fixed(document->resolution));
  bool accepted = false;
  {
    std::unique_ptr<Quarn::Brushwerk::Framework::Dialog> dialog(
        Quarn::Brushwerk::Framework::LoadDialogLayout("Resample Dialog"));
    if (!dialog) return false;
    Quarn::Brushwerk::Framework::IFrameworkObject* pressed = dialog->DoModal();
    accepted = pressed != nullptr && pressed == dialog->GetDefaultButton();
  }
  if (!accepted) return false;
  result.width = rdd::rounded_pixels(data.width.GetValue());
  result.height = rdd::rounded_pixels(data.height.GetValue());
  result.resolution = rdd::from_fixed(data.resolution.GetValue());
  result.sizeUnit = ResampleUnitCodeForIndex(data.dimensionUnit.GetValue());
  result.resolutionUnit = int16_t(data.resolutionUnit.GetValue() + 1);
  result.constrain = data.constrain.GetValue();
  return true;
}
