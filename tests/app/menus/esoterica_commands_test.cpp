// The Esoterica, Objects and Orientation records: their rules over
// condition answers, the effect entry points they run and remember, and
// the transform modes they choose.
#include "app/menus/EsotericaCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/menus_wiring.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/tools/TransformTool.h"
#include "app/tools/tools_wiring.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/data_source_log.h"

namespace esoterica_commands_test {

using namespace Quarn::Brushwerk::Menus;
namespace tools = Quarn::Brushwerk::Tools;
namespace pm = bw::platform;

std::array<int16_t, 185> g_answers{};
int16_t grid_answer(int16_t c) {
  return g_answers[size_t(c)];
}

const EnableRule& rule_of(const char* key) {
  for (const EsotericaCommand& e : esoterica_commands())
    if (std::string(e.key) == key) return e.rule;
  const EnableRule* r = orientation_menu_rule(key);
  EXPECT_NE(r, nullptr) << key;
  static const EnableRule none{};
  return r != nullptr ? *r : none;
}

// An editable channel, one layer, nothing in the way.
void usable() {
  g_answers.fill(0);
  for (int16_t c : {2, 3, 4, 32, 34, 47, 74}) g_answers[size_t(c)] = 1;
}

TEST(EsotericaRules, TheConditionsThatSetTheItemsApart) {
  struct Case {
    const char* key;
    int16_t condition;
    int16_t answer;
    bool enabled;
  };
  const Case cases[] = {
      // Auto Tessaro wants no current layer at all; Auto Clone does not mind.
      {"MenuEsoterica|Auto_Quorvel", 32, 1, false},
      {"MenuEsoterica|Auto_Quorvel", 32, 2, false},
      {"MenuEsoterica|Auto_Quorvel", 32, 0, true},
      {"MenuEsoterica|Auto_Clone", 32, 1, true},
      {"MenuEsoterica|Auto_Clone", 74, 0, false},
      {"MenuEsoterica|Auto_Clone", 77, 2, false},
      {"MenuEsoterica|Auto_Clone", 33, 2, true},
      // Maze: only a settled selection blocks.
      {"MenuEsoterica|Maze", 21, 1, false},
      {"MenuEsoterica|Maze", 21, 2, true},
      {"MenuEsoterica|Place_Elements", 77, 1, false},
      {"MenuEsoterica|Custom_Tile", 25, 1, false},
      {"MenuEsoterica|Custom_Tile", 178, 1, true},
      {"MenuEsoterica|Apply_Marbling", 178, 1, false},
      {"MenuEsoterica|Highpass", 25, 1, true},
      {"MenuEsoterica|Blobs", 182, 2, false},
      {"MenuObjects|Create_Drop_Shadow", 30, 2, false},
      {"MenuObjects|Create_Drop_Shadow", 39, 1, false},
      {"MenuOrientation|Flip_Horizontal", 182, 1, false},
      {"MenuOrientation|Flip_Vertical", 34, 0, false},
      {"MenuOrientation|Free_Transform", 182, 1, false},
      {"MenuOrientation|Free_Transform", 25, 2, true},
      {"MenuOrientation|Rotate", 182, 1, true},
      {"MenuOrientation|Distort", 47, 0, false},
      {"MenuOrientation|Distort", 47, 2, true},
      {"MenuOrientation|Commit", 183, 0, false},
      {"MenuOrientation|ResetRef", 184, 0, false},
  };
  for (const Case& c : cases) {
    usable();
    g_answers[183] = g_answers[184] = 1;
    g_answers[size_t(c.condition)] = c.answer;
    EXPECT_EQ(rule_allows(rule_of(c.key), &grid_answer), c.enabled)
        << c.key << " with " << c.condition << " = " << c.answer;
  }
  // Align needs two selected layers and nothing else.
  g_answers.fill(0);
  g_answers[182] = 1;
  g_answers[17] = 1;
  EXPECT_TRUE(rule_allows(rule_of("MenuObjects|Align"), &grid_answer));
  g_answers[17] = 0;
  EXPECT_FALSE(rule_allows(rule_of("MenuObjects|Align"), &grid_answer));
}

class EsotericaCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    install_tools_services();
    reset_tools_for_tests();
    tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(
        std::make_unique<tools::CTool>(), [](int16_t id) -> std::unique_ptr<tools::CTool> {
          if (id == tools::kTransformTool) return std::make_unique<tools::CTransformTool>();
          if (id == kStubbornTool) return std::make_unique<Stubborn>();
          return std::make_unique<Recording>();
        }));
    register_esoterica_commands();
    commits() = 0;
  }
  void TearDown() override {
    pm::SetModalDialogRunner(nullptr);
    reset_tools_for_tests();
    tools::reset_tool_manager_for_tests();
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  static int& commits() {
    static int n = 0;
    return n;
  }
  // A tool that counts the commits handed to it.
  struct Recording : tools::CTool {
    void CommitEdit() override { ++commits(); }
  };
  // A tool that will not be left.
  static constexpr int16_t kStubbornTool = tools::kDodgeTool;
  struct Stubborn : tools::CTool {
    bool Suspend() override { return false; }
  };
  static void run(const char* key, uint8_t valid = 1) {
    const CommandHandler* h = get_do_handler_for_key(key);
    ASSERT_NE(h, nullptr) << key;
    (*h)(CommandCall{key, -1, nullptr, 0, 0, valid});
  }
  static int16_t tool() { return tools::GetToolManager().GetCurrentTool()->tool_id; }
  static tools::CTransformTool* transform() {
    return dynamic_cast<tools::CTransformTool*>(tools::get_current_tool_object());
  }
};

TEST_F(EsotericaCommandsTest, TheModeItemsChooseTheToolAndPublishTheMode) {
  bwtest::DataSourceLog log;
  tools::choose_tool(tools::kBrushTool);
  const struct {
    const char* key;
    int16_t mode;
  } cases[] = {{"MenuOrientation|Rotate", 3},     {"MenuOrientation|Rotate", 3},
               {"MenuOrientation|Move", 5},       {"MenuOrientation|Scale", 4},
               {"MenuOrientation|Skew", 2},       {"MenuOrientation|Distort", 1},
               {"MenuOrientation|PersDistort", 0}};
  for (const auto& c : cases) {
    run(c.key);
    EXPECT_EQ(tool(), tools::kTransformTool) << c.key;
    ASSERT_NE(transform(), nullptr) << c.key;
    EXPECT_EQ(transform()->mode(), c.mode) << c.key;
    EXPECT_EQ(log.calls.back(), (bwtest::DataSourceLog::Call{'v', 488, c.mode, true})) << c.key;
  }
  // A tool that will not be left still hears the mode published.
  tools::choose_tool(tools::kBrushTool);
  tools::choose_tool(kStubbornTool);
  ASSERT_EQ(tool(), kStubbornTool);
  SelectTransformMode(kTransformSkew);
  EXPECT_EQ(tool(), kStubbornTool);
  EXPECT_EQ(log.calls.back(), (bwtest::DataSourceLog::Call{'v', 488, kTransformSkew, true}));
}

TEST_F(EsotericaCommandsTest, ACancelledDialogLeavesItsModeAndFreeTransformKeepsTheTool) {
  pm::SetModalDialogRunner([](pm::ModalDialog&) { return pm::ModalDialogResult::kCancelled; });
  tools::choose_tool(tools::kBrushTool);
  run("MenuOrientation|RotateDlg");
  ASSERT_NE(transform(), nullptr);
  EXPECT_EQ(transform()->mode(), kTransformRotate);
  run("MenuOrientation|ScaleDlg");
  EXPECT_EQ(transform()->mode(), kTransformScale);

  // Free Transform on the current transform tool keeps it as it is.
  tools::CTransformTool* before = transform();
  run("MenuOrientation|Free_Transform");
  EXPECT_EQ(transform(), before);
  tools::choose_tool(tools::kBrushTool);
  run("MenuOrientation|Free_Transform");
  EXPECT_EQ(tool(), tools::kTransformTool);
}

TEST_F(EsotericaCommandsTest, CommitHandsThePendingEditToTheCurrentTool) {
  tools::choose_tool(tools::kBrushTool);
  run("MenuOrientation|Commit");
  EXPECT_EQ(commits(), 1);
  // The reference reset is the transform tool's only.
  run("MenuOrientation|ResetRef");
  EXPECT_EQ(tool(), tools::kBrushTool);
}

TEST_F(EsotericaCommandsTest, EffectsRunTheirEntryPointsAndAreRememberedOnlyWhenTheyRan) {
  std::vector<std::vector<double>> calls;
  register_effect_entry_point("image_processor_command", [&](const EffectArguments& a) {
    calls.emplace_back(a.view().begin(), a.view().end());
    return EntryOutcome::kDone;
  });
  register_effect_entry_point("auto_clone_command", [&](const EffectArguments&) {
    calls.push_back({-1});
    return EntryOutcome::kDone;
  });
  run("MenuEsoterica|Highpass");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::vector<double>{2, 0}));
  EXPECT_EQ(last_effects().last_key, "MenuEsoterica|Highpass");

  // Auto Clone only on a real choice.
  run("MenuEsoterica|Auto_Clone", 0);
  EXPECT_EQ(calls.size(), 1u);
  run("MenuEsoterica|Auto_Clone", 1);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(last_effects().last_key, "MenuEsoterica|Auto_Clone");

  // An unbound effect is not remembered, and is listed.
  run("MenuEsoterica|Maze");
  EXPECT_EQ(last_effects().last_key, "MenuEsoterica|Auto_Clone");
  const std::vector<std::string> unbound = unbound_esoterica_entry_points();
  EXPECT_EQ(unbound.size(), esoterica_commands().size() - 2);
  EXPECT_EQ(std::count(unbound.begin(), unbound.end(), "maze_command"), 1);
  EXPECT_EQ(std::count(unbound.begin(), unbound.end(), "image_processor_command"), 0);
}

}  // namespace esoterica_commands_test
