#include "app/framework/widgets/SimpleImageList.h"

#include <cmath>
#include <sstream>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/Event.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Button.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;

namespace Quarn::Brushwerk::Framework {

namespace simple_image_list_detail {

constexpr int32_t kUnset = ut::kUnsetLength;

// Text that does not begin with a number leaves `value` alone.
void ReadNumber(const std::string& text, int32_t& value) {
  if (text.empty()) return;
  std::istringstream in(text);
  int32_t read = 0;
  if (in >> read) value = read;
}

int32_t CeilDiv(float a, float b) {
  return int32_t(std::ceil(a / b));
}

}  // namespace simple_image_list_detail

namespace sild = simple_image_list_detail;

SimpleImageListControl::SimpleImageListControl(IFrameworkObject* parent)
    : Object(parent), entriesListener_(this) {}

SimpleImageListControl::~SimpleImageListControl() {
  ImageListParts::StopWaitingForContent(&entriesListener_);
}

void SimpleImageListControl::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  const auto text = [&attributes](const char* name) -> std::string {
    const auto it = attributes.find(name);
    return it != attributes.end() ? it->second : std::string();
  };
  if (const std::string click = text("onClick"); !click.empty()) clickResponderName_ = click;
  const std::string crop = text("cropThumbnails");
  cropToCenter_ = crop.find("toCenter") != std::string::npos;
  cropLargestSquare_ = crop.find("largestSquare") != std::string::npos;
  sild::ReadNumber(text("numCols"), fixedColumns_);
  colorize_ = text("colorize") == "true";
  contentSourceName_ = text("content-source");
}

void SimpleImageListControl::Create() {
  Object::Create();
  ImageListParts::BindContentSource(contentSourceName_, &entriesListener_);
}

void SimpleImageListControl::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Object::SetBounds(x, y, width, height);
  if (width != sild::kUnset && height != sild::kUnset) {
    width_ = width;
    height_ = height;
  }
  PlaceChildren();
}

void SimpleImageListControl::DynamicEntriesListener::OnDataChanged(db::IDataSource* source) {
  auto* list = dynamic_cast<ImageListParts::PromiseListSource*>(source);
  if (list == nullptr) return;
  owner_->DisposeEntryButtons();
  owner_->contentSource_ = list;
  owner_->Rebuild();
}

void SimpleImageListControl::DisposeEntryButtons() {
  for (Button* button : entryButtons_) ImageListParts::DisposeEntryButton(button, selectionSource_);
  entryButtons_.clear();
}

void SimpleImageListControl::Rebuild() {
  EnsureLabel();
  EnsureGroupBox();
  CreateEntryButtons();
  ShowEntries();
}

void SimpleImageListControl::EnsureLabel() {
  ImageListParts::EnsureCaptionLabel(GetParent(), Object::GetCaption(), label_, labelHeight_);
}

void SimpleImageListControl::EnsureGroupBox() {
  if (groupBox_ == nullptr) groupBox_ = ImageListParts::MakeGroupBox(GetParent());
}

bool SimpleImageListControl::ResolveBindings() {
  clickResponder_ = ImageListParts::FindClickResponder(clickResponderName_);
  const std::string selection = GetDataSourceName();
  selectionSource_ = selection.empty()
                         ? nullptr
                         : db::FindOrCreateDataSource(db::GetDataSourceCollection(), selection);
  return clickResponder_ != nullptr && selectionSource_ != nullptr;
}

LayoutAttributes SimpleImageListControl::EntryButtonAttributes() const {
  LayoutAttributes attributes{
      {"image-button-type", std::string("iconic; no-background;") + (colorize_ ? "colorize;" : "")},
      {"flowable", "false"},
      {"embed", "true"},
      {"behaviour", "retain-focus;"}};
  if (cropLargestSquare_)
    attributes["image-crop"] = "largest-square";
  else if (cropToCenter_)
    attributes["image-crop"] = "to-center";
  else
    attributes["image-align"] = "size-to-fit";
  return attributes;
}

void SimpleImageListControl::CreateEntryButtons() {
  if (contentSource_ != nullptr) entryCount_ = int32_t(contentSource_->GetValue().size());
  if (!entryButtons_.empty() || entryCount_ == sild::kUnset || entryCount_ < 1 ||
      contentSource_ == nullptr || groupBox_ == nullptr || !ResolveBindings())
    return;
  for (const ut::NativePicturePromise& promise : contentSource_->GetValue()) {
    LayoutAttributes attributes = EntryButtonAttributes();
    auto* button =
        dynamic_cast<Button*>(ObjectFactory().CreateChildObjects("button", groupBox_, attributes));
    if (button == nullptr) continue;
    if (ut::NativePicturePromiseKeeper* keeper = promise.GetKeeper())
      button->SetToolTip(keeper->GetName(promise.GetKey()));
    button->MakeRadioLike();
    // The key lives in the content list; the buttons are rebuilt whenever
    // the list changes.
    button->SetCompareText(&promise.GetKey());
    button->GetClickEvent().AddResponder(clickResponder_);
    selectionSource_->AddListener(button, true);
    entryButtons_.push_back(button);
  }
}

void SimpleImageListControl::ShowEntries() {
  PlaceChildren();
  for (Button* button : entryButtons_) {
    button->Show();
    button->Refresh();
  }
}

void SimpleImageListControl::ComputeGrid() {
  if (width_ == sild::kUnset || height_ == sild::kUnset || entryCount_ == sild::kUnset ||
      entryCount_ == 0)
    return;
  if (fixedColumns_ == sild::kUnset || fixedColumns_ == 0)
    FitGrid();
  else
    FitColumns();
}

void SimpleImageListControl::FitGrid() {
  const int32_t n = entryCount_;
  const int64_t area = int64_t(width_) * int64_t(height_);
  // Whole pixels of area per entry, as the cell is chosen.
  const int64_t perEntry = n > 0 ? area / n : 0;
  const auto d = perEntry > 0 ? int32_t(std::sqrt(double(perEntry))) : 0;
  // Less than a pixel per entry (or no area at all): no grid fits.
  if (d < 1) {
    numCols_ = rows_ = sild::kUnset;
    return;
  }
  const float s = 0.05f * float(d);
  const auto w = float(width_), h = float(height_);
  if (width_ % d < height_ % d) {
    numCols_ = sild::CeilDiv(w, float(d));
    buttonSize_ = (w - float(numCols_ + 1) * s) / float(numCols_);
    rows_ = sild::CeilDiv(float(n), float(numCols_));
  } else {
    rows_ = sild::CeilDiv(h, float(d));
    buttonSize_ = (h - float(rows_ + 1) * s) / float(rows_);
    numCols_ = sild::CeilDiv(float(n), float(rows_));
  }
  spacing_ = s;
  contentWidth_ = float(numCols_) * buttonSize_ + float(numCols_ + 1) * s;
  contentHeight_ = float(rows_) * buttonSize_ + float(rows_ + 1) * s;
}

void SimpleImageListControl::FitColumns() {
  // A negative column count lays out nothing.
  if (fixedColumns_ < 0) {
    numCols_ = rows_ = sild::kUnset;
    return;
  }
  const int32_t k = fixedColumns_;
  numCols_ = k;
  rows_ = sild::CeilDiv(float(entryCount_), float(k));
  const int32_t cw = width_ / k;
  const int32_t ch = height_ / rows_;
  if (ch > cw) {
    spacing_ = 0.05f * float(cw);
    buttonSize_ = (float(width_) - float(k + 1) * spacing_) / float(k);
  } else {
    spacing_ = 0.05f * float(ch);
    buttonSize_ = (float(height_) - float(rows_ + 1) * spacing_) / float(rows_);
  }
  contentWidth_ = float(k) * buttonSize_ + float(k + 1) * spacing_;
  contentHeight_ = float(rows_) * buttonSize_ + float(rows_ + 1) * spacing_;
  offsetX_ = int32_t((float(width_) - contentWidth_) * 0.5f + 0.5f);
  offsetY_ = int32_t(0.5f + (float(height_) - contentHeight_) * 0.5f);
}

void SimpleImageListControl::PlaceChildren() {
  ComputeGrid();
  const int32_t x = X().Resolve(), y = Y().Resolve();
  const int32_t labelHeight = ut::ZeroWhenUnset(labelHeight_);
  if (label_ != nullptr && contentWidth_ != kUnsetFloat)
    label_->SetBounds(x, y, int32_t(contentWidth_), labelHeight);
  if (groupBox_ != nullptr && contentWidth_ != kUnsetFloat && contentHeight_ != kUnsetFloat)
    groupBox_->SetBounds(x + offsetX_, labelHeight + offsetY_, int32_t(contentWidth_),
                         int32_t(contentHeight_));
  PlaceEntries();
}

void SimpleImageListControl::PlaceEntries() {
  if (rows_ == sild::kUnset || numCols_ == sild::kUnset || entryCount_ == sild::kUnset ||
      spacing_ == kUnsetFloat || buttonSize_ == kUnsetFloat || entryCount_ < 1 ||
      entryButtons_.empty() || contentSource_ == nullptr)
    return;
  const float s = spacing_, b = buttonSize_;
  // Asking a promise for its picture caches it in the promise; the list's
  // value (keepers and keys) does not change.
  auto& promises = const_cast<ImageListParts::PromiseList&>(contentSource_->GetValue());
  size_t i = 0;
  float cy = s;
  for (int32_t row = 0; row < rows_ && i < entryButtons_.size(); ++row) {
    float cx = s;
    for (int32_t column = 0; column < numCols_ && i < entryButtons_.size(); ++column, ++i) {
      Button* button = entryButtons_[i];
      button->SetBoundsRect(ut::Rect{int32_t(cx), int32_t(cy), int32_t(b), int32_t(b)});
      button->Show();
      if (i < promises.size()) {
        if (const ut::NativePicture* picture = promises[i].Get()) button->SetNativePicture(picture);
      }
      cx += b + s;
    }
    cy += b + s;
  }
}

}  // namespace Quarn::Brushwerk::Framework
