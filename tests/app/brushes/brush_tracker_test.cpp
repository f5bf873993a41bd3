#include "app/brushes/BrushTracker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/CurrentBrush.h"
#include "brush_tree.h"

namespace {

using brushtest::BrushTree;
using brushtest::record;
namespace fs = std::filesystem;

brush_variant pen(float radius, float opacity = 1.0f) {
  brush_variant v;
  v.pen_type = 2;
  v.profile = v.oil_profile;
  v.radius = radius;
  v.opacity = opacity;
  return v;
}

BLTrackerItem item(const std::string& name, float opacity, bool locked = false) {
  BLTrackerItem it;
  it.category = "Pens";
  it.name = it.display_name = name;
  it.variant = pen(5.0f, opacity);
  it.locked = locked;
  return it;
}

std::vector<std::string> names(BLTrackerBuddy& t) {
  std::vector<std::string> out;
  for (int32_t n = 1; n <= int32_t(t.count()); ++n)
    out.push_back(t.item_at(n)->name + (t.item_at(n)->locked ? "*" : ""));
  return out;
}

class BrushTracker : public BrushTree {
 protected:
  void SetUp() override {
    BrushTree::SetUp();
    reset_current_brush_for_tests();
    set_current_library_folder_name("Lib");
  }
  void TearDown() override {
    reset_current_brush_for_tests();
    reset_brush_library_folders_for_tests();
    BrushTree::TearDown();
  }
  // Ten items "i1".."i10", distinct brushes.
  void fill(BLTrackerBuddy& t, int n, bool locked = false) {
    for (int i = 1; i <= n; ++i)
      t.add_item(item("i" + std::to_string(i), 0.01f * float(i), locked), false, false, false);
  }
};

TEST_F(BrushTracker, AddingKeepsOneItemPerBrushIgnoringSizeColoursAndGrain) {
  BLTrackerBuddy& t = get_tracker_buddy();
  current_brush_variant() = pen(5.0f);
  set_current_variant("Round", "Round");
  EXPECT_TRUE(t.add_current_variant());
  EXPECT_FALSE(t.add_current_variant());
  brush_variant& v = current_brush_variant();
  v.radius = 40.0f;
  v.foreground_color = 0xFF0000;
  v.background_color = 0x00FF00;
  v.grain = 0.3f;
  v.clone_sample = 1;
  EXPECT_FALSE(t.add_current_variant());
  EXPECT_EQ(t.count(), 1u);
  EXPECT_FALSE(t.contains_variant(v));  // the exact test ignores nothing
  v.opacity = 0.5f;
  EXPECT_TRUE(t.add_current_variant());
  EXPECT_EQ(t.count(), 2u);
  EXPECT_EQ(t.change_count(), 2);
  // A substituted tool's variant is never tracked.
  set_substituted_variant(&current_brush_variant());
  v.opacity = 0.25f;
  EXPECT_FALSE(t.add_current_variant());
  set_substituted_variant(nullptr);
}

TEST_F(BrushTracker, NewestFirstAfterTheLockedRunAndAtMost25) {
  BLTrackerBuddy t("t1", "T.xml");
  fill(t, 25);
  EXPECT_TRUE(t.add_item(item("new", 0.9f), true, true, true));
  ASSERT_EQ(t.count(), 25u);
  EXPECT_EQ(t.item_at(1)->name, "new");
  EXPECT_EQ(t.item_at(25)->name, "i24");

  BLTrackerBuddy full("t2", "T.xml");
  fill(full, 25, true);
  EXPECT_FALSE(full.add_item(item("new", 0.9f), true, true, true));
  EXPECT_EQ(full.item_at(25)->name, "i25");
}

TEST_F(BrushTracker, LockingMovesToTheFrontAndUnlockingBehindTheRun) {
  BLTrackerBuddy t("t", "T.xml");
  fill(t, 10);
  t.select_item(5);
  t.toggle_lock();
  EXPECT_EQ(t.item_at(1)->name, "i5");
  EXPECT_EQ(t.selection(), 1);
  t.lock_item(8);
  EXPECT_EQ(names(t)[0], "i8*");
  EXPECT_EQ(names(t)[1], "i5*");
  t.unlock_item(1);  // i8 goes behind i5
  EXPECT_EQ(names(t)[0], "i5*");
  EXPECT_EQ(names(t)[1], "i8");
  t.clear(false);
  EXPECT_EQ(names(t), std::vector<std::string>{"i5*"});
  EXPECT_EQ(t.selection(), 0);
  fill(t, 3);
  t.select_item(4);
  t.delete_selected();
  EXPECT_EQ(t.selection(), 3);
  EXPECT_EQ(t.item_at(0), nullptr);
  EXPECT_EQ(t.item_at(-1), nullptr);
  EXPECT_EQ(t.item_at(4), nullptr);
}

TEST_F(BrushTracker, FileRoundTripKeepsItemsAndTheCapturedDabBytes) {
  BLTrackerBuddy t("t", "Tracker.xml");
  BLTrackerItem dab = item("Grabbed", 0.7f, true);
  dab.variant.dab_type = 3;
  std::string jpeg;
  for (int i = 0; i < 5000; ++i) jpeg += char(i * 7 + 3);
  touch(user / "Lib" / "Pens" / "Grabbed.jpg", jpeg);
  t.add_item(dab, false, false, false);
  t.add_item(item("Plain", 0.2f), false, false, false);
  ASSERT_TRUE(t.write_file());
  const std::string text = bwtest::ReadFileBytes(record().user_base / "Tracker.xml");
  EXPECT_NE(text.find("<captured-dab size=\"5000\""), std::string::npos);
  fs::remove(user / "Lib" / "Pens" / "Grabbed.jpg");

  BLTrackerBuddy back("t2", "Tracker.xml");
  ASSERT_TRUE(back.read_file(true));
  EXPECT_EQ(names(back), (std::vector<std::string>{"Grabbed*", "Plain"}));
  EXPECT_EQ(back.item_at(1)->category, "Pens");
  EXPECT_EQ(back.item_at(1)->variant.dab_type, 3);
  EXPECT_FLOAT_EQ(back.item_at(2)->variant.opacity, 0.2f);
  EXPECT_EQ(bwtest::ReadFileBytes(user / "Lib" / "Pens" / "Grabbed.jpg"), jpeg);
}

std::string tracker_item(const std::string& params, const std::string& tail = "") {
  brush_variant v = pen(3.0f);
  std::string definition;
  FormatVariantXml(&v, &definition, true);
  return "<brushwerk-tracker-item>\n\t<item-parameters " + params + "/>\n" + definition + tail +
         "</brushwerk-tracker-item>\n";
}

TEST_F(BrushTracker, ReadingIsStrictAboutLockedAndSkipsBrokenItems) {
  BLTrackerBuddy t("t", "T.xml");
  const std::string text =
      "<?xml version=\"1.0\"?>\n<brushwerk-tracker-list>\n" +
      tracker_item("brush-style=\"Pens\" variant-name=\"A\" locked=\"True\"") +
      "<brushwerk-tracker-item><item-parameters brush-style=\"Pens\" variant-name=\"Gone\" "
      "locked=\"true\"/></brushwerk-tracker-item>\n" +
      tracker_item("brush-style=\"Pens\" variant-name=\"B\" locked=\"true\"") +
      "</brushwerk-tracker-list>\n";
  ASSERT_TRUE(t.parse_list(text));
  EXPECT_EQ(names(t), (std::vector<std::string>{"B*", "A"}));
}

TEST_F(BrushTracker, CraftedNamesAndSizesWriteNothingOutsideTheLibrary) {
  const struct {
    const char* params;
    const char* size;
  } cases[] = {
      {"brush-style=\"..\" variant-name=\"x\" locked=\"false\"", "3"},
      {"brush-style=\"../..\" variant-name=\"x\" locked=\"false\"", "3"},
      {"brush-style=\"Pens\" variant-name=\"../../evil\" locked=\"false\"", "3"},
      {"brush-style=\"Pens\" variant-name=\"big\" locked=\"false\"", "999999999999"},
      {"brush-style=\"Pens\" variant-name=\"short\" locked=\"false\"", "7"},
  };
  for (const auto& c : cases) {
    BLTrackerBuddy t("t", "T.xml");
    const std::string text =
        "<brushwerk-tracker-list>" +
        tracker_item(c.params, std::string("\t<captured-dab size=\"") + c.size +
                                   "\" data=\"YWJj\"></captured-dab>\n") +
        "</brushwerk-tracker-list>";
    EXPECT_TRUE(t.parse_list(text)) << c.params;
    EXPECT_EQ(t.count(), 1u) << c.params;
  }
  EXPECT_FALSE(fs::exists(record().user_base / "x.jpg"));
  EXPECT_FALSE(fs::exists(user / "x.jpg"));
  EXPECT_FALSE(fs::exists(user / "evil.jpg"));
  EXPECT_FALSE(fs::exists(user / "Lib" / "Pens" / "big.jpg"));
  EXPECT_FALSE(fs::exists(user / "Lib" / "Pens" / "short.jpg"));
}

TEST(TrackerScroll, ArrowsPagesAndBounds) {
  const struct {
    int32_t value, maximum, part, height, row, expected;
  } cases[] = {
      {5, 20, 1, 300, 30, 6},   {5, 20, -1, 300, 30, 4}, {5, 20, 2, 300, 30, 15},
      {5, 10, 2, 300, 30, 10},  {5, 20, 2, 30, 30, 7},   {0, 20, -2, 300, 30, 0},
      {19, 20, 2, 300, 30, 20},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tracker_scroll_value(c.value, c.maximum, c.part, c.height, c.row), c.expected)
        << c.value << " " << c.part << " " << c.maximum;
}

}  // namespace
