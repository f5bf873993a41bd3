#include "app/menus/CommandConditions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/DocumentDataSources.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/CommandTable.h"
#include "app/menus/menus_wiring.h"
#include "app/tools/StrokeLibrary.h"
#include "platform/os/seams.h"
#include "platform/toolbox/menus.h"
#include "rip/PicDB.h"
#include "test_menus.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

struct CommandConditionsTest : ::testing::Test {
  void SetUp() override {
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
    set_current_picture(nullptr);
  }
  void TearDown() override {
    set_current_picture(nullptr);
    bw::seams::install(DocumentMenuServices{});
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  static pm::MenuRef bound_menu(int16_t id, const std::vector<std::string>& texts) {
    return menutest::inserted_menu(id, texts, true);
  }
};

TEST_F(CommandConditionsTest, WithoutADocument) {
  pm::MenuRef m = bound_menu(5, {"Close", "Save File", "Get Info", "Open Recent"});
  pm::DisableMenuItem(m, 3);
  EXPECT_EQ(IsCommandAvailable(2), 0);
  EXPECT_EQ(IsCommandAvailable(7), 2);
  EXPECT_EQ(IsCommandAvailable(185), 2);
  EXPECT_EQ(IsCommandAvailable(-1), 2);
  // Conditions answering 2 leave their elements alone.
  UpdateCommandControls(7, IsCommandAvailable(7));
  EXPECT_FALSE(pm::IsMenuItemEnabled(m, 3));
  update_all_command_states();
  EXPECT_FALSE(pm::IsMenuItemEnabled(m, 1));  // needs 2
  EXPECT_FALSE(pm::IsMenuItemEnabled(m, 2));  // needs 6
  EXPECT_FALSE(pm::IsMenuItemEnabled(m, 3));  // needs 2
  EXPECT_TRUE(pm::IsMenuItemEnabled(m, 4));   // not 112, which leaves it
  EXPECT_TRUE(menu_flags().menus_current);
}

TEST_F(CommandConditionsTest, ADocumentWithAFileName) {
  pm::MenuRef m = bound_menu(5, {"Close", "Save File", "Revert"});
  canvas document;
  document.file_name = "ab";
  set_current_picture(&document);
  EXPECT_EQ(IsCommandAvailable(2), 1);
  EXPECT_EQ(IsCommandAvailable(6), 0);  // no unsaved changes
  EXPECT_EQ(IsCommandAvailable(9), 1);  // a file
  update_all_command_states();
  EXPECT_TRUE(pm::IsMenuItemEnabled(m, 1));
  EXPECT_FALSE(pm::IsMenuItemEnabled(m, 2));  // nothing to save
  EXPECT_FALSE(pm::IsMenuItemEnabled(m, 3));  // nothing to revert
  document.change_marker.changed = 1;
  update_all_command_states();
  EXPECT_TRUE(pm::IsMenuItemEnabled(m, 2));
  EXPECT_TRUE(pm::IsMenuItemEnabled(m, 3));
  set_current_picture(nullptr);
}

TEST_F(CommandConditionsTest, ChecksLabelsAndTheLeaveValue) {
  pm::MenuRef m = bound_menu(6, {"Show Grid", "Toggle Palettes", "Item"});
  CommandMenuRecord* r = find_command_menu(6);
  // A check binding of kind 2 shows its mark while its condition fails.
  add_binding_to_condition(44, new_command_binding(r, 3, 2, 0, nullptr));
  UpdateCommandControls(44, 0);
  EXPECT_TRUE(pm::IsMenuItemChecked(m, 3));
  UpdateCommandControls(44, 2);
  EXPECT_TRUE(pm::IsMenuItemChecked(m, 3));
  UpdateCommandControls(44, 1);
  EXPECT_FALSE(pm::IsMenuItemChecked(m, 3));
  UpdateCommandControls(172, 1);
  EXPECT_TRUE(pm::IsMenuItemChecked(m, 1));
  set_label_provider(69, [](int16_t v) { return std::string(v ? "Hide Panels" : "Show Panels"); });
  menu_flags().palettes_hidden = true;
  UpdateCommandControls(69, IsCommandAvailable(69));
  EXPECT_EQ(pm::GetMenuItemText(m, 2), "Show Panels");
  set_label_provider(69, [](int16_t) { return std::string(); });
  UpdateCommandControls(69, 1);
  EXPECT_EQ(pm::GetMenuItemText(m, 2), "Show Panels");  // empty label: unchanged
}

// The rulers' and guides' items follow what the current picture shows.
TEST_F(CommandConditionsTest, RulersAndGuidesLabels) {
  pm::MenuRef m = bound_menu(7, {"Rulers", "Guides"});
  CommandMenuRecord* r = find_command_menu(7);
  add_binding_to_condition(89, new_command_binding(r, 1, 0, 0, nullptr));
  add_binding_to_condition(92, new_command_binding(r, 2, 0, 0, nullptr));
  canvas document;
  set_current_picture(&document);
  UpdateCommandControls(89, 1);
  UpdateCommandControls(92, 1);
  EXPECT_EQ(pm::GetMenuItemText(m, 1), "Show Rulers");
  EXPECT_EQ(pm::GetMenuItemText(m, 2), "Show Guides");
  RulerSettings rulers{};
  rulers.shown = 1;
  GuideSettings guides;
  guides.shown = 1;
  document.ruler_settings = &rulers;
  document.guides = &guides;
  UpdateCommandControls(89, 1);
  UpdateCommandControls(92, 1);
  EXPECT_EQ(pm::GetMenuItemText(m, 1), "Hide Rulers");
  EXPECT_EQ(pm::GetMenuItemText(m, 2), "Hide Guides");
  document.ruler_settings = nullptr;
  document.guides = nullptr;
  set_current_picture(nullptr);
}

TEST_F(CommandConditionsTest, ProvidersAnswerConditionsOwnedAbove) {
  EXPECT_EQ(IsCommandAvailable(99), 2);
  set_condition_provider(99, [] { return int16_t(1); });
  EXPECT_EQ(IsCommandAvailable(99), 1);
  // The stroke library's use-stroke-data switch is read where it lives.
  EXPECT_EQ(IsCommandAvailable(106), 0);
  Quarn::Brushwerk::Tools::toggle_use_stroke_data();
  EXPECT_EQ(IsCommandAvailable(106), 1);
  Quarn::Brushwerk::Tools::toggle_use_stroke_data();
  // Conditions set by other code always answer 2.
  set_condition_provider(130, [] { return int16_t(0); });
  EXPECT_EQ(IsCommandAvailable(130), 2);
}

// 37: the current layer is a reference layer; 83: the picture has an
// impasto depth plane. Without a picture 83 leaves its elements.
TEST_F(CommandConditionsTest, ReferenceLayerAndDepthPlaneConditions) {
  EXPECT_EQ(IsCommandAvailable(37), 0);
  EXPECT_EQ(IsCommandAvailable(83), 2);
  canvas document;
  document.width = 4;
  document.height = 4;
  set_current_picture(&document);
  EXPECT_EQ(IsCommandAvailable(83), 0);
  ASSERT_TRUE(document.depth_plane.Create(&document, 4, 4, 0, kPixelARGB, 0, 0.0, 0.0));
  EXPECT_EQ(IsCommandAvailable(83), 1);

  layer l;
  append_child(&document, &l);
  document.current_floater = &l;
  const struct {
    uint8_t reference;
    int8_t kind;
    int16_t floater_kind;
    int16_t answer;
  } cases[] = {{0, 0, kFloaterPixel, 0}, {1, 1, kFloaterPixel, 1}, {1, 2, kFloaterPixel, 1},
               {1, 0, kFloaterPixel, 0}, {0, 1, kFloaterPixel, 0}, {1, 1, kFloaterShape, 0}};
  for (const auto& c : cases) {
    l.reference = c.reference;
    l.reference_kind = c.kind;
    l.kind = c.floater_kind;
    EXPECT_EQ(IsCommandAvailable(37), c.answer)
        << int(c.reference) << " " << int(c.kind) << " " << c.floater_kind;
  }
  l.reference = 0;
  l.reference_kind = 0;
  l.kind = kFloaterPixel;
  unlink_floater(&l);
  document.current_floater = nullptr;
  set_current_picture(nullptr);
}

TEST_F(CommandConditionsTest, TextQueriesAndModalSwitching) {
  pm::MenuRef m = bound_menu(8, {"Paste Normal", "Close", "Paste Normal"});
  set_menu_item_enabled_by_text("Paste Normal", false);  // query condition 79
  EXPECT_FALSE(pm::IsMenuItemEnabled(m, 1));
  EXPECT_TRUE(pm::IsMenuItemEnabled(m, 2));
  EXPECT_FALSE(pm::IsMenuItemEnabled(m, 3));
  set_menu_items_enabled_by_text("Paste Normal", m, true);
  EXPECT_TRUE(pm::IsMenuItemEnabled(m, 3));
  int16_t menu_id = -1, item = -1;
  find_bound_menu_item(2, "Close", &menu_id, &item);
  EXPECT_EQ(menu_id, 8);
  EXPECT_EQ(item, 2);
  find_bound_menu_item(2, "Open File", &menu_id, &item);
  EXPECT_EQ(menu_id, 0);
  EXPECT_EQ(item, 0);
  disable_menus(true);
  EXPECT_FALSE(pm::IsMenuItemEnabled(m, 0));
  update_menus();  // switched off: no update
  EXPECT_FALSE(pm::IsMenuItemEnabled(m, 0));
  disable_menus(false);
  EXPECT_TRUE(pm::IsMenuItemEnabled(m, 0));
}

TEST_F(CommandConditionsTest, InstalledHooksReachTheConditions) {
  install_menus_services();
  pm::MenuRef m = bound_menu(9, {"Item"});
  add_binding_to_condition(44, new_command_binding(find_command_menu(9), 1, 1, 0, nullptr));
  set_show_layer_indicators(true);
  EXPECT_TRUE(pm::IsMenuItemChecked(m, 1));
  set_show_layer_indicators(false);
  EXPECT_FALSE(pm::IsMenuItemChecked(m, 1));
  // Toggle Display Floater Marquee is labelled by the switch.
  pm::MenuRef label = bound_menu(10, {"Toggle Display Floater Marquee"});
  set_show_layer_indicators(true);
  const std::string shown = pm::GetMenuItemText(label, 1);
  set_show_layer_indicators(false);
  EXPECT_FALSE(shown.empty());
  EXPECT_NE(pm::GetMenuItemText(label, 1), shown);
  // The Edit commands' states: with no document nothing can be copied.
  update_clipboard_commands();
  EXPECT_FALSE(document_data_sources().enable_copy.GetValue());
  EXPECT_FALSE(document_data_sources().enable_paste.GetValue());
  ASSERT_NE(document_menu_services().command_availability, nullptr);
  EXPECT_EQ(document_menu_services().command_availability(2), 0);
}

}  // namespace
