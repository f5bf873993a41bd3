// The art-material selectors on the older palettes: a pattern object drawn
// closed shows the current item, and a choice made in its list (in the
// workspace's order, with two items of one name) reaches the item of that
// place in the main selector.
#include "app/palettes/MaterialSelectorObjects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/materials/FloaterRecords.h"
#include "app/materials/PatternItems.h"
#include "app/materials/PatternLibraries.h"
#include "app/materials/PatternSelectors.h"
#include "app/materials/materials_wiring.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/DropDownList.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteRects.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "app/tools/FillSelector.h"
#include "app/tools/PaintBucket.h"
#include "app/views/ScreenGeometry.h"
#include "app/workspace/WorkspaceOrder.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "rip/PicDB.h"
#include "support/test_env.h"

namespace material_selector_objects_test {
namespace {

namespace fs = std::filesystem;
namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

int16_t g_primary = -1;
int16_t primary() {
  return g_primary;
}

std::vector<WorkspaceOrderEntry> g_order;
bool order_lookup(const std::string& kind, const std::string&,
                  std::vector<WorkspaceOrderEntry>* out) {
  if (kind != "patterns") return false;
  *out = g_order;
  return true;
}

// A library of 10 x 12 items, the first 0x102030, each next 0x111111 more.
void MakeLibrary(const fs::path& path, const std::vector<std::string>& items) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(create_library_file(path.string(), kPatternLibraryKind));
  auto f = open_library_file(path.string());
  ASSERT_NE(f, nullptr);
  uint32_t colour = 0x102030;
  for (const std::string& name : items) {
    layer* l = new_layer(10, 12, colour);
    ASSERT_NE(l, nullptr);
    l->bounds = {0, 0, 10, 12};
    colour += 0x111111;
    ASSERT_TRUE(add_floater_record(*f, l, name, true, 0, 0).ok());
    release_cruiser(l);
  }
}

class MaterialSelectorObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_materials_for_tests();
    bp::reset_events_for_tests();
    menus::reset_palette_procedures_for_tests();
    root_ = bwtest::FreshDir("material_selector_objects");
    const std::string settings = (root_ / "settings.rsrc").string();
    ASSERT_TRUE(create_resource_file(TVXStringUTF8(settings.c_str()), bp::FourCC("rsrc"),
                                     bp::FourCC("BRWK")));
    g_primary = open_resource_file(TVXStringUTF8(settings.c_str()), true);
    ServicesShellServices shell;
    shell.primary_resource_file = &primary;
    bw::seams::install(shell);
    bp::DisplayInfo main;
    main.bounds = bp::RegionRect{0, 0, 800, 600};
    main.main = true;
    bp::SetHeadlessDisplays({main});
    GetScreenGeometry().Rebuild();
  }
  void TearDown() override {
    palettes::dispose_material_selector_views();
    palettes::reset_drop_down_window_for_tests();
    set_workspace_order_lookup(nullptr);
    menus::reset_palette_procedures_for_tests();
    bw::seams::clear<ServicesShellServices>();
    CloseResFile(g_primary);
    bp::SetHeadlessDisplays({});
    GetScreenGeometry().Rebuild();
    bp::reset_events_for_tests();
    reset_materials_for_tests();
  }
  fs::path root_;
};

TEST_F(MaterialSelectorObjects, APatternObjectShowsTheCurrentItemAndChoosesByPlace) {
  const fs::path app = root_ / "app", user = root_ / "user";
  MakeLibrary(app / "P" / "Lib", {"same", "other"});
  MakeLibrary(user / "P" / "Lib", {"x", "same"});
  ASSERT_TRUE(open_default_libraries_in(PortfolioKind::kPatterns, app.string() + "/",
                                        user.string() + "/", "P"));
  CPatternSelector& main = GetPatternSelector();
  main.LoadItems();
  // The user's items first, each library's newest first.
  ASSERT_EQ(main.GetItemCount(), 4);
  ASSERT_EQ(main.GetItemName(0), "same");
  ASSERT_EQ(main.GetItemName(3), "same");
  main.SetSelection(3);
  main.OnItemChosen();
  ASSERT_EQ(get_current_pattern_library_file(), main.Cell(3)->file);

  palettes::register_material_selector_objects();
  ASSERT_EQ(menus::quickdraw_rect_draw_proc("Current Pattern"),
            &palettes::draw_pattern_selector_object);
  ASSERT_EQ(menus::quickdraw_rect_click_proc("Current Nozzle"),
            &palettes::click_nozzle_selector_object);

  bp::WindowRef window = bp::NewWindow({100, 100, 200, 160}, "", false, 0, false, false, 0);
  bp::Surface pixels(100, 60);
  std::fill_n(pixels.pixels(), 100 * 60, 0xFFFFFFFFu);
  window->surface = &pixels;
  legacy_palette palette;
  palette.id = 12;
  palette.window = window;
  palettes::quickdraw_rect_object object;
  object.bounds_ = object.frame = QDRect{4, 4, 34, 60};
  const std::string name = "Current Pattern";
  object.draw_source[0] = object.click_source[0] = uint8_t(name.size());
  std::copy(name.begin(), name.end(), object.draw_source + 1);
  std::copy(name.begin(), name.end(), object.click_source + 1);
  object.attach(&palette);

  // Closed: the current item's 30 x 30 picture in the square, whose middle
  // is the item's colour (the application's "same", not the user's).
  PaletteDrawTarget target{&pixels, 0, 0};
  ASSERT_TRUE(object.draw(target, QDRect{0, 0, 60, 100}, kPaletteDrawPhase));
  EXPECT_EQ(pixels.pixel(4 + 15, 4 + 15) & 0xFFFFFF, 0x102030u);

  // The workspace shows the items in its own order; a choice there is the
  // item of that place in the main selector.
  set_workspace_order_lookup(&order_lookup);
  g_order = {{"x", "", true}, {"other", "", true}, {"same", "", true}, {"same", "", true}};
  bp::EventRecord press;
  press.what = bp::kMouseDownEvent;
  press.h = 100 + 10;
  press.v = 100 + 10;
  ASSERT_TRUE(object.click(press, 10, 10));
  palettes::CMaterialSelectorView& view =
      palettes::material_selector_view(palettes::MaterialKind::kPattern);
  ASSERT_TRUE(view.is_open());
  ASSERT_EQ(view.GetItemCount(), 4);
  EXPECT_EQ(view.GetItemName(0), "x");
  EXPECT_EQ(view.GetItemName(1), "other");
  // The second "same" of the order is the one now current.
  EXPECT_EQ(view.SelectedIndex(), 3);

  bp::WindowRef list = palettes::drop_down_window_record().window;
  ASSERT_NE(list, nullptr);
  bp::EventRecord pick;
  pick.what = bp::kMouseDownEvent;
  pick.h = list->bounds.left + 10;
  pick.v = list->bounds.top + 10;
  ASSERT_TRUE(palettes::dispatch_drop_down_event(pick));
  EXPECT_FALSE(view.is_open());
  EXPECT_EQ(get_current_pattern_name(), "x");
  EXPECT_EQ(main.SelectedIndex(), 1);

  view.SetSelection(1);
  view.OnItemChosen();
  EXPECT_EQ(get_current_pattern_name(), "other");
  EXPECT_EQ(get_current_pattern_library_file(), main.Cell(2)->file);
  auto command = view.MakeItemCommand(1);
  ASSERT_NE(command, nullptr);
  EXPECT_STREQ(command->ClassName(), "Quarn::Brushwerk::Commands::CCmdSetPattern");
  EXPECT_EQ(view.MakeItemCommand(4), nullptr);

  object.attach(nullptr);
  window->surface = nullptr;
  bp::DisposeWindow(window);
}

// The Fill Selector's cell is its object's rectangle in its palette's window
// whatever part of it is redrawn; the gradient shows there as its
// selector's framed swatch, the clone source as nothing.
TEST_F(MaterialSelectorObjects, TheFillSelectorShowsTheFillSourceInItsObjectsRectangle) {
  namespace tools = Quarn::Brushwerk::Tools;
  palettes::register_material_selector_objects();
  static tools::FillSelectorCell seen;
  static int clicks = 0;
  clicks = 0;
  tools::register_fill_selector_source(
      tools::kFillWithColour,
      {[](const tools::FillSelectorCell& cell, int32_t, uint16_t) -> int16_t {
         seen = cell;
         return 1;
       },
       [](const tools::FillSelectorCell& cell) -> int16_t {
         seen = cell;
         ++clicks;
         return 1;
       }});
  bp::WindowRef window = bp::NewWindow({100, 100, 200, 160}, "", false, 0, false, false, 0);
  bp::Surface pixels(100, 60);
  std::fill_n(pixels.pixels(), 100 * 60, 0xFFFFFFFFu);
  window->surface = &pixels;
  legacy_palette palette;
  palette.id = 12;
  palette.window = window;
  palettes::quickdraw_rect_object object;
  object.bounds_ = object.frame = QDRect{10, 20, 40, 50};
  const std::string name = "Fill Selector";
  object.draw_source[0] = object.click_source[0] = uint8_t(name.size());
  std::copy(name.begin(), name.end(), object.draw_source + 1);
  std::copy(name.begin(), name.end(), object.click_source + 1);
  object.attach(&palette);
  PaletteDrawTarget target{&pixels, 0, 0};

  tools::paint_bucket_state().fill_source = tools::kFillWithColour;
  ASSERT_TRUE(object.draw(target, QDRect{20, 30, 25, 35}, kPaletteDrawPhase));
  EXPECT_EQ(seen.window, window);
  EXPECT_EQ(seen.rect.top, 10);
  EXPECT_EQ(seen.rect.right, 50);
  bp::EventRecord press;
  press.what = bp::kMouseDownEvent;
  EXPECT_TRUE(object.click(press, 30, 20));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(seen.event, &press);

  tools::paint_bucket_state().fill_source = tools::kFillWithGradient;
  ASSERT_TRUE(object.draw(target, QDRect{0, 0, 60, 100}, kPaletteDrawPhase));
  EXPECT_EQ(pixels.pixel(20, 10) & 0xFFFFFF, 0u) << "the swatch's frame";
  EXPECT_EQ(pixels.pixel(49, 39) & 0xFFFFFF, 0u);

  std::fill_n(pixels.pixels(), 100 * 60, 0xFFFFFFFFu);
  tools::paint_bucket_state().fill_source = tools::kFillWithCloneSource;
  ASSERT_TRUE(object.draw(target, QDRect{0, 0, 60, 100}, kPaletteDrawPhase));
  EXPECT_EQ(pixels.pixel(20, 10) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_FALSE(object.click(press, 30, 20));
  EXPECT_EQ(clicks, 1);

  object.attach(nullptr);
  window->surface = nullptr;
  bp::DisposeWindow(window);
  tools::reset_fill_selector_sources_for_tests();
  tools::reset_paint_bucket_for_tests();
}

}  // namespace
}  // namespace material_selector_objects_test
