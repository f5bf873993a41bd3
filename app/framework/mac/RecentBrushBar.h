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
// until one is installed the buttons show none. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/brushes/BrushTracker.h"
#include "app/framework/NativePicture.h"
#include "app/framework/Object.h"
#include "app/framework/widgets/Button.h"

namespace Quarn::Brushwerk::Framework {

// The picture of entry `n` (1-based) of `list`, made on first request and
// owned by the provider; null when it cannot be made.
using TrackerPictureProvider = const Utility::NativePicture* (*)(BLTrackerBuddy* list, int32_t n);
void SetTrackerPictureProvider(TrackerPictureProvider provider);

class Brush_MRU : public Object {
 public:
  struct ButtonEntry {
    BLTrackerBuddy* list = nullptr;
    int32_t entryNumber = 0;
  };
  // The favourites' background colour while the drawer is closed and open.
  static constexpr uint32_t kFavoritesColor = 0xF6F6F6u;
  static constexpr uint32_t kFavoritesColorDrawerOpen = 0xFEFEFEu;

  explicit Brush_MRU(IFrameworkObject* parent);
  ~Brush_MRU() override;

  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  // Object's relayout, the bounds applied, the metrics, the buttons (the
  // first time), the layout.
  void Relayout() override;

  virtual int32_t GetOriginX();
  virtual int32_t GetOriginY();

  // Button size from the width, the number of places from the height.
  void UpdateMetrics();
  // As many brush buttons as there are places, once: while none exist.
  void CreateButtons();
  void LayoutButtons();

  // The two lists (not owned; null: an empty list) and the add button.
  void SetRecentList(BLTrackerBuddy* list) { recentList_ = list; }
  void SetFavoritesList(BLTrackerBuddy* list) { favoritesList_ = list; }
  void SetAddButton(Object* button) { addButton_ = button; }
  // The lists are to be read from their files at the next layout.
  void RequestReload() { reload_ = true; }
  bool IsReloadPending() const { return reload_; }
  void SetFavoritesColor(uint32_t rgb) { favoritesColor_ = rgb & 0x00FFFFFFu; }

  int32_t GetButtonSize() const { return buttonSize_; }
  int32_t GetCapacity() const { return capacity_; }
  int32_t GetShownRecent() const { return shownRecent_; }
  int32_t GetShownFavorites() const { return shownFavorites_; }
  Rect GetAddButtonRect() const { return addButtonRect_; }
  const std::vector<Button*>& GetButtons() const { return buttons_; }
  const ButtonEntry* GetButtonEntry(size_t index) const {
    return index < entries_.size() ? &entries_[index] : nullptr;
  }
  // Called each time the bar should be drawn again.
  virtual void Refresh() {}

 private:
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
};

void reset_recent_brush_bar_for_tests();

}  // namespace Quarn::Brushwerk::Framework
