// The Effects menu's records: their rules over condition answers, the
// entry points they call, the last-effect memory and its two repeat items,
// and Brightness/Contrast under tracing paper.
#include "app/menus/EffectCommands.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/MenuModel.h"
#include "app/menus/menus_wiring.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "platform/toolbox/menus.h"
#include "support/app_alerts.h"
#include "support/menu_data_records.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;
namespace tools = Quarn::Brushwerk::Tools;

std::array<int16_t, 185> g_effect_answers{};
int16_t effect_answer(int16_t c) {
  return g_effect_answers[size_t(c)];
}

TEST(EffectRules, EachRuleOverAGridOfAnswers) {
  struct Case {
    const char* what;
    std::vector<std::pair<int16_t, int16_t>> answers;  // over "all clear"
    bool e1, e2, e3;
  };
  const Case cases[] = {
      {"all clear", {}, true, true, true},
      {"no paint target (3 = 0)", {{3, 0}}, false, false, false},
      {"no answer for 3 passes", {{3, 2}}, true, true, true},
      {"several layers", {{17, 1}}, false, false, false},
      {"several layers, no answer", {{17, 2}}, false, false, false},
      {"transform tool", {{182, 1}}, false, false, false},
      {"a group selected", {{33, 1}}, false, false, false},
      {"no current layer for 33", {{33, 2}}, true, true, true},
      {"mask channel current", {{25, 1}}, false, true, true},
      {"no channel entry", {{25, 2}}, true, true, true},
      {"layer mask current", {{178, 1}}, false, false, true},
  };
  for (const Case& c : cases) {
    g_effect_answers.fill(0);
    g_effect_answers[3] = 1;
    for (auto [condition, answer] : c.answers) g_effect_answers[size_t(condition)] = answer;
    EXPECT_EQ(rule_allows(effect_enable_rule(EffectRule::kE1), &effect_answer), c.e1) << c.what;
    EXPECT_EQ(rule_allows(effect_enable_rule(EffectRule::kE2), &effect_answer), c.e2) << c.what;
    EXPECT_EQ(rule_allows(effect_enable_rule(EffectRule::kE3), &effect_answer), c.e3) << c.what;
  }
}

// Color Overlay is judged as Brightness/Contrast is, and also not while a
// mask or layer-bound channel is current (25 answering 1).
TEST(EffectRules, ColorOverlayIsBrightnessContrastsRuleWithTheChannelCondition) {
  auto rule_of = [](std::string_view key) -> const EnableRule& {
    for (const EffectCommand& e : effect_commands())
      if (key == e.key) return effect_enable_rule(e.rule);
    ADD_FAILURE() << key;
    return effect_enable_rule(EffectRule::kE3);
  };
  const EnableRule& overlay = rule_of("MenuSurfaceControl|Color_Overlay");
  const EnableRule& brightness = rule_of("MenuTonalControl|BrightnessContrast");
  struct Case {
    int16_t condition, answer;
    bool overlay, brightness;
  };
  const Case cases[] = {{25, 0, true, true},   {25, 1, false, true}, {25, 2, true, true},
                        {33, 1, false, false}, {33, 2, true, true},  {178, 1, false, false},
                        {178, 2, true, true},  {17, 2, false, false}};
  for (const Case& c : cases) {
    g_effect_answers.fill(0);
    g_effect_answers[3] = 1;
    g_effect_answers[size_t(c.condition)] = c.answer;
    EXPECT_EQ(rule_allows(overlay, &effect_answer), c.overlay) << c.condition << "=" << c.answer;
    EXPECT_EQ(rule_allows(brightness, &effect_answer), c.brightness)
        << c.condition << "=" << c.answer;
  }
}

struct EntryCall {
  std::string entry;
  std::vector<double> arguments;
  bool operator==(const EntryCall&) const = default;
};

class EffectCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    set_current_picture(nullptr);
    set_tracing_paper_shown(false);
    tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(
        std::make_unique<tools::CTool>(),
        [](int16_t) { return std::make_unique<tools::CTool>(); }));
    tools::GetToolManager().SelectTool(tools::kBrushTool);
    // The menu model's items: 2nd Last shows only effects the model has.
    bwtest::load_shipped_digest_list();
    ASSERT_TRUE(LoadMenuData());
    register_effect_commands();
    for (const EffectCommand& e : effect_commands()) bind(e.entry);
    repeat_ = pm::NewMenu(50, "Effects");
    pm::AppendMenuItemText(repeat_, "Last Effect");
    pm::AppendMenuItemText(repeat_, "2nd Last Effect");
    pm::InsertMenu(repeat_, 0);
  }
  void TearDown() override {
    set_current_picture(nullptr);
    set_tracing_paper_shown(false);
    tools::reset_tool_manager_for_tests();
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  void bind(const std::string& entry) {
    register_effect_entry_point(entry, [this, entry](const EffectArguments& a) {
      calls_.push_back({entry, {a.view().begin(), a.view().end()}});
      return EntryOutcome::kDone;
    });
  }
  static void run(const std::string& key, uint8_t valid = 1) {
    const CommandHandler* h = get_do_handler_for_key(key);
    ASSERT_NE(h, nullptr) << key;
    (*h)(CommandCall{key, get_command_id_for_key(key), nullptr, 0, 0, valid});
  }
  // Runs a repeat item's enabler from enabled: whether the item ends
  // enabled, and its text.
  std::pair<bool, std::string> repeat_item(int16_t item) {
    pm::EnableMenuItem(repeat_, uint16_t(item));
    CommandEnableRecord r{true, 50, item,
                          item == 1 ? "MenuEffects|Last_Effect" : "MenuEffects|2nd_Last_Effect"};
    EXPECT_TRUE(run_command_enabler(r));
    return {pm::IsMenuItemEnabled(repeat_, uint16_t(item)),
            pm::GetMenuItemText(repeat_, uint16_t(item))};
  }
  static std::string text_of(const std::string& key) {
    std::wstring text;
    EXPECT_TRUE(get_menu_text(key, text)) << key;
    return std::string(text.begin(), text.end());
  }
  void open_document() { set_current_picture(&document_); }

  canvas document_;
  pm::MenuRef repeat_ = nullptr;
  std::vector<EntryCall> calls_;
};

TEST_F(EffectCommandsTest, EachRecordCallsItsEntryPointInteractivelyAndRemembersItsKey) {
  const struct {
    const char* key;
    EntryCall call;
  } cases[] = {
      {"MenuEffects|Fill", {"do_fill_command", {-1, -1.0, 1}}},
      {"MenuTonalControl|Adjust_Colors", {"adjust_colors_command", {0, 1, 1}}},
      {"MenuTonalControl|Negative", {"negative_command", {}}},
      {"MenuFocus|Sharpen", {"image_processor_command", {1, 0}}},
      {"MenuFocus|Soften", {"image_processor_command", {0, 0}}},
      {"MenuFocus|Zoom_Blur", {"zoom_blur_command", {0}}},
  };
  for (const auto& c : cases) {
    calls_.clear();
    run(c.key);
    ASSERT_EQ(calls_.size(), 1u) << c.key;
    EXPECT_EQ(calls_[0], c.call) << c.key;
    EXPECT_EQ(last_effects().last_key, c.key);
  }
  // Every record is in the table with its id, and has a text to show.
  EXPECT_EQ(effect_commands().size(), 31u);
  for (const EffectCommand& e : effect_commands()) {
    const CommandRecord* r = find_command_record(e.key);
    ASSERT_NE(r, nullptr) << e.key;
    EXPECT_EQ(r->command, e.command) << e.key;
    EXPECT_LE(r->number, kCommandTableSize) << e.key;
    text_of(e.key);
  }
}

TEST_F(EffectCommandsTest, GuardedRecordsIgnoreACallWithoutTheValidFlag) {
  for (const EffectCommand& e : effect_commands()) {
    if (std::string_view(e.key) == "MenuTonalControl|BrightnessContrast") continue;
    calls_.clear();
    run(e.key, 0);
    EXPECT_EQ(calls_.empty(), e.guarded) << e.key;
  }
  EXPECT_TRUE(find_command_record("MenuTonalControl|Adjust_Colors") != nullptr);
}

TEST_F(EffectCommandsTest, AnUnboundEntryPointSaysSoAndIsNotRemembered) {
  register_effect_entry_point("motion_blur_command", nullptr);
  EXPECT_EQ(unbound_effect_entry_points(), std::vector<std::string>{"motion_blur_command"});
  run("MenuFocus|Motion_Blur");
  EXPECT_TRUE(calls_.empty());
  EXPECT_TRUE(last_effects().last_key.empty());
  EXPECT_EQ(run_effect_entry_point("motion_blur_command", {0}), EntryOutcome::kNotAvailable);
}

TEST_F(EffectCommandsTest, TheMemoryKeepsTheLastTwoDistinctEffects) {
  // Before any effect: the items keep their texts and run nothing.
  EXPECT_EQ(repeat_item(1), std::pair(true, std::string("Last Effect")));
  EXPECT_EQ(repeat_item(2), std::pair(true, std::string("2nd Last Effect")));
  run("MenuEffects|Last_Effect");
  run("MenuEffects|2nd_Last_Effect");
  EXPECT_TRUE(calls_.empty());

  open_document();
  const std::string a = "MenuFocus|Soften", b = "MenuTonalControl|Equalize";
  run(a);
  run(b);
  EXPECT_EQ(repeat_item(1), std::pair(true, text_of(b)));
  EXPECT_EQ(repeat_item(2), std::pair(true, text_of(a)));

  // 2nd Last runs A and the two swap; Last (now A) again changes nothing.
  calls_.clear();
  run("MenuEffects|2nd_Last_Effect");
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].entry, "image_processor_command");
  EXPECT_EQ(last_effects().last_key, a);
  EXPECT_EQ(last_effects().second_last_key, b);
  run("MenuEffects|Last_Effect");
  EXPECT_EQ(calls_.size(), 2u);
  EXPECT_EQ(last_effects().last_key, a);
  EXPECT_EQ(last_effects().second_last_key, b);

  // The same effect twice leaves the second key; Last ignores an invalid
  // call, 2nd Last does not.
  run(a);
  EXPECT_EQ(last_effects().second_last_key, b);
  calls_.clear();
  run("MenuEffects|Last_Effect", 0);
  EXPECT_TRUE(calls_.empty());
  run("MenuEffects|2nd_Last_Effect", 0);
  EXPECT_EQ(calls_.size(), 1u);
}

// 2nd Last hands its call on: a guarded effect it repeats still sees that
// the call was not a real choice.
TEST_F(EffectCommandsTest, ARepeatedGuardedEffectKeepsTheCallsValidFlag) {
  open_document();
  run("MenuTonalControl|Adjust_Colors");
  run("MenuFocus|Soften");
  calls_.clear();
  run("MenuEffects|2nd_Last_Effect", 0);
  EXPECT_TRUE(calls_.empty());
  run("MenuEffects|2nd_Last_Effect", 1);
  EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(EffectCommandsTest, ACancelledDialogStillCountsAsTheLastEffect) {
  bool applied = true;
  register_effect_entry_point("posterize_command", [&applied](const EffectArguments&) {
    applied = false;
    return EntryOutcome::kCancelled;
  });
  run("MenuTonalControl|Posterize");
  EXPECT_FALSE(applied);
  EXPECT_EQ(last_effects().last_key, "MenuTonalControl|Posterize");
}

TEST_F(EffectCommandsTest, TheRepeatItemsFollowTheRememberedEffectsRules) {
  open_document();
  run("MenuFocus|Soften");
  EXPECT_TRUE(repeat_item(1).first);
  tools::GetToolManager().SelectTool(tools::kTransformTool);
  ASSERT_EQ(IsCommandAvailable(182), kConditionHolds);
  EXPECT_FALSE(repeat_item(1).first);
  calls_.clear();
  run("MenuEffects|Last_Effect");
  EXPECT_TRUE(calls_.empty());  // the remembered command is disabled
  tools::GetToolManager().SelectTool(tools::kBrushTool);

  // Without a document every effect is off, and so is Last.
  set_current_picture(nullptr);
  EXPECT_FALSE(repeat_item(1).first);

  // The modal lock does not stop the repeat items' texts.
  open_document();
  run("MenuFocus|Zoom_Blur");
  menu_flags().menus_disabled = true;
  const auto [enabled, text] = repeat_item(1);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(text, text_of("MenuFocus|Zoom_Blur"));
  menu_flags().menus_disabled = false;
}

TEST_F(EffectCommandsTest, BrightnessContrastAsksBeforeTurningTracingPaperOff) {
  bwtest::AppAlerts alerts{kTracingPaperAlert};
  const std::string key = "MenuTonalControl|BrightnessContrast";

  // Without tracing paper (or without a document) the effect just runs.
  set_tracing_paper_shown(true);
  run(key);
  EXPECT_TRUE(alerts.runs.empty());
  EXPECT_EQ(calls_.size(), 1u);

  open_document();
  calls_.clear();
  alerts.answer = 2;
  run(key);
  EXPECT_EQ(alerts.run_ids(), std::vector<int16_t>{kTracingPaperAlert});
  EXPECT_TRUE(tracing_paper_shown());
  EXPECT_TRUE(calls_.empty());

  last_effects() = {};
  alerts.answer = 1;
  run(key);
  EXPECT_FALSE(tracing_paper_shown());
  EXPECT_EQ(calls_, (std::vector<EntryCall>{{"brightness_contrast_effect", {0, 0, 0}}}));
  EXPECT_EQ(last_effects().last_key, key);

  // Guarded: an invalid call neither asks nor runs.
  set_tracing_paper_shown(true);
  alerts.clear();
  calls_.clear();
  run(key, 0);
  EXPECT_TRUE(alerts.runs.empty());
  EXPECT_TRUE(calls_.empty());
}

}  // namespace
