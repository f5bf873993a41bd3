// The brush bar: a narrow column of square brush buttons. The upper part
// shows the recently used variants top down in the tracker list's order;
// the lower part the favourites, stacked upwards from the favourites (add)
// button at the foot of the bar. The two lists share the places,
// favourites first but never all of them, so a recent brush always keeps
// one as soon as there is one.
//
// Each brush button has an entry record (which list, which entry) kept by
// the bar beside it; a record with no list or an entry below 1 acts on
// nothing. Positions are in the bar's own coordinate space (the bar's x and
// y included), as the bar's siblings are. The pictures of the entries come
// from the brush library's picture provider (SetTrackerPictureProvider);
// until one is installed the buttons show none.
//
// CreateLists gives the bar its two lists: the recent list is the brush
// tracker's (get_tracker_buddy), whose change counter is
// "brush-tracker-source", and the favourites list ("brush-favorites-source",
// "Favorites.xml") is the bar's own, written back to its file after each
// announced change and when the bar goes; both are read from their files
// at the next layout. The two bindings
// lay the buttons out again whenever either counter changes. A click on a
// brush button makes its entry's variant current, records it in the recent
// list and picks the brush tool; the add button at the foot runs "Toggle
// Variant Lock". A drag gesture on a favourite hands the button to
// BeginFavoriteDrag (the native bar runs the drag).
//
// While a brush is dragged over the favourites, a placeholder (the current
// variant without names) stands in the favourites list where it would
// land. A full list shows none: the list would push its last favourite out
// for good to make room for it. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/brushes/BrushTracker.h"
#include "app/brushes/FavouriteBrush.h"
#include "app/databinding/DataListener.h"
#include "app/databinding/EventResponder.h"
#include "app/framework/NativePicture.h"
#include "app/framework/Object.h"
#include "app/framework/widgets/Button.h"

namespace Quarn::Brushwerk::Framework {

// The picture of entry `n` (1-based) of `list`, made on first request and
// owned by the provider; null when it cannot be made.
using TrackerPictureProvider = const Utility::NativePicture* (*)(BLTrackerBuddy* list, int32_t n);
void SetTrackerPictureProvider(TrackerPictureProvider provider);
// The brush library's picture of entry `n` of `list`: its variant's nib
// preview (tracker_item_nib), made on first request and kept by the entry;
// null for no entry or an entry without a preview. The framework's wiring
// installs it as the provider.
const Utility::NativePicture* TrackerItemPicture(BLTrackerBuddy* list, int32_t n);
// The provider's picture of the entry; null without a provider.
const Utility::NativePicture* TrackerPicture(BLTrackerBuddy* list, int32_t n);

class Brush_MRU;

// The listeners of the lists' change counters: each change lays the bar's
// buttons out again; the counter's value is not used.
class TrackerBinding : public DataBinding::IDataListener {
 public:
  explicit TrackerBinding(Brush_MRU* bar);
  void OnDataChanged(DataBinding::IDataSource* source) override;

 private:
  Brush_MRU* bar_;
};

class FavoritesBinding : public DataBinding::IDataListener {
 public:
  explicit FavoritesBinding(Brush_MRU* bar);
  void OnDataChanged(DataBinding::IDataSource* source) override;

 private:
  Brush_MRU* bar_;
};

class Brush_MRU : public Object {
 public:
  struct ButtonEntry {
    BLTrackerBuddy* list = nullptr;
    int32_t entryNumber = 0;
  };
  // The favourites' background colour while the drawer is closed and open.
  static constexpr uint32_t kFavoritesColor = 0xF6F6F6u;
  static constexpr uint32_t kFavoritesColorDrawerOpen = 0xFEFEFEu;
  // The outline of the two areas the native bar draws behind the buttons.
  static constexpr uint32_t kFrameColor = 0xD4D4D4u;

  explicit Brush_MRU(IFrameworkObject* parent);
  ~Brush_MRU() override;

  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  // "drawer-toggle": "open" gives the favourites and the add button the
  // open drawer's colour, any other non-empty value the normal one.
  // "drawer-drag": "start" marks a brush drag under way, any other
  // non-empty value its end. Either redraws the bar.
  void OnNotify(const std::string& name, NotifyArguments& arguments) override;
  // The bar's own two lists and their bindings; the lists are read at the
  // next layout. A list that cannot be made stays null and shows nothing.
  void CreateLists();
  // Object's relayout, the bounds applied, the metrics, the buttons (the
  // first time), the layout.
  void Relayout() override;

  virtual int32_t GetOriginX();
  virtual int32_t GetOriginY();

  // Button size from the width, the number of places from the height.
  void UpdateMetrics();
  // As many brush buttons as there are places, once: while none exist;
  // and the add button, once.
  void CreateButtons();
  void LayoutButtons();

  // The two lists (not owned; null: an empty list) and the add button.
  void SetRecentList(BLTrackerBuddy* list) { recentList_ = list; }
  void SetFavoritesList(BLTrackerBuddy* list) { favoritesList_ = list; }
  BLTrackerBuddy* GetRecentList() const { return recentList_; }
  BLTrackerBuddy* GetFavoritesList() const { return favoritesList_; }
  void SetAddButton(Object* button) { addButton_ = button; }
  Object* GetAddButton() const { return addButton_; }
  // The lists are to be read from their files at the next layout.
  void RequestReload() { reload_ = true; }
  bool IsReloadPending() const { return reload_; }
  void SetFavoritesColor(uint32_t rgb) { favoritesColor_ = rgb & 0x00FFFFFFu; }

  // The heights of the favourites area at the foot of the bar (it grows
  // with the favourites shown) and of the recent area above it; the bottom
  // margin (gap + 3) lies between them.
  int32_t GetFavoritesHeight() const;
  int32_t GetRecentsHeight();
  bool IsDrawerOpen() const { return drawerOpen_; }
  bool IsDragging() const { return dragging_; }
  void SetDragging(bool on) { dragging_ = on; }

  // The placeholder at 0-based `index` of the favourites (nothing when it is
  // there already); an index below 0 or past the favourites shown removes
  // it. The drop index is -1 while there is none.
  void ShowDropPlaceholder(int32_t index);
  void RemoveDropPlaceholder();
  int32_t GetDropIndex() const { return dropIndex_; }
  // Writes the bar's own favourites list to its file (after every announced
  // change and when the bar goes: nothing else keeps them).
  void KeepFavorites();
  // The add button shows the add picture (true) or, while a favourite is
  // dragged out, the remove picture.
  void SetAddIcon(bool add);
  bool IsAddIcon() const { return addIcon_; }

  // Whether (x, y) lies in the favourites area, and the favourite place a
  // drop there takes; `global` points are the screen's, else the bar's own
  // coordinates. The native bar answers; here nothing is in the area.
  virtual bool IsInFavoritesArea(int32_t x, int32_t y, bool global);
  virtual int32_t GetFavoriteDropIndex(int32_t x, int32_t y, bool global);
  // A drag gesture began on `button`; the native bar drags its favourite.
  virtual void BeginFavoriteDrag(Button* button);

  int32_t GetButtonSize() const { return buttonSize_; }
  int32_t GetCapacity() const { return capacity_; }
  int32_t GetShownRecent() const { return shownRecent_; }
  int32_t GetShownFavorites() const { return shownFavorites_; }
  Rect GetAddButtonRect() const { return addButtonRect_; }
  uint32_t GetFavoritesColor() const { return favoritesColor_; }
  const std::vector<Button*>& GetButtons() const { return buttons_; }
  const ButtonEntry* GetButtonEntry(size_t index) const {
    return index < entries_.size() ? &entries_[index] : nullptr;
  }
  // Called each time the bar should be drawn again.
  virtual void Refresh() {}

 protected:
  // The two questions above in the bar's own coordinates.
  bool FavoritesAreaContains(int32_t x, int32_t y);
  int32_t FavoriteDropIndexAt(int32_t y);
  // True when the favourites list exists and no favourite but the
  // placeholder holds the entry's variant.
  bool IsNewFavorite(const BrushEntry& entry);
  // The entry a button shows (null for a button not of the bar's).
  const ButtonEntry* EntryOf(const Button* button) const;

 private:
  // The click of a brush button acts on the entry it shows.
  class ButtonEventHandler : public DataBinding::IEventResponder {
   public:
    explicit ButtonEventHandler(Brush_MRU* bar) : bar_(bar) {}
    const std::string& GetName() const override;
    void HandleEvent(DataBinding::IEvent* event, DataBinding::IEventSender* sender,
                     DataBinding::IEventArguments* arguments) override;

   private:
    Brush_MRU* bar_;
  };

  // A drag began on a brush button.
  class ButtonDragEventHandler : public DataBinding::IEventResponder {
   public:
    explicit ButtonDragEventHandler(Brush_MRU* bar) : bar_(bar) {}
    const std::string& GetName() const override;
    void HandleEvent(DataBinding::IEvent* event, DataBinding::IEventSender* sender,
                     DataBinding::IEventArguments* arguments) override;

   private:
    Brush_MRU* bar_;
  };

  void ClickButton(Button* button);
  void ApplyFavoritesColor();
  void ShowEntry(size_t index, BLTrackerBuddy* list, int32_t n, bool favourite, int32_t x,
                 int32_t y);

  Rect addButtonRect_{0, 0, 0, 0};
  bool reload_ = false;
  Object* addButton_ = nullptr;
  BLTrackerBuddy* recentList_ = nullptr;
  BLTrackerBuddy* favoritesList_ = nullptr;
  std::vector<Button*> buttons_;
  std::vector<ButtonEntry> entries_;
  int32_t xInset_ = 5;
  int32_t yInset_ = 10;
  int32_t gap_ = 5;
  int32_t buttonSize_ = 0;
  int32_t capacity_ = 0;
  int32_t shownFavorites_ = 0;
  int32_t shownRecent_ = 0;
  uint32_t favoritesColor_ = kFavoritesColor;
  int32_t dropIndex_ = -1;
  bool drawerOpen_ = false;
  bool addIcon_ = true;
  bool dragging_ = false;
  // The favourites list CreateLists made; the bindings, declared after it,
  // detach before it goes.
  std::unique_ptr<BLTrackerBuddy> ownFavorites_;
  std::unique_ptr<TrackerBinding> trackerBinding_;
  std::unique_ptr<FavoritesBinding> favoritesBinding_;
  ButtonEventHandler buttonHandler_{this};
  ButtonDragEventHandler dragHandler_{this};
};

void reset_recent_brush_bar_for_tests();

}  // namespace Quarn::Brushwerk::Framework
