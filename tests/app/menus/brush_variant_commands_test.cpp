// The brush-variant and Brush Creator records: restoring with and without
// the option key, the one Brush Creator window, the factory-variant rule,
// and the background check marks taken from the Brush Creator's answers.
#include "app/menus/BrushVariantCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/brushes/BrushAlerts.h"
#include "app/document/model/Picture.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandEnablers.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/menus_wiring.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "platform/toolbox/menus.h"
#include "support/app_alerts.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

class BrushVariantCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    bw::views::reset_document_windows_for_tests();
    set_current_picture(nullptr);
    register_shared_enablers();
    register_brush_variant_commands();
    menu_ = pm::NewMenu(41, "File");
    for (int i = 0; i < 6; ++i) pm::AppendMenuItemText(menu_, "item");
    pm::InsertMenu(menu_, 0);
  }
  void TearDown() override {
    bw::views::reset_document_windows_for_tests();
    set_current_picture(nullptr);
    reset_general_preferences_record_for_tests();
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  static void run(const char* key, int16_t modifiers = 0, int32_t menu_selection = 0) {
    const CommandRecord* r = find_command_record(key);
    ASSERT_NE(r, nullptr) << key;
    ASSERT_TRUE(r->available) << key;
    r->handler(CommandCall{key, r->command, nullptr, menu_selection, modifiers});
  }
  // The item's state after the key's enabler ran on it.
  struct ItemState {
    bool enabled;
    bool checked;
    std::string text;
  };
  ItemState item_after(const std::string& key, int16_t item = 1) {
    pm::EnableMenuItem(menu_, uint16_t(item));
    CommandEnableRecord record{true, 41, item, key};
    EXPECT_TRUE(run_command_enabler(record)) << key;
    return {pm::IsMenuItemEnabled(menu_, uint16_t(item)),
            pm::IsMenuItemChecked(menu_, uint16_t(item)),
            pm::GetMenuItemText(menu_, uint16_t(item))};
  }
  pm::MenuRef menu_ = nullptr;
};

TEST_F(BrushVariantCommandsTest, RestoringEveryVariantAsksFirstWithTheOptionKeyOrTheAllItem) {
  bwtest::AppAlerts alerts{kAlertConfirmRestoreAllVariants};
  alerts.answer = 2;  // declined: nothing is deleted
  run("MenuFile|Restore_Default_Variant", 0x0800);
  EXPECT_EQ(alerts.run_ids(), std::vector<int16_t>{kAlertConfirmRestoreAllVariants});
  alerts.clear();
  // Without the option key only the current variant is put back: no
  // question.
  run("MenuFile|Restore_Default_Variant", 0);
  EXPECT_TRUE(alerts.runs.empty());
  // Restore All asks whatever keys are held.
  run("MenuFile|Restore_All_Variants", 0);
  run("MenuFile|Restore_All_Variants", 0x0100);
  EXPECT_EQ(alerts.run_ids(), (std::vector<int16_t>{kAlertConfirmRestoreAllVariants,
                                                    kAlertConfirmRestoreAllVariants}));
}

TEST_F(BrushVariantCommandsTest, ShowBrushCreatorBringsTheOneThereIsForward) {
  canvas* creator = show_brush_creator();
  ASSERT_NE(creator, nullptr);
  EXPECT_EQ(get_current_picture(), creator);
  // A document opened after it stands in front.
  canvas* document =
      bw::views::new_document_with_window(NewDocumentSettings{}, 0xFFFFFFFFu, 0, "").value();
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(get_current_picture(), document);

  run("MenuWindow|ShowHide_Brush_Creator");
  EXPECT_EQ(get_current_picture(), creator);
  int creators = 0;
  for (const bw::views::OpenDocumentWindow& w : bw::views::document_windows_state().documents)
    creators += w.brush_creator ? 1 : 0;
  EXPECT_EQ(creators, 1);
  EXPECT_EQ(bw::views::document_windows_state().documents.size(), 2u);
  EXPECT_EQ(bw::views::open_document_count(), 1);  // the Brush Creator is not counted

  // Its item keeps its text and is never disabled by the Brush Creator.
  const ItemState state = item_after("MenuWindow|ShowHide_Brush_Creator");
  EXPECT_TRUE(state.enabled);
  EXPECT_EQ(state.text, "Show Brush Creator");
}

TEST_F(BrushVariantCommandsTest, AFactoryVariantCannotBeDeleted) {
  // No user library holds the current variant: it is the factory's.
  EXPECT_FALSE(item_after("MenuFile|Delete_Variant").enabled);
  // A clear valid flag leaves the item as the default enabler set it.
  pm::EnableMenuItem(menu_, 1);
  CommandEnableRecord record{true, 41, 1, "MenuFile|Delete_Variant", 0};
  find_command_record("MenuFile|Delete_Variant")->enabler(record);
  EXPECT_TRUE(record.enable);
}

TEST_F(BrushVariantCommandsTest, BackgroundItemsCarryTheBrushCreatorsModeAndPassTheirCommand) {
  const char* const keys[] = {"MenuFile|None", "MenuFile|Color", "MenuFile|Checkerboard",
                              "MenuFile|Pattern"};
  // Each key on its own item (1 to 4). Nobody answers yet: no item is
  // checked.
  for (int16_t i = 0; i < 4; ++i) EXPECT_FALSE(item_after(keys[i], int16_t(i + 1)).checked);

  int32_t mode = kBackgroundCheckerboard;
  int32_t image_item = 0;
  std::vector<EntryArguments> calls;
  register_named_entry_point("brush_creator_background_mode",
                             [&](const EntryArguments&) { return mode; });
  register_named_entry_point("brush_creator_background_image_item",
                             [&](const EntryArguments&) { return image_item; });
  register_named_entry_point("set_brush_creator_background", [&](const EntryArguments& c) {
    calls.push_back(c);
    return 1;
  });
  register_named_entry_point("set_brush_creator_background_image", [&](const EntryArguments& c) {
    calls.push_back(c);
    return 1;
  });
  const bool expected[] = {false, false, true, false};
  for (int16_t i = 0; i < 4; ++i)
    EXPECT_EQ(item_after(keys[i], int16_t(i + 1)).checked, expected[i]) << keys[i];

  // Under the modal lock the marks stay as they were.
  mode = kBackgroundNone;
  menu_flags().menus_disabled = true;
  EXPECT_TRUE(item_after("MenuFile|Checkerboard", 3).checked);
  EXPECT_FALSE(item_after("MenuFile|None", 1).checked);
  menu_flags().menus_disabled = false;
  EXPECT_TRUE(item_after("MenuFile|None", 1).checked);
  EXPECT_FALSE(item_after("MenuFile|Checkerboard", 3).checked);

  // The image item is checked only for the image chosen.
  mode = kBackgroundImage;
  image_item = 3;
  EXPECT_TRUE(item_after("BrushLab|SetBackgroundImage", 3).checked);
  EXPECT_FALSE(item_after("BrushLab|SetBackgroundImage", 2).checked);
  image_item = 2;
  mode = kBackgroundPattern;
  EXPECT_FALSE(item_after("BrushLab|SetBackgroundImage", 2).checked);

  canvas document;
  set_current_picture(&document);
  run("MenuFile|Select_Color");
  run("MenuFile|Pattern");
  run("BrushLab|SetBackgroundImage", 0, (42 << 16) | 4);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].number(0), kBackgroundSelectColourCommand);
  EXPECT_EQ(calls[1].number(0), kBackgroundPatternCommand);
  EXPECT_EQ(calls[2].number(0), 4);
  for (const EntryArguments& c : calls) EXPECT_EQ(c.document, &document);
}

TEST_F(BrushVariantCommandsTest, TheAutoBuildItemShowsThePreferenceAndBuildWaitsForAChange) {
  general_preferences().set_u8(gp::kAutoBuildBrush, 1);
  EXPECT_EQ(IsCommandAvailable(kConditionAutoBuildBrush), kConditionHolds);
  EXPECT_TRUE(item_after("MenuUnknown|ToggleAutoBuildBrush").checked);
  // A check mark is refreshed under the modal lock too.
  general_preferences().set_u8(gp::kAutoBuildBrush, 0);
  menu_flags().menus_disabled = true;
  EXPECT_FALSE(item_after("MenuUnknown|ToggleAutoBuildBrush").checked);
  menu_flags().menus_disabled = false;

  // Build Brush is off exactly while the dab is up to date.
  set_condition_provider(kConditionBrushBuilt, [] { return kConditionHolds; });
  EXPECT_FALSE(item_after("MenuUnkown|BuildBrush").enabled);
  set_condition_provider(kConditionBrushBuilt, [] { return kConditionFails; });
  EXPECT_TRUE(item_after("MenuUnkown|BuildBrush").enabled);
}

}  // namespace
