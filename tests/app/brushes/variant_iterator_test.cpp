#include "app/brushes/VariantIterator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushLibraryListing.h"
#include "app/brushes/VariantLists.h"
#include "brush_tree.h"

namespace {

using brushtest::BrushTree;
namespace fs = std::filesystem;

class VariantIteration : public BrushTree {
 protected:
  void SetUp() override {
    BrushTree::SetUp();
    reset_brush_library_listing_for_tests();
    reset_variant_lists_for_tests();
    set_current_library_folder_name("Lib");
  }
  void TearDown() override {
    reset_brush_library_listing_for_tests();
    reset_variant_lists_for_tests();
    reset_brush_library_folders_for_tests();
    BrushTree::TearDown();
  }
  void category(const std::string& name, std::vector<std::string> variants) {
    brushtest::write_image(app / "Lib" / (name + ".jpg"), 30, 30);
    fs::create_directories(app / "Lib" / name);
    for (const auto& v : variants) touch(app / "Lib" / name / (v + ".xml"));
  }
  // "category/variant", with a '*' where category_changed was set.
  static std::vector<std::string> walk(VariantIterator& it) {
    std::vector<std::string> out;
    for (; !it.IsDone(); it.Next())
      out.push_back((it.category_changed() ? "*" : "") + it.current_category() + "/" +
                    it.current_variant_name());
    return out;
  }
};

TEST_F(VariantIteration, WalksEveryVariantAndPassesOverEmptyCategories) {
  category("P", {});
  category("Q", {"q1", "q2"});
  category("R", {});
  category("S", {"s1"});
  // Categories come in listing order; the flag marks the first variant
  // reached after leaving the first category.
  std::map<std::string, std::vector<std::string>> held = {{"Q", {"q1", "q2"}}, {"S", {"s1"}}};
  std::vector<std::string> expected;
  bool moved = false;
  for (const CategoryEntry& c : load_category_list("Lib")) {
    bool first = true;
    for (const auto& v : held[c.name]) {
      expected.push_back((first && moved ? "*" : "") + c.name + "/" + v);
      first = false;
    }
    moved = true;
  }
  ASSERT_EQ(expected.size(), 3u);
  VariantIterator it;
  EXPECT_EQ(walk(it), expected);
  it.Next();  // done stays done
  EXPECT_TRUE(it.IsDone());
  it.First();
  ASSERT_FALSE(it.IsDone());
  EXPECT_EQ(it.current_variant_name(), "q1");
}

TEST_F(VariantIteration, AllEmptyIsDoneAtOnce) {
  category("P", {});
  category("R", {});
  VariantIterator it;
  EXPECT_TRUE(it.IsDone());
}

TEST(VariantsDiffer, FollowsTheBrushComparison) {
  brush_variant a, b;
  EXPECT_FALSE(variants_differ(a, b));
  b.radius = a.radius + 1.0f;
  EXPECT_TRUE(variants_differ(a, b));
}

}  // namespace
