// The Window menu's palette items: the state table, showing and hiding an
// older palette by its section, the check marks under the modal lock, the
// Hide/Show Palettes text, the simplified interface's Layers text and the
// custom palette items.
#include "app/shell/PaletteMenuCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuLabels.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/palettes/CustomPalettes.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteSections.h"
#include "app/palettes/WindowList.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "app/shell/LegacyPalettes.h"
#include "app/shell/MenuBars.h"
#include "app/shell/PaletteVisibility.h"
#include "app/shell/Startup.h"
#include "app/shell/shell_wiring.h"
#include "app/views/FrameworkPaletteStates.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/window.h"
#include "support/feature_rule.h"

namespace palette_menu_commands_test {
namespace {

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
namespace shell = Quarn::Brushwerk::Shell;

constexpr int16_t kMenu = 42;

class PaletteMenuCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wire_application();
    measure_window_frames();
    menu_ = pf::NewMenu(kMenu, "Window");
    for (int i = 0; i < 4; ++i) pf::AppendMenuItemText(menu_, "x");
    pf::InsertMenu(menu_, 0);
  }
  void TearDown() override {
    menus::menu_flags().menus_disabled = false;
    set_legacy_palette_roots({});
    reset_palette_sections_for_tests();
  }
  // Palette `number`'s section in a window of its own (id `window_id`).
  legacy_palette* section_window(int16_t number, int16_t window_id) {
    legacy_palette* p = new_compiled_palette(window_id, {100, 100, 200, 200}, false);
    EXPECT_NE(p, nullptr);
    auto card = std::make_unique<score_card_object>();
    card->card_id = number;
    card->window_id = window_id;
    set_legacy_palette_entry(uint32_t(number), card.get());
    cards_.push_back(std::move(card));
    return p;
  }
  bool checked(const char* key, int16_t item = 1) {
    menus::CommandEnableRecord r{true, kMenu, item, key};
    EXPECT_TRUE(menus::run_command_enabler(r)) << key;
    return pf::IsMenuItemChecked(menu_, uint16_t(item));
  }
  std::string text(const char* key, int16_t item = 1) {
    menus::CommandEnableRecord r{true, kMenu, item, key};
    menus::run_command_enabler(r);
    return pf::GetMenuItemText(menu_, uint16_t(item));
  }
  static std::string general(const wchar_t* key) {
    unsigned char p[256];
    wide_to_pascal_string(p, menus::general_label(key));
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
  }

  pf::MenuRef menu_ = nullptr;
  std::vector<std::unique_ptr<score_card_object>> cards_;
};

TEST(PaletteMenuRows, EveryStateHasOneRowAndTwoNameNoPalette) {
  EXPECT_EQ(shell::palette_menu_rows().size(), 42u);
  for (int16_t s = shell::kFirstPaletteState; s <= shell::kLastPaletteState; ++s) {
    int rows = 0;
    for (const shell::PaletteMenuRow& r : shell::palette_menu_rows()) rows += r.state == s;
    EXPECT_EQ(rows, s == 164 || s == 168 ? 0 : 1) << s;
  }
  const struct {
    int16_t state, number;
  } cases[] = {{126, 1},  {150, 30}, {130, 24}, {169, 46},
               {164, -1}, {168, -1}, {125, -1}, {170, -1}};
  for (const auto& c : cases) EXPECT_EQ(shell::palette_number_for_state(c.state), c.number);
  EXPECT_FALSE(shell::palette_shown_state(125));
  EXPECT_FALSE(shell::palette_shown_state(164));
}

TEST_F(PaletteMenuCommandsTest, AnItemShowsAndHidesItsPaletteAndItsCheckFollowsUnderTheLock) {
  legacy_palette* colours = section_window(1, 10);
  set_palette_record_visible(colours, false, true, true);
  EXPECT_FALSE(checked("MenuWindow|ShowHide_Colors"));

  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|ShowHide_Colors"));
  EXPECT_TRUE(pf::IsWindowVisible(colours->window));
  EXPECT_TRUE(shell::palette_shown_state(126));
  EXPECT_TRUE(checked("MenuWindow|ShowHide_Colors"));

  // The modal lock leaves the item disabled but its mark still follows.
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|ShowHide_Colors"));
  EXPECT_FALSE(pf::IsWindowVisible(colours->window));
  pf::CheckMenuItem(menu_, 1, true);
  menus::menu_flags().menus_disabled = true;
  EXPECT_FALSE(checked("MenuWindow|ShowHide_Colors"));
  EXPECT_FALSE(pf::IsMenuItemEnabled(menu_, 1));
  menus::menu_flags().menus_disabled = false;

  // A hidden section in a shown window: the item shows the section.
  shell::toggle_palette(1);
  cards_[0]->hidden = true;
  EXPECT_FALSE(shell::palette_shown_state(126));
  shell::toggle_palette(1);
  EXPECT_FALSE(cards_[0]->hidden);
  EXPECT_TRUE(pf::IsWindowVisible(colours->window));

  // A palette without a section: nothing to toggle, never shown.
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|ShowHide_Mixer"));
  EXPECT_FALSE(checked("MenuWindow|ShowHide_Mixer"));
}

// In a drawer of two cards the item hides its card alone, and shows it
// again open with its body, also after its close box hid it.
TEST_F(PaletteMenuCommandsTest, AnItemHidesOnlyItsCardInASharedDrawerAndShowsItWithItsBody) {
  legacy_palette* drawer = new_compiled_palette(10, {100, 100, 300, 200}, false);
  ASSERT_NE(drawer, nullptr);
  drawer->content = std::make_unique<compiled_palette>();
  drawer->flags |= kPaletteHasPanels;
  pf::ShowWindow(drawer->window);
  drawer->visible = true;
  std::vector<score_card_object*> made;
  for (int16_t number : {1, 2}) {
    auto card = std::make_unique<score_card_object>();
    card->card_id = number;
    card->window_id = drawer->id;
    card->collapsed = true;
    card->body_height = 40;
    card->bounds_ = card->frame = QDRect{0, 0, kSectionTitleHeight, 200};
    auto child = std::make_unique<palette_obj_base>();
    child->bounds_ = child->frame = QDRect{20, 10, 40, 60};
    child->state_id = 1;
    child->attach(drawer);
    card->children.push_back(std::move(child));
    card->attach(drawer);
    set_legacy_palette_entry(uint32_t(number), card.get());
    made.push_back(card.get());
    drawer->content->objects.push_back(std::move(card));
  }
  ASSERT_TRUE(relayout_palette_window(drawer, true));
  score_card_object* colours = made[0];

  shell::toggle_palette(1);  // shown: hidden, its drawer stays
  EXPECT_TRUE(colours->hidden);
  EXPECT_TRUE(pf::IsWindowVisible(drawer->window));
  EXPECT_FALSE(shell::palette_shown_state(126));
  shell::toggle_palette(1);
  EXPECT_FALSE(colours->hidden);
  EXPECT_FALSE(colours->collapsed) << "shown open";
  EXPECT_EQ(colours->children[0]->state_id, 0) << "with its body";
  EXPECT_TRUE(shell::palette_shown_state(126));

  ASSERT_TRUE(colours->hide_contents(true));  // its close box
  shell::toggle_palette(1);
  EXPECT_EQ(colours->children[0]->state_id, 0);
  // The last shown card takes its window with it.
  made[1]->hide_contents(true);
  shell::toggle_palette(1);
  EXPECT_FALSE(pf::IsWindowVisible(drawer->window));
  EXPECT_FALSE(shell::palette_shown_state(126));
}

// A card whose drawer was disposed of with it inside is still the item's:
// the item stays enabled and shows it, open, in a drawer of its own.
TEST_F(PaletteMenuCommandsTest, AnItemShowsACardWhoseDrawerWentInADrawerOfItsOwn) {
  legacy_palette* drawer = new_compiled_palette(10, {100, 100, 300, 200}, false);
  ASSERT_NE(drawer, nullptr);
  drawer->content = std::make_unique<compiled_palette>();
  drawer->flags |= kPaletteHasPanels;
  auto card = std::make_unique<score_card_object>();
  score_card_object* colours = card.get();
  card->card_id = 1;
  card->window_id = drawer->id;
  card->bounds_ = card->frame = QDRect{0, 0, kSectionTitleHeight, 200};
  card->attach(drawer);
  set_legacy_palette_entry(1, colours);
  drawer->content->objects.push_back(std::move(card));
  dispose_palette_record(drawer);
  ASSERT_TRUE(palette_card_is_held(colours));
  EXPECT_FALSE(shell::palette_shown_state(126));
  menus::CommandEnableRecord r{true, kMenu, 1, "MenuWindow|ShowHide_Colors"};
  ASSERT_TRUE(menus::run_command_enabler(r));
  EXPECT_TRUE(r.enable);

  shell::toggle_palette(1);
  ASSERT_NE(colours->palette(), nullptr);
  EXPECT_TRUE(pf::IsWindowVisible(colours->palette()->window));
  EXPECT_TRUE(shell::palette_shown_state(126));
  shell::toggle_palette(1);
  EXPECT_FALSE(shell::palette_shown_state(126));
  dispose_legacy_palettes();
}

// The palettes shipped as windows of their own (the image portfolio, 34;
// Layers, record 9 under number 30) are shown and hidden by their items
// while no card has their number.
TEST_F(PaletteMenuCommandsTest, AShippedPaletteWithoutACardIsShownAndHiddenByItsItem) {
  legacy_palette* portfolio = new_compiled_palette(34, {100, 100, 200, 200}, false);
  legacy_palette* layers = new_compiled_palette(9, {300, 100, 400, 200}, false);
  ASSERT_NE(portfolio, nullptr);
  ASSERT_NE(layers, nullptr);
  set_palette_record_visible(portfolio, false, true, true);
  set_palette_record_visible(layers, true, true, true);
  EXPECT_FALSE(checked("MenuWindow|ShowHide_Image_Portfolio"));
  EXPECT_TRUE(checked("MenuWindow|ShowHide_Layers"));

  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|ShowHide_Image_Portfolio"));
  EXPECT_TRUE(pf::IsWindowVisible(portfolio->window));
  EXPECT_TRUE(checked("MenuWindow|ShowHide_Image_Portfolio"));
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|ShowHide_Layers"));
  EXPECT_FALSE(pf::IsWindowVisible(layers->window));
  EXPECT_FALSE(checked("MenuWindow|ShowHide_Layers"));
  EXPECT_TRUE(pf::IsWindowVisible(portfolio->window)) << "each item its own palette";

  // Once a card has the number, the card is what the item shows.
  section_window(34, 12);
  EXPECT_EQ(shell::palette_number_window(34), get_palette_record(12));
}

// The label a palette's state gives is for the controls bound to it; the
// Window menu's item keeps its own text and shows the state by its check
// mark, whatever the label says.
TEST_F(PaletteMenuCommandsTest, APaletteItemsStateAndLabelFollowItsCard) {
  reset_string_tables_for_tests();
  ASSERT_TRUE(GetStringTables().ReadText(
      "<strings><category key=\"Str#\"><string key=\"402_1\" value=\"Show First\"/>"
      "<string key=\"402_2\" value=\"Hide First\"/></category></strings>",
      false, false));
  legacy_palette* colours = section_window(1, 10);
  set_palette_record_visible(colours, true, true, true);
  std::string label = "kept";
  for (int16_t none : {164, 168, 125, 170, 127})  // 127: card 2 was never made
    EXPECT_FALSE(shell::palette_menu_item_state(none, &label)) << none;
  EXPECT_EQ(label, "kept");
  EXPECT_TRUE(shell::palette_menu_item_state(126, &label));
  EXPECT_EQ(label, "Hide First");
  EXPECT_EQ(text("MenuWindow|ShowHide_Colors"), "x");
  EXPECT_TRUE(checked("MenuWindow|ShowHide_Colors"));
  cards_[0]->hidden = true;
  EXPECT_FALSE(shell::palette_menu_item_state(126, &label));
  EXPECT_EQ(label, "Show First");
  EXPECT_FALSE(checked("MenuWindow|ShowHide_Colors"));
  EXPECT_EQ(text("MenuWindow|ShowHide_Colors"), "x");
  reset_string_tables_for_tests();
}

TEST_F(PaletteMenuCommandsTest, TheHidePalettesTextSwapsAndTheStateIsPublished) {
  legacy_palette* p = section_window(1, 10);
  set_palette_record_visible(p, true, true, false);
  refresh_palettes_hidden();
  EXPECT_EQ(text("MenuWindow|Hide_Palettes"), general(L"Hide Palettes"));
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|Hide_Palettes"));
  EXPECT_EQ(menus::IsCommandAvailable(69), 0);
  EXPECT_EQ(text("MenuWindow|Hide_Palettes"), general(L"Show Palettes"));
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|Hide_Palettes"));
  EXPECT_EQ(menus::IsCommandAvailable(69), 1);
  EXPECT_EQ(text("MenuWindow|Hide_Palettes"), general(L"Hide Palettes"));
}

TEST_F(PaletteMenuCommandsTest, UnderTheSimplifiedInterfaceTheLayersItemSaysShowOrHide) {
  bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "Scriblo-UI"; });
  // Unbound, the menu update's questions answer "not shown" and log nothing.
  for (const char* name : {"framework_palette_visible", "any_framework_palette_visible"})
    menus::register_named_entry_point(name, nullptr);
  const uint32_t lines = alert_log_line_count();
  EXPECT_EQ(text("MenuWindow|ShowHide_Layers"), general(L"Show Layers"));
  EXPECT_FALSE(pf::IsMenuItemChecked(menu_, 1));
  EXPECT_EQ(text("MenuWindow|Hide_Palettes"), general(L"Show Palettes"));
  EXPECT_EQ(alert_log_line_count(), lines);
  menus::register_named_entry_point(
      "framework_palette_visible",
      [](const menus::EntryArguments& a) { return a.number(0) == 133 ? 1 : 0; });
  EXPECT_EQ(text("MenuWindow|ShowHide_Layers"), general(L"Hide Layers"));
  EXPECT_TRUE(checked("MenuWindow|ShowHide_Angle"));  // state 133 is the framework's too
  EXPECT_EQ(text("MenuWindow|ShowHide_Sketch_Pad"), general(L"Show Sketch Pad"));
  reset_feature_set_for_tests();
}

// The toolbox item toggles its palette and tells the controls bound to
// condition 59 whether it is shown; under the simplified interface it asks
// the framework to toggle its palette (131) first.
TEST_F(PaletteMenuCommandsTest, TheToolboxTogglePublishesItsStateAndReachesTheFrameworkPalette) {
  legacy_palette* toolbox = new_compiled_palette(kToolboxPaletteId, {10, 10, 60, 200}, false);
  ASSERT_NE(toolbox, nullptr);
  set_palette_record_visible(toolbox, false, true, true);
  pf::MenuRef bound = pf::NewMenu(43, "Bound");
  pf::AppendMenuItemText(bound, "Item");
  pf::InsertMenu(bound, 0);
  menus::bind_menu_commands(bound);
  menus::add_binding_to_condition(
      59, menus::new_command_binding(menus::find_command_menu(43), 1, 1, 0, nullptr));

  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|ShowHide_Toolbox"));
  EXPECT_TRUE(pf::IsWindowVisible(toolbox->window));
  EXPECT_TRUE(pf::IsMenuItemChecked(bound, 1));
  EXPECT_TRUE(checked("MenuWindow|ShowHide_Toolbox"));
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|ShowHide_Toolbox"));
  EXPECT_FALSE(pf::IsWindowVisible(toolbox->window));
  EXPECT_FALSE(pf::IsMenuItemChecked(bound, 1));

  // The command states 59 and 61 answer whether the palettes are shown and
  // name the item's label; a bar without a record keeps its label.
  pf::AppendMenuItemText(bound, "Label");
  pf::AppendMenuItemText(bound, "Bar label");
  menus::bind_menu_commands(bound);
  menus::CommandMenuRecord* record = menus::find_command_menu(43);
  menus::add_binding_to_condition(59, menus::new_command_binding(record, 2, 0, 0, nullptr));
  menus::add_binding_to_condition(61, menus::new_command_binding(record, 3, 0, 0, nullptr));
  EXPECT_EQ(menus::IsCommandAvailable(59), menus::kConditionFails);
  menus::update_all_command_states();
  EXPECT_EQ(pf::GetMenuItemText(bound, 2), general(L"Show Toolbox"));
  EXPECT_EQ(pf::GetMenuItemText(bound, 3), "Bar label");
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|ShowHide_Toolbox"));
  EXPECT_EQ(menus::IsCommandAvailable(59), menus::kConditionHolds);
  menus::update_all_command_states();
  EXPECT_EQ(pf::GetMenuItemText(bound, 2), general(L"Hide Toolbox"));
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|ShowHide_Toolbox"));

  static std::vector<int32_t> toggled;
  toggled.clear();
  menus::register_named_entry_point("toggle_framework_palette", [](const menus::EntryArguments& a) {
    toggled.push_back(a.number(0));
    return 1;
  });
  bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "Scriblo-UI"; });
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|ShowHide_Toolbox"));
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|ShowHide_Property_Bar"));
  EXPECT_EQ(toggled, (std::vector<int32_t>{131, 0}));
  reset_feature_set_for_tests();
  pf::DeleteMenu(43);
}

// Under the simplified interface Hide Palettes hides the framework's
// palettes and brings back those it hid.
TEST_F(PaletteMenuCommandsTest, UnderTheSimplifiedInterfaceHidePalettesHidesTheFrameworksPalettes) {
  namespace views = Quarn::Brushwerk::Views;
  views::reset_framework_palette_states_for_tests();
  views::HideFrameworkPalette(133);
  bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "Scriblo-UI"; });
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|Hide_Palettes"));
  EXPECT_FALSE(views::IsAnyFrameworkPaletteVisible());
  ASSERT_TRUE(menus::ExecuteCommandByKey("MenuWindow|Hide_Palettes"));
  EXPECT_TRUE(views::IsFrameworkPaletteVisible(131));
  EXPECT_FALSE(views::IsFrameworkPaletteVisible(133));  // hidden before: stays hidden
  reset_feature_set_for_tests();
  views::reset_framework_palette_states_for_tests();
  menus::menu_flags().palettes_hidden = false;
}

// Command state 67 follows the colour-set palette (older palette 9): its
// item reads "Hide Color Set" while it is shown, "Show Color Set" while it
// is hidden, and keeps its text while the palette is not made.
TEST_F(PaletteMenuCommandsTest, TheColourSetItemSaysWhetherThePaletteIsShown) {
  pf::MenuRef bound = pf::NewMenu(43, "Bound");
  pf::AppendMenuItemText(bound, "Colour set");
  pf::InsertMenu(bound, 0);
  menus::bind_menu_commands(bound);
  menus::add_binding_to_condition(
      67, menus::new_command_binding(menus::find_command_menu(43), 1, 0, 0, nullptr));

  EXPECT_EQ(menus::IsCommandAvailable(67), menus::kConditionLeave);
  menus::update_all_command_states();
  EXPECT_EQ(pf::GetMenuItemText(bound, 1), "Colour set");

  legacy_palette* sets = section_window(9, 11);
  set_palette_record_visible(sets, false, true, true);
  EXPECT_EQ(menus::IsCommandAvailable(67), menus::kConditionFails);
  menus::update_all_command_states();
  EXPECT_EQ(pf::GetMenuItemText(bound, 1), general(L"Show Color Set"));
  shell::toggle_palette(9);
  EXPECT_EQ(menus::IsCommandAvailable(67), menus::kConditionHolds);
  menus::update_all_command_states();
  EXPECT_EQ(pf::GetMenuItemText(bound, 1), general(L"Hide Color Set"));
  pf::DeleteMenu(43);
}

}  // namespace
}  // namespace palette_menu_commands_test
