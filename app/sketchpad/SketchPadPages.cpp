#include "app/sketchpad/SketchPadPages.h"

#include <sys/stat.h>

#include <cmath>
#include <utility>

#include "app/databinding/SharedNames.h"
#include "app/document/model/Picture.h"
#include "app/framework/widgets/Button.h"
#include "app/sketchpad/Sketchbook.h"
#include "app/sketchpad/SketchbookCommands.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Scriblo {

namespace sketch_pad_pages_detail {

constexpr float kCmPerInch = 2.54f;
constexpr float kLeastPixels = 1.0f;
constexpr float kMostPixels = 5100.0f;
// Free default names are looked for this many times at most.
constexpr int32_t kNameTries = 150;

std::unique_ptr<SketchPageMoreThanOne>& more_than_one() {
  static std::unique_ptr<SketchPageMoreThanOne> source;
  return source;
}

bool exists(const std::wstring& path) {
  struct stat st {};
  return ::stat(WStringToUTF8(path).c_str(), &st) == 0;
}

}  // namespace sketch_pad_pages_detail

using namespace sketch_pad_pages_detail;

int32_t to_fixed(double value) {
  return int32_t(value * 65536.0 + 0.5);
}

// ---- The page-count flag -----------------------------------------------------

SketchPageMoreThanOne::SketchPageMoreThanOne()
    : DataSource<bool>(DataBinding::kSourceMoreThanOneSketchbookPage, false, false) {}

void SketchPageMoreThanOne::OnDataChanged(DataBinding::IDataSource* /*source*/) {
  Sketchbook* book = Sketchbook::ExistingInstance();
  SetValue(book != nullptr && book->PageCount() >= 2);
}

SketchPageMoreThanOne& SketchPageMoreThanOne::Instance() {
  std::unique_ptr<SketchPageMoreThanOne>& source = more_than_one();
  if (source == nullptr) source = std::make_unique<SketchPageMoreThanOne>();
  return *source;
}

void SketchPageMoreThanOne::Destroy() {
  more_than_one().reset();
}

// ---- Thumbnail clicks --------------------------------------------------------

SketchbookNavigationResponder::SketchbookNavigationResponder(Sketchbook* book)
    : EventResponder(DataBinding::kResponderOnSketchbookNavigatePage), book_(book) {}

void SketchbookNavigationResponder::HandleEvent(DataBinding::IEvent* /*event*/,
                                                DataBinding::IEventSender* sender,
                                                DataBinding::IEventArguments* /*arguments*/) {
  auto* button = dynamic_cast<Framework::Button*>(sender);
  if (button == nullptr) return;
  const std::wstring* key = button->GetCompareText();
  if (key == nullptr) return;
  Navigate(*key);
}

void SketchbookNavigationResponder::Navigate(const std::wstring& pageId) {
  canvas* shown = book_->CurrentPicture();
  if (shown != nullptr && shown->change_marker.changed != 0)
    book_->SavePageImage(shown, shown->file_name, true);
  book_->SaveCurrentPage(true);
  if (!book_->SwitchToPage(TVXStringUTF8(pageId))) {
    // The selection goes back to the page still shown.
    book_->SetCurrentPageId(shown != nullptr ? shown->file_name : book_->CurrentPageId());
    book_->CurrentPage().NotifyListeners();
  }
  show_sketchbook_warnings(*book_);
}

// ---- The new-page and new-book dialogs ---------------------------------------

class NewPageBookDialogData::Reflect : public DataBinding::IDataListener {
 public:
  Reflect(NewPageBookDialogData* target, void (NewPageBookDialogData::*member)())
      : target_(target), member_(member) {}
  void OnDataChanged(DataBinding::IDataSource* /*source*/) override { (target_->*member_)(); }

 private:
  NewPageBookDialogData* target_;
  void (NewPageBookDialogData::*member_)();
};

NewPageBookDialogData::NewPageBookDialogData(Sketchbook* book)
    : EventResponder(DataBinding::kResponderOnSketchbookSaveLocation),
      resolutionFormat("Dialog-New-Resolution-Format", &ppiFormatter, false),
      resolution("Dialog-New-Resolution", to_fixed(Sketchbook::DefaultBookParams().resolution),
                 book == nullptr),
      resUnit("Dialog-New-ResUnit", 0, book == nullptr),
      dimFormat("Dialog-New-Dim-Format", &pixelFormatter, false),
      width("Dialog-New-Width", to_fixed(Sketchbook::DefaultBookParams().width), book == nullptr),
      height("Dialog-New-Height", to_fixed(Sketchbook::DefaultBookParams().height),
             book == nullptr),
      dimUnit("Dialog-New-DimUnit", 0, book == nullptr),
      name("Dialog-New-Name", DefaultSketchbookName(book == nullptr), false),
      saveLocation("Dialog-New-SaveLocation", DefaultSaveLocation(), true) {
  ppiFormatter.SetMinimum(50.0f);
  ppiFormatter.SetMaximum(600.0f);
  ppcmFormatter.SetMinimum(50.0f / kCmPerInch);
  ppcmFormatter.SetMaximum(600.0f / kCmPerInch);
  ppcmFormatter.SetScale(kCmPerInch);
  pixelFormatter.SetMinimum(kLeastPixels);
  pixelFormatter.SetMaximum(kMostPixels);
  inchFormatter.SetPrecision(2);
  cmFormatter.SetPrecision(2);
  if (book != nullptr) {
    const SketchbookParams& p = book->Params();
    resolution.SetValue(to_fixed(p.resolution));
    resUnit.SetValue(p.res_unit);
    width.SetValue(to_fixed(p.width));
    height.SetValue(to_fixed(p.height));
    dimUnit.SetValue(p.dim_unit);
  } else {
    std::wstring folder = saveLocation.GetValue();
    if (!folder.empty() && folder.back() != L'/') folder += L'/';
    for (int32_t i = 0; i < kNameTries; ++i) {
      if (!exists(folder + name.GetValue() + BookExtension())) break;
      name.SetValue(DefaultSketchbookName(true));
    }
  }
  SetRanges(float(resolution.GetValue()) / 65536.0f);
  onResolution_ = std::make_unique<Reflect>(this, &NewPageBookDialogData::OnResolutionChanged);
  onResUnit_ = std::make_unique<Reflect>(this, &NewPageBookDialogData::OnResUnitChanged);
  onDimUnit_ = std::make_unique<Reflect>(this, &NewPageBookDialogData::OnDimUnitChanged);
  resolution.AddListener(onResolution_.get(), true);
  resUnit.AddListener(onResUnit_.get(), true);
  dimUnit.AddListener(onDimUnit_.get(), true);
}

NewPageBookDialogData::~NewPageBookDialogData() {
  resolution.RemoveListener(onResolution_.get());
  resUnit.RemoveListener(onResUnit_.get());
  dimUnit.RemoveListener(onDimUnit_.get());
}

void NewPageBookDialogData::SetRanges(float r) {
  if (r <= 0.0f) return;
  inchFormatter.SetScale(r);
  inchFormatter.SetMinimum(kLeastPixels / r);
  inchFormatter.SetMaximum(kMostPixels / r);
  const float perCm = r / kCmPerInch;
  cmFormatter.SetScale(perCm);
  cmFormatter.SetMinimum(kLeastPixels / perCm);
  cmFormatter.SetMaximum(kMostPixels / perCm);
}

void NewPageBookDialogData::OnResolutionChanged() {
  const float r = float(resolution.GetValue()) / 65536.0f;
  const float g = inchFormatter.GetScale();
  SetRanges(r);
  // A size typed in inches or centimetres keeps its physical size when the
  // resolution changes: the pixels follow.
  if (std::fabs(r - g) > 0.0001f && g > 0.00001f && dimUnit.GetValue() != kDimPixels) {
    const auto keep = [&](DataSource<int32_t>& side) {
      const double pixels = double(side.GetValue()) / 65536.0 * double(r) / double(g);
      side.SetValue(int32_t(pixels * 65536.0 + 0.5));
    };
    keep(width);
    keep(height);
  }
  dimFormat.NotifyListeners();
}

void NewPageBookDialogData::OnResUnitChanged() {
  switch (resUnit.GetValue()) {
    case kResPerInch:
      resolutionFormat.SetValue(&ppiFormatter);
      break;
    case kResPerCentimetre:
      resolutionFormat.SetValue(&ppcmFormatter);
      break;
    default:
      break;
  }
  resolutionFormat.NotifyListeners();
}

void NewPageBookDialogData::OnDimUnitChanged() {
  switch (dimUnit.GetValue()) {
    case kDimPixels:
      dimFormat.SetValue(&pixelFormatter);
      break;
    case kDimInches:
      resolution.NotifyListeners();
      dimFormat.SetValue(&inchFormatter);
      break;
    case kDimCentimetres:
      resolution.NotifyListeners();
      dimFormat.SetValue(&cmFormatter);
      break;
    default:
      break;
  }
}

int16_t NewPageBookDialogData::WidthPixels() const {
  return int16_t((width.GetValue() + 0x8000) >> 16);
}

int16_t NewPageBookDialogData::HeightPixels() const {
  return int16_t((height.GetValue() + 0x8000) >> 16);
}

double NewPageBookDialogData::ResolutionPpi() const {
  return double(resolution.GetValue()) / 65536.0;
}

}  // namespace Quarn::Brushwerk::Scriblo
