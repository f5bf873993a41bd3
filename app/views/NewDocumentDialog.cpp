#include "app/views/NewDocumentDialog.h"

#include <cmath>
#include <memory>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentWindows.h"
#include "app/framework/widgets/Button.h"
#include "app/services/ApplicationDefaults.h"
#include "app/services/StringTables.h"
#include "app/views/dialogs/NewImageDialog.h"
#include "app/windows/Dialog.h"

namespace new_document_dialog_detail {

constexpr float kMaxPixels = 5100.0f;
constexpr float kMinPixels = 1.0f;
constexpr float kCmPerInch = 2.54f;

// The value of a float source, 0 for any other.
float float_value(Quarn::Brushwerk::DataBinding::IDataSource* source) {
  auto* f = dynamic_cast<Quarn::Brushwerk::DataBinding::DataSource<float>*>(source);
  return f != nullptr ? f->GetValue() : 0.0f;
}

int16_t short_value(Quarn::Brushwerk::DataBinding::IDataSource* source) {
  auto* s = dynamic_cast<Quarn::Brushwerk::DataBinding::DataSource<int16_t>*>(source);
  return s != nullptr ? s->GetValue() : int16_t(-1);
}

// A pixel count as the document takes it: toward zero, within 16 bits.
int16_t whole_pixels(float pixels) {
  const double t = std::trunc(static_cast<double>(pixels));
  if (!(t > -32768.0)) return -32768;
  if (t > 32767.0) return 32767;
  return static_cast<int16_t>(t);
}

}  // namespace new_document_dialog_detail

namespace nddd = new_document_dialog_detail;

NewDocumentDialogData::NewDocumentDialogData()
    : resolutionFormat("Dialog-FileNew-Resolution-Format", &ppiFormatter, false),
      resolutionUnit("Dialog-FileNew-ResUnit", 0, true),
      dimensionFormat("Dialog-FileNew-Dim-Format", &pixelFormatter, false),
      width("Dialog-FileNew-Width", 800.0f, true),
      height("Dialog-FileNew-Height", 600.0f, true),
      dimensionUnit("Dialog-FileNew-DimUnit", 0, true),
      orientation("Dialog-FileNew-Orientation", true, true),
      name("Dialog-FileNew-Name", std::wstring(), false) {
  ppiFormatter.SetMaximum(600.0f);
  ppiFormatter.SetMinimum(50.0f);
  ppcmFormatter.SetMaximum(600.0f / nddd::kCmPerInch);
  ppcmFormatter.SetMinimum(50.0f / nddd::kCmPerInch);
  ppcmFormatter.SetScale(nddd::kCmPerInch);
  pixelFormatter.SetMaximum(nddd::kMaxPixels);
  pixelFormatter.SetMinimum(nddd::kMinPixels);

  const float initial = Quarn::Brushwerk::ApplicationDefaults::Instance().Get<float>(
      "Dialog-FileNew-Resolution-Default", 96.0f);
  resolution = std::make_unique<DataSource<float>>("Dialog-FileNew-Resolution", initial, true);

  resolutionBinding_.Bind(resolution.get(), this, &NewDocumentDialogData::OnResolutionChanged,
                          true);
  resolutionUnitBinding_.Bind(&resolutionUnit, this,
                              &NewDocumentDialogData::OnResolutionUnitChanged, true);
  dimensionUnitBinding_.Bind(&dimensionUnit, this, &NewDocumentDialogData::OnDimensionUnitChanged,
                             true);
  // The same numbering as every other new document.
  name.SetValue(UTF8ToWString(bw::views::default_document_name()));
}

// The bindings leave their sources first (members go in reverse order);
// the persistent sources then store their values.
NewDocumentDialogData::~NewDocumentDialogData() = default;

void NewDocumentDialogData::OnResolutionChanged(IDataSource* source) {
  const float r = nddd::float_value(source);
  // A resolution the formatters never let through (a damaged preference)
  // would make every size bound infinite: the bounds stay as they were.
  if (!(r > 0.0f)) return;
  inchFormatter.SetScale(r);
  inchFormatter.SetMaximum(nddd::kMaxPixels / r);
  inchFormatter.SetMinimum(nddd::kMinPixels / r);
  const float perCm = r / nddd::kCmPerInch;
  cmFormatter.SetScale(perCm);
  cmFormatter.SetMaximum(nddd::kMaxPixels / perCm);
  cmFormatter.SetMinimum(nddd::kMinPixels / perCm);
  dimensionFormat.NotifyListeners();
}

void NewDocumentDialogData::OnResolutionUnitChanged(IDataSource* source) {
  switch (nddd::short_value(source)) {
    case kFileNewPerInch:
      resolutionFormat.SetValue(&ppiFormatter);
      break;
    case kFileNewPerCentimetre:
      resolutionFormat.SetValue(&ppcmFormatter);
      break;
    default:
      break;
  }
  dimensionFormat.NotifyListeners();
}

void NewDocumentDialogData::OnDimensionUnitChanged(IDataSource* source) {
  switch (nddd::short_value(source)) {
    case kFileNewPixels:
      dimensionFormat.SetValue(&pixelFormatter);
      break;
    case kFileNewInches:
      resolution->NotifyListeners();
      dimensionFormat.SetValue(&inchFormatter);
      break;
    case kFileNewCentimetres:
      resolution->NotifyListeners();
      dimensionFormat.SetValue(&cmFormatter);
      break;
    default:
      break;
  }
}

namespace new_document_dialog_detail {

// 1 OK (`result` written), 0 Cancel, -1 without the layout.
int16_t run_file_new(FileNewDialogResult& result) {
  NewDocumentDialogData data;
  bool accepted = false;
  {
    std::unique_ptr<Quarn::Brushwerk::Framework::Dialog> dialog(
        Quarn::Brushwerk::Framework::LoadDialogLayout("File New Dialog"));
    if (!dialog) return -1;
    Quarn::Brushwerk::Framework::IFrameworkObject* pressed = dialog->DoModal();
    accepted = pressed != nullptr && pressed == dialog->GetDefaultButton();
  }
  if (!accepted) return 0;
  const bool landscape = data.orientation.GetValue();
  const float across = landscape ? data.width.GetValue() : data.height.GetValue();
  const float down = landscape ? data.height.GetValue() : data.width.GetValue();
  result.width = nddd::whole_pixels(across);
  result.height = nddd::whole_pixels(down);
  result.widthUnit = int16_t(data.dimensionUnit.GetValue() + 1);
  result.heightUnit = result.widthUnit;
  result.paperColor = current_paper_colour();
  result.resolution = data.resolution->GetValue();
  result.resolutionUnit = int16_t(data.resolutionUnit.GetValue() + 1);
  result.name = TVXStringUTF8(data.name.GetValue());
  result.flag = 0;
  return 1;
}

}  // namespace new_document_dialog_detail

bool RunFileNewDialog(FileNewDialogResult& result) {
  return new_document_dialog_detail::run_file_new(result) == 1;
}

int16_t RunNewDialogForCommand(NewDocumentSettings* settings, uint32_t* paper, std::string* name) {
  if (settings == nullptr || paper == nullptr || name == nullptr) return -1;
  if (!IsFeatureEnabled("FileNewDialog"))
    return run_new_image_dialog_for_file_new(settings, paper, name);
  FileNewDialogResult result;
  const int16_t answer = new_document_dialog_detail::run_file_new(result);
  if (answer != 1) return answer;
  settings->width = result.width;
  settings->height = result.height;
  settings->resolution = result.resolution;
  settings->width_unit = result.widthUnit;
  settings->height_unit = result.heightUnit;
  settings->resolution_unit = result.resolutionUnit;
  *paper = result.paperColor;
  *name = result.name.UTF8String();
  return 1;
}
