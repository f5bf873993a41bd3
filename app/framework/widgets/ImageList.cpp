#include "app/framework/widgets/ImageList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/Event.h"
#include "app/framework/DisplayRects.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Button.h"
#include "foundation/TVXStringUTF8.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;

namespace Quarn::Brushwerk::Framework {

namespace image_list_detail {

constexpr int32_t kUnset = ut::kUnsetLength;

ImageListControl::LayerSourceFinder layer_source_finder = nullptr;

// Text that does not begin with a number leaves `value` alone.
template <typename T>
void ReadNumber(const std::string& text, T& value) {
  if (text.empty()) return;
  std::istringstream in(text);
  T read{};
  if (in >> read) value = read;
}

}  // namespace image_list_detail

namespace ild = image_list_detail;

void ImageListControl::SetLayerSourceFinder(LayerSourceFinder finder) {
  ild::layer_source_finder = finder;
}

ImageListControl::ImageListControl(IFrameworkObject* parent)
    : Object(parent),
      entriesListener_(this),
      scrollUpHandler_(this, -1),
      scrollDownHandler_(this, 1),
      dragHandler_(this) {}

ImageListControl::~ImageListControl() {
  ImageListParts::StopWaitingForContent(&entriesListener_);
  for (Button* button : retiredButtons_) ImageListParts::DisposeEntryButton(button, nullptr);
}

void ImageListControl::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  const auto has = [&attributes](const char* name) { return attributes.count(name) != 0; };
  const auto text = [&attributes](const char* name) -> std::string {
    const auto it = attributes.find(name);
    return it != attributes.end() ? it->second : std::string();
  };
  if (const std::string click = text("onClick"); !click.empty()) clickResponderName_ = click;
  ild::ReadNumber(text("numCols"), numCols_);
  ild::ReadNumber(text("buttonSize"), buttonSize_);
  ild::ReadNumber(text("spacing"), spacing_);
  if (has("scrolling")) {
    scrolling_ = true;
    arrowsForward_ = text("scrolling").find("top") != std::string::npos;
    if (!text("numInView").empty()) {
      ild::ReadNumber(text("numInView"), windowSize_);
      windowSizeSet_ = true;
      needsFit_ = false;
    }
    ild::ReadNumber(text("hold-time"), holdTime_);
    ild::ReadNumber(text("interval-time"), intervalTime_);
  }
  const std::string crop = text("cropThumbnails");
  cropToCenter_ = crop.find("toCenter") != std::string::npos;
  cropLargestSquare_ = crop.find("largestSquare") != std::string::npos;
  largeArrows_ = text("arrow-style").find("large") != std::string::npos;
  if (has("drag-drop")) {
    ild::ReadNumber(text("drag-drop"), dragType_);
    dragDropOn_ = dragType_ != 0;
  }
  if (text("badge") == "true") badgeShown_ = true;
  if (text("badge-align") == "top-left") badgeAlign_ = 6;
  badgeClickName_ = text("badge-click");
  if (!badgeClickName_.empty()) badgeShown_ = true;
  contentSourceName_ = text("content-source");
}

void ImageListControl::Create() {
  Object::Create();
  ImageListParts::BindContentSource(contentSourceName_, &entriesListener_);
}

void ImageListControl::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Object::SetBounds(x, y, width, height);
  if (!windowSizeSet_) {
    CountEntries();
    needsFit_ = true;
  }
  PlaceChildren(height);
}

void ImageListControl::DynamicEntriesListener::OnDataChanged(db::IDataSource* source) {
  auto* list = dynamic_cast<ImageListParts::PromiseListSource*>(source);
  if (list == nullptr) return;
  owner_->contentSource_ = list;
  owner_->RebuildEntries();
  if (owner_->selectionSource_ != nullptr) owner_->OnDataSourceChanged(owner_->selectionSource_);
}

void ImageListControl::OnDataSourceChanged(db::IDataSource* source) {
  auto* key = dynamic_cast<db::TypedDataSource<TVXStringUTF8>*>(source);
  if (key == nullptr) return;
  ScrollIntoView(FindEntryByKey(key->GetValue().ToWString()));
}

bool ImageListControl::CountEntries() {
  entryCount_ = contentSource_ != nullptr ? int32_t(contentSource_->GetValue().size()) : 0;
  // No columns cannot hold a row (and would divide by zero).
  if (entryCount_ == 0 || numCols_ < 1) return false;
  totalRows_ = int32_t(std::ceil(float(entryCount_) / float(numCols_)));
  rowsInView_ = scrolling_ && windowSize_ > 0 ? windowSize_ : totalRows_;
  return true;
}

float ImageListControl::GetSpacing() {
  if (spacing_ != ild::kUnset) return float(spacing_);
  return float(Width().Resolve()) * 0.1f / float(numCols_ + 1);
}

float ImageListControl::GetButtonSize() {
  if (buttonSize_ != ild::kUnset) return float(buttonSize_);
  return (float(Width().Resolve()) - GetSpacing() * float(numCols_ + 1)) / float(numCols_);
}

float ImageListControl::GetContentHeight() {
  const float s = GetSpacing(), b = GetButtonSize();
  if (scrolling_) return 2.0f * float(arrowHeight_) + s + float(windowSize_) * (extraGap_ + s + b);
  return s + float(rowsInView_) * (s + b);
}

float ImageListControl::GetRowWidth() {
  return GetSpacing() + float(numCols_) * (GetSpacing() + GetButtonSize());
}

void ImageListControl::DisposeEntryButtons() {
  for (Button* button : entryButtons_) {
    if (dragDepth_ > 0) {
      // Out of sight and out of the selection, but alive until the drag
      // that one of them started has returned.
      button->Hide();
      if (selectionSource_ != nullptr) selectionSource_->RemoveListener(button);
      // Its key lived in the list that was just replaced.
      button->SetCompareText(nullptr);
      retiredButtons_.push_back(button);
    } else {
      ImageListParts::DisposeEntryButton(button, selectionSource_);
    }
  }
  entryButtons_.clear();
}

void ImageListControl::RebuildEntries() {
  DisposeEntryButtons();
  if (!CountEntries()) return;
  // A shorter list must not leave the window beyond its end (an empty view
  // with an enabled arrow).
  firstVisible_ = std::clamp(firstVisible_, 0, std::max(0, entryCount_ - windowSize_));
  EnsureLabel();
  EnsureGroupBox();
  if (scrolling_) EnsureScrollButtons();
  CreateEntryButtons();
  RefreshEntries();
}

void ImageListControl::EnsureLabel() {
  ImageListParts::EnsureCaptionLabel(GetParent(), Object::GetCaption(), label_, labelHeight_);
}

void ImageListControl::EnsureGroupBox() {
  if (groupBox_ != nullptr) return;
  groupBox_ = ImageListParts::MakeGroupBox(GetParent());
  if (auto* area = dynamic_cast<DragDrop::IArea*>(groupBox_); area != nullptr && dragDropOn_)
    area->SetTarget(this);
}

Button* ImageListControl::MakeArrow(const char* imageFile, ScrollHandler& handler) {
  LayoutAttributes attributes{{"image-button-type", "iconic; colorize"},
                              {"flowable", "false"},
                              {"embed", "true"},
                              {"image-align", "size-to-fit"},
                              {"hold-time", std::to_string(holdTime_)},
                              {"interval-time", std::to_string(intervalTime_)},
                              {"click-on-touch", "true"},
                              {"image-file", imageFile}};
  auto* arrow =
      dynamic_cast<Button*>(ObjectFactory().CreateChildObjects("button", groupBox_, attributes));
  if (arrow == nullptr) return nullptr;
  arrow->GetClickEvent().AddResponder(&handler);
  arrow->GetClickAndHoldEvent().AddResponder(&handler);
  // A drag over an arrow reaches the group box, which scrolls the list.
  if (dragDropOn_) arrow->EnableDragTracking();
  return arrow;
}

void ImageListControl::EnsureScrollButtons() {
  arrowHeight_ = int32_t(ut::GetScreenGeometryMenuBarHeight());
  if (largeArrows_) arrowHeight_ *= 2;
  if (groupBox_ == nullptr) return;
  const char* up = arrowsForward_ ? "ImageList/ArrowUp.png" : "ImageList/ArrowDown.png";
  const char* down = arrowsForward_ ? "ImageList/ArrowDown.png" : "ImageList/ArrowUp.png";
  if (scrollUp_ == nullptr) scrollUp_ = MakeArrow(up, scrollUpHandler_);
  if (scrollDown_ == nullptr) scrollDown_ = MakeArrow(down, scrollDownHandler_);
}

bool ImageListControl::ResolveBindings() {
  clickResponder_ = ImageListParts::FindClickResponder(clickResponderName_);
  const std::string selection = GetDataSourceName();
  selectionSource_ = selection.empty()
                         ? nullptr
                         : db::FindOrCreateDataSource(db::GetDataSourceCollection(), selection);
  return clickResponder_ != nullptr && selectionSource_ != nullptr;
}

void ImageListControl::CreateEntryButtons() {
  if (!entryButtons_.empty() || contentSource_ == nullptr || groupBox_ == nullptr ||
      !ResolveBindings())
    return;
  const ImageListParts::PromiseList& promises = contentSource_->GetValue();
  size_t i = 0;
  for (int32_t row = 0; row < totalRows_; ++row) {
    for (int32_t column = 0; column < numCols_ && i < promises.size(); ++column, ++i) {
      const ut::NativePicturePromise& promise = promises[i];
      auto* button = dynamic_cast<Button*>(ItemFactory::CreateByTag("button", groupBox_));
      if (button == nullptr) continue;
      // The key lives in the content list; the buttons are rebuilt whenever
      // the list changes.
      button->InitDynamic(ut::Rect{0, 0, 1, 1}, Button::kKindIconic, &promise.GetKey(), true);
      if (cropLargestSquare_)
        button->SetImageCrop(Button::kCropLargestSquare);
      else if (cropToCenter_)
        button->SetImageCrop(Button::kCropToCenter);
      else
        button->SetImageAlign(Button::kAlignSizeToFit);
      button->MakeRadioLike();
      button->GetClickEvent().AddResponder(clickResponder_);
      if (dragDropOn_) {
        button->SetDragDrop(true);
        button->GetDragEvent().AddResponder(&dragHandler_);
      }
      selectionSource_->AddListener(button, true);
      button->SetDrawsBackground(false);
      button->SetFlowable(false);
      if (dragDropOn_) button->EnableDragTracking();
      if (ut::NativePicturePromiseKeeper* keeper = promise.GetKeeper())
        button->SetToolTip(keeper->GetName(promise.GetKey()));
      if (badgeShown_) {
        db::IDataSource* state = ild::layer_source_finder != nullptr
                                     ? ild::layer_source_finder(promise.GetKey())
                                     : nullptr;
        button->AttachBadge(L"LayersPalette/Visible.png", L"LayersPalette/Hidden.png", badgeAlign_,
                            20.0f, 3, badgeClickName_, state, &promise.GetKey());
      }
      entryButtons_.push_back(button);
    }
  }
  selectionSource_->AddListener(this, true);
}

void ImageListControl::PlaceChildren(int32_t height) {
  const int32_t w = Width().Resolve(), hSet = Height().Resolve();
  if (w == ild::kUnset || hSet == ild::kUnset || numCols_ < 1) return;
  const float s = GetSpacing(), b = GetButtonSize();
  float h = GetContentHeight();
  if (height > 0) h = float(height);
  const int32_t x = X().Resolve(), y = Y().Resolve();
  if (label_ != nullptr) label_->SetBounds(x, y, w, labelHeight_);
  if (groupBox_ != nullptr) groupBox_->SetBounds(x, labelHeight_, w, int32_t(h));
  if (scrolling_) {
    const float m = ut::GetScreenGeometryMenuBarHeight() / 5.0f;
    const auto top = int32_t(m);
    const auto bottom = int32_t(h - float(arrowHeight_) - 2.0f * m + std::trunc(m));
    const auto arrowWidth = int32_t(float(w) - 2.0f * m);
    if (scrollUp_ != nullptr) {
      scrollUp_->SetBounds(top, arrowsForward_ ? top : bottom, arrowWidth, arrowHeight_);
      scrollUp_->SelectImageSize(arrowHeight_, false);
    }
    if (scrollDown_ != nullptr) {
      scrollDown_->SetBounds(top, arrowsForward_ ? bottom : top, arrowWidth, arrowHeight_);
      scrollDown_->SelectImageSize(arrowHeight_, false);
    }
  }
  if (dragSourceIndex_ >= 0 && insertionIndex_ >= 0)
    PlaceEntriesForDrop(int32_t(s), int32_t(b));
  else
    PlaceEntries(int32_t(s), int32_t(b), int32_t(h));
}

void ImageListControl::PlaceEntries(int32_t s, int32_t b, int32_t h) {
  if (entryCount_ == 0) return;
  float y = float(s);
  int32_t rows = totalRows_;
  int32_t places = entryCount_;
  if (scrolling_) {
    const int32_t a = arrowHeight_;
    if (needsFit_) {
      const int32_t available = h - 3 * s - 2 * a;
      if (available > b) {
        needsFit_ = false;
        const float t = float(available) / float(s + b);
        windowSize_ = int32_t(t);
        extraGap_ = (t - std::trunc(t)) * (float(available) / t) / std::trunc(t);
        RebuildEntries();
      } else {
        windowSize_ = 0;
      }
    }
    y = arrowsForward_ ? float(a + s) : float(h - s - b - a) - extraGap_;
    rows = places = windowSize_;
  }
  // Asking a promise for its picture caches it in the promise; the list's
  // value (keepers and keys) does not change.
  auto* promises = contentSource_ != nullptr
                       ? &const_cast<ImageListParts::PromiseList&>(contentSource_->GetValue())
                       : nullptr;
  int32_t handled = 0;
  for (int32_t row = 0; row < rows; ++row) {
    int32_t x = s;
    for (int32_t column = 0; column < numCols_ && handled < places; ++column, ++handled) {
      const int32_t index = handled + (scrolling_ ? firstVisible_ : 0);
      if (IsValidIndex(index)) {
        Button* button = entryButtons_[size_t(index)];
        button->SetBoundsRect(ut::Rect{x, int32_t(y), b, b});
        button->Show();
        if (promises != nullptr && size_t(index) < promises->size()) {
          if (const ut::NativePicture* picture = (*promises)[size_t(index)].Get())
            button->SetNativePicture(picture);
        }
      }
      x += s + b;
    }
    const float step = float(s + b) + extraGap_;
    y += scrolling_ && !arrowsForward_ ? -step : step;
  }
}

void ImageListControl::RefreshEntries() {
  PlaceChildren();
  if (scrolling_)
    for (Button* button : entryButtons_) button->Hide();
  shownCount_ = 0;
  const int32_t count = scrolling_ ? windowSize_ : entryCount_;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t index = k + (scrolling_ ? firstVisible_ : 0);
    if (!IsValidIndex(index)) continue;
    Button* button = entryButtons_[size_t(index)];
    button->Show();
    button->Refresh();
    ++shownCount_;
  }
  if (scrolling_) UpdateScrollButtons();
}

void ImageListControl::UpdateScrollButtons() {
  bool upOff = false, downOff = false;
  if (windowSize_ >= entryCount_ && shownCount_ == entryCount_) {
    upOff = downOff = true;
  } else {
    upOff = firstVisible_ == 0;
    downOff = firstVisible_ == entryCount_ - windowSize_ || shownCount_ < windowSize_;
  }
  if (scrollUp_ != nullptr) upOff ? scrollUp_->Disable() : scrollUp_->Enable();
  if (scrollDown_ != nullptr) downOff ? scrollDown_->Disable() : scrollDown_->Enable();
}

void ImageListControl::ScrollBy(int32_t step) {
  // A repeat that arrives after its arrow was disabled must not carry the
  // window past either end.
  const int32_t last = std::max(0, entryCount_ - windowSize_);
  firstVisible_ = std::clamp(firstVisible_ + step, 0, last);
  RefreshEntries();
}

void ImageListControl::ScrollIntoView(int32_t index) {
  // A window of no entries can hold none: there is nowhere to scroll to.
  if (!scrolling_ || windowSize_ < 1 || dragging_ || !IsValidIndex(index) || IsIndexInView(index))
    return;
  firstVisible_ = index < firstVisible_ ? index : index - windowSize_ + 1;
  RefreshEntries();
}

int32_t ImageListControl::FindEntryByKey(const std::wstring& key) {
  int32_t found = -1;
  for (size_t i = 0; i < entryButtons_.size(); ++i) {
    const std::wstring* text = entryButtons_[i]->GetCompareText();
    if (text != nullptr && *text == key) found = int32_t(i);
  }
  return found;
}

bool ImageListControl::IsValidIndex(int32_t index) const {
  return index >= 0 && size_t(index) < entryButtons_.size() && index < entryCount_;
}

bool ImageListControl::IsIndexInView(int32_t index) const {
  return index >= firstVisible_ && index < firstVisible_ + windowSize_;
}

// --- drag and drop ---

ImageListControl::ImageListDragDropData::ImageListDragDropData(Button* button, uint32_t type)
    : type_(type) {
  if (const std::wstring* text = button != nullptr ? button->GetCompareText() : nullptr)
    key_ = text->substr(0, kKeyLength - 1);
}

void ImageListControl::ImageListDragDropData::WriteTo(uint8_t* buffer) const {
  std::memset(buffer, 0, kSize);
  std::memcpy(buffer + 4, &type_, 4);
  static_assert(sizeof(wchar_t) == 4, "the record's key is 32-bit characters");
  for (size_t i = 0; i < key_.size() && i < kKeyLength - 1; ++i)
    std::memcpy(buffer + 8 + 4 * i, &key_[i], 4);
  buffer[2056] = dropped_ ? 1 : 0;
}

void ImageListControl::ImageListDragDropData::ReadFrom(const uint8_t* buffer) {
  std::memcpy(&type_, buffer + 4, 4);
  key_.clear();
  for (size_t i = 0; i < kKeyLength - 1; ++i) {
    uint32_t c = 0;
    std::memcpy(&c, buffer + 8 + 4 * i, 4);
    if (c == 0) break;
    key_.push_back(wchar_t(c));
  }
  dropped_ = buffer[2056] != 0;
}

void ImageListControl::ButtonDragEventHandler::OnDrag(db::IEventSender* sender,
                                                      db::IEventArguments*) {
  if (auto* button = dynamic_cast<Button*>(sender)) owner_->DragEntry(button);
}

void ImageListControl::DragEntry(Button* button) {
  ImageListDragDropData data(button, dragType_);
  StartDrag(&data, button->GetMainPicture());
}

bool ImageListControl::StartDrag(DragDrop::IData* data, const ut::NativePicture* image) {
  if (auto* entry = dynamic_cast<ImageListDragDropData*>(data)) {
    dragSourceIndex_ = insertionIndex_ = FindEntryByKey(entry->GetKey());
    dragging_ = true;
    PlaceChildren();
  }
  ++dragDepth_;
  const bool ran = DragDrop::DoDrag(this, data, image);
  // Dropped on another list, which cleared its own marks: these would keep
  // the dragged entry's slot empty and the scrolling held.
  if (ran && dragging_) ForgetDrag();
  if (--dragDepth_ == 0) {
    for (Button* button : retiredButtons_) ImageListParts::DisposeEntryButton(button, nullptr);
    retiredButtons_.clear();
  }
  return ran;
}

void ImageListControl::EndDrag(DragDrop::IData*) {
  ForgetDrag();
}

void ImageListControl::ForgetDrag() {
  ReleaseArrows();
  dragSourceIndex_ = insertionIndex_ = -1;
  dragging_ = false;
  PlaceChildren();
}

bool ImageListControl::CanAcceptDrop(DragDrop::IData* data) {
  auto* entry = dynamic_cast<ImageListDragDropData*>(data);
  // Another list's entry of the same type names a key this list lacks:
  // moving it would insert an empty entry into this list's content.
  return dragDropOn_ && entry != nullptr && entry->GetType() == dragType_ &&
         FindEntryByKey(entry->GetKey()) >= 0;
}

bool ImageListControl::TrackDragOver(const Point& point) {
  insertionIndex_ = IndexAt(point);
  if (!HoverScrollArrows(point)) PlaceChildren();
  return true;
}

bool ImageListControl::HoverScrollArrows(const Point& point) {
  if (!scrolling_ || !arrowsForward_) return false;
  if (point.x == ild::kUnset || point.y == ild::kUnset) {
    // The drag left the list: an arrow it held must stop repeating.
    ReleaseArrows();
    return false;
  }
  const auto g = int32_t(2.0f * GetSpacing());
  const auto over = [&](Button* arrow, bool& hovered) {
    if (arrow == nullptr) return false;
    const ut::Rect r = arrow->GetBounds();
    const int32_t left = r.x - g / 2, top = r.y - g / 2;
    const bool inside = left <= point.x && point.x <= left + r.width + g && top <= point.y &&
                        point.y <= top + r.height + g;
    if (inside && !hovered) arrow->HandleMouseDown();
    if (!inside && hovered) arrow->StopHoldTimer();
    hovered = inside;
    return inside;
  };
  const bool up = over(scrollUp_, upHovered_);
  const bool down = over(scrollDown_, downHovered_);
  return up || down;
}

void ImageListControl::ReleaseArrows() {
  if (upHovered_ && scrollUp_ != nullptr) scrollUp_->StopHoldTimer();
  if (downHovered_ && scrollDown_ != nullptr) scrollDown_->StopHoldTimer();
  upHovered_ = downHovered_ = false;
}

void ImageListControl::DropEntry(const Point& point, DragDrop::IData* data) {
  ReleaseArrows();
  dragSourceIndex_ = insertionIndex_ = -1;
  const int32_t index = IndexAt(point);
  auto* entry = dynamic_cast<ImageListDragDropData*>(data);
  if (entry == nullptr || index < 0) return;
  if (!MoveEntry(entry->GetKey(), index)) return;
  data->MarkDropped();
  dragging_ = false;
}

DragDrop::IData* ImageListControl::CreateDropData() {
  return new ImageListDragDropData(dragType_);
}

int32_t ImageListControl::IndexAt(const Point& point) {
  if (point.x == ild::kUnset || point.y == ild::kUnset || numCols_ < 1 || rowsInView_ < 1)
    return -1;
  const float s = GetSpacing();
  const ut::Rect local = GetLocalBounds();
  const int32_t ox = local.x + int32_t(s * 0.5f);
  const int32_t oy = local.y + int32_t(float(arrowHeight_) + s * 0.5f);
  const auto gw = int32_t(GetRowWidth() - s);
  const auto gh = int32_t(GetContentHeight() - 2.0f * float(arrowHeight_) - s);
  if (gw <= 0 || gh <= 0) return -1;
  int32_t column = 0;
  if (point.x <= ox)
    column = 0;
  else if (point.x >= ox + gw)
    column = numCols_ - 1;
  else
    column = int32_t(float(point.x - ox) / (float(gw) / float(numCols_)));
  int32_t row = -1;
  if (point.y > oy && point.y < oy + gh)
    row = int32_t(float(point.y - oy) / (float(gh) / float(rowsInView_)));
  return IndexOfCell(column, row);
}

int32_t ImageListControl::IndexOfCell(int32_t column, int32_t row) const {
  if (column < 0 || row < 0) return -1;
  if (!scrolling_) return column + row * numCols_;
  return std::min(entryCount_ - 1, firstVisible_ + column + row * numCols_);
}

bool ImageListControl::MoveEntry(const std::wstring& key, int32_t index) {
  if (contentSource_ == nullptr) return false;
  ImageListParts::PromiseList copy = contentSource_->GetValue();
  const auto found = std::find_if(copy.begin(), copy.end(),
                                  [&key](const auto& promise) { return promise.GetKey() == key; });
  // A key this list does not hold moves nothing (it would insert an empty
  // entry into the owner's list).
  if (found == copy.end()) return false;
  const ut::NativePicturePromise moved = *found;
  copy.erase(found);
  if (index >= 0 && size_t(index) < copy.size())
    copy.insert(copy.begin() + index, moved);
  else
    copy.push_back(moved);
  contentSource_->SetValue(copy);
  PlaceChildren();
  return true;
}

void ImageListControl::PlaceEntriesForDrop(int32_t s, int32_t b) {
  if (entryCount_ == 0) return;
  const int32_t visible = std::min(windowSize_, entryCount_);
  std::vector<Button*> window;
  for (int32_t i = firstVisible_; i < firstVisible_ + visible; ++i)
    if (IsValidIndex(i)) window.push_back(entryButtons_[size_t(i)]);
  if (window.empty()) return;
  // The window keeps its size: one button makes room for the empty slot.
  size_t out = 0;
  if (dragSourceIndex_ >= firstVisible_ &&
      dragSourceIndex_ < firstVisible_ + int32_t(window.size()))
    out = size_t(dragSourceIndex_ - firstVisible_);
  else if (dragSourceIndex_ >= firstVisible_ + int32_t(window.size()))
    out = window.size() - 1;
  window[out]->Hide();
  window.erase(window.begin() + std::ptrdiff_t(out));
  const size_t slot =
      size_t(std::clamp(insertionIndex_ - firstVisible_, 0, int32_t(window.size())));
  window.insert(window.begin() + std::ptrdiff_t(slot), nullptr);
  float y = float(s + arrowHeight_);
  for (Button* button : window) {
    if (button != nullptr) button->SetBoundsRect(ut::Rect{s, int32_t(y), b, b});
    y = std::trunc(y + extraGap_ + float(s + b));
  }
  auto& promises = const_cast<ImageListParts::PromiseList&>(contentSource_->GetValue());
  for (int32_t i = firstVisible_; i < firstVisible_ + visible; ++i) {
    if (!IsValidIndex(i) || !entryButtons_[size_t(i)]->IsVisible()) continue;
    Button* button = entryButtons_[size_t(i)];
    if (size_t(i) < promises.size())
      if (const ut::NativePicture* picture = promises[size_t(i)].Get())
        button->SetNativePicture(picture);
    button->Show();
    button->Refresh();
  }
}

}  // namespace Quarn::Brushwerk::Framework
