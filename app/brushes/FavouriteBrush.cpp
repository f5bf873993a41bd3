#include "app/brushes/FavouriteBrush.h"

#include "app/brushes/BrushTracker.h"

bool AddFavoriteBrushTo(BLTrackerBuddy* list, const BrushEntry& entry, size_t position) {
  if (list == nullptr) return false;
  const size_t count = list->count();
  if (count >= kTrackerCapacity) {
    // The list trims its last item after the insert: that must be an
    // unlocked item other than the one just dropped (locked items form the
    // front run, so the last is locked only when all are).
    if (position >= count || list->locked_count() >= count) return false;
  }
  BLTrackerItem item;
  item.category = entry.brush_style;
  item.name = entry.variant_name;
  item.display_name = entry.display_name;
  copy_brush_variant(&item.variant, &entry.variant);
  list->insert_item(std::move(item), position);
  return true;
}

bool CanAddFavoriteBrushTo(const BLTrackerBuddy* list, const BrushEntry& entry) {
  return list != nullptr && !list->contains_variant(entry.variant);
}

bool AddFavoriteBrush(const BrushEntry& entry, size_t position) {
  return AddFavoriteBrushTo(&get_tracker_buddy(), entry, position);
}

bool CanAddFavoriteBrush(const BrushEntry& entry) {
  return CanAddFavoriteBrushTo(&get_tracker_buddy(), entry);
}
