// Adding a dropped brush to the favourites list and the duplicate question.
#include "app/brushes/FavouriteBrush.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/brushes/BrushTracker.h"

namespace favourite_brush_test {
namespace {

brush_variant pen(float opacity) {
  brush_variant v;
  v.pen_type = 2;
  v.profile = v.oil_profile;
  v.radius = 5.0f;
  v.opacity = opacity;
  return v;
}

BrushEntry entry(const std::string& name, float opacity) {
  BrushEntry e;
  e.display_name = name + " shown";
  e.variant_name = name;
  e.brush_style = "Pens";
  e.variant = pen(opacity);
  return e;
}

std::vector<std::string> names(BLTrackerBuddy& list) {
  std::vector<std::string> out;
  for (int32_t n = 1; n <= int32_t(list.count()); ++n) out.push_back(list.item_at(n)->name);
  return out;
}

void fill(BLTrackerBuddy& list, int n) {
  for (int i = 1; i <= n; ++i)
    ASSERT_TRUE(
        AddFavoriteBrushTo(&list, entry("i" + std::to_string(i), 0.01f * float(i)), list.count()));
}

TEST(FavouriteBrush, AnItemIsBuiltFromTheEntryAtThePosition) {
  BLTrackerBuddy list("favourite-test-changes", "Favorites.xml");
  fill(list, 3);
  ASSERT_TRUE(AddFavoriteBrushTo(&list, entry("new", 0.5f), 1));
  EXPECT_EQ(names(list), (std::vector<std::string>{"i1", "new", "i2", "i3"}));
  const BLTrackerItem* added = list.item_at(2);
  EXPECT_EQ(added->category, "Pens");
  EXPECT_EQ(added->display_name, "new shown");
  EXPECT_FLOAT_EQ(added->variant.opacity, 0.5f);
  // Past the end appends.
  ASSERT_TRUE(AddFavoriteBrushTo(&list, entry("last", 0.6f), 99));
  EXPECT_EQ(names(list).back(), "last");
}

TEST(FavouriteBrush, AFullListPushesOutItsLastItemOrRefusesTheAdd) {
  BLTrackerBuddy list("favourite-test-changes", "Favorites.xml");
  fill(list, int(kTrackerCapacity));
  ASSERT_TRUE(AddFavoriteBrushTo(&list, entry("front", 0.9f), 0));
  EXPECT_EQ(list.count(), kTrackerCapacity);
  EXPECT_EQ(names(list).front(), "front");
  EXPECT_EQ(names(list).back(), "i24");  // i25 went

  // At the end the brush would be pushed out at once: refused, nothing lost.
  const std::vector<std::string> before = names(list);
  EXPECT_FALSE(AddFavoriteBrushTo(&list, entry("end", 0.8f), kTrackerCapacity));
  EXPECT_FALSE(AddFavoriteBrushTo(&list, entry("end", 0.8f), 1000));
  EXPECT_EQ(names(list), before);

  // Locked items are never pushed out.
  for (int32_t n = 1; n <= int32_t(kTrackerCapacity); ++n) list.lock_item(n);
  ASSERT_EQ(list.locked_count(), kTrackerCapacity);
  EXPECT_FALSE(AddFavoriteBrushTo(&list, entry("mid", 0.7f), 3));
  EXPECT_EQ(list.count(), kTrackerCapacity);
}

TEST(FavouriteBrush, AVariantAlreadyListedIsRefusedWhateverItsNames) {
  BLTrackerBuddy list("favourite-test-changes", "Favorites.xml");
  fill(list, 2);
  EXPECT_FALSE(CanAddFavoriteBrushTo(&list, entry("other name", 0.02f)));
  EXPECT_TRUE(CanAddFavoriteBrushTo(&list, entry("i1", 0.3f)));
}

TEST(FavouriteBrush, WithoutAListNothingHappens) {
  EXPECT_FALSE(AddFavoriteBrushTo(nullptr, entry("a", 0.1f), 0));
  EXPECT_FALSE(CanAddFavoriteBrushTo(nullptr, entry("a", 0.1f)));
}

TEST(FavouriteBrush, TheFreeFunctionsUseTheTrackerList) {
  ASSERT_TRUE(CanAddFavoriteBrush(entry("a", 0.1f)));
  ASSERT_TRUE(AddFavoriteBrush(entry("a", 0.1f), 0));
  EXPECT_EQ(get_tracker_buddy().count(), 1u);
  EXPECT_FALSE(CanAddFavoriteBrush(entry("b", 0.1f)));
}

}  // namespace
}  // namespace favourite_brush_test
