#include "app/framework/mac/RecentBrushBar.h"

#include <algorithm>
#include <cstdio>

#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantComparison.h"
#include "app/brushes/VariantLists.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/KeyedValues.h"
#include "app/framework/ObjectFactory.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "foundation/Saturate.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Framework {

namespace recent_brush_bar_detail {

TrackerPictureProvider g_picture_provider = nullptr;
bool g_told_no_pictures = false;

int32_t count_of(BLTrackerBuddy* list) {
  return list != nullptr ? static_cast<int32_t>(std::min<size_t>(list->count(), INT32_MAX)) : 0;
}

std::wstring display_name(BLTrackerBuddy* list, int32_t n) {
  const BLTrackerItem* item = list->item_at(n);
  if (item == nullptr) return {};
  // A display name is at most 255 characters, as the list stores it.
  const std::string& name = item->display_name.empty() ? item->name : item->display_name;
  return SystemStringToWString(name.substr(0, 255));
}

// Brush buttons start with the normal colour, with no alpha.
constexpr uint32_t kButtonBackground = 0xFF000000u | Brush_MRU::kFavoritesColor;

void listen_to(DataBinding::IDataListener* listener, const std::string& name) {
  // Not told at once: before the bar's first layout there is nothing to
  // place.
  if (DataBinding::IDataSource* source =
          DataBinding::FindOrCreateDataSource(DataBinding::GetDataSourceCollection(), name))
    source->AddListener(listener, false);
}

}  // namespace recent_brush_bar_detail

namespace rbb = recent_brush_bar_detail;

void SetTrackerPictureProvider(TrackerPictureProvider provider) {
  rbb::g_picture_provider = provider;
}

const Utility::NativePicture* TrackerItemPicture(BLTrackerBuddy* list, int32_t n) {
  BLTrackerItem* item = list != nullptr ? list->item_at(n) : nullptr;
  if (item == nullptr) return nullptr;
  if (item->picture == nullptr) {
    const std::vector<uint32_t> nib = opaque_preview_pixels(tracker_item_nib(*item));
    if (nib.size() == size_t(kNibPreviewSize) * kNibPreviewSize) {
      item->picture = std::make_shared<const Utility::PixelPicture>(nib.data(), kNibPreviewSize,
                                                                    kNibPreviewSize);
    }
  }
  return item->picture.get();
}

const Utility::NativePicture* TrackerPicture(BLTrackerBuddy* list, int32_t n) {
  return rbb::g_picture_provider != nullptr ? rbb::g_picture_provider(list, n) : nullptr;
}

TrackerBinding::TrackerBinding(Brush_MRU* bar) : bar_(bar) {
  rbb::listen_to(this, DataBinding::kSourceBrushTrackerSource);
}

void TrackerBinding::OnDataChanged(DataBinding::IDataSource*) {
  bar_->LayoutButtons();
}

FavoritesBinding::FavoritesBinding(Brush_MRU* bar) : bar_(bar) {
  rbb::listen_to(this, DataBinding::kSourceBrushFavoritesSource);
}

void FavoritesBinding::OnDataChanged(DataBinding::IDataSource*) {
  bar_->LayoutButtons();
  bar_->KeepFavorites();
}

const std::string& Brush_MRU::ButtonDragEventHandler::GetName() const {
  static const std::string kAnonymous;
  return kAnonymous;
}

void Brush_MRU::ButtonDragEventHandler::HandleEvent(DataBinding::IEvent*,
                                                    DataBinding::IEventSender* sender,
                                                    DataBinding::IEventArguments*) {
  if (auto* button = dynamic_cast<Button*>(sender)) bar_->BeginFavoriteDrag(button);
}

const std::string& Brush_MRU::ButtonEventHandler::GetName() const {
  static const std::string kAnonymous;
  return kAnonymous;
}

void Brush_MRU::ButtonEventHandler::HandleEvent(DataBinding::IEvent*,
                                                DataBinding::IEventSender* sender,
                                                DataBinding::IEventArguments*) {
  if (auto* button = dynamic_cast<Button*>(sender)) bar_->ClickButton(button);
}

Brush_MRU::Brush_MRU(IFrameworkObject* parent) : Object(parent) {}

Brush_MRU::~Brush_MRU() {
  trackerBinding_.reset();
  favoritesBinding_.reset();
  // The placeholder is no favourite.
  RemoveDropPlaceholder();
  KeepFavorites();
}

void Brush_MRU::KeepFavorites() {
  // A list never read from its file is not written over it, and one with
  // the placeholder in it waits for the drag's end.
  if (ownFavorites_ != nullptr && !reload_ && dropIndex_ < 0) ownFavorites_->write_file();
}

void Brush_MRU::CreateLists() {
  trackerBinding_.reset();
  favoritesBinding_.reset();
  // Each list's counter is registered before its binding looks it up, so
  // the binding follows the list's own counter.
  recentList_ = &get_tracker_buddy();
  trackerBinding_ = std::make_unique<TrackerBinding>(this);
  ownFavorites_ = std::make_unique<BLTrackerBuddy>(DataBinding::kSourceBrushFavoritesSource,
                                                   kFavoritesFileName);
  favoritesList_ = ownFavorites_.get();
  favoritesBinding_ = std::make_unique<FavoritesBinding>(this);
  reload_ = true;
}

void Brush_MRU::OnNotify(const std::string& name, NotifyArguments& arguments) {
  if (name == "drawer-toggle") {
    const auto found = arguments.find(name);
    const std::string value = found != arguments.end() ? found->second : std::string();
    if (!value.empty()) {
      drawerOpen_ = value == "open";
      favoritesColor_ = drawerOpen_ ? kFavoritesColorDrawerOpen : kFavoritesColor;
      ApplyFavoritesColor();
      Refresh();
    }
  } else if (name == "drawer-drag") {
    const auto found = arguments.find(name);
    if (found != arguments.end() && !found->second.empty()) {
      dragging_ = found->second == "start";
      Refresh();
    }
  }
  Object::OnNotify(name, arguments);
}

int32_t Brush_MRU::GetFavoritesHeight() const {
  int64_t height = int64_t(yInset_) + buttonSize_ - 1;
  if (shownFavorites_ > 0)
    height += gap_ + int64_t(shownFavorites_) * (int64_t(buttonSize_) + gap_);
  return saturate_to_int32(height);
}

int32_t Brush_MRU::GetRecentsHeight() {
  const int64_t height = int64_t(Utility::ZeroWhenUnset(Height().Resolve())) - (int64_t(gap_) + 3) -
                         GetFavoritesHeight();
  return saturate_to_int32(height);
}

void Brush_MRU::ApplyFavoritesColor() {
  const uint32_t pixel = 0xFF000000u | favoritesColor_;
  const size_t shown = size_t(std::max<int32_t>(shownFavorites_, 0));
  for (size_t j = 0; j < shown && j < buttons_.size(); ++j)
    buttons_[buttons_.size() - 1 - j]->SetBackgroundColor(pixel);
  if (auto* add = dynamic_cast<Button*>(addButton_)) add->SetBackgroundColor(pixel);
}

void Brush_MRU::ClickButton(Button* button) {
  const auto at = std::find(buttons_.begin(), buttons_.end(), button);
  if (at == buttons_.end()) return;
  const ButtonEntry entry = entries_[size_t(at - buttons_.begin())];
  if (entry.list == nullptr || entry.entryNumber < 1 ||
      entry.entryNumber > rbb::count_of(entry.list))
    return;
  entry.list->select_item(entry.entryNumber);
  if (recentList_ != nullptr) recentList_->add_current_variant();
  Tools::choose_tool(Tools::kBrushTool);
}

const Brush_MRU::ButtonEntry* Brush_MRU::EntryOf(const Button* button) const {
  const auto at = std::find(buttons_.begin(), buttons_.end(), button);
  return at != buttons_.end() ? &entries_[size_t(at - buttons_.begin())] : nullptr;
}

bool Brush_MRU::IsNewFavorite(const BrushEntry& entry) {
  if (favoritesList_ == nullptr) return false;
  const auto count = int32_t(std::min<size_t>(favoritesList_->count(), INT32_MAX));
  for (int32_t n = 1; n <= count; ++n)
    if (n != dropIndex_ + 1 && !CompareVariants(favoritesList_->item_at(n)->variant, entry.variant))
      return false;
  return true;
}

void Brush_MRU::ShowDropPlaceholder(int32_t index) {
  if (index == dropIndex_) return;
  RemoveDropPlaceholder();
  if (index < 0 || index > shownFavorites_ || favoritesList_ == nullptr ||
      favoritesList_->count() >= kTrackerCapacity)
    return;
  dropIndex_ = index;
  BLTrackerItem placeholder;
  copy_brush_variant(&placeholder.variant, &current_brush_variant());
  favoritesList_->insert_item(std::move(placeholder), size_t(index));
}

void Brush_MRU::RemoveDropPlaceholder() {
  if (dropIndex_ < 0) return;
  const int32_t n = dropIndex_ + 1;
  dropIndex_ = -1;
  if (favoritesList_ != nullptr) favoritesList_->delete_item_at(n);
}

void Brush_MRU::SetAddIcon(bool add) {
  addIcon_ = add;
  if (auto* button = dynamic_cast<Button*>(addButton_))
    button->SetImageFile(add ? L"drawer-icon-add.png" : L"drawer-icon-remove.png");
}

bool Brush_MRU::IsInFavoritesArea(int32_t, int32_t, bool) {
  return false;
}

int32_t Brush_MRU::GetFavoriteDropIndex(int32_t, int32_t, bool) {
  return -1;
}

void Brush_MRU::BeginFavoriteDrag(Button*) {}

bool Brush_MRU::FavoritesAreaContains(int32_t x, int32_t y) {
  // While a favourite is dragged out the add button's place is no drop
  // place: it shows the remove picture there.
  const int64_t margin = addIcon_ ? 0 : int64_t(buttonSize_) + gap_;
  const int64_t left = GetOriginX();
  const int64_t bottom = int64_t(GetOriginY()) + Utility::ZeroWhenUnset(Height().Resolve());
  return x > left && x < left + Utility::ZeroWhenUnset(Width().Resolve()) &&
         y > bottom - GetFavoritesHeight() && y < bottom - margin;
}

int32_t Brush_MRU::FavoriteDropIndexAt(int32_t y) {
  // The point's depth below the top of the favourites area, walked in
  // places from the inset; the placeholder's own place is not counted.
  const int64_t depth =
      int64_t(y) + GetFavoritesHeight() - GetOriginY() - Utility::ZeroWhenUnset(Height().Resolve());
  int64_t position = yInset_;
  int32_t count = 0;
  for (int32_t i = 0; i < shownFavorites_ && position < depth; ++i) {
    position += int64_t(buttonSize_) + gap_;
    if (i != dropIndex_) ++count;
  }
  return std::max<int32_t>(0, std::min<int32_t>(count, shownFavorites_ - 1));
}

void Brush_MRU::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  ReadNumber(attributes["x-button-inset"], xInset_);
  ReadNumber(attributes["y-button-inset"], yInset_);
  ReadNumber(attributes["y-button-offset"], gap_);
}

int32_t Brush_MRU::GetOriginX() {
  return Utility::ZeroWhenUnset(X().Resolve());
}

int32_t Brush_MRU::GetOriginY() {
  return Utility::ZeroWhenUnset(Y().Resolve());
}

void Brush_MRU::Relayout() {
  Object::Relayout();
  SetBounds(X().Resolve(), Y().Resolve(), Width().Resolve(), Height().Resolve());
  UpdateMetrics();
  CreateButtons();
  LayoutButtons();
}

void Brush_MRU::UpdateMetrics() {
  const int64_t width = Utility::ZeroWhenUnset(Width().Resolve());
  const int64_t height = Utility::ZeroWhenUnset(Height().Resolve());
  buttonSize_ =
      static_cast<int32_t>(std::clamp<int64_t>(width - 2 * int64_t(xInset_), 0, INT32_MAX));
  const int64_t step = int64_t(buttonSize_) + gap_;
  const int64_t places = step > 0 ? (height - 2 * int64_t(yInset_) - gap_) / step - 1 : 0;
  capacity_ = static_cast<int32_t>(std::clamp<int64_t>(places, 0, INT32_MAX));
}

void Brush_MRU::CreateButtons() {
  if (!buttons_.empty()) return;
  for (int32_t i = 0; i < capacity_; ++i) {
    auto* button = dynamic_cast<Button*>(ItemFactory::CreateByTag("button", this));
    if (button == nullptr) break;
    button->Width().Set(buttonSize_);
    button->Height().Set(buttonSize_);
    button->Create();
    button->Hide();
    button->SetBackgroundColor(rbb::kButtonBackground);
    button->GetClickEvent().AddResponder(&buttonHandler_);
    button->GetDragEvent().AddResponder(&dragHandler_);
    buttons_.push_back(button);
  }
  entries_.assign(buttons_.size(), ButtonEntry{});
  if (addButton_ != nullptr) return;
  auto* add = dynamic_cast<Button*>(ItemFactory::CreateByTag("button", this));
  if (add == nullptr) return;
  // Not embedded in the bar's pane: like the brush buttons, it is placed
  // in the bar's own coordinate space, which embedding would offset again.
  std::map<std::string, std::string> attributes{
      {"tool-tip", "General|Favorites Tooltip"},
      {"onClick", "proxy: function='Toggle Variant Lock';"},
      {"bg-color", "0x00F6F6F6"},
      {"image-file", "drawer-icon-add.png"},
      {"behaviour", "toggle; retain-focus;"},
      {"image-button-type", "iconic; no-background"},
      {"width", std::to_string(buttonSize_)},
      {"height", std::to_string(buttonSize_)}};
  add->ReadLayoutAttributes(attributes);
  add->Create();
  addButton_ = add;
}

void Brush_MRU::ShowEntry(size_t index, BLTrackerBuddy* list, int32_t n, bool favourite, int32_t x,
                          int32_t y) {
  Button* button = buttons_[index];
  if (rbb::g_picture_provider != nullptr) {
    button->SetNativePicture(rbb::g_picture_provider(list, n));
  } else if (!rbb::g_told_no_pictures) {
    rbb::g_told_no_pictures = true;
    std::fprintf(stderr, "brushwerk: brush pictures not available\n");
  }
  entries_[index] = ButtonEntry{list, n};
  button->SetDragDrop(favourite);
  button->SetToolTip(rbb::display_name(list, n));
  button->SetPosition(x, y);
  button->Show();
  // The background keeps the favourites' colour with no alpha (the top
  // byte of a pixel word is 255 minus alpha), so the fill shows nothing.
  if (favourite) button->SetBackgroundColor(0xFF000000u | favoritesColor_);
}

void Brush_MRU::LayoutButtons() {
  if (reload_) {
    reload_ = false;
    // Read without publishing: the bindings are not told of the reading.
    if (recentList_ != nullptr) recentList_->read_file(false);
    if (favoritesList_ != nullptr) favoritesList_->read_file(false);
  }
  int32_t recent = rbb::count_of(recentList_);
  int32_t favourites = rbb::count_of(favoritesList_);
  // There cannot be more places than buttons: a bar grown taller keeps the
  // buttons it made first.
  const int32_t places = std::min<int32_t>(
      capacity_, static_cast<int32_t>(std::min<size_t>(buttons_.size(), INT32_MAX)));
  if (favourites >= places) favourites = places > 0 ? places - 1 : 0;
  if (recent + favourites > places && recent != 0) recent = places - favourites;
  shownRecent_ = recent;
  shownFavorites_ = favourites;

  for (Button* button : buttons_) button->Hide();

  const int32_t x = static_cast<int32_t>(int64_t(GetOriginX()) + xInset_);
  int64_t y = int64_t(GetOriginY()) + yInset_;
  for (int32_t n = 1; n <= recent; ++n) {
    ShowEntry(size_t(n - 1), recentList_, n, false, x, static_cast<int32_t>(y));
    y += int64_t(buttonSize_) + gap_;
  }

  const int64_t addY =
      int64_t(GetOriginY()) + Utility::ZeroWhenUnset(Height().Resolve()) - buttonSize_ - 5;
  addButtonRect_ = Rect{x, static_cast<int32_t>(addY), buttonSize_, buttonSize_};
  if (addButton_ != nullptr) addButton_->SetPosition(addButtonRect_.x, addButtonRect_.y);

  y = addY - gap_ - buttonSize_;
  for (int32_t j = 0; j < favourites; ++j) {
    ShowEntry(buttons_.size() - 1 - size_t(j), favoritesList_, favourites - j, true, x,
              static_cast<int32_t>(y));
    y -= int64_t(buttonSize_) + gap_;
  }
  Refresh();
}

void reset_recent_brush_bar_for_tests() {
  rbb::g_told_no_pictures = false;
}

}  // namespace Quarn::Brushwerk::Framework
