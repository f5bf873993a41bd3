// The Brush Creator's menu bar swap, its scratch pad's backgrounds as the
// menu commands reach them, the window list of the background image menu,
// and the palettes laid out round the window.
#include "app/brushcreator/BrushCreatorMenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/brushcreator/brushcreator_wiring.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/BrushVariantCommands.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/MenuModel.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/menus_wiring.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteWindows.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/window.h"
#include "support/canvas_ptr.h"
#include "support/menu_data_records.h"
#include "support/picture_pixels.h"

namespace brush_creator_menus_test {
namespace {

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
namespace bc = Quarn::Brushwerk::BrushCreator;

uint32_t rgb_at(canvas* c, int32_t x, int32_t y) {
  return bwtest::PicturePixels(c)[size_t(y) * size_t(c->width) + size_t(x)] & 0xFFFFFFu;
}

bwtest::CanvasPtr solid(int32_t height, int32_t width, uint32_t rgb) {
  bwtest::CanvasPtr c(NewPicture(height, width, "", 0xFF000000u | rgb, false));
  std::vector<uint32_t> row(size_t(width), 0xFF000000u | rgb);
  for (int32_t y = 0; y < height; ++y)
    WritePictureRow(colour_plane_of(c.get()), y, 0, width, row.data());
  return c;
}

class BrushCreatorMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_brushcreator_for_tests();
    menus::reset_named_entry_points_for_tests();
    pf::reset_dialogs_for_tests();
    bc::install_brush_creator_menus();
    scratch = solid(30, 40, 0x123456);
  }
  void TearDown() override {
    // The list does not own the test's documents.
    bw::views::document_windows_state().documents.clear();
    owned.clear();
    scratch.reset();
    for (pf::WindowRef w : windows) pf::DisposeWindow(w);
    pf::reset_dialogs_for_tests();
    menus::reset_named_entry_points_for_tests();
    reset_brushcreator_for_tests();
  }
  // A document window in the list, behind those added before.
  pf::WindowRef add_window(canvas* document, const std::string& title, bool brush_creator) {
    pf::WindowRef w = pf::NewWindow(pf::RegionRect{0, 0, 100, 100}, title, true, 0, true, false, 0);
    windows.push_back(w);
    bw::views::document_windows_state().documents.push_back({document, w, brush_creator});
    return w;
  }
  void command(int32_t id) {
    menus::EntryArguments a;
    a.numbers = {id};
    a.document = scratch.get();
    ASSERT_TRUE(menus::run_named_entry_point("set_brush_creator_background", a).has_value());
  }
  int32_t mode() { return menus::ask_named_entry_point("brush_creator_background_mode", {}, 0); }

  canvas* make(int32_t height, int32_t width, uint32_t rgb) {
    owned.push_back(solid(height, width, rgb));
    return owned.back().get();
  }

  bwtest::CanvasPtr scratch;
  std::vector<bwtest::CanvasPtr> owned;
  std::vector<pf::WindowRef> windows;
};

TEST_F(BrushCreatorMenusTest, TheBackgroundCommandsPaintTheScratchPadAndSetTheCheckMarkKind) {
  // The colour before any pick is red; none is white paper.
  command(menus::kBackgroundColourCommand);
  EXPECT_EQ(mode(), bc::kBackgroundKindColour);
  EXPECT_EQ(rgb_at(scratch.get(), 0, 0), 0xFF0000u);
  EXPECT_EQ(rgb_at(scratch.get(), 39, 29), 0xFF0000u);
  command(menus::kBackgroundNoneCommand);
  EXPECT_EQ(mode(), bc::kBackgroundKindNone);
  EXPECT_EQ(rgb_at(scratch.get(), 5, 5), 0xFFFFFFu);

  // Squares of 11, the first row and column of them 10 wide.
  command(menus::kBackgroundCheckerboardCommand);
  EXPECT_EQ(mode(), bc::kBackgroundKindCheckerboard);
  struct Cell {
    int32_t x, y;
    uint32_t rgb;
  };
  for (const Cell c :
       {Cell{0, 0, 0xE6E6E6}, Cell{9, 9, 0xE6E6E6}, Cell{10, 0, 0xCCCCCC}, Cell{0, 10, 0xCCCCCC},
        Cell{10, 10, 0xE6E6E6}, Cell{20, 0, 0xCCCCCC}, Cell{21, 0, 0xE6E6E6}})
    EXPECT_EQ(rgb_at(scratch.get(), c.x, c.y), c.rgb) << c.x << "," << c.y;

  // A colour picked over the checkerboard is kept for later and the
  // checkerboard stays; a cancelled pick changes nothing.
  pf::ScriptColorPickerAnswer(pf::rgb16_from_rgb(0x00FF00));
  command(menus::kBackgroundSelectColourCommand);
  EXPECT_EQ(bc::GetPickedColour(), 0x00FF00);
  EXPECT_EQ(rgb_at(scratch.get(), 0, 0), 0xE6E6E6u);
  EXPECT_EQ(mode(), bc::kBackgroundKindCheckerboard);
  pf::ScriptColorPickerAnswer(std::nullopt);
  command(menus::kBackgroundSelectColourCommand);
  EXPECT_EQ(bc::GetPickedColour(), 0x00FF00);
  command(menus::kBackgroundColourCommand);
  EXPECT_EQ(rgb_at(scratch.get(), 3, 3), 0x00FF00u);
  // With a colour background a new pick shows at once.
  pf::ScriptColorPickerAnswer(pf::rgb16_from_rgb(0x0000FF));
  command(menus::kBackgroundSelectColourCommand);
  EXPECT_EQ(rgb_at(scratch.get(), 3, 3), 0x0000FFu);

  // The pattern without a current pattern: the colour. The scratch pad's
  // own refresh (-1) paints the stored kind again.
  command(menus::kBackgroundPatternCommand);
  EXPECT_EQ(mode(), bc::kBackgroundKindPattern);
  command(menus::kBackgroundCheckerboardCommand);
  std::vector<uint32_t> row(40, 0xFF000000u);
  WritePictureRow(colour_plane_of(scratch.get()), 0, 0, 40, row.data());
  command(-1);
  EXPECT_EQ(rgb_at(scratch.get(), 0, 0), 0xE6E6E6u);

  // No picture: only the kind is recorded.
  menus::EntryArguments none;
  none.numbers = {int32_t(menus::kBackgroundNoneCommand)};
  menus::run_named_entry_point("set_brush_creator_background", none);
  EXPECT_EQ(mode(), bc::kBackgroundKindCheckerboard);
}

TEST_F(BrushCreatorMenusTest, TheWindowListSkipsTheBrushCreatorAndAnImageGoesOnReopening) {
  canvas* left = make(10, 20, 0x0000FF);
  canvas* other = make(10, 20, 0x00FF00);
  // The source's left half is red: the scaled copy keeps the halves.
  std::vector<uint32_t> half(10, 0xFFFF0000u);
  for (int32_t y = 0; y < 10; ++y) WritePictureRow(colour_plane_of(left), y, 0, 10, half.data());
  pf::WindowRef creator = add_window(scratch.get(), "Brush Creator", true);
  add_window(left, "Left", false);
  add_window(other, "Other", false);
  pf::MenuRef list = pf::NewMenu(900, "Image");
  menus::set_menu_for_key(bc::kBackgroundImageMenuKey, menus::MenuEntry{list, 900});
  pf::AppendMenuItemText(list, "stale");

  bc::RebuildBackgroundImageMenu(nullptr, creator);
  ASSERT_EQ(pf::CountMenuItems(list), 2);
  EXPECT_EQ(pf::GetMenuItemText(list, 1), "Left");
  EXPECT_EQ(pf::GetMenuItemText(list, 2), "Other");

  menus::run_named_entry_point("set_brush_creator_background_image", {1});
  EXPECT_EQ(mode(), bc::kBackgroundKindImage) << "no picture: the kind alone";
  menus::EntryArguments pick;
  pick.numbers = {1};
  pick.document = scratch.get();
  menus::run_named_entry_point("set_brush_creator_background_image", pick);
  EXPECT_EQ(menus::ask_named_entry_point("brush_creator_background_image_item", {}, 0), 1);
  EXPECT_EQ(rgb_at(scratch.get(), 0, 0), 0xFF0000u);
  EXPECT_EQ(rgb_at(scratch.get(), 19, 29), 0xFF0000u);
  EXPECT_EQ(rgb_at(scratch.get(), 20, 0), 0x0000FFu);
  EXPECT_EQ(rgb_at(scratch.get(), 39, 29), 0x0000FFu);

  // Past the list's end nothing is painted.
  command(menus::kBackgroundNoneCommand);
  pick.numbers = {3};
  menus::run_named_entry_point("set_brush_creator_background_image", pick);
  EXPECT_EQ(rgb_at(scratch.get(), 0, 0), 0xFFFFFFu);

  // Reopening with an image background makes it none.
  pick.numbers = {2};
  menus::run_named_entry_point("set_brush_creator_background_image", pick);
  EXPECT_EQ(rgb_at(scratch.get(), 0, 0), 0x00FF00u);
  bc::RebuildBackgroundImageMenu(scratch.get(), creator);
  EXPECT_EQ(mode(), bc::kBackgroundKindNone);
  EXPECT_EQ(rgb_at(scratch.get(), 0, 0), 0xFFFFFFu);
  EXPECT_EQ(menus::ask_named_entry_point("brush_creator_background_image_item", {}, 0), 0);
}

TEST_F(BrushCreatorMenusTest, TheShippedBarsSwapWithTheirShortcutTables) {
  reset_menus_for_tests();
  pf::reset_menu_manager_for_tests();
  bwtest::load_shipped_digest_list();
  ASSERT_TRUE(menus::LoadMenuData());
  // As start-up builds them.
  menus::build_menu_bar(bc::kMainMenuBar, true, false);
  ASSERT_TRUE(menus::select_shortcut_table(bc::kBrushCreatorShortcutTable));
  menus::build_menu_bar(bc::kBrushCreatorMenuBar, true, true);
  menus::select_shortcut_table(bc::kMainShortcutTable);
  const menus::MenuEntry* main_file = menus::find_menu_for_key("MenuFile|File");
  const menus::MenuEntry* creator_file = menus::find_menu_for_key("BrushLab|File");
  ASSERT_NE(main_file, nullptr);
  ASSERT_NE(creator_file, nullptr);
  ASSERT_NE(menus::find_menu_for_key(bc::kBackgroundImageMenuKey), nullptr);
  EXPECT_FALSE(pf::IsMenuInserted(creator_file->menu));
  add_window(scratch.get(), "Brush Creator", true);
  add_window(make(10, 10, 0), "Painting", false);

  menus::menu_flags().menu_bar_dirty = false;
  bc::SwapBrushCreatorMenuBar(true, nullptr, nullptr);
  EXPECT_FALSE(pf::IsMenuInserted(main_file->menu));
  EXPECT_TRUE(pf::IsMenuInserted(creator_file->menu));
  EXPECT_EQ(menus::get_key_for_shortcut(menus::get_shortcut_for_key("MenuFile|Hide_Brush_Creator")),
            "MenuFile|Hide_Brush_Creator");
  EXPECT_NE(menus::get_shortcut_for_key("MenuFile|Hide_Brush_Creator"), 0u);
  EXPECT_EQ(pf::CountMenuItems(menus::find_menu_for_key(bc::kBackgroundImageMenuKey)->menu), 1);
  EXPECT_TRUE(menus::menu_flags().menu_bar_dirty);

  menus::menu_flags().menu_bar_dirty = false;
  bc::SwapBrushCreatorMenuBar(false, nullptr, nullptr);
  EXPECT_TRUE(pf::IsMenuInserted(main_file->menu));
  EXPECT_FALSE(pf::IsMenuInserted(creator_file->menu));
  EXPECT_EQ(menus::get_shortcut_for_key("MenuFile|Hide_Brush_Creator"), 0u);
  EXPECT_NE(menus::get_shortcut_for_key("MenuFile|New"), 0u);
  EXPECT_TRUE(menus::menu_flags().menu_bar_dirty);
  reset_menus_for_tests();
  pf::reset_menu_manager_for_tests();
}

TEST_F(BrushCreatorMenusTest, PalettesStandInColumnsBesideTheWindow) {
  const pf::RegionRect display = main_display_rect();
  const int32_t tall = (display.bottom - display.top) / 3;
  const auto palette = [](int16_t id, int32_t width, int32_t height, bool visible) {
    auto p = std::make_unique<legacy_palette>();
    p->id = id;
    p->window = pf::NewWindow(pf::RegionRect{500, 500, 500 + width, 500 + height}, "p", visible, 0,
                              false, false, 0);
    p->visible = visible;
    return add_legacy_palette(std::move(p));
  };
  legacy_palette* toolbox = palette(1, 50, 300, false);
  legacy_palette* bar = palette(2, 200, 30, true);
  legacy_palette* six = palette(6, 120, tall, true);
  legacy_palette* seven = palette(7, 120, tall, true);
  legacy_palette* hidden = palette(8, 120, tall, false);
  legacy_palette* nine = palette(9, 120, tall, true);
  pf::WindowRef document = add_window(scratch.get(), "Brush Creator", true);

  bc::ArrangePalettesForBrushCreator();
  EXPECT_TRUE(pf::IsWindowVisible(toolbox->window));
  EXPECT_FALSE(pf::IsWindowVisible(bar->window));
  const int32_t y0 = bw::views::new_window_area(false).top + 1;
  const pf::RegionRect tb = window_structure_bounds(toolbox->window);
  EXPECT_EQ(tb.top, y0);
  const pf::RegionRect doc = window_structure_bounds(document);
  EXPECT_EQ(doc.left, tb.right + 1);
  EXPECT_EQ(doc.top, y0);
  const pf::RegionRect a = window_structure_bounds(six->window);
  const pf::RegionRect b = window_structure_bounds(seven->window);
  const pf::RegionRect c = window_structure_bounds(nine->window);
  EXPECT_EQ(a.top, y0);
  EXPECT_EQ(a.left, doc.right + 1);
  EXPECT_EQ(b.top, a.bottom + 1);
  EXPECT_EQ(b.left, a.left);
  // The third would pass the display's bottom: a new column at y0.
  EXPECT_EQ(c.top, y0);
  EXPECT_EQ(c.left, a.left + (a.right - a.left));
  EXPECT_EQ(window_structure_bounds(hidden->window).left, 500) << "a hidden palette stays";
  dispose_legacy_palettes();
}

}  // namespace
}  // namespace brush_creator_menus_test
