#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/autopaint/AutoPainting.h"
#include "app/autopaint/AutoPaintingControls.h"
#include "app/autopaint/StyleSelection.h"
#include "app/autopaint/Underpainting.h"
#include "app/brushes/CurrentBrush.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/CommandIds.h"
#include "app/menus/CommandTable.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/CustomPalettes.h"
#include "app/palettes/DropDownList.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/MaterialSelectorObjects.h"
#include "app/palettes/NarrowSliderObject.h"
#include "app/palettes/PaletteButtons.h"
#include "app/palettes/PaletteRects.h"
#include "app/palettes/PopupObject.h"
#include "app/palettes/SliderObject.h"
#include "app/palettes/WindowList.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DataSourceIds.h"
#include "app/services/Status.h"
#include "app/shell/ApplicationEvents.h"
#include "app/shell/LegacyPalettes.h"
#include "app/shell/PaletteMenuCommands.h"
#include "app/shell/Startup.h"
#include "app/shell/shell_wiring.h"
#include "app/tools/BrushTool.h"
#include "app/tools/ToolManager.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "support/picture_pixels.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace {

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

// Counts the clicks it gets and takes them when told to.
class ClickCounter : public palette_obj_base {
 public:
  ClickCounter(int16_t kind, uint32_t flags, QDRect rect, bool takes, int16_t cursor = -1)
      : takes_(takes), cursor_(cursor) {
    this->kind = kind;
    flags_ = flags;
    bounds_ = frame = rect;
  }
  bool click(const pf::EventRecord&, int32_t, int32_t) override {
    ++clicks;
    return takes_;
  }
  int16_t cursor_id(const pf::EventRecord&) const override { return cursor_; }
  std::string CommandName() const override { return command; }
  void end_text_editing(bool commit) override { ended += commit ? 1 : 0; }

  int clicks = 0;
  int ended = 0;
  std::string command;

 private:
  bool takes_;
  int16_t cursor_;
};

class CompiledPalettes : public ::testing::Test {
 protected:
  void SetUp() override {
    wire_application();
    measure_window_frames();
    pf::SetHeadlessDisplays({{{0, 0, 1280, 1024}, {}, 0, 0, 1.0f, true}});
  }

  // A palette of `id` at its place with a state 1 (current or not).
  legacy_palette* palette(int16_t id, bool state_current = true) {
    auto content = std::make_unique<compiled_palette>();
    content->header.id = id;
    content->header.width = 100;
    content->header.height = 100;
    auto state = std::make_unique<compiled_palette_state>();
    state->record.id = 1;
    content->header.current_section_id = state_current ? 1 : 0;
    if (state_current) content->current_state = state.get();
    content->states.push_back(std::move(state));
    legacy_palette* p = add_compiled_palette(std::move(content));
    EXPECT_NE(p, nullptr);
    pf::ShowWindow(p->window);
    return p;
  }
  static ClickCounter* add(std::vector<std::unique_ptr<palette_obj_base>>& list,
                           std::unique_ptr<ClickCounter> o) {
    ClickCounter* raw = o.get();
    list.push_back(std::move(o));
    return raw;
  }
  // A mouse-down at the window point (h, v), as the event loop hands it
  // to the window object (local), its release already queued at the same
  // point (global, as the pointer reports it).
  static void click(legacy_palette* p, int32_t h, int32_t v, uint16_t modifiers = 0) {
    int32_t gh = h, gv = v;
    pf::LocalToGlobal(p->window, &gh, &gv);
    pf::PointerEvent up;
    up.kind = pf::kMouseUp;
    up.hasLocation = true;
    up.h = gh;
    up.v = gv;
    pf::PostPointerEvent(up);
    pf::EventRecord down;
    down.what = pf::kMouseDownEvent;
    down.h = h;
    down.v = v;
    down.modifiers = modifiers;
    window_object* o = get_window_object(p->window);
    o->click(o, down);
    pf::TakePendingMouseEvent(pf::kMouseUp);
  }
  // The object of the palette's shown state named `name` (or running
  // `command`); null when none is.
  static palette_obj_base* object_named(legacy_palette* p, const std::string& name) {
    for (auto& o : p->content->objects)
      if (std::string(reinterpret_cast<const char*>(o->name + 1), o->name[0]) == name)
        return o.get();
    return nullptr;
  }
  static palette_obj_base* object_running(legacy_palette* p, const std::string& command) {
    for (auto& o : p->content->objects)
      if (o->CommandName() == command) return o.get();
    return nullptr;
  }
  static int16_t cursor_at(legacy_palette* p, int32_t h, int32_t v) {
    pf::EventRecord e;
    e.h = h;
    e.v = v;
    window_object* o = get_window_object(p->window);
    o->adjust_cursor(o, e);
    return static_cast<int16_t>(pf::CurrentCursorId());
  }
};

constexpr uint32_t kTakes = kObjectTakesClicks;

TEST_F(CompiledPalettes, ClicksGoToTheTopmostObjectThatTakesThem) {
  legacy_palette* p = palette(6);
  compiled_palette& c = *p->content;
  ClickCounter* under =
      add(c.objects, std::make_unique<ClickCounter>(4, kTakes, QDRect{0, 0, 50, 50}, true));
  // Above it, one without the flag: the click falls through it.
  ClickCounter* disabled =
      add(c.objects, std::make_unique<ClickCounter>(4, 0, QDRect{0, 0, 50, 50}, true));
  // Above both, one that declines.
  ClickCounter* declines =
      add(c.objects, std::make_unique<ClickCounter>(4, kTakes, QDRect{0, 0, 50, 50}, false));
  ClickCounter* panel = add(c.current_state->objects,
                            std::make_unique<ClickCounter>(4, kTakes, QDRect{0, 0, 80, 80}, true));
  click(p, 10, 10);
  EXPECT_EQ(declines->clicks, 1);
  EXPECT_EQ(disabled->clicks, 0);
  EXPECT_EQ(under->clicks, 1);
  EXPECT_EQ(panel->clicks, 0);
  // Outside the palette's objects the current panel's take it.
  click(p, 60, 60);
  EXPECT_EQ(panel->clicks, 1);
  EXPECT_EQ(under->clicks, 1);

  // The objects of a panel that is not shown never get clicks.
  legacy_palette* q = palette(7, false);
  ClickCounter* hidden_panel =
      add(q->content->states[0]->objects,
          std::make_unique<ClickCounter>(4, kTakes, QDRect{0, 0, 80, 80}, true));
  click(q, 10, 10);
  EXPECT_EQ(hidden_panel->clicks, 0);
}

TEST_F(CompiledPalettes, WhileTheBrushIsBusyTheToolboxTakesOnlyPanelClicks) {
  legacy_palette* toolbox = palette(kToolboxPaletteId);
  compiled_palette& c = *toolbox->content;
  ClickCounter* button =
      add(c.objects, std::make_unique<ClickCounter>(12, kTakes, QDRect{0, 0, 20, 20}, true, 205));
  ClickCounter* host = add(c.objects, std::make_unique<ClickCounter>(kPanelHostKind, kTakes,
                                                                     QDRect{30, 0, 60, 60}, true));
  legacy_palette* other = palette(6);
  ClickCounter* elsewhere =
      add(other->content->objects,
          std::make_unique<ClickCounter>(12, kTakes, QDRect{0, 0, 20, 20}, true));

  Quarn::Brushwerk::Tools::brush_click_busy(true);
  click(toolbox, 5, 5);
  click(toolbox, 10, 40);
  click(other, 5, 5);
  EXPECT_EQ(button->clicks, 0);
  EXPECT_EQ(host->clicks, 1);
  EXPECT_EQ(elsewhere->clicks, 1);
  EXPECT_EQ(cursor_at(toolbox, 5, 5), kBusyCursorId);

  Quarn::Brushwerk::Tools::brush_click_busy(false);
  click(toolbox, 5, 5);
  EXPECT_EQ(button->clicks, 1);
  // The cursor is asked of the shown panel's objects.
  EXPECT_EQ(cursor_at(toolbox, 5, 5), -1);
  add(c.current_state->objects,
      std::make_unique<ClickCounter>(4, 0, QDRect{0, 0, 20, 20}, false, 205));
  EXPECT_EQ(cursor_at(toolbox, 5, 5), 205);
  EXPECT_EQ(cursor_at(toolbox, 90, 90), -1);
}

TEST_F(CompiledPalettes, AClickEndsTheActiveTextFieldsEditing) {
  legacy_palette* p = palette(6);
  ClickCounter* edit =
      add(p->content->objects,
          std::make_unique<ClickCounter>(kEditTextKind, kTakes, QDRect{0, 0, 20, 90}, false));
  ClickCounter* slider =
      add(p->content->objects,
          std::make_unique<ClickCounter>(kSliderKind, kTakes, QDRect{30, 0, 50, 90}, false));
  slider->command = "MenuWindow|Hide_Palettes";
  edit->attach(p);
  activate_legacy_text_field(edit);
  EXPECT_EQ(active_legacy_text_field(), edit);
  // A click on the field itself goes on editing it.
  click(p, 45, 10);
  EXPECT_EQ(active_legacy_text_field(), edit);
  EXPECT_EQ(edit->ended, 0);
  click(p, 60, 90);
  EXPECT_EQ(edit->ended, 1);
  EXPECT_EQ(active_legacy_text_field(), nullptr);
  // Another kind of field runs its command when its editing ends.
  ASSERT_FALSE(menus::menu_flags().palettes_hidden);
  activate_legacy_text_field(slider);
  commit_active_edit_field();
  EXPECT_TRUE(menus::menu_flags().palettes_hidden);
  EXPECT_EQ(slider->ended, 1);

  // A document control's field brings the front document window forward
  // before its command runs.
  window_object document;
  init_window_kind(&document, wk_document);
  document.attach(&document, pf::NewWindow({400, 400, 500, 500}, "doc", true, 0, true, true, 0));
  ClickCounter* control = add(
      p->content->objects,
      std::make_unique<ClickCounter>(kDocumentControlKind, kTakes, QDRect{60, 0, 80, 90}, false));
  pf::SelectWindow(p->window);
  activate_legacy_text_field(control);
  commit_active_edit_field();
  EXPECT_EQ(pf::FrontWindow(), document.window);
  EXPECT_EQ(control->ended, 1);
  document.detach(&document);
}

TEST_F(CompiledPalettes, CollapsingAPanelledPaletteSizesItToItsPanel) {
  legacy_palette* p = palette(6);
  compiled_palette_state& panel = *p->content->current_state;
  panel.record.field_104 = 100;
  panel.record.field_108 = 80;
  window_object* o = get_window_object(p->window);
  auto size = [&] {
    const pf::RegionRect& b = p->window->bounds;
    return std::pair<int32_t, int32_t>{b.right - b.left, b.bottom - b.top};
  };
  // Without a second height the panel only redraws.
  const auto before = size();
  o->zoom(o, false);
  EXPECT_EQ(size(), before);
  EXPECT_FALSE(panel_collapsed(panel));

  panel.record.field_106 = 20;
  const int16_t second_width = 60;
  std::memcpy(panel.record.kept_102, &second_width, sizeof second_width);
  o->zoom(o, false);
  EXPECT_TRUE(panel_collapsed(panel));
  EXPECT_EQ(size(), (std::pair<int32_t, int32_t>{60, 20}));
  EXPECT_FALSE(p->collapsed);  // the panel collapsed, not the palette
  o->zoom(o, false);
  EXPECT_EQ(size(), (std::pair<int32_t, int32_t>{100, 80}));
}

TEST_F(CompiledPalettes, TheShippedToolboxLoadsAndItsButtonsRunTheirCommands) {
  const ResFileRefNum file = bwtest::OpenShippedResourceFile();
  ASSERT_GT(file, 0);
  // Without the feature nothing is built.
  EXPECT_TRUE(load_compiled_palettes(file));
  EXPECT_EQ(get_palette_record(kToolboxPaletteId), nullptr);

  Quarn::Brushwerk::enable_feature_for_run("CompiledInterfaces");
  // Palettes come only from the application's palette file.
  EXPECT_TRUE(load_compiled_palettes(file));
  EXPECT_EQ(get_palette_record(kToolboxPaletteId), nullptr);
  shell_globals().interface_res_file = file;
  EXPECT_TRUE(load_compiled_palettes(file));
  legacy_palette* toolbox = get_palette_record(kToolboxPaletteId);
  ASSERT_NE(toolbox, nullptr);
  ASSERT_NE(toolbox->content, nullptr);
  EXPECT_EQ(toolbox->window->bounds.right - toolbox->window->bounds.left, 80);
  EXPECT_NE(toolbox->flags & kPaletteHasPanels, 0u);
  pf::ShowWindow(toolbox->window);

  // The disabled "Default" button takes the click and runs nothing; a press
  // on "Hide" released outside it runs nothing either.
  click(toolbox, 10, 40);
  EXPECT_FALSE(menus::menu_flags().palettes_hidden);
  {
    int32_t gh = 70, gv = 70;
    pf::LocalToGlobal(toolbox->window, &gh, &gv);
    pf::PointerEvent up;
    up.kind = pf::kMouseUp;
    up.hasLocation = true;
    up.h = gh;
    up.v = gv;
    pf::PostPointerEvent(up);
    pf::EventRecord down;
    down.what = pf::kMouseDownEvent;
    down.h = 10;
    down.v = 10;
    window_object* o = get_window_object(toolbox->window);
    o->click(o, down);
  }
  EXPECT_FALSE(menus::menu_flags().palettes_hidden);
  const auto* hide = dynamic_cast<push_btn_object*>(toolbox->content->objects[0].get());
  ASSERT_NE(hide, nullptr);
  EXPECT_FALSE(hide->pressed);
  click(toolbox, 10, 10);
  EXPECT_TRUE(menus::menu_flags().palettes_hidden);

  // Loaded again, the palette's id is taken: said, and the first one kept.
  {
    FailureScope scope;
    EXPECT_TRUE(load_compiled_palettes(file));
    ASSERT_TRUE(scope.failed());
    EXPECT_NE(scope.status().detail.find("compiled palette 1"), std::string::npos);
  }
  EXPECT_EQ(get_palette_record(kToolboxPaletteId), toolbox);
  CloseResFile(file);
}

// Each Window > Palettes item whose palette ships as a window of its own
// shows that window and hides it again.
TEST_F(CompiledPalettes, TheShippedPalettesOpenFromTheWindowMenu) {
  const ResFileRefNum file = bwtest::OpenShippedResourceFile();
  ASSERT_GT(file, 0);
  for (const char* feature : {"CompiledInterfaces", "SelectionPortfolio", "ImagePortfolio"})
    Quarn::Brushwerk::enable_feature_for_run(feature);
  shell_globals().interface_res_file = file;
  ASSERT_TRUE(load_compiled_palettes(file));
  const struct {
    const char* key;
    int16_t record;
  } cases[] = {
      {"MenuWindow|ShowHide_Colors", 6},           {"MenuWindow|ShowHide_Layers", 9},
      {"MenuWindow|ShowHide_Scripts", 32},         {"MenuWindow|S_H_Selection_Portfolio", 33},
      {"MenuWindow|ShowHide_Image_Portfolio", 34}, {"MenuWindow|ShowHide_Papers", 35},
      {"MenuWindow|ShowHide_Gradients", 36},       {"MenuWindow|ShowHide_Patterns", 37},
      {"MenuWindow|ShowHide_Weaves", 38},          {"MenuWindow|ShowHide_Auto-Painting", 39}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    legacy_palette* p = get_palette_record(c.record);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->window, nullptr);
    set_palette_record_visible(p, false, true, true);
    ASSERT_TRUE(menus::ExecuteCommandByKey(c.key));
    EXPECT_TRUE(pf::IsWindowVisible(p->window));
    ASSERT_TRUE(menus::ExecuteCommandByKey(c.key));
    EXPECT_FALSE(pf::IsWindowVisible(p->window));
  }
  CloseResFile(file);
}

// Every Window > Palettes item (and the bars' items) is greyed or shows a
// window: most items named palettes no file ships and did nothing. A
// submenu item whose entries are all greyed is greyed as its menu opens. The
// Brushes item shows the shipped Brushes palette, and the libraries'
// Launch commands the material palettes they name, by palette number.
TEST_F(CompiledPalettes, EveryEnabledPaletteItemShowsAWindow) {
  const ResFileRefNum file = bwtest::OpenShippedResourceFile();
  ASSERT_GT(file, 0);
  for (const char* feature : {"CompiledInterfaces", "SelectionPortfolio", "ImagePortfolio"})
    Quarn::Brushwerk::enable_feature_for_run(feature);
  shell_globals().interface_res_file = file;
  ASSERT_TRUE(load_compiled_palettes(file));
  const auto hide_all = [] {
    for (legacy_palette* p : legacy_palette_list())
      if (p->window != nullptr) set_palette_record_visible(p, false, true, true);
  };
  const auto shown = [] {
    std::vector<int16_t> ids;
    for (legacy_palette* p : legacy_palette_list())
      if (p->window != nullptr && pf::IsWindowVisible(p->window)) ids.push_back(p->id);
    return ids;
  };
  constexpr int16_t kMenu = 42;
  pf::MenuRef menu = pf::NewMenu(kMenu, "Palettes");
  pf::AppendMenuItemText(menu, "x");
  pf::InsertMenu(menu, 0);

  std::vector<std::string> keys = {"MenuWindow|ShowHide_Toolbox",
                                   "MenuWindow|ShowHide_Brush_Selector",
                                   "MenuWindow|ShowHide_Property_Bar"};
  for (const auto& row : Quarn::Brushwerk::Shell::palette_menu_rows()) keys.emplace_back(row.key);
  std::vector<std::pair<std::string, std::vector<int16_t>>> enabled;
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    hide_all();
    menus::CommandEnableRecord r{true, kMenu, 1, key};
    ASSERT_TRUE(menus::run_command_enabler(r));
    if (!pf::IsMenuItemEnabled(menu, 1)) continue;
    ASSERT_TRUE(menus::ExecuteCommandByKey(key));
    enabled.emplace_back(key, shown());
    ASSERT_TRUE(menus::ExecuteCommandByKey(key));
    EXPECT_TRUE(shown().empty());
  }
  using Shown = std::vector<std::pair<std::string, std::vector<int16_t>>>;
  EXPECT_EQ(enabled, (Shown{{"MenuWindow|ShowHide_Toolbox", {1}},
                            {"MenuWindow|ShowHide_Brush_Selector", {7}},
                            {"MenuWindow|ShowHide_Property_Bar", {3}},
                            {"MenuWindow|ShowHide_Colors", {6}},
                            {"MenuWindow|ShowHide_Layers", {9}},
                            {"MenuWindow|ShowHide_Info", {40}},
                            {"MenuWindow|ShowHide_Papers", {35}},
                            {"MenuWindow|ShowHide_Gradients", {36}},
                            {"MenuWindow|ShowHide_Patterns", {37}},
                            {"MenuWindow|ShowHide_Weaves", {38}},
                            {"MenuWindow|ShowHide_Image_Portfolio", {34}},
                            {"MenuWindow|S_H_Selection_Portfolio", {33}},
                            {"MenuWindow|ShowHide_Scripts", {32}},
                            {"MenuWindow|ShowHide_Auto-Painting", {39}}}));

  // No brush-control panel ships, so the item of their submenu is greyed
  // as its menu opens; a submenu with one reachable entry keeps its item.
  constexpr int16_t kSub = 43;
  std::vector<std::string> panels;
  bool in_panels = false;
  for (const auto& row : Quarn::Brushwerk::Shell::palette_menu_rows()) {
    in_panels = in_panels || std::string_view(row.key) == "MenuWindow|ShowHide_General";
    if (in_panels) panels.emplace_back(row.key);
  }
  ASSERT_EQ(panels.size(), 18U);
  const auto submenu_item_enabled = [&](const std::vector<std::string>& entries) {
    pf::MenuRef sub = pf::NewMenu(kSub, "Brush Control Panels");
    for (const std::string& key : entries) {
      pf::AppendMenuItemText(sub, key);
      menus::tag_menu_item_with_command(sub, pf::CountMenuItems(sub), key);
    }
    pf::InsertMenu(sub, pf::kInsertHierarchicalMenu);
    pf::SetMenuItemHierarchicalID(menu, 1, kSub);
    hide_all();
    // The enablers above left the item as its last key wanted.
    pf::EnableMenuItem(menu, 1);
    Quarn::Brushwerk::Shell::enable_command_menu_items(menu);
    const bool enabled = pf::IsMenuItemEnabled(menu, 1);
    pf::SetMenuItemHierarchicalID(menu, 1, 0);
    pf::DeleteMenu(kSub);
    return enabled;
  };
  EXPECT_FALSE(submenu_item_enabled(panels));
  panels.emplace_back("MenuWindow|ShowHide_Colors");
  EXPECT_TRUE(submenu_item_enabled(panels));

  const struct {
    const char* key;
    int16_t record;
  } launches[] = {{"MenuUnknown|LaunchPaperPal", 35},
                  {"MenuUnknown|LaunchGradPal", 36},
                  {"MenuUnknown|LaunchPatternPal", 37},
                  {"MenuUnknown|LaunchWeavePal", 38}};
  for (const auto& c : launches) {
    SCOPED_TRACE(c.key);
    hide_all();
    ASSERT_TRUE(menus::ExecuteCommandByKey(c.key));
    EXPECT_EQ(shown(), std::vector<int16_t>{c.record});
  }
  pf::DeleteMenu(kMenu);
  CloseResFile(file);
}

// The shipped toolbox carries the art materials' selectors under its tools,
// inside the palette; a press on each opens that material's list.
TEST_F(CompiledPalettes, TheShippedToolboxOpensEachMaterialsListFromItsSwatch) {
  const ResFileRefNum file = bwtest::OpenShippedResourceFile();
  ASSERT_GT(file, 0);
  Quarn::Brushwerk::enable_feature_for_run("CompiledInterfaces");
  shell_globals().interface_res_file = file;
  ASSERT_TRUE(load_compiled_palettes(file));
  legacy_palette* toolbox = get_palette_record(kToolboxPaletteId);
  ASSERT_NE(toolbox, nullptr);
  ASSERT_NE(toolbox->content, nullptr);
  pf::ShowWindow(toolbox->window);
  const int32_t height = toolbox->window->bounds.bottom - toolbox->window->bounds.top;
  using palettes::MaterialKind;
  const struct {
    const char* name;
    MaterialKind kind;
  } cases[] = {{"Current Paper", MaterialKind::kPaper},
               {"Current Grad", MaterialKind::kGradient},
               {"Current Pattern", MaterialKind::kPattern},
               {"Current Nozzle", MaterialKind::kNozzle},
               {"Current Weave", MaterialKind::kWeave}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const palettes::quickdraw_rect_object* swatch = nullptr;
    for (const auto& o : toolbox->content->objects)
      if (const auto* r = dynamic_cast<const palettes::quickdraw_rect_object*>(o.get());
          r != nullptr && std::string(reinterpret_cast<const char*>(r->draw_source + 1),
                                      r->draw_source[0]) == c.name)
        swatch = r;
    ASSERT_NE(swatch, nullptr);
    const QDRect r = swatch->frame;
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, 80);
    EXPECT_LE(r.bottom, height);
    click(toolbox, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_TRUE(palettes::material_selector_view(c.kind).is_open());
    palettes::reset_drop_down_window_for_tests();
  }
  palettes::dispose_material_selector_views();

  // An item chosen anywhere is told through the kind's data source: the
  // swatch listens to it and draws again, though it belongs to none of the
  // toolbox's states.
  static int draws = 0;
  draws = 0;
  menus::quickdraw_rect_draw_table().bind("Current Nozzle",
                                          [](palette_obj*, const QDRect&, int16_t, bool* drawn) {
                                            ++draws;
                                            if (drawn != nullptr) *drawn = true;
                                          });
  notify_data_source_flag(ds_name_to_id("Current Nozzle"), true);
  EXPECT_EQ(draws, 1);
  palettes::register_material_selector_objects();
  CloseResFile(file);
}

// A custom palette's window is a palette window like the shipped ones: its
// title bar names it and its window object draws it, takes its presses and
// closes it. It once had none: an empty title, a blank body and a close
// box that did nothing.
TEST_F(CompiledPalettes, ACustomPalettesWindowIsNamedAndHasItsWindowObject) {
  score_card_object* card = CreateCustomPalette({100, 100, 300, 164}, -1, "Mine", 64, true);
  ASSERT_NE(card, nullptr);
  legacy_palette* record = card->palette();
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->window, nullptr);
  EXPECT_EQ(record->window->title, "Mine");
  window_object* o = get_window_object(record->window);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(compiled_palette_of(o), record);
  EXPECT_TRUE(pf::IsWindowVisible(record->window));
  EXPECT_TRUE(o->shown);
  o->close(o);
  EXPECT_FALSE(pf::IsWindowVisible(record->window));
  EXPECT_FALSE(o->shown);
  DeleteAllCustomPalettes();

  // A drawer disposed of after its press (emptied by a card's drag) leaves
  // no window object for the release to reach.
  legacy_palette* emptied = new_palette_record({100, 400, 164, 600}, 6);
  ASSERT_NE(emptied, nullptr);
  current_click_object() = get_window_object(emptied->window);
  ASSERT_NE(current_click_object(), nullptr);
  dispose_palette_record(emptied);
  EXPECT_EQ(current_click_object(), nullptr);
}

// A press on a drawer that no object takes, and an option-press that no
// object claims, drag its content: dragging up scrolls toward the bottom.
TEST_F(CompiledPalettes, ADrawersContentDragsWhereNoObjectTakesThePress) {
  score_card_object* card = CreateCustomPalette({100, 100, 300, 164}, -1, "Tall", 3000, true);
  ASSERT_NE(card, nullptr);
  legacy_palette* record = card->palette();
  ASSERT_NE(record, nullptr);
  record->window->bounds.bottom = record->window->bounds.top + 200;
  update_palette_scroll_bar(record, true);
  ASSERT_GT(palette_scroll_limit(record), 100);
  const auto drag = [&](int32_t dv, uint16_t modifiers) {
    int32_t gh = 50, gv = 150;
    pf::LocalToGlobal(record->window, &gh, &gv);
    for (uint32_t kind : {pf::kMouseDragged, pf::kMouseUp}) {
      pf::PointerEvent e;
      e.kind = kind;
      e.hasLocation = true;
      e.h = gh;
      e.v = gv + dv;
      pf::PostPointerEvent(e);
    }
    pf::EventRecord down;
    down.what = pf::kMouseDownEvent;
    down.h = 50;
    down.v = 150;
    down.modifiers = modifiers;
    window_object* o = get_window_object(record->window);
    o->click(o, down);
    pf::TakePendingMouseEvent(pf::kMouseDragged);
    pf::TakePendingMouseEvent(pf::kMouseUp);
  };
  drag(-40, 0);
  EXPECT_EQ(record->scroll_position, 40);
  drag(-10, 0x800);
  EXPECT_EQ(record->scroll_position, 50);
  drag(80, 0);
  EXPECT_EQ(record->scroll_position, 0);
  DeleteAllCustomPalettes();
}

// The shipped Auto-Painting palette's buttons run their commands by name:
// the run's Play and Stop (pictures, each with its own), and Custom Strokes
// the dialog's command (828).
TEST_F(CompiledPalettes, TheShippedAutoPaintingPaletteButtonsRunTheirCommands) {
  const ResFileRefNum file = bwtest::OpenShippedResourceFile();
  ASSERT_GT(file, 0);
  Quarn::Brushwerk::enable_feature_for_run("CompiledInterfaces");
  shell_globals().interface_res_file = file;
  ASSERT_TRUE(load_compiled_palettes(file));
  legacy_palette* p = get_palette_record(39);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->content, nullptr);
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|ShowHide_Auto-Painting"));
  ASSERT_TRUE(pf::IsWindowVisible(p->window));
  // The real cases open a modal dialog or start a run: stand-ins record
  // which command each press reached.
  std::vector<std::string> ran;
  const struct {
    const char* label;
    const char* command;
    int32_t id;
  } cases[] = {{"Play", "AP Play Script", 750},
               {"Stop", "AP Stop Script", 751},
               {"Custom Strokes", "Custom Strokes", 828}};
  for (const auto& c : cases) {
    ASSERT_EQ(menus::command_name_to_id(c.command), c.id);
    ASSERT_TRUE(menus::register_palette_control_case(
        c.command, [&ran, &c](const menus::PaletteControlValue&) { ran.emplace_back(c.command); }));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const palette_obj_base* button = object_named(p, c.label);
    ASSERT_NE(button, nullptr);
    if (c.id != 828) {
      const auto* pictured = dynamic_cast<const palettes::mini_btn_object*>(button);
      ASSERT_NE(pictured, nullptr);
      EXPECT_TRUE(pictured->picture);
    }
    EXPECT_EQ(button->CommandName(), c.command);
    const QDRect r = button->frame;
    ran.clear();
    click(p, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(ran, std::vector<std::string>{c.command});
  }
  CloseResFile(file);
}

// The rest of the shipped Auto-Painting palette reaches the behaviour's
// settings through the real commands and follows what the behaviour
// publishes: each slider, each switch, the three pop-ups' menus, and a
// press on Stop during a run (which takes no clicks).
TEST_F(CompiledPalettes, TheShippedAutoPaintingPaletteControlsFollowAndSetTheSettings) {
  namespace ap = bw::autopaint;
  const ResFileRefNum file = bwtest::OpenShippedResourceFile();
  ASSERT_GT(file, 0);
  Quarn::Brushwerk::enable_feature_for_run("CompiledInterfaces");
  shell_globals().interface_res_file = file;
  ASSERT_TRUE(load_compiled_palettes(file));
  legacy_palette* p = get_palette_record(39);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|ShowHide_Auto-Painting"));
  ap::AutoPainting* b = ap::GetAutoPaintingBehavior();
  ASSERT_NE(b, nullptr);
  ap::AutoPaintingSettings& s = b->settings;

  const struct {
    const char* command;
    int32_t ap::AutoPaintingSettings::*field;
  } sliders[] = {{"AutoPaint Randomness", &ap::AutoPaintingSettings::randomness},
                 {"AutoPaint Pressure", &ap::AutoPaintingSettings::pressure},
                 {"AutoPaint Length", &ap::AutoPaintingSettings::length},
                 {"AutoPaint Direction", &ap::AutoPaintingSettings::rotation},
                 {"AutoPaint Size", &ap::AutoPaintingSettings::brushSize},
                 {"AP Speed", &ap::AutoPaintingSettings::speed}};
  for (const auto& c : sliders) {
    SCOPED_TRACE(c.command);
    auto* slider = dynamic_cast<slider_object*>(object_running(p, c.command));
    ASSERT_NE(slider, nullptr);
    s.*c.field = 30000;
    b->PublishAutoPaintingControls(true);
    EXPECT_EQ(slider->GetFixedValue(), 30000);
    slider->SetFixedValue(12345, 0);
    ASSERT_TRUE(menus::execute_command_by_name(c.command, slider, 0, 0));
    EXPECT_EQ(s.*c.field, 12345);
  }

  const struct {
    const char* command;
    bool ap::AutoPaintingSettings::*field;
  } switches[] = {{"AP Enable Smart Stroke", &ap::AutoPaintingSettings::smartStrokes},
                  {"AP Enable Smart Settings", &ap::AutoPaintingSettings::useSmartSettings},
                  {"AutoPaint Pres Rnd", &ap::AutoPaintingSettings::randomPressure},
                  {"AutoPaint Length Rnd", &ap::AutoPaintingSettings::randomLength},
                  {"AutoPaint Direction Rnd", &ap::AutoPaintingSettings::randomRotation}};
  for (const auto& c : switches) {
    SCOPED_TRACE(c.command);
    auto* box = dynamic_cast<palettes::check_box_object*>(object_running(p, c.command));
    ASSERT_NE(box, nullptr);
    s.*c.field = true;
    b->PublishAutoPaintingControls(true);
    EXPECT_TRUE(box->check_state);
    // Enabled as with a document open.
    box->SetEnabled(true, 0);
    const QDRect r = box->frame;
    click(p, r.left + 6, (r.top + r.bottom) / 2);
    EXPECT_FALSE(box->check_state);
    EXPECT_FALSE(s.*c.field);
  }

  // The pop-ups show the behaviour's menus: the stroke menu (202), the
  // style menu and the underpainting's colour schemes.
  auto* stroke = dynamic_cast<popup_object*>(object_running(p, "AutoPaint Stroke"));
  auto* style = dynamic_cast<popup_object*>(object_running(p, "Auto Painting Style"));
  auto* colour = dynamic_cast<popup_object*>(object_running(p, "Auto Painting Color"));
  ASSERT_TRUE(stroke != nullptr && style != nullptr && colour != nullptr);
  // Choosing a style in its pop-up makes it the run's style, whose values
  // the sliders show at once.
  auto* randomness = dynamic_cast<slider_object*>(object_running(p, "AutoPaint Randomness"));
  ASSERT_NE(randomness, nullptr);
  style->SetShortValue(1, 0);
  ASSERT_TRUE(menus::execute_command_by_name("Auto Painting Style", style, 0, 0));
  EXPECT_EQ(ap::auto_painting_sources().style.GetValue(), 2);
  EXPECT_NE(s.randomness, 12345);
  EXPECT_EQ(randomness->GetFixedValue(), s.randomness);
  EXPECT_EQ(stroke->dialog_popup.menu, b->strokeMenu);
  EXPECT_EQ(style->dialog_popup.menu, ap::style_menu());
  ap::UnderpaintingUI* panel = ap::GetUnderpaintingUI();
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(colour->dialog_popup.menu, nullptr);
  EXPECT_EQ(colour->dialog_popup.menu, pf::GetMenuHandle(panel->GetColorSchemeMenu()));

  // A press on Stop counts while a run polls; elsewhere it does not.
  const auto* stop = dynamic_cast<const palettes::mini_btn_object*>(object_named(p, "Stop"));
  ASSERT_NE(stop, nullptr);
  const_cast<palettes::mini_btn_object*>(stop)->SetEnabled(true, false);
  int32_t h = (stop->frame.left + stop->frame.right) / 2;
  int32_t v = (stop->frame.top + stop->frame.bottom) / 2;
  pf::LocalToGlobal(p->window, &h, &v);
  pf::SetMouseButtonDown(true);
  pf::set_last_mouse_location(h, v);
  EXPECT_TRUE(b->IsStopButtonPressed());
  pf::set_last_mouse_location(h, v + 40);
  EXPECT_FALSE(b->IsStopButtonPressed());
  pf::SetMouseButtonDown(false);
  pf::set_last_mouse_location(h, v);
  EXPECT_FALSE(b->IsStopButtonPressed());
  // A press the run has not taken counts where it was made, wherever the
  // pointer was last seen.
  pf::set_last_mouse_location(h, v + 40);
  pf::PointerEvent press;
  press.kind = pf::kMouseDown;
  press.hasLocation = true;
  press.h = h;
  press.v = v;
  pf::PostPointerEvent(press);
  EXPECT_TRUE(b->IsStopButtonPressed());
  (void)pf::TakePendingMouseEvent(pf::kMouseDown);
  press.v = v + 40;
  pf::PostPointerEvent(press);
  EXPECT_FALSE(b->IsStopButtonPressed());
  (void)pf::TakePendingMouseEvent(pf::kMouseDown);
  // A whole click on Stop that the run's event handling between strokes
  // reads (press and release) still stops it; a click elsewhere does not;
  // once the run is over the click is forgotten.
  b->playing = true;
  for (const int32_t at : {v + 40, v}) {
    b->runPress = {};
    press.kind = pf::kMouseDown;
    press.v = at;
    pf::PostPointerEvent(press);
    press.kind = pf::kMouseUp;
    pf::PostPointerEvent(press);
    b->ProcessPendingEvent();
    EXPECT_EQ(b->IsStopButtonPressed(), at == v) << at;
    b->ProcessPendingEvent();  // the release
  }
  b->playing = false;
  EXPECT_FALSE(b->IsStopButtonPressed());
  b->runPress = {};
  CloseResFile(file);
}

// The shipped toolbox's tool buttons choose their tools, and the property
// bar's sliders change the brush that the next stroke paints with.
TEST_F(CompiledPalettes, TheShippedToolsAndBrushSlidersDoWhatTheySay) {
  namespace tools = Quarn::Brushwerk::Tools;
  Quarn::Brushwerk::enable_feature_for_run("CompiledInterfaces");
  const ResFileRefNum file = bwtest::OpenShippedResourceFile();
  ASSERT_GT(file, 0);
  shell_globals().interface_res_file = file;
  EXPECT_TRUE(load_compiled_palettes(file));
  CloseResFile(file);
  legacy_palette* toolbox = get_palette_record(kToolboxPaletteId);
  legacy_palette* bar = get_palette_record(kPropertyBarPaletteId);
  ASSERT_TRUE(toolbox != nullptr && bar != nullptr);
  pf::ShowWindow(toolbox->window);
  pf::ShowWindow(bar->window);
  // Row i of the tool buttons (those that need no document to choose).
  struct Row {
    int32_t row;
    int16_t tool;
  };
  for (const Row r :
       {Row{1, tools::kEraserTool}, Row{3, tools::kSelRectTool}, Row{6, tools::kHandTool},
        Row{7, tools::kMagnifierTool}, Row{0, tools::kBrushTool}}) {
    click(toolbox, 40, 124 + 22 * r.row + 9);
    EXPECT_EQ(tools::GetToolManager().GetCurrentTool()->tool_id, r.tool) << r.row;
  }
  current_brush_variant().radius = 10.0f;
  current_brush_variant().opacity = 0.5f;
  // The size slider's track runs from h 48 to 134 on a logarithmic scale
  // of 1 to 750 pixels; the opacity slider's from 264 to 334.
  click(bar, 120, 16);
  EXPECT_GT(current_brush_variant().radius, 20.0f);
  click(bar, 60, 16);
  EXPECT_LT(current_brush_variant().radius, 5.0f);
  click(bar, 272, 16);
  EXPECT_LT(current_brush_variant().opacity, 0.2f);
  click(bar, 333, 16);
  EXPECT_GT(current_brush_variant().opacity, 0.95f);
}

// The shipped Layers palette: its slider sets the current layer's opacity
// and its pop-up the layer's composite method, each one undoable step, and
// both show the layer's values again after the undo.
TEST_F(CompiledPalettes, TheShippedLayersPaletteSetsTheLayersOpacityAndMethodUndoably) {
  // The palettes an earlier test loaded would keep their ids, and the
  // resets after it took the process's sources out of the registry.
  dispose_legacy_palettes();
  Quarn::Brushwerk::DataBinding::GetDataSourceCollection()->Add(
      &document_data_sources().opacity.source);
  Quarn::Brushwerk::enable_feature_for_run("CompiledInterfaces");
  const ResFileRefNum file = bwtest::OpenShippedResourceFile();
  ASSERT_GT(file, 0);
  shell_globals().interface_res_file = file;
  EXPECT_TRUE(load_compiled_palettes(file));
  legacy_palette* layers = get_palette_record(9);
  ASSERT_TRUE(layers != nullptr && layers->content != nullptr);
  pf::ShowWindow(layers->window);
  narrow_slider_object* opacity = nullptr;
  popup_object* method = nullptr;
  for (const auto& o : layers->content->objects) {
    if (auto* s = dynamic_cast<narrow_slider_object*>(o.get())) opacity = s;
    if (auto* p = dynamic_cast<popup_object*>(o.get())) method = p;
  }
  ASSERT_TRUE(opacity != nullptr && method != nullptr);
  // The methods' menu, not the built menu that may share its id.
  EXPECT_EQ(pf::CountMenuItems(method->dialog_popup.menu), 26);
  CloseResFile(file);

  canvas* doc = bwtest::NoisePicture(40, 48, "/docs/art/layers.rif", 3);
  ASSERT_NE(doc, nullptr);
  set_current_picture(doc);
  ASSERT_TRUE(menus::execute_command_by_name("MenuLayers|New_Layer", nullptr, 0, 0));
  auto* l = dynamic_cast<layer*>(doc->current_floater);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(opacity->position, 0);

  // The thumb dragged five notches down: half opacity.
  const QDRect thumb = opacity->thumb_at(0);
  const int32_t h = (thumb.left + thumb.right) / 2, v = (thumb.top + thumb.bottom) / 2;
  for (int32_t to : {v + 30, v + 5 * opacity->step()}) {
    int32_t gh = h, gv = to;
    pf::LocalToGlobal(layers->window, &gh, &gv);
    pf::PointerEvent e;
    e.kind = to == v + 30 ? pf::kMouseDragged : pf::kMouseUp;
    e.hasLocation = true;
    e.h = gh;
    e.v = gv;
    pf::PostPointerEvent(e);
  }
  pf::EventRecord down;
  down.what = pf::kMouseDownEvent;
  down.h = h;
  down.v = v;
  window_object* window = get_window_object(layers->window);
  window->click(window, down);
  EXPECT_EQ(opacity->position, 5);
  EXPECT_EQ(l->layer_opacity, 0x8000);
  undo_command(false);
  EXPECT_EQ(l->layer_opacity, 65535);
  EXPECT_EQ(opacity->position, 0);

  method->SetShortValue(11, 0);  // Multiply
  ASSERT_TRUE(menus::execute_command_by_name(method->CommandName(), method, 0, 0));
  EXPECT_EQ(l->composite_method, 11);
  undo_command(false);
  EXPECT_EQ(l->composite_method, 0);
  EXPECT_EQ(method->GetShortValue(), 0);
  set_current_picture(nullptr);
  release_picture(doc);
}

}  // namespace
