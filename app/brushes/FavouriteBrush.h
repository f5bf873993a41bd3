// Putting a brush dropped on the favourites bar into the brush list, and
// asking beforehand whether it is already there.
//
// The list is the brush library's tracker list (app/brushes/BrushTracker.h),
// the one list buddy it keeps: favourites and the brushes painted with share
// its 25 places. A full list takes a new brush only where another one can
// make room: at the end the new brush would be pushed out again at once, and
// a list of locked items pushes none out, so such an add is refused.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <string>

#include "BrushEngine/host/BrushVariant.h"

class BLTrackerBuddy;

// A brush as the favourites bar hands it on: its three names and its whole
// variant. (Its 1532-byte form, the data of a 'brus' drag, is the bar's.)
struct BrushEntry {
  std::string display_name;  // shown on the bar's buttons
  std::string variant_name;  // the variant's name within its category
  std::string brush_style;   // the category that holds the variant
  brush_variant variant;
};

// Inserts a copy of `entry` so that it becomes the item at 0-based
// `position` (appended when past the end) and refreshes the list. False,
// and the list unchanged, without a list or when a full list cannot make
// room (see above).
bool AddFavoriteBrush(const BrushEntry& entry, size_t position);
// True when the list exists and no item holds a variant equal to the
// entry's (names are not compared).
bool CanAddFavoriteBrush(const BrushEntry& entry);

// The same on a given list; null stands for "no list".
bool AddFavoriteBrushTo(BLTrackerBuddy* list, const BrushEntry& entry, size_t position);
bool CanAddFavoriteBrushTo(const BLTrackerBuddy* list, const BrushEntry& entry);
