#include "app/shell/PaletteLayouts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/menus/CommandTable.h"
#include "app/palettes/PaletteSections.h"
#include "app/palettes/WindowList.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/shell/LegacyPalettes.h"
#include "app/shell/PaletteVisibility.h"
#include "app/shell/Startup.h"
#include "app/shell/WorkspaceInterface.h"
#include "app/shell/shell_wiring.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/views/ScreenGeometry.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXBundle.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXMemMgr.h"
#include "platform/toolbox/display.h"
#include "support/raw_resource_file.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
namespace pf = bw::platform;

namespace {

class PaletteLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    wire_application();
    InstallResourceFlippers();
    const fs::path folder = fs::canonical(bwtest::FreshDir("layouts"));
    FSRef ref;
    ASSERT_EQ(PathToFSRef(TVXStringUTF8(folder.c_str()), &ref), 0);
    ASSERT_EQ(CreateResourceFileInFolder(ref, TVXStringUTF8("Settings"), 0, 0, true), 0);
    file = OpenResourceFileForPath(TVXStringUTF8((folder / "Settings").c_str()), true, true, false);
    ASSERT_GT(file, 0);
    display(1280);
  }
  void TearDown() override {
    if (file > 0) CloseResFile(file);
    dispose_legacy_palettes();
    reset_shell_for_tests();
    reset_feature_set_for_tests();
    pf::SetHeadlessDisplays({});
    GetScreenGeometry().Rebuild();
  }

  static void display(int32_t width) {
    pf::DisplayInfo d;
    d.bounds = pf::RegionRect{0, 0, width, 1024};
    d.main = true;
    pf::SetHeadlessDisplays({d});
    GetScreenGeometry().Rebuild();
  }

  static legacy_palette* palette(int16_t id, pf::RegionRect content) {
    legacy_palette* p = new_compiled_palette(id, content, false);
    EXPECT_NE(p, nullptr);
    set_palette_record_visible(p, true, true, false);
    return p;
  }

  // The stored bytes, as on disk; empty when there is none.
  std::vector<uint8_t> stored_raw(uint32_t type, int16_t id) {
    return bwtest::StoredRawResource(file, type, id);
  }

  void store_raw(uint32_t type, int16_t id, const std::vector<uint8_t>& bytes) {
    bwtest::StoreRawResource(file, type, id, bytes);
  }

  ResFileRefNum file = -1;
};

TEST_F(PaletteLayouts, FivePalettesStoreBigEndianAndReadBack) {
  for (int16_t id = 6; id <= 10; ++id)
    palette(id, pf::RegionRect{100 + 20 * id, 200, 200 + 20 * id, 300});
  set_palette_record_visible(get_palette_record(8), false, true, false);
  ASSERT_TRUE(
      save_palette_layout_to(file, kDefaultLayoutId, kDefaultLayoutName, kDefaultLayoutType));
  const std::vector<uint8_t> raw = stored_raw(kDefaultLayoutType, kDefaultLayoutId);
  ASSERT_EQ(raw.size(), 2494u);
  EXPECT_EQ(raw[0] << 8 | raw[1], 7);
  EXPECT_EQ(raw[2] << 8 | raw[3], 5);

  const std::vector<uint8_t> l = read_palette_layout(file, kDefaultLayoutType, kDefaultLayoutId);
  ASSERT_EQ(l.size(), 2494u);
  const size_t third = kLayoutHeaderSize + 2 * kLayoutRecordSize;
  EXPECT_EQ(layout_i16(l, third + layout_record::kId), 8);
  EXPECT_EQ(l[third + layout_record::kVisible], 0);
  EXPECT_EQ(layout_i16(l, third + layout_record::kBounds + 2), 260);  // left
  EXPECT_EQ(layout_i16(l, third + layout_record::kBounds + 6), 360);  // right

  // Saving again over a resource of the same size keeps one resource.
  ASSERT_TRUE(
      save_palette_layout_to(file, kDefaultLayoutId, kDefaultLayoutName, kDefaultLayoutType));
  EXPECT_EQ(ResourceMapOf(file)->CountOf(kDefaultLayoutType), 1);
}

uint8_t refuse_everything(void*, uint32_t, uintptr_t) {
  return 2;
}

TEST_F(PaletteLayouts, WithoutMemoryTheStoredLayoutStays) {
  palette(6, pf::RegionRect{100, 100, 200, 200});
  ASSERT_TRUE(
      save_palette_layout_to(file, kDefaultLayoutId, kDefaultLayoutName, kDefaultLayoutType));
  const std::vector<uint8_t> before = stored_raw(kDefaultLayoutType, kDefaultLayoutId);
  // Large enough a record that no pool serves it.
  for (int16_t id = 7; id < 20; ++id) palette(id, pf::RegionRect{300, 100, 400, 200});
  VXMemMgr::SetTemporaryMemoryFallback(false);
  VXMemMgr::SetAllocationFilter(&refuse_everything, 0);
  const bool saved =
      save_palette_layout_to(file, kDefaultLayoutId, kDefaultLayoutName, kDefaultLayoutType);
  VXMemMgr::reset_for_tests();
  EXPECT_FALSE(saved);
  EXPECT_EQ(stored_raw(kDefaultLayoutType, kDefaultLayoutId), before);
}

TEST_F(PaletteLayouts, EdgesWithinTwoPixelsFollowTheDisplay) {
  legacy_palette* flush = palette(6, pf::RegionRect{1180, 300, 1280, 400});
  legacy_palette* near = palette(7, pf::RegionRect{1177 - 100, 500, 1277, 600});
  legacy_palette* left = palette(9, pf::RegionRect{2, 650, 102, 750});
  const std::vector<uint8_t> l = make_palette_layout();
  EXPECT_EQ(layout_i16(l, kLayoutHeaderSize + layout_record::kEdgeFlags), kEdgeRight);
  EXPECT_EQ(layout_i16(l, kLayoutHeaderSize + kLayoutRecordSize + layout_record::kEdgeFlags), 0);

  display(1600);
  ASSERT_TRUE(apply_palette_layout(l));
  EXPECT_EQ(flush->window->bounds.right, 1600);
  EXPECT_EQ(flush->window->bounds.left, 1500);
  EXPECT_EQ(near->window->bounds.right, 1277);
  EXPECT_EQ(left->window->bounds.left, 0);
}

TEST_F(PaletteLayouts, ApplyRestoresPlaceAndVisibility) {
  legacy_palette* p = palette(6, pf::RegionRect{300, 300, 400, 420});
  const std::vector<uint8_t> l = make_palette_layout();
  p->window->bounds = pf::RegionRect{500, 100, 560, 150};
  set_palette_record_visible(p, false, true, false);
  Quarn::Brushwerk::Menus::menu_flags().palettes_hidden = true;
  ASSERT_TRUE(apply_palette_layout(l));
  EXPECT_EQ(p->window->bounds.left, 300);
  EXPECT_EQ(p->window->bounds.bottom, 420);
  EXPECT_TRUE(pf::IsWindowVisible(p->window));
  EXPECT_FALSE(Quarn::Brushwerk::Menus::menu_flags().palettes_hidden);
}

// The section of `place` in palette `p`: open with a body of `body`, or
// hidden and collapsed.
score_card_object* colour_section(legacy_palette* p, int16_t place, int16_t body, bool away) {
  if (p->content == nullptr) p->content = std::make_unique<compiled_palette>();
  auto card = std::make_unique<score_card_object>();
  score_card_object* raw = card.get();
  raw->card_id = place;
  raw->window_id = p->id;
  raw->body_height = body;
  raw->hidden = raw->collapsed = away;
  raw->attach(p);
  set_legacy_palette_entry(uint32_t(place), raw);
  p->content->objects.push_back(std::move(card));
  relayout_palette_window(p, true);
  return raw;
}

TEST_F(PaletteLayouts, ColourSectionsAreWrittenStandardAndFollowAnAppliedLayout) {
  legacy_palette* colours = palette(6, pf::RegionRect{300, 100, 500, 200});
  legacy_palette* spare = palette(7, pf::RegionRect{600, 100, 800, 200});
  score_card_object* standard = colour_section(colours, 1, 60, false);
  score_card_object* small = colour_section(spare, 7, 40, true);
  ASSERT_TRUE(show_small_colors());
  ASSERT_EQ(colours->window->bounds.bottom, 100 + 17 + 40);

  ASSERT_TRUE(
      save_palette_layout_to(file, kDefaultLayoutId, kDefaultLayoutName, kDefaultLayoutType));
  std::vector<uint8_t> l = read_palette_layout(file, kDefaultLayoutType, kDefaultLayoutId);
  ASSERT_FALSE(l.empty());
  EXPECT_EQ(l[layout_header::kColourSectionFlags], 0x20);
  EXPECT_EQ(layout_i16(l, kLayoutHeaderSize + layout_record::kBounds + 4), 100 + 17 + 60);
  EXPECT_EQ(get_palette_object_by_id(1), small);

  l[layout_header::kColourSectionFlags] = 0;
  ASSERT_TRUE(apply_palette_layout(l));
  EXPECT_EQ(get_palette_object_by_id(1), standard);
  EXPECT_EQ(general_preferences().u8(gp::kOptions) & 0x60, 0);
  // Either bit means swapped: a layout with 0x40 swaps and records 0x20.
  l[layout_header::kColourSectionFlags] = 0x40;
  ASSERT_TRUE(apply_palette_layout(l));
  EXPECT_EQ(get_palette_object_by_id(1), small);
  EXPECT_EQ(general_preferences().u8(gp::kOptions) & 0x60, 0x20);
  ASSERT_TRUE(apply_palette_layout(l));
  EXPECT_EQ(get_palette_object_by_id(1), small);
}

// Palette 4 with panel states 1 and 7, each 60 pixels of body.
void panel_source() {
  legacy_palette* p = new_compiled_palette(4, pf::RegionRect{20, 600, 220, 620}, false);
  p->content = std::make_unique<compiled_palette>();
  p->content->header.height = 20;
  for (int16_t id : {1, 7}) {
    auto state = std::make_unique<compiled_palette_state>();
    state->record.id = id;
    state->record.field_108 = 80;
    p->content->states.push_back(std::move(state));
  }
}

// A layout with drawer 50 holding card 1 (open) and card 7 (closed).
std::vector<uint8_t> drawer_layout() {
  panel_source();
  legacy_palette* drawer = new_compiled_palette(50, pf::RegionRect{700, 100, 902, 200}, false);
  card_description d;
  d.source_id = 4;
  d.card_id = 1;
  d.open = d.shown = true;
  card_description closed = d;
  closed.card_id = 7;
  closed.open = false;
  EXPECT_EQ(fill_drawer_palette(drawer, {d, closed}), 2);
  return make_palette_layout();
}

void expect_drawer_rebuilt() {
  legacy_palette* drawer = get_palette_record(50);
  ASSERT_NE(drawer, nullptr);
  ASSERT_NE(get_palette_object_by_id(1), nullptr);
  ASSERT_NE(get_palette_object_by_id(7), nullptr);
  EXPECT_EQ(get_palette_object_by_id(1)->palette(), drawer);
  EXPECT_FALSE(get_palette_object_by_id(1)->collapsed);
  EXPECT_TRUE(get_palette_object_by_id(7)->collapsed);
  EXPECT_EQ(drawer->window->bounds.left, 700);
  EXPECT_EQ(drawer->window->bounds.bottom - drawer->window->bounds.top, 17 + 60 + 17);
}

TEST_F(PaletteLayouts, AppliedLayoutMakesAMissingDrawer) {
  const std::vector<uint8_t> l = drawer_layout();
  dispose_legacy_palettes();
  panel_source();
  ASSERT_TRUE(apply_palette_layout(l));
  expect_drawer_rebuilt();
}

// Applying a layout puts the cards back in the drawers it names; a drawer
// left without cards goes.
TEST_F(PaletteLayouts, AppliedLayoutRestoresTheCardsAndDropsAnEmptyDrawer) {
  const std::vector<uint8_t> l = drawer_layout();
  legacy_palette* other = new_compiled_palette(51, pf::RegionRect{400, 100, 602, 200}, false);
  card_description one;
  one.source_id = 4;
  one.card_id = 1;
  one.open = one.shown = true;
  card_description seven = one;
  seven.card_id = 7;
  ASSERT_EQ(fill_drawer_palette(other, {one, seven}), 2);
  ASSERT_EQ(get_palette_object_by_id(1)->palette(), other);
  ASSERT_TRUE(apply_palette_layout(l));
  expect_drawer_rebuilt();
  EXPECT_EQ(get_palette_record(51), nullptr);
  // Hiding and showing after the drawer went reaches no window of it.
  hide_palettes();
  show_palettes();
}

TEST_F(PaletteLayouts, KeptLayoutBuildsItsDrawers) {
  drawer_layout();
  ASSERT_TRUE(
      save_palette_layout_to(file, kDefaultLayoutId, kDefaultLayoutName, kDefaultLayoutType));
  dispose_legacy_palettes();
  ASSERT_TRUE(read_default_palette_layout_from(file));
  // Without the panels' states there is nothing to build a drawer of.
  build_panelled_palettes();
  EXPECT_EQ(get_palette_record(50), nullptr);
  panel_source();
  build_panelled_palettes();
  expect_drawer_rebuilt();
}

// The toolbox comes back as it was saved: collapsed, shown and open from its
// record, and the kept hidden flag; the brush is the tool.
// The default arrangement first shows the cards the kept layout stores as
// shown, and the drawer takes their height.
TEST_F(PaletteLayouts, TheDefaultArrangementShowsTheKeptCards) {
  drawer_layout();
  ASSERT_TRUE(
      save_palette_layout_to(file, kDefaultLayoutId, kDefaultLayoutName, kDefaultLayoutType));
  ASSERT_TRUE(read_default_palette_layout_from(file));
  score_card_object* closed = get_palette_object_by_id(7);
  ASSERT_NE(closed, nullptr);
  closed->hidden = true;
  legacy_palette* drawer = get_palette_record(50);
  relayout_palette_window(drawer, true);
  EXPECT_EQ(drawer->window->bounds.bottom - drawer->window->bounds.top, 17 + 60);
  show_legacy_palettes(0, nullptr);
  EXPECT_FALSE(closed->hidden);
  EXPECT_EQ(drawer->window->bounds.bottom - drawer->window->bounds.top, 17 + 60 + 17);
}

// A drawer whose cards came after the palettes were loaded is made when the
// palettes are shown, the drawer's width, and shown as it was saved.
TEST_F(PaletteLayouts, ShowingPalettesMakesADrawerWhoseCardsCameLater) {
  // The reduced product reads no compiled palettes.
  Quarn::Brushwerk::choose_configuration_for_run(Quarn::Brushwerk::Configuration::kEssentials);
  drawer_layout();
  set_palette_record_visible(get_palette_record(50), true, true, false);
  ASSERT_TRUE(
      save_palette_layout_to(file, kDefaultLayoutId, kDefaultLayoutName, kDefaultLayoutType));
  dispose_legacy_palettes();
  ASSERT_TRUE(read_default_palette_layout_from(file));
  panel_source();
  show_palettes();
  EXPECT_EQ(get_palette_record(50), nullptr);  // only with the compiled palettes
  Quarn::Brushwerk::enable_feature_for_run("CompiledInterfaces");
  show_palettes();
  legacy_palette* drawer = get_palette_record(50);
  ASSERT_NE(drawer, nullptr);
  EXPECT_EQ(drawer->window->bounds.right - drawer->window->bounds.left,
            kDrawerWidth + kDrawerScrollBarWidth);
  EXPECT_TRUE(pf::IsWindowVisible(drawer->window));
}

TEST_F(PaletteLayouts, LoadedPalettesTakeTheKeptState) {
  palette(6, pf::RegionRect{300, 100, 500, 200});
  legacy_palette* toolbox = palette(kToolboxPaletteId, pf::RegionRect{10, 100, 90, 224});
  toolbox->collapsed = true;
  get_window_object(toolbox->window)->open = true;
  Quarn::Brushwerk::Menus::menu_flags().palettes_hidden = true;
  ASSERT_TRUE(
      save_palette_layout_to(file, kDefaultLayoutId, kDefaultLayoutName, kDefaultLayoutType));
  dispose_legacy_palettes();
  Quarn::Brushwerk::Menus::menu_flags().palettes_hidden = false;
  Quarn::Brushwerk::Tools::choose_tool(Quarn::Brushwerk::Tools::kHandTool);
  ASSERT_TRUE(read_default_palette_layout_from(file));
  Quarn::Brushwerk::enable_feature_for_run("CompiledInterfaces");
  const ResFileRefNum app = bwtest::OpenShippedResourceFile();
  ASSERT_GT(app, 0);
  shell_globals().interface_res_file = app;
  EXPECT_TRUE(load_compiled_palettes(app));
  CloseResFile(app);
  toolbox = get_palette_record(kToolboxPaletteId);
  ASSERT_NE(toolbox, nullptr);
  EXPECT_TRUE(toolbox->collapsed);
  const window_object* o = get_window_object(toolbox->window);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->shown && o->open);
  EXPECT_TRUE(pf::IsWindowVisible(toolbox->window));
  EXPECT_TRUE(Quarn::Brushwerk::Menus::menu_flags().palettes_hidden);
  EXPECT_EQ(Quarn::Brushwerk::Tools::GetToolManager().GetCurrentTool()->tool_id,
            Quarn::Brushwerk::Tools::kBrushTool);
}

TEST_F(PaletteLayouts, WithoutSectionsTheColourStateStays) {
  palette(6, pf::RegionRect{300, 100, 500, 200});
  std::vector<uint8_t> l = make_palette_layout();
  l[layout_header::kColourSectionFlags] = 0x20;
  ASSERT_TRUE(apply_palette_layout(l));
  EXPECT_EQ(general_preferences().u8(gp::kOptions) & 0x60, 0);
}

TEST_F(PaletteLayouts, AnotherVersionIsIgnoredAndKept) {
  legacy_palette* p = palette(6, pf::RegionRect{300, 300, 400, 400});
  ASSERT_TRUE(save_palette_layout_to(file, 10000, reinterpret_cast<const unsigned char*>("\x03One"),
                                     kNamedLayoutType));
  std::vector<uint8_t> raw = stored_raw(kNamedLayoutType, 10000);
  raw[1] = 6;  // version 6, stored big-endian
  TVXResource* old = nullptr;
  ASSERT_EQ(ResourceMapOf(file)->Get(kNamedLayoutType, 10000, &old, true), kVXNoErr);
  std::memcpy(old->Data(), raw.data(), raw.size());
  ResourceMapOf(file)->MarkChanged(old);
  old->Release();
  ResourceMapOf(file)->Update();

  p->window->bounds = pf::RegionRect{50, 60, 150, 160};
  EXPECT_FALSE(apply_palette_layout_resource_in(file, kNamedLayoutType, 10000));
  EXPECT_EQ(p->window->bounds.left, 50);
  EXPECT_EQ(stored_raw(kNamedLayoutType, 10000).size(), raw.size());

  // The default layout likewise: kept in the file, and a default built.
  std::vector<uint8_t> v6(kLayoutHeaderSize, 0);
  v6[1] = 6;
  store_raw(kDefaultLayoutType, kDefaultLayoutId, v6);
  Quarn::Brushwerk::enable_feature_for_run("CompiledInterfaces");
  EXPECT_FALSE(read_default_palette_layout_from(file));
  EXPECT_TRUE(default_palette_layout_was_built());
  EXPECT_EQ(stored_raw(kDefaultLayoutType, kDefaultLayoutId), v6);
  PaletteLayoutRecord record{};
  ASSERT_TRUE(default_layout_palette_record(6, &record));
  EXPECT_FALSE(default_layout_palette_record(7, nullptr));
}

}  // namespace

namespace {

// The shipped palettes, as start-up loads them from the application's
// resources into the kept layout of `settings` (none kept: built).
void start_with_shipped_palettes(ResFileRefNum settings) {
  read_default_palette_layout_from(settings);
  const ResFileRefNum app = bwtest::OpenShippedResourceFile();
  ASSERT_GT(app, 0);
  shell_globals().interface_res_file = app;
  EXPECT_TRUE(load_compiled_palettes(app));
  CloseResFile(app);
  EXPECT_TRUE(reload_workspace_interface());
}

pf::RegionRect structure_of(int16_t id) {
  return window_structure_bounds(get_palette_record(id)->window);
}

}  // namespace

// A new workspace shows every shipped palette in the default arrangement,
// clear of the menu bar and on a 1280 x 800 display; what the painter then
// moves and closes is where and as it was at the next start.
TEST_F(PaletteLayouts, TheShippedPalettesComeBackWhereThePainterLeftThem) {
  pf::DisplayInfo d;
  d.bounds = pf::RegionRect{0, 0, 1280, 800};
  d.main = true;
  pf::SetHeadlessDisplays({d});
  GetScreenGeometry().Rebuild();
  Quarn::Brushwerk::enable_feature_for_run("CompiledInterfaces");
  start_with_shipped_palettes(file);
  ASSERT_TRUE(default_palette_layout_was_built());
  const std::vector<int16_t> shipped = {
      kToolboxPaletteId, kPropertyBarPaletteId, 6, 7, 9, 33, 34, 32, 35, 36, 37, 38, 40, 39};
  ASSERT_EQ(legacy_palette_list().size(), shipped.size());
  for (int16_t id : shipped) {
    SCOPED_TRACE(id);
    ASSERT_NE(get_palette_record(id), nullptr);
    // The default arrangement leaves the Info palette for the Window menu.
    EXPECT_EQ(pf::IsWindowVisible(get_palette_record(id)->window), id != 40);
    const pf::RegionRect s = structure_of(id);
    EXPECT_GE(s.top, pf::kMenuBarHeight);
    EXPECT_GE(s.left, 0);
    EXPECT_LE(s.right, 1280);
    EXPECT_LE(s.bottom, 800);
  }
  // The toolbox and the right-hand column leave the middle to the document.
  EXPECT_LT(structure_of(kToolboxPaletteId).right, 300);
  EXPECT_GT(structure_of(6).left, 900);

  // The top of the right-hand column moves away, leaving a gap the others
  // must not close.
  move_window_structure(get_palette_record(6)->window, 500, 300);
  set_palette_record_visible(get_palette_record(7), false, true, false);
  std::vector<pf::RegionRect> left_at;
  for (int16_t id : shipped) left_at.push_back(structure_of(id));
  ASSERT_TRUE(
      save_palette_layout_to(file, kDefaultLayoutId, kDefaultLayoutName, kDefaultLayoutType));
  dispose_legacy_palettes();
  reset_legacy_palettes_for_tests();

  start_with_shipped_palettes(file);
  EXPECT_FALSE(default_palette_layout_was_built());
  // Each comes back where it was left; one left within two pixels of the
  // display's right edge comes back against it.
  for (size_t i = 0; i < shipped.size(); ++i) {
    SCOPED_TRACE(shipped[i]);
    pf::RegionRect want = left_at[i];
    if (want.right >= 1280 - kEdgeSlack) {
      want.left += 1280 - want.right;
      want.right = 1280;
    }
    const pf::RegionRect s = structure_of(shipped[i]);
    EXPECT_EQ(s.left, want.left);
    EXPECT_EQ(s.top, want.top);
    EXPECT_EQ(s.right, want.right);
    EXPECT_EQ(s.bottom, want.bottom);
    EXPECT_EQ(pf::IsWindowVisible(get_palette_record(shipped[i])->window),
              shipped[i] != 7 && shipped[i] != 40);
  }
  EXPECT_EQ(structure_of(6).left, 500);
  EXPECT_EQ(structure_of(6).top, 300);
  // The toolbox's panels are its own states, not cards: it comes back
  // without a drawer's scroll bar over its buttons.
  legacy_palette* toolbox = get_palette_record(kToolboxPaletteId);
  EXPECT_EQ(toolbox->flags & kPaletteHasScrollBar, 0u);
  EXPECT_EQ(find_scroll_bar_object(toolbox), nullptr);
}
