#include "app/brushes/BrushLibraryListing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/brushes/BrushLibraryFolders.h"
#include "brush_tree.h"

namespace {

using brushtest::BrushTree;
using brushtest::record;
namespace fs = std::filesystem;

class LibraryListing : public BrushTree {};

TEST_F(LibraryListing, LibrariesAreShortUniqueAndSorted) {
  const std::string name63(63, 'm'), name64(64, 'n');
  for (const std::string& name : {std::string("Pens"), name63, name64, std::string("Inks")})
    fs::create_directories(app / name);
  fs::create_directories(user / "Pens");
  fs::create_directories(user / "Acrylics");
  touch(app / "Loose.xml");  // not a folder

  std::vector<std::string> libraries;
  ASSERT_TRUE(list_brush_libraries(&libraries));
  // Byte order: upper case first.
  EXPECT_EQ(libraries, (std::vector<std::string>{"Acrylics", "Inks", "Pens", name63}));

  fs::remove_all(user);
  EXPECT_FALSE(list_brush_libraries(&libraries));
  EXPECT_TRUE(libraries.empty());
}

TEST_F(LibraryListing, CategoriesNeedIconsOfThirtyPixels) {
  fs::create_directories(app / "Lib");
  brushtest::write_image(app / "Lib" / "Pens.jpg", 30, 30, 0x102030);
  brushtest::write_image(app / "Lib" / "Odd.jpg", 31, 30);
  fs::create_directories(app / "Lib" / "Pens");
  write_variant(app / "Lib" / "Odd" / "Flat.xml");

  std::vector<CategoryEntry> entries;
  list_category_entries(kApplicationLocation, &entries, "Lib");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "Pens");
  EXPECT_EQ(entries[0].label, "Pens");
  ASSERT_EQ(entries[0].pixels.size(), 900u);
  EXPECT_EQ(entries[0].pixels[0] & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(alert_numbers(), std::vector<int16_t>{kAlertCategoryIconSize});
  EXPECT_TRUE(fs::exists(app / "Lib" / "Odd" / "Flat.xml"));
}

// The shipped library: every category folder has its icon, so the brush
// selectors list every category.
TEST_F(LibraryListing, EveryShippedCategoryIsListedWithItsIcon) {
  const fs::path shipped = bwtest::SourceResources() / "Brushes" / "Brushwerk Brushes";
  fs::copy(shipped, app / "Brushwerk Brushes", fs::copy_options::recursive);
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(shipped))
    if (entry.is_directory()) folders.push_back(entry.path().filename().string());
  std::sort(folders.begin(), folders.end());
  ASSERT_FALSE(folders.empty());
  std::vector<CategoryEntry> entries;
  list_category_entries(kApplicationLocation, &entries, "Brushwerk Brushes");
  std::vector<std::string> listed;
  for (const CategoryEntry& e : entries) {
    listed.push_back(e.name);
    EXPECT_EQ(e.pixels.size(), 900u) << e.name;
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, folders);
  EXPECT_TRUE(alert_numbers().empty());
}

TEST_F(LibraryListing, CacheKeepsSixLibrariesAndKeysSplit) {
  for (const char* library : {"A", "B", "C", "D", "E", "F", "G"})
    store_category_list(library, {CategoryEntry{library, library, {}}});
  EXPECT_EQ(category_list_cache_size(), 6u);
  std::vector<CategoryEntry> list;
  EXPECT_FALSE(cached_category_list("A", &list));
  ASSERT_TRUE(cached_category_list("G", &list));
  EXPECT_EQ(list[0].name, "G");
  // Storing a cached library again evicts nothing.
  store_category_list("B", {});
  EXPECT_TRUE(cached_category_list("C", &list));

  // The second load comes from the cache, not the disk.
  fs::create_directories(user / "Lib");
  fs::create_directories(app / "Lib");
  brushtest::write_image(user / "Lib" / "Mine.jpg", 30, 30);
  brushtest::write_image(app / "Lib" / "Pens.jpg", 30, 30);
  list = load_category_list("Lib");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Mine");  // the user's first
  fs::remove(user / "Lib" / "Mine.jpg");
  fs::remove(app / "Lib" / "Pens.jpg");
  EXPECT_EQ(load_category_list("Lib").size(), 2u);

  std::string library, category;
  split_category_key(make_category_key("Other", "Inks"), &library, &category);
  EXPECT_EQ(library, "Other");
  EXPECT_EQ(category, "Inks");
  set_current_library_folder_name("Lib");
  split_category_key("Inks", &library, &category);
  EXPECT_EQ(library, "Lib");
  EXPECT_EQ(category, "Inks");
}

}  // namespace
