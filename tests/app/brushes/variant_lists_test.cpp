#include "app/brushes/VariantLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushPluginRegistry.h"
#include "app/brushes/BrushTracker.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantFiles.h"
#include "app/services/StringTables.h"
#include "brush_tree.h"

namespace {

using brushtest::BrushTree;
using brushtest::record;
namespace fs = std::filesystem;

std::vector<std::string> names(const VariantList& list) {
  std::vector<std::string> out;
  for (const auto& [name, entry] : list) out.push_back(name);
  return out;
}

std::vector<std::string> names(const CVariantSelector& selector) {
  std::vector<std::string> out;
  for (const auto& cell : selector.items()) out.push_back(cell.name);
  return out;
}

// A variant file naming a substitution.
std::string sub(int table, int index) {
  return "<format-control-parameters substitution-table=\"" + std::to_string(table) +
         "\" substitution-index=\"" + std::to_string(index) + "\"/>";
}

// A variant file that reads (a shipped one): its nib preview can be
// rendered.
const std::string& variant_text() {
  static const std::string text = bwtest::ReadFileBytes(
      bwtest::SourceDir() / "resources/Brushes/Brushwerk Brushes/Markers/Felt Marker.xml");
  return text;
}

class VariantLists : public BrushTree {
 protected:
  void SetUp() override {
    BrushTree::SetUp();
    BrushPreviewServices previews;
    previews.render_stroke_preview_file = [](const std::string& l, const std::string& c,
                                             const std::string& v) {
      return brushtest::render("stk", 151, 24, l, c, v);
    };
    bw::seams::install(previews);
  }
  void TearDown() override { BrushTree::TearDown(); }
  // A variant in the application location with both previews.
  void app_variant(const std::string& category, const std::string& name) {
    touch(app / "Lib" / category / (name + ".xml"), variant_text());
    brushtest::write_image(app / "Lib" / category / (name + ".nib"), 30, 30);
    brushtest::write_image(app / "Lib" / category / (name + ".stk"), 151, 24);
    fs::create_directories(user / "Lib" / category);
  }
};

TEST_F(VariantLists, ListsInByteOrderWithUserVariantsFirst) {
  for (const char* n : {"Zeta", "alpha", "Beta"})
    touch(app / "Lib" / "Pens" / (std::string(n) + ".xml"));
  touch(app / "Lib" / "Pens" / "Flat.xml", sub(5, 1));
  touch(user / "Lib" / "Pens" / "Flat.xml", sub(9, 2));
  touch(user / "Lib" / "Pens" / "Mine.xml");
  touch(app / "Lib" / "Pens" / "c_Zeta.xml");

  VariantList list;
  collect_category_variants("Lib", "Pens", &list);
  EXPECT_EQ(names(list), (std::vector<std::string>{"Beta", "Flat", "Zeta", "alpha"}));
  EXPECT_EQ(list["Flat"].substitution_table, 5);
  EXPECT_EQ(list["Beta"].substitution_table, -1);

  record().switches.insert("UserContent");
  collect_category_variants("Lib", "Pens", &list);
  EXPECT_EQ(names(list), (std::vector<std::string>{"Beta", "Flat", "Mine", "Zeta", "alpha"}));
  EXPECT_EQ(list["Flat"].substitution_table, 9);
  EXPECT_EQ(list["Flat"].substitution_index, 2);
}

TEST_F(VariantLists, LoadsPreviewsAndRendersDamagedOnesOnce) {
  app_variant("Pens", "Flat");
  app_variant("Pens", "Round");
  brushtest::write_image(app / "Lib" / "Pens" / "Round.nib", 32, 32);  // damaged
  fs::remove(app / "Lib" / "Pens" / "Round.stk");                      // missing

  CVariantSelector selector(true);
  const std::string category = "Pens";
  load_variant_list(selector, "Lib", &category);
  ASSERT_EQ(names(selector), (std::vector<std::string>{"Flat", "Round"}));
  // The damaged nib is rendered anew into the user location.
  EXPECT_EQ(record().rendered, (std::vector<std::string>{"stk:Round"}));
  EXPECT_TRUE(fs::exists(user / "Lib" / "Pens" / "Round.nib"));
  for (const auto& cell : selector.items()) {
    EXPECT_EQ(cell.small_picture.size(), 900u) << cell.name;
    EXPECT_EQ(cell.stroke_picture.size(), 151u * 24u) << cell.name;
  }
  EXPECT_EQ(selector.selection(), 0);

  // Loaded again, the cached copy serves: nothing is read or rendered (the
  // previews are gone from the disk).
  record().rendered.clear();
  for (const auto& entry : fs::recursive_directory_iterator(record().user_base))
    if (entry.path().extension() == ".nib" || entry.path().extension() == ".stk")
      fs::remove(entry.path());
  for (const char* file : {"Flat.nib", "Flat.stk", "Round.nib"})
    fs::remove(app / "Lib" / "Pens" / file);
  CVariantSelector other(true);
  load_variant_list(other, "Lib", &category);
  EXPECT_EQ(names(other), names(selector));
  EXPECT_TRUE(record().rendered.empty());
  for (const auto& cell : other.items()) {
    EXPECT_EQ(cell.small_picture.size(), 900u) << cell.name;
    EXPECT_EQ(cell.stroke_picture.size(), 151u * 24u) << cell.name;
  }
}

// The cells a selector is given from the cache are its own: a preview it
// is given anew (the palettes set a cell's picture) changes nothing in the
// cache, nor in another selector given the same list.
TEST_F(VariantLists, ASelectorsCellsAreItsOwnThoughCopiedFromTheCache) {
  app_variant("Pens", "Flat");
  const std::string category = "Pens";
  CVariantSelector first(true), second(true);
  load_variant_list(first, "Lib", &category);
  load_variant_list(second, "Lib", &category);
  ASSERT_EQ(first.items().size(), 1u);
  const std::vector<uint32_t> shown = second.items()[0].small_picture;
  ASSERT_EQ(shown.size(), 900u);
  first.items()[0].small_picture.assign(900, 0xFF405060u);
  first.items()[0].stroke_picture = std::vector<uint32_t>{};
  EXPECT_EQ(first.items()[0].small_picture[0], 0xFF405060u);
  EXPECT_TRUE(first.items()[0].stroke_picture.empty());
  CVariantSelector third(true);
  load_variant_list(third, "Lib", &category);
  for (const CVariantSelector* s : {&second, &third}) {
    EXPECT_EQ(s->items()[0].small_picture.pixels(), shown);
    EXPECT_EQ(s->items()[0].stroke_picture.size(), 151u * 24u);
  }
}

// A preview is found under its name in any case; one that is in neither
// location under any case is rendered.
TEST_F(VariantLists, PreviewsAreFoundInAnyCaseOrRendered) {
  app_variant("Pens", "Flat");
  app_variant("Pens", "Round");
  for (const char* file : {"Flat.nib", "Flat.stk", "Round.nib"})
    fs::remove(app / "Lib" / "Pens" / file);
  brushtest::write_image(user / "Lib" / "Pens" / "FLAT.NIB", 30, 30);
  brushtest::write_image(user / "Lib" / "Pens" / "flat.Stk", 151, 24);

  CVariantSelector selector(true);
  const std::string category = "Pens";
  load_variant_list(selector, "Lib", &category);
  ASSERT_EQ(names(selector), (std::vector<std::string>{"Flat", "Round"}));
  EXPECT_TRUE(record().rendered.empty());
  EXPECT_TRUE(fs::exists(user / "Lib" / "Pens" / "Round.nib"));
  for (const auto& cell : selector.items()) {
    EXPECT_EQ(cell.small_picture.size(), 900u) << cell.name;
    EXPECT_EQ(cell.stroke_picture.size(), 151u * 24u) << cell.name;
  }
}

TEST_F(VariantLists, PreviewsThatCannotBeMadeLeaveTheCellWithout) {
  app_variant("Pens", "Flat");
  brushtest::write_image(app / "Lib" / "Pens" / "Flat.nib", 32, 32);
  // A definition that does not read: its dab cannot be drawn.
  touch(app / "Lib" / "Pens" / "Flat.xml", "<x/>");
  const std::string category = "Pens";

  bw::seams::install(BrushPreviewServices{});
  CVariantSelector selector(true);
  load_variant_list(selector, "Lib", &category);
  ASSERT_EQ(selector.items().size(), 1u);
  EXPECT_TRUE(selector.items()[0].small_picture.empty());
  EXPECT_EQ(selector.items()[0].stroke_picture.size(), 151u * 24u);

  // Static previews: nothing is read or rendered here.
  clear_variant_list_cache();
  record().switches.insert("StaticNibAndStrokePreviews");
  load_variant_list(selector, "Lib", &category);
  ASSERT_EQ(selector.items().size(), 1u);
  EXPECT_TRUE(selector.items()[0].small_picture.empty());
  EXPECT_TRUE(selector.items()[0].stroke_picture.empty());
  EXPECT_TRUE(record().rendered.empty());
}

// The shipped library carries its previews (tools/make_brush_previews.py):
// listing any of its categories reads them, of the right sizes, and renders
// none but the stroke previews of the variants whose pen needs their own
// captured dab while they are not current.
TEST_F(VariantLists, TheShippedLibraryListsItsPreviewsWithoutRenderingThem) {
  const fs::path shipped = bwtest::SourceResources() / "Brushes" / "Brushwerk Brushes";
  fs::copy(shipped, app / "Brushwerk Brushes", fs::copy_options::recursive);
  std::vector<std::string> categories;
  for (const auto& entry : fs::directory_iterator(shipped))
    if (entry.is_directory()) categories.push_back(entry.path().filename().string());
  ASSERT_FALSE(categories.empty());
  CVariantSelector selector(true);
  for (const std::string& category : categories) {
    fs::create_directories(user / "Brushwerk Brushes" / category);
    load_variant_list(selector, "Brushwerk Brushes", &category);
    ASSERT_FALSE(selector.items().empty()) << category;
    for (const auto& cell : selector.items()) {
      EXPECT_EQ(cell.small_picture.size(), 900u) << category << "/" << cell.name;
      if (!fs::exists(shipped / category / (cell.name + ".stk"))) continue;
      EXPECT_EQ(cell.stroke_picture.size(), 151u * 24u) << category << "/" << cell.name;
      // It shows its stroke: some pixel lies well off the checkerboard's two
      // greys (0xE6E6E6 and 0xCCCCCC, give or take the JPEG's noise), dark
      // for paint, white for an eraser.
      const bool marked =
          std::any_of(cell.stroke_picture.begin(), cell.stroke_picture.end(), [](uint32_t p) {
            const int32_t grey =
                int32_t((p >> 16) & 0xFF) + int32_t((p >> 8) & 0xFF) + int32_t(p & 0xFF);
            return grey < 3 * 0x90 || grey > 3 * 0xF8;
          });
      EXPECT_TRUE(marked) << category << "/" << cell.name << "'s stroke preview shows no stroke";
    }
  }
  EXPECT_EQ(record().rendered, (std::vector<std::string>{"stk:Leaf Stamp", "stk:Sponge"}));
  for (const auto& entry : fs::recursive_directory_iterator(user))
    EXPECT_NE(entry.path().extension(), ".nib") << entry.path();
}

TEST_F(VariantLists, CacheEvictsTheSmallestKey) {
  // One more category than the cache keeps, the first loaded not the smallest.
  const auto key = [](size_t i) { return (i < 10 ? "C0" : "C") + std::to_string(i); };
  std::vector<std::string> order{key(5)};
  for (size_t i = 1; i <= kVariantListCacheLimit + 1; ++i)
    if (i != 5) order.push_back(key(i));
  for (const std::string& c : order) app_variant(c, "Flat");
  CVariantSelector selector(true);
  for (const std::string& c : order) load_variant_list(selector, "Lib", &c);
  EXPECT_EQ(variant_list_cache_size(), kVariantListCacheLimit);
  EXPECT_FALSE(variant_list_is_cached("Lib", key(1))) << "the smallest key goes";
  EXPECT_TRUE(variant_list_is_cached("Lib", key(5))) << "not the oldest";
  EXPECT_TRUE(variant_list_is_cached("Lib", order.back()));
  clear_variant_list_cache();
  EXPECT_EQ(variant_list_cache_size(), 0u);
}

TEST_F(VariantLists, EmptyCategoryLeavesSelectorEmptyAndCacheAlone) {
  fs::create_directories(app / "Lib" / "Empty");
  CVariantSelector selector(true);
  const std::string category = "Empty";
  load_variant_list(selector, "Lib", &category);
  EXPECT_TRUE(selector.items().empty());
  EXPECT_EQ(variant_list_cache_size(), 0u);
  load_variant_list(selector, "Lib", nullptr);  // no category: nothing
  EXPECT_EQ(selector.category_name(), "Empty");
}

TEST_F(VariantLists, RefreshKeepsEachRegisteredSelectorsChoice) {
  app_variant("Pens", "Flat");
  app_variant("Pens", "Round");
  set_current_library_folder_name("Lib");
  const std::string pens = "Pens";
  CVariantSelector shown;  // registered
  CVariantSelector hidden(true);
  load_variant_list(shown, "Lib", &pens);
  load_variant_list(hidden, "Lib", &pens);
  shown.select_item(1);
  hidden.select_item(1);

  app_variant("Pens", "Ash");
  clear_variant_list_cache();
  refresh_variant_selectors_for_category("Pens");
  EXPECT_EQ(names(shown), (std::vector<std::string>{"Ash", "Flat", "Round"}));
  EXPECT_EQ(shown.selected_cell()->name, "Round");
  EXPECT_EQ(hidden.items().size(), 2u) << "an unregistered selector is left alone";
}

}  // namespace

namespace {

// The category's folder is listed once for all its cells: every cell still
// finds its own companions, whatever their case.
TEST_F(VariantLists, CompanionsAreFoundIgnoringCase) {
  for (const char* n : {"Flat", "Round", "Wide"}) app_variant("Pens", n);
  fs::rename(app / "Lib" / "Pens" / "Flat.nib", app / "Lib" / "Pens" / "flat.NIB");
  fs::rename(app / "Lib" / "Pens" / "Round.nib", app / "Lib" / "Pens" / "ROUND.nib");
  CVariantSelector selector(true);
  const std::string category = "Pens";
  load_variant_list(selector, "Lib", &category);
  ASSERT_EQ(selector.items().size(), 3u);
  for (const auto& cell : selector.items()) EXPECT_EQ(cell.small_picture.size(), 900u) << cell.name;
  EXPECT_TRUE(record().rendered.empty());
}

// The listing the variant walk keeps of each category folder is the one
// the companion search would read of it.
TEST_F(VariantLists, KeptListingsAreTheCompanionListings) {
  for (const char* n : {"Flat", "Round"}) app_variant("Pens", n);
  touch(app / "Lib" / "Pens" / "CategoryData.xml");
  fs::create_directories(app / "Lib" / "Pens" / "Old.xml");
  touch(user / "Lib" / "Pens" / "Mine.xml");
  touch(user / "Lib" / "Pens" / "c_Flat.xml");
  fs::create_symlink(app / "Lib" / "Pens" / "Flat.nib", user / "Lib" / "Pens" / "Flat.nib");
  record().switches.insert("UserContent");
  VariantList list;
  CompanionFolderListings kept;
  collect_category_variants("Lib", "Pens", &list, &kept);
  EXPECT_EQ(names(list), (std::vector<std::string>{"Flat", "Mine", "Round"}));
  for (const fs::path& folder : {app / "Lib" / "Pens", user / "Lib" / "Pens"}) {
    const std::string path = folder.string() + "/";
    SCOPED_TRACE(path);
    ASSERT_NE(kept.whole_listing(path), nullptr);
    CompanionFolderListings fresh;
    EXPECT_EQ(*kept.whole_listing(path), fresh.of(path));
    EXPECT_NE(fresh.whole_listing(path), nullptr);
  }
}

TEST(VariantMenu, PluginMethodsNeedTheirPlugin) {
  brush_variant v;
  EXPECT_TRUE(variant_menu_item_enabled(true, v));
  EXPECT_FALSE(variant_menu_item_enabled(false, v));
  v.pen_type = kFirstPluginPenType;
  v.identifier[0] = 4;
  std::memcpy(v.identifier + 1, "Glow", 4);
  EXPECT_FALSE(variant_menu_item_enabled(true, v)) << "no plug-in registered";
  ASSERT_TRUE(
      register_brush_plugin_method({"Glow method", "Glow", kFirstPluginPenType, 0, nullptr}));
  EXPECT_TRUE(variant_menu_item_enabled(true, v));
  v.pen_type = 1;
  v.stroke_type = kLastBuiltInStrokeType + 1;
  v.identifier[0] = 3;
  EXPECT_FALSE(variant_menu_item_enabled(true, v));
  reset_brush_plugin_registry_for_tests();
}

std::vector<VariantMenuItem>& menu_seen() {
  static std::vector<VariantMenuItem> items;
  return items;
}

TEST_F(VariantLists, VariantsMenuListsTheCurrentCategory) {
  for (const char* n : {"Round", "Flat"}) app_variant("Pens", n);
  touch(app / "Lib" / "Pens" / "Flat.xml", sub(5, 1));
  set_current_library_folder_name("Lib");
  set_current_brush_category("Pens", "Pens");
  ASSERT_TRUE(GetStringTables().ReadText(
      R"x(<s><category key="Str#"><string key="5_1" value="Flat (localised)"/></category></s>)x",
      false, false));
  menu_seen().clear();
  bw::seams::install(BrushMenuServices{
      [](int16_t, int16_t, const std::vector<VariantMenuItem>& i) { menu_seen() = i; }});
  build_variant_menu(25, 3);
  ASSERT_EQ(menu_seen().size(), 2u);
  EXPECT_EQ(menu_seen()[0].text, "Flat (localised)");
  EXPECT_EQ(menu_seen()[1].text, "Round");
  bw::seams::install(BrushMenuServices{});
}

}  // namespace

namespace {

TEST_F(VariantLists, AUserVariantNeverShowsTheApplicationsPreview) {
  app_variant("Pens", "Flat");
  touch(user / "Lib" / "Pens" / "Flat.xml", variant_text());  // the user's own Flat
  record().switches.insert("UserContent");
  CVariantSelector selector(true);
  const std::string category = "Pens";
  load_variant_list(selector, "Other", &category);  // another library: nothing
  EXPECT_TRUE(selector.items().empty());
  load_variant_list(selector, "Lib", &category);
  ASSERT_EQ(selector.items().size(), 1u);
  EXPECT_EQ(record().rendered, (std::vector<std::string>{"stk:Flat"}));
  EXPECT_TRUE(fs::exists(user / "Lib" / "Pens" / "Flat.nib"));
}

// A tracker item's nib is the current library's preview of its variant:
// the user location's file first, the application's only for a variant
// that is not the user's; nothing is rendered, and the item keeps what it
// read.
TEST_F(VariantLists, ATrackerItemsNibIsTheLibrarysPreviewOfItsVariant) {
  touch(app / "Lib" / "Pens" / "Flat.xml", variant_text());
  brushtest::write_image(app / "Lib" / "Pens" / "Flat.nib", 30, 30, 0xD02020);
  touch(app / "Lib" / "Pens" / "Round.xml", variant_text());
  brushtest::write_image(app / "Lib" / "Pens" / "Round.nib", 30, 30, 0xD02020);
  brushtest::write_image(user / "Lib" / "Pens" / "Round.nib", 30, 30, 0x2020D0);
  touch(app / "Lib" / "Pens" / "Mine.xml", variant_text());
  brushtest::write_image(app / "Lib" / "Pens" / "Mine.nib", 30, 30, 0xD02020);
  touch(user / "Lib" / "Pens" / "Mine.xml", variant_text());  // the user's own, no nib
  brushtest::write_image(app / "Lib" / "Pens" / "Wrong.nib", 20, 20, 0xD02020);
  set_current_library_folder_name("Lib");

  const auto red = [](uint32_t p) { return (p >> 16 & 0xFF) > 180 && (p & 0xFF) < 80; };
  const auto blue = [](uint32_t p) { return (p & 0xFF) > 180 && (p >> 16 & 0xFF) < 80; };
  struct Case {
    const char* variant;
    int colour;  // 0 none, 1 red (the application's), 2 blue (the user's)
  } cases[] = {{"Flat", 1}, {"Round", 2}, {"Mine", 0}, {"Wrong", 0}, {"Gone", 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.variant);
    BLTrackerItem item;
    item.category = "Pens";
    item.name = k.variant;
    const std::vector<uint32_t>& nib = tracker_item_nib(item);
    if (k.colour == 0) {
      EXPECT_TRUE(nib.empty());
      continue;
    }
    ASSERT_EQ(nib.size(), 900u);
    EXPECT_TRUE(k.colour == 1 ? red(nib[450]) : blue(nib[450]));
  }
  EXPECT_TRUE(record().rendered.empty());

  BLTrackerItem kept;
  kept.category = "Pens";
  kept.name = "Flat";
  ASSERT_EQ(tracker_item_nib(kept).size(), 900u);
  fs::remove(app / "Lib" / "Pens" / "Flat.nib");
  EXPECT_EQ(tracker_item_nib(kept).size(), 900u);
}

}  // namespace

namespace {

// A list the cache let go is kept beside it, and read again only when the
// files it was made of changed: what the folders hold now is what shows.
// Whether a script's variant is there is answered from the list kept for
// its category while its folders keep their stamps, and from the files
// otherwise: the answer is always what the files say.
TEST_F(VariantLists, WhetherAVariantIsThereIsWhatItsFilesSay) {
  constexpr int64_t kSettle = 50'000'000;
  set_variant_list_settle_time_for_tests(kSettle);
  app_variant("Pens", "Flat");
  app_variant("Pens", "Round");
  fs::create_directories(app / "Lib" / "Pens" / "Folder.xml");
  CVariantSelector selector(true);
  const std::string pens = "Pens";
  const struct {
    const char *library, *variant;
  } asked[] = {{"Lib", "Flat"},    {"Lib", "Round"},  {"Lib", "Mine"},   {"Lib", "Folder"},
               {"Lib", "Missing"}, {"Lib", "c_Flat"}, {"Ver 6", "Flat"}, {"Lib", "../Pens/Flat"}};
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    // Loaded whole and found unchanged later: the list is kept, with its
    // folders' stamps once they have settled.
    std::this_thread::sleep_for(std::chrono::nanoseconds(2 * kSettle));
    clear_variant_list_cache();
    load_variant_list(selector, "Lib", &pens);
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& a : asked) {
        const BrushFoldersHeld switching;
        EXPECT_EQ(listed_variant_file_exists(a.library, "Pens", a.variant),
                  variant_file_exists(a.library, "Pens", a.variant))
            << a.library << "/" << a.variant;
      }
      std::this_thread::sleep_for(std::chrono::nanoseconds(2 * kSettle));
      load_variant_list(selector, "Lib", &pens);
    }
  };
  check("as made");
  // Each change is seen by the next question, before the list is read again.
  const auto changed = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const auto& a : asked) {
      const BrushFoldersHeld switching;
      EXPECT_EQ(listed_variant_file_exists(a.library, "Pens", a.variant),
                variant_file_exists(a.library, "Pens", a.variant))
          << a.library << "/" << a.variant;
    }
  };
  touch(user / "Lib" / "Pens" / "Mine.xml");
  changed("a user's variant added");
  check("a user's variant added");
  fs::remove(app / "Lib" / "Pens" / "Round.xml");
  changed("a variant removed");
  check("a variant removed");
  touch(user / "Lib" / "Pens" / "c_Flat.xml");
  app_variant("Pens", "Round");
  changed("a changed copy and a variant added");
  fs::create_directories(app / "Ver 6" / "Pens");
  touch(app / "Ver 6" / "Pens" / "Flat.xml");
  changed("an older library added");
  check("an older library added");
  EXPECT_TRUE(listed_variant_file_exists("Ver 6", "Pens", "Flat"));
  EXPECT_FALSE(listed_variant_file_exists("Lib", "Pens", "Folder"));
}

TEST_F(VariantLists, AListTheCacheLetGoShowsWhatItsFoldersHoldNow) {
  constexpr int64_t kSettle = 150'000'000;
  set_variant_list_settle_time_for_tests(kSettle);
  // Keys that sort after "Pens": loading them lets "Pens" go first.
  std::vector<std::string> others;
  for (size_t i = 0; i < kVariantListCacheLimit; ++i) {
    others.push_back("Z" + std::to_string(i));
    app_variant(others.back(), "Flat");
  }
  // Made last, so that they are still fresh at the first load below on a
  // busy machine.
  app_variant("Pens", "Flat");
  app_variant("Pens", "Round");
  CVariantSelector selector(true);
  const std::string pens = "Pens";
  const auto let_go = [&] {
    for (const std::string& c : others) load_variant_list(selector, "Lib", &c);
    ASSERT_FALSE(variant_list_is_cached("Lib", "Pens"));
  };
  const auto blue = [](uint32_t p) { return (p & 0xFF) > 180 && (p >> 16 & 0xFF) < 80; };

  // Files changed a moment ago may change again unseen: not kept yet.
  load_variant_list(selector, "Lib", &pens);
  EXPECT_FALSE(variant_list_is_kept("Lib", "Pens"));
  std::this_thread::sleep_for(std::chrono::nanoseconds(2 * kSettle));
  clear_variant_list_cache();
  load_variant_list(selector, "Lib", &pens);
  EXPECT_TRUE(variant_list_is_kept("Lib", "Pens"));

  // The category's current-variant record is no part of the list, and is
  // read at every load.
  let_go();
  std::string data;
  ASSERT_TRUE(category_data_path("Lib", "Pens", &data));
  ASSERT_TRUE(write_category_data("Round", data));
  load_variant_list(selector, "Lib", &pens);
  EXPECT_EQ(names(selector), (std::vector<std::string>{"Flat", "Round"}));
  EXPECT_EQ(selector.selected_cell()->name, "Round");
  EXPECT_TRUE(variant_list_is_kept("Lib", "Pens"));

  // A new variant, a preview rewritten and a variant removed all show.
  let_go();
  app_variant("Pens", "Wide");
  brushtest::write_image(app / "Lib" / "Pens" / "Flat.nib", 30, 30, 0x0000FF);
  load_variant_list(selector, "Lib", &pens);
  ASSERT_EQ(names(selector), (std::vector<std::string>{"Flat", "Round", "Wide"}));
  ASSERT_EQ(selector.items()[0].small_picture.size(), 900u);
  EXPECT_TRUE(blue(selector.items()[0].small_picture[450]));
  std::this_thread::sleep_for(std::chrono::nanoseconds(2 * kSettle));
  clear_variant_list_cache();
  load_variant_list(selector, "Lib", &pens);
  ASSERT_TRUE(variant_list_is_kept("Lib", "Pens"));
  let_go();
  fs::remove(app / "Lib" / "Pens" / "Round.xml");
  load_variant_list(selector, "Lib", &pens);
  EXPECT_EQ(names(selector), (std::vector<std::string>{"Flat", "Wide"}));

  // Clearing the cache (a library or category changed) forgets it too.
  clear_variant_list_cache();
  EXPECT_FALSE(variant_list_is_kept("Lib", "Pens"));
  EXPECT_TRUE(record().rendered.empty());
}

}  // namespace
