// The palette option menus: their rules over condition answers, the named
// entry points their handlers call (movers included), and the marks and
// texts their enablers set.
#include "app/menus/PaletteMenuEntries.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/brushes/BrushTracker.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/MenuLabels.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/SelectMenuCommands.h"
#include "app/menus/menus_wiring.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/StrokeModes.h"
#include "platform/toolbox/menus.h"
#include "support/app_alerts.h"

namespace palette_menu_entries_test {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;
namespace tools = Quarn::Brushwerk::Tools;

std::array<int16_t, 185> g_palette_answers{};
int16_t palette_answer(int16_t c) {
  return g_palette_answers[size_t(c)];
}

const PaletteMenuCommand& row(const char* key) {
  const PaletteMenuCommand* r = find_palette_menu_command(key);
  EXPECT_NE(r, nullptr) << key;
  return r != nullptr ? *r : palette_menu_commands()[0];
}

class PaletteMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    reset_brush_tracker_for_tests();
    tools::reset_stroke_modes_for_tests();
    register_palette_menu_commands();
  }
  void TearDown() override {
    reset_brush_tracker_for_tests();
    tools::reset_stroke_modes_for_tests();
    tools::captured_point_list().count = 0;
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  // A menu in the bar with one item per key; the item's number is its
  // index in `keys` plus one.
  pm::MenuRef menu(const std::vector<const char*>& keys) {
    keys_ = keys;
    menu_ = pm::NewMenu(60, "Palette");
    for (const char* key : keys) {
      pm::AppendMenuItemText(menu_, "item");
      EXPECT_TRUE(tag_menu_item_with_command(menu_, pm::CountMenuItems(menu_), key)) << key;
    }
    pm::InsertMenu(menu_, 0);
    return menu_;
  }
  void update() {
    for (size_t i = 0; i < keys_.size(); ++i) {
      CommandEnableRecord r{true, 60, int16_t(i + 1), keys_[i]};
      ASSERT_TRUE(run_command_enabler(r)) << keys_[i];
    }
  }
  bool checked(int item) const { return pm::IsMenuItemChecked(menu_, uint16_t(item)); }
  bool enabled(int item) const { return pm::IsMenuItemEnabled(menu_, uint16_t(item)); }
  std::string text(int item) const { return pm::GetMenuItemText(menu_, uint16_t(item)); }
  static std::string general(const wchar_t* key) {
    const std::wstring w = general_label(key);
    return std::string(w.begin(), w.end());
  }
  static void run(const char* key, uint8_t valid = 1) {
    const CommandHandler* h = get_do_handler_for_key(key);
    ASSERT_NE(h, nullptr) << key;
    (*h)(CommandCall{key, get_command_id_for_key(key), nullptr, 0, 0, valid});
  }
  // Binds `name` to a double that logs its calls and answers `result`.
  void bind(const std::string& name, int32_t result = 1) {
    register_named_entry_point(name, [this, name, result](const EntryArguments& a) {
      calls_.emplace_back(name, a.number(0));
      return result;
    });
  }

  std::vector<const char*> keys_;
  pm::MenuRef menu_ = nullptr;
  std::vector<std::pair<std::string, int32_t>> calls_;
};

TEST(PaletteMenuRules, MaskScriptAndStrokeRulesOverAGridOfAnswers) {
  struct Case {
    const char* key;
    std::vector<std::pair<int16_t, int16_t>> answers;  // over "everything holds"
    bool enabled;
  };
  const Case cases[] = {
      // A layer-bound channel keeps Delete and Channel Attributes off only.
      {"MenuMasksPal|Delete", {{26, 1}}, false},
      {"MenuMasksPal|Channel_Attributes", {{26, 1}}, false},
      {"MenuMasksPal|Duplicate", {{26, 1}}, true},
      {"MenuMasksPal|Feather", {{26, 1}}, true},
      {"MenuMasksPal|Delete", {{26, 2}}, true},
      {"MenuMasksPal|Channel_Attributes", {{24, 0}}, false},
      {"MenuMasksPal|Invert", {{25, 0}}, false},
      {"MenuMasksPal|Clear", {{25, 2}}, true},
      // Open needs no script open (2 blocks too); Close needs one.
      {"MenuScriptsPal|Open_Script", {}, false},
      {"MenuScriptsPal|Open_Script", {{55, 2}}, false},
      {"MenuScriptsPal|Open_Script", {{55, 0}}, true},
      {"MenuScriptsPal|Close_Script", {{55, 0}}, false},
      {"MenuScriptsPal|Cut", {{56, 0}}, false},
      {"MenuScriptsPal|Paste", {{55, 0}}, true},
      {"MenuScriptsPal|Paste", {{57, 0}}, false},
      {"MenuBrushPalette|Save_Stroke", {{84, 0}}, false},
      {"MenuBrushPalette|Auto_Playback", {{3, 0}}, false},
      {"MenuPatternPal|Check_Out_Pattern", {{109, 2}}, false},
      {"MenuPatternPal|Check_Out_Pattern", {{109, 0}}, true},
      {"MenuPatternPal|Add_Image_To_Library", {{8, 0}}, false},
  };
  for (const Case& c : cases) {
    g_palette_answers.fill(kConditionHolds);
    for (auto [condition, answer] : c.answers) g_palette_answers[size_t(condition)] = answer;
    EXPECT_EQ(rule_allows(row(c.key).rule, &palette_answer), c.enabled) << c.key;
  }
}

// Color Select and Feather are on the Select menu and on the masks
// palette's menu: however their owner binds them, both menus run them.
TEST_F(PaletteMenusTest, TheSelectMenuAndTheMasksPaletteRunOneEntryPoint) {
  register_select_menu_commands();
  int runs = 0;
  register_named_entry_point("color_select_command", [&runs](const EntryArguments&) {
    ++runs;
    return 0;
  });
  register_effect_entry_point("feather_command", [&runs](const EffectArguments&) {
    ++runs;
    return EntryOutcome::kDone;
  });
  for (const char* key : {"MenuSelect|Color_Select", "MenuMasksPal|New_From_Color_Range",
                          "MenuSelect|Feather", "MenuMasksPal|Feather"}) {
    const int before = runs;
    run(key);
    EXPECT_EQ(runs, before + 1) << key;
  }
  EXPECT_TRUE(effect_entry_point_bound("color_select_command"));
  EXPECT_TRUE(named_entry_point_bound("feather_command"));
}

TEST_F(PaletteMenusTest, AnUnboundEntryPointIsLoggedAndListed) {
  bwtest::AlertLog log;
  run("MenuMixerPal|Clear_Mixer_Pad");
  EXPECT_NE(log.Text().find("entry point not available: clear_mixer_pad"), std::string::npos);
  const std::vector<std::string> unbound = unbound_named_entry_points();
  EXPECT_NE(std::find(unbound.begin(), unbound.end(), "clear_mixer_pad"), unbound.end());
  EXPECT_EQ(std::find(unbound.begin(), unbound.end(), "toggle_script_recording"), unbound.end());
  bind("clear_mixer_pad");
  run("MenuMixerPal|Clear_Mixer_Pad");
  EXPECT_EQ(calls_, (decltype(calls_){{"clear_mixer_pad", 0}}));
}

TEST_F(PaletteMenusTest, AMoverReloadsAndRefreshesOnlyAfterAChange) {
  bind("run_library_mover", 0);
  bind("reload_gradient_library");
  bind("refresh_gradient_library_list");
  run("MenuGradientsPal|Gradient_Mover");
  EXPECT_EQ(calls_, (decltype(calls_){{"run_library_mover", 6}}));
  calls_.clear();
  bind("run_library_mover", 1);
  run("MenuGradientsPal|Gradient_Mover");
  EXPECT_EQ(calls_, (decltype(calls_){{"run_library_mover", 6},
                                      {"reload_gradient_library", 1},
                                      {"refresh_gradient_library_list", 1}}));
  // The pattern mover only refreshes.
  calls_.clear();
  bind("refresh_pattern_library_list");
  run("MenuPatternPal|Pattern_Mover");
  EXPECT_EQ(calls_,
            (decltype(calls_){{"run_library_mover", 9}, {"refresh_pattern_library_list", 1}}));
}

TEST_F(PaletteMenusTest, GuardedItemsIgnoreACallWithoutAValidFlag) {
  bind("toggle_dirty_brush_mode");
  bind("toggle_subtractive_mixing");
  bind("clear_mask");
  run("MenuMixerPal|Dirty_Brush_Mode", 0);
  run("MenuMasksPal|Clear", 0);
  run("MenuMixerPal|Use_Subtractive_Mixing", 0);
  EXPECT_EQ(calls_, (decltype(calls_){{"toggle_subtractive_mixing", 0}}));
  run("MenuMixerPal|Dirty_Brush_Mode");
  EXPECT_EQ(calls_.back(), (std::pair<std::string, int32_t>{"toggle_dirty_brush_mode", 0}));
}

TEST_F(PaletteMenusTest, EachViewPairShowsOneCheckAndStrokesModeChecksOnlyItsItem) {
  int32_t selection_view = 2, image_view = 1;
  register_named_entry_point("selection_list_view",
                             [&](const EntryArguments&) { return selection_view; });
  register_named_entry_point("image_list_view", [&](const EntryArguments&) { return image_view; });
  menu({"MenuSelectionsPal|List_Selection", "MenuSelectionsPal|Thumbnails_Sel",
        "MenuSelectionsPal|List_Image", "MenuSelectionsPal|Thumbnails_Image",
        "MenuSelectionsPal|List_Tracker", "MenuSelectionsPal|Thumbnails_Tracker",
        "MenuTrackerPal|Stroke"});
  // The tracker starts in its strokes view.
  update();
  EXPECT_EQ((std::vector<bool>{checked(1), checked(2), checked(3), checked(4), checked(5),
                               checked(6), checked(7)}),
            (std::vector<bool>{false, true, true, false, false, false, true}));
  run("MenuSelectionsPal|Thumbnails_Tracker");
  EXPECT_EQ(get_tracker_buddy().view_mode(), 2);
  // The marks follow their lists under the modal lock too.
  menu_flags().menus_disabled = true;
  selection_view = 1;
  update();
  menu_flags().menus_disabled = false;
  EXPECT_EQ((std::vector<bool>{checked(1), checked(2), checked(5), checked(6), checked(7)}),
            (std::vector<bool>{true, false, false, true, false}));
}

TEST_F(PaletteMenusTest, RecordScriptAndDisplayAsRgbSwapTheirTextsEvenWhileMenusAreOff) {
  bool recording = false, hsv = true;
  register_named_entry_point("toggle_script_recording", [&](const EntryArguments& a) {
    EXPECT_EQ(a.number(0), 1);
    recording = !recording;
    return int32_t(recording);
  });
  register_named_entry_point("script_recording",
                             [&](const EntryArguments&) { return int32_t(recording); });
  register_named_entry_point("set_hsv_display", [&](const EntryArguments& a) {
    hsv = a.number(0) != 0;
    return 1;
  });
  register_named_entry_point("hsv_display", [&](const EntryArguments&) { return int32_t(hsv); });
  menu({"MenuScriptsPal|Record_Script", "MenuColorSetPal|Display_as_RGB"});
  menu_flags().menus_disabled = true;
  update();
  EXPECT_EQ(text(1), general(L"Record Script"));
  EXPECT_EQ(text(2), general(L"Display as RGB"));
  EXPECT_FALSE(enabled(1));
  run("MenuScriptsPal|Record_Script");
  run("MenuColorSetPal|Display_as_RGB");
  update();
  EXPECT_EQ(text(1), general(L"Stop Recording Script..."));
  EXPECT_EQ(text(2), general(L"Display as HSV"));
  menu_flags().menus_disabled = false;
  run("MenuColorSetPal|Display_as_RGB");
  update();
  EXPECT_TRUE(hsv);
  EXPECT_EQ(text(2), general(L"Display as RGB"));
}

TEST_F(PaletteMenusTest, ClearAllKeepsLockedTrackerItems) {
  BLTrackerBuddy& tracker = get_tracker_buddy();
  for (const char* name : {"a", "b", "c"}) {
    BLTrackerItem item;
    item.name = name;
    ASSERT_TRUE(tracker.add_item(std::move(item), false, false, false));
  }
  tracker.lock_item(1);
  run("MenuTrackerPal|Clear_All");
  ASSERT_EQ(tracker.count(), 1U);
  EXPECT_TRUE(tracker.item_at(1)->locked);
}

TEST_F(PaletteMenusTest, StrokeItemsFollowRecordingAndPlayback) {
  menu({"MenuBrushPalette|Save_Stroke", "MenuBrushPalette|Playback_Stroke",
        "MenuBrushPalette|Use_Stroke_Data"});
  tools::captured_point_list().count = 5;
  update();
  EXPECT_TRUE(enabled(1));
  // While a stroke is being recorded it cannot be saved.
  tools::set_record_next_stroke(true);
  update();
  EXPECT_FALSE(enabled(1));
  // Playback's mark shows while its item is off (no document).
  tools::stroke_mode_state().playback_mode = true;
  tools::stroke_library_state().use_stroke_data = true;
  update();
  EXPECT_FALSE(enabled(2));
  EXPECT_TRUE(checked(2));
  EXPECT_TRUE(checked(3));
}

TEST_F(PaletteMenusTest, NewAndDeleteAddAndRemoveTheSelectedMaskChannel) {
  seltest::SelectionDocument d;
  canvas* c = d.doc;
  c->width = 8;
  c->height = 4;
  c->undo_disabled = 1;
  list_init(&c->channels);
  ASSERT_TRUE(new_first_channel(c, TVXStringUTF8()));
  const int32_t before = count_channel_entries(c);
  run("MenuMasksPal|New");
  EXPECT_EQ(count_channel_entries(c), before + 1);
  EXPECT_EQ(mask_channel_count(c), 1);
  run("MenuMasksPal|Delete");
  EXPECT_EQ(count_channel_entries(c), before);
  EXPECT_EQ(mask_channel_count(c), 0);
}

TEST_F(PaletteMenusTest, LockVariantSaysUnlockWhileTheSelectedItemIsLocked) {
  menu({"MenuTrackerPal|Lock_Variant"});
  BLTrackerBuddy& tracker = get_tracker_buddy();
  BLTrackerItem item;
  item.name = "a";
  ASSERT_TRUE(tracker.add_item(std::move(item), false, false, false));
  tracker.select_item(1);
  pm::SetMenuItemText(menu_, 1, "Lock Variant");
  update();
  EXPECT_EQ(text(1), "Lock Variant");
  run("MenuTrackerPal|Lock_Variant");
  EXPECT_TRUE(tracker.item_at(1)->locked);
  update();
  const std::wstring unlock = load_indexed_string(400, 233).ToWString();
  EXPECT_EQ(text(1), std::string(unlock.begin(), unlock.end()));
}

}  // namespace palette_menu_entries_test
