// The art-material library records: the entry points they hand their calls
// to, the question before a default library replaces the open one, the
// Movers' reloads, and the Make Nozzle From Group rule.
#include "app/menus/MaterialLibraryCommands.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/brushes/LookList.h"
#include "app/brushes/LooksLibrary.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/menus_wiring.h"
#include "platform/os/seams.h"
#include "platform/toolbox/menus.h"
#include "support/app_alerts.h"
#include "support/content_folders.h"
#include "support/raw_resource_file.h"
#include "support/test_env.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

std::array<int16_t, 185> g_library_answers{};
int16_t library_answer(int16_t c) {
  return g_library_answers[size_t(c)];
}

TEST(LibraryRules, MakeNozzleFromGroupNeedsLayersAndNoSelectedGroup) {
  struct Case {
    std::vector<std::pair<int16_t, int16_t>> answers;  // over a grid of 0
    bool enabled;
  };
  const Case cases[] = {
      {{{2, 1}, {31, 1}}, true},          {{{2, 1}, {31, 0}}, false},  // a document without layers
      {{{2, 0}, {31, 2}}, false},         {{{2, 1}, {31, 1}, {33, 1}}, false},
      {{{2, 1}, {31, 1}, {33, 2}}, true},  // no current layer: 33 does not apply
      {{{2, 1}, {31, 2}, {13, 2}}, true},
  };
  for (const Case& c : cases) {
    g_library_answers.fill(0);
    for (auto [condition, value] : c.answers) g_library_answers[size_t(condition)] = value;
    EXPECT_EQ(rule_allows(make_nozzle_from_group_rule(), &library_answer), c.enabled)
        << "case " << (&c - cases);
  }
}

struct Call {
  std::string entry;
  int32_t value;
  bool operator==(const Call&) const = default;
};

class LibraryCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    set_current_picture(nullptr);
    register_shared_enablers();
    register_library_commands();
  }
  void TearDown() override {
    set_current_picture(nullptr);
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  // Binds the entry point to record its calls and answer `answer`.
  void bind(const char* name, int32_t answer = 0) {
    register_named_entry_point(name, [this, name, answer](const EntryArguments& c) {
      calls_.push_back({name, c.number(0)});
      last_ = c;
      return answer;
    });
  }
  static void run(const char* key, uint8_t valid = 1) {
    const CommandRecord* r = find_command_record(key);
    ASSERT_NE(r, nullptr) << key;
    ASSERT_TRUE(r->available) << key;
    CommandCall call{key, r->command};
    call.valid = valid;
    r->handler(call);
  }
  std::vector<Call> calls_;
  EntryArguments last_;
};

TEST_F(LibraryCommandsTest, ADefaultLibraryReplacesTheOpenOneOnlyAfterTheFirstButton) {
  bwtest::AppAlerts alerts{kAlertRestoreDefaultLibrary};
  bind("restore_default_gradient_library");
  bind("restore_default_weave_library");
  alerts.answer = 2;
  run("MenuUnknown|OpenDefaultGradLibrary");
  run("MenuUnknown|OpenDefaultWeavingLib");
  EXPECT_EQ(alerts.runs.size(), 2u);
  EXPECT_TRUE(calls_.empty());
  alerts.answer = 1;
  run("MenuUnknown|OpenDefaultGradLibrary");
  EXPECT_EQ(calls_, (std::vector<Call>{{"restore_default_gradient_library", 0}}));

  // With nothing bound to restore with, nobody is asked.
  alerts.clear();
  run("MenuUnknown|OpenDefaultPaperLibrary");
  EXPECT_TRUE(alerts.runs.empty());
  EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(LibraryCommandsTest, TheDefaultLooksLibraryIsAskedForOnce) {
  const std::filesystem::path dir = bwtest::FreshDir("menu_looks");
  bwtest::ContentFoldersForTest folders(dir / "resources", {{1003, 4, "Brush Looks"}});
  std::string default_path;
  ASSERT_TRUE(default_looks_library_path(&default_path));
  bwtest::MakeRawResourceFile(default_path, {});
  const std::string chosen = (dir / "chosen.qzbl").string();
  bwtest::MakeRawResourceFile(chosen, {});
  ASSERT_TRUE(open_user_looks_library(chosen));
  static int own_questions = 0;
  own_questions = 0;
  LooksScriptServices looks;
  looks.confirm_restore_default_looks = [] {
    ++own_questions;
    return true;
  };
  bw::seams::install(looks);

  bwtest::AppAlerts alerts{kAlertRestoreDefaultLibrary};
  alerts.answer = 2;
  run("MenuUnknown|OpenDefaultLooksLibrary");
  EXPECT_EQ(current_look_library_path(), chosen);
  // Agreed: the default library opens, and the looks library does not ask
  // its own question as well.
  alerts.answer = 1;
  run("MenuUnknown|OpenDefaultLooksLibrary");
  EXPECT_TRUE(current_look_library_path().empty());
  EXPECT_EQ(alerts.run_ids(),
            (std::vector<int16_t>{kAlertRestoreDefaultLibrary, kAlertRestoreDefaultLibrary}));
  EXPECT_EQ(own_questions, 0);
  EXPECT_TRUE(std::filesystem::exists(chosen));

  close_looks_library();
  reset_look_list_for_tests();
  reset_looks_library_for_tests();
  bw::seams::install(LooksScriptServices{});
}

TEST_F(LibraryCommandsTest, ExportAndEditLookWaitForALookPlayed) {
  ASSERT_TRUE(current_look_name().empty());
  EXPECT_EQ(IsCommandAvailable(181), kConditionFails);
  pm::MenuRef menu = pm::NewMenu(43, "Other");
  pm::AppendMenuItemText(menu, "item");
  pm::InsertMenu(menu, 0);
  for (const char* key : {"MenuOther|Export_Look", "MenuOther|Edit_Look"}) {
    pm::EnableMenuItem(menu, 1);
    CommandEnableRecord record{true, 43, 1, key};
    ASSERT_TRUE(run_command_enabler(record));
    EXPECT_FALSE(pm::IsMenuItemEnabled(menu, 1)) << key;
  }
}

TEST_F(LibraryCommandsTest, AMoverClosedWithoutChangesReloadsNothing) {
  bind("get_nozzle_library");
  bind("get_nozzle_selector_library");
  bind("reload_nozzle_library");
  bind("run_library_mover", 0);
  run("MenuOther|Nozzle_Mover");
  EXPECT_EQ(calls_, (std::vector<Call>{{"get_nozzle_library", 0},
                                       {"get_nozzle_selector_library", 0},
                                       {"run_library_mover", kMoverNozzles}}));
  calls_.clear();
  bind("run_library_mover", 1);
  run("MenuOther|Nozzle_Mover");
  ASSERT_EQ(calls_.size(), 4u);
  EXPECT_EQ(calls_.back(), (Call{"reload_nozzle_library", 1}));

  // The looks Mover and the lighting Mover name their kinds; lighting acts
  // only on a real choice.
  calls_.clear();
  run("MenuOther|Look_Mover");
  run("MenuOther|Lighting_Mover", 0);
  run("MenuOther|Lighting_Mover");
  EXPECT_EQ(calls_, (std::vector<Call>{{"run_library_mover", kMoverLooks},
                                       {"run_library_mover", kMoverLighting}}));
}

TEST_F(LibraryCommandsTest, MakeNozzleFromGroupActsOnTheCurrentLayerOnly) {
  bind("make_nozzle_from_group");
  run("MenuOther|Make_Nozzle_From_Group");  // no document
  canvas document;
  set_current_picture(&document);
  run("MenuOther|Make_Nozzle_From_Group");  // no current layer
  EXPECT_TRUE(calls_.empty());
  cruiser group;
  document.current_floater = &group;
  run("MenuOther|Make_Nozzle_From_Group");
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(last_.document, &document);
  EXPECT_EQ(last_.layer, &group);
  document.current_floater = nullptr;
}

TEST_F(LibraryCommandsTest, TheLaunchItemsShowTheirPalettesAndUnboundOnesAreListed) {
  const std::vector<std::string> all = unbound_named_entry_points();
  EXPECT_EQ(all.size(), library_entry_point_names().size());
  bind("show_legacy_palette");
  for (const char* key : {"MenuUnknown|LaunchGradPal", "MenuUnknown|LaunchPaperPal",
                          "MenuUnknown|LaunchPatternPal", "MenuUnknown|LaunchWeavePal"})
    run(key);
  EXPECT_EQ(calls_, (std::vector<Call>{{"show_legacy_palette", 4},
                                       {"show_legacy_palette", 3},
                                       {"show_legacy_palette", 5},
                                       {"show_legacy_palette", 6}}));
  const std::vector<std::string> left = unbound_named_entry_points();
  EXPECT_EQ(left.size(), all.size() - 1);
  for (const std::string& name : left) EXPECT_NE(name, "show_legacy_palette");
  // An unbound entry point answers nothing, and says so in the log.
  EXPECT_FALSE(run_named_entry_point("load_nozzle_file").has_value());
  register_named_entry_point("show_legacy_palette", nullptr);
  EXPECT_FALSE(named_entry_point_bound("show_legacy_palette"));
}

}  // namespace
