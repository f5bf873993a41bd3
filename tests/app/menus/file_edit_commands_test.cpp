// The File and Edit records: their rules over condition answers, and the
// frame-stack and unsaved-changes enablers on a real current document.
#include "app/menus/FileEditCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/document/model/EditCommands.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/menus_wiring.h"
#include "platform/toolbox/menus.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

std::array<int16_t, 185> g_file_edit_answers{};
int16_t file_edit_answer(int16_t c) {
  return g_file_edit_answers[size_t(c)];
}

TEST(FileEditRules, EachItemFollowsItsConditions) {
  struct Case {
    const char* key;
    std::vector<std::pair<int16_t, int16_t>> answers;  // over a grid of 0
    bool enabled;
  };
  const Case cases[] = {
      // Revert needs a file and unsaved changes.
      {"MenuFile|Revert", {{6, 1}, {9, 1}}, true},
      {"MenuFile|Revert", {{6, 1}}, false},
      {"MenuFile|Revert", {{9, 1}}, false},
      {"MenuFile|Get_Info", {{2, 1}}, true},
      {"MenuFile|Get_Info", {{2, 1}, {7, 1}}, false},
      {"MenuFile|Clear", {}, true},
      {"MenuFile|Clear", {{182, 1}}, false},
      // A pending transformation keeps the undo lists closed.
      {"MenuEdit|Undo", {{3, 1}, {101, 1}}, true},
      {"MenuEdit|Undo", {{3, 1}, {101, 1}, {183, 1}}, false},
      {"MenuEdit|Undo", {{3, 1}}, false},
      {"MenuEdit|Redo", {{3, 1}, {103, 1}}, true},
      {"MenuEdit|Redo", {{3, 1}, {103, 1}, {183, 1}}, false},
      {"MenuEdit|Redo", {{3, 1}, {101, 1}}, false},
      // The transform tool does not stop a paste into a new picture.
      {"MenuEdit|Paste_In_New_Image", {{79, 1}, {182, 1}}, true},
      {"MenuEdit|Paste_In_New_Image", {{2, 1}}, false},
      {"MenuEdit|Cut", {{27, 1}}, true},
      {"MenuEdit|Cut", {{27, 1}, {28, 1}}, false},
      {"MenuEdit|Clear", {{27, 1}}, true},
      {"MenuEdit|Clear", {{27, 1}, {37, 1}}, false},  // reference layer
      {"MenuEdit|Clear", {{27, 1}, {38, 1}}, false},  // plug-in layer
      {"MenuEdit|Clear", {{27, 1}, {39, 1}}, false},  // text layer
      {"MenuEdit|Clear", {{27, 1}, {46, 1}}, false},  // shapes selected
      {"MenuEdit|Clear", {{27, 2}, {46, 2}, {38, 2}}, true},
      {"MenuEdit|Fade", {{2, 1}, {101, 1}, {102, 1}}, true},
      {"MenuEdit|Fade", {{2, 1}, {101, 1}}, false},
  };
  for (const Case& c : cases) {
    const EnableRule* rule = file_edit_menu_rule(c.key);
    ASSERT_NE(rule, nullptr) << c.key;
    g_file_edit_answers.fill(0);
    for (auto [condition, value] : c.answers) g_file_edit_answers[size_t(condition)] = value;
    EXPECT_EQ(rule_allows(*rule, &file_edit_answer), c.enabled)
        << c.key << " case " << (&c - cases);
  }
  EXPECT_EQ(file_edit_menu_rule("MenuFile|Save"), nullptr);  // the shared enabler's
}

class FileEditCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    register_shared_enablers();
    register_file_edit_commands();
    menu_ = pm::NewMenu(40, "File");
    pm::AppendMenuItemText(menu_, "item");
    pm::InsertMenu(menu_, 0);
    set_current_picture(&document_);
  }
  void TearDown() override {
    set_current_picture(nullptr);
    document_.frame_stack = nullptr;
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  bool enabled_after(const std::string& key) {
    pm::EnableMenuItem(menu_, 1);
    CommandEnableRecord record{true, 40, 1, key};
    EXPECT_TRUE(run_command_enabler(record)) << key;
    return pm::IsMenuItemEnabled(menu_, 1);
  }
  canvas document_;
  FrameStack stack_;
  pm::MenuRef menu_ = nullptr;
};

TEST_F(FileEditCommandsTest, SavingFollowsTheChangesAndAnOpenFrameStack) {
  document_.file_name = TVXStringUTF8("Study.rif");
  // Nothing changed: Save, Iterative Save and Revert wait, Save As does not.
  EXPECT_FALSE(enabled_after("MenuFile|Save"));
  EXPECT_FALSE(enabled_after("MenuFile|Iterative_Save"));
  EXPECT_FALSE(enabled_after("MenuFile|Revert"));
  EXPECT_TRUE(enabled_after("MenuFile|Save_As"));
  EXPECT_TRUE(enabled_after("MenuFile|Get_Info"));
  document_.change_marker.changed = 1;
  EXPECT_TRUE(enabled_after("MenuFile|Save"));
  EXPECT_TRUE(enabled_after("MenuFile|Iterative_Save"));
  EXPECT_TRUE(enabled_after("MenuFile|Revert"));
  // A frame stack saves as a whole and has no document information.
  document_.frame_stack = &stack_;
  EXPECT_TRUE(is_frame_stack_open());
  EXPECT_FALSE(enabled_after("MenuFile|Iterative_Save"));
  EXPECT_FALSE(enabled_after("MenuFile|Get_Info"));
  EXPECT_TRUE(enabled_after("MenuFile|Save"));
  // Never saved to a file: nothing to revert to.
  document_.frame_stack = nullptr;
  document_.file_name = TVXStringUTF8("");
  EXPECT_FALSE(enabled_after("MenuFile|Revert"));
}

TEST_F(FileEditCommandsTest, PasteInPlaceHoldsItsSwitchOnlyForTheChoice) {
  ASSERT_TRUE(find_command_record("MenuEdit|Paste_In_Place")->available);
  // Nothing on the clipboard: the paste does nothing, and the switch is
  // down again afterwards.
  EXPECT_TRUE(RunCommandById(698));
  EXPECT_FALSE(get_clipboard().paste_in_place);
  // The views give Email and File Clear their handlers.
  for (const char* key : {"MenuFile|Email", "MenuFile|Clear"})
    EXPECT_FALSE(find_command_record(key)->available) << key;
}

TEST_F(FileEditCommandsTest, FadeHandsOverToTheClassicEffectsEntryPoint) {
  ASSERT_TRUE(find_command_record("MenuEdit|Fade")->available);
  const std::vector<std::string> unbound = unbound_named_entry_points();
  EXPECT_NE(std::find(unbound.begin(), unbound.end(), std::string(kFadeEntryPoint)), unbound.end());
  // Unbound: the choice says so and nothing else happens.
  EXPECT_TRUE(RunCommandById(131));
  static int faded = 0;
  faded = 0;
  register_named_entry_point(kFadeEntryPoint, [](const EntryArguments&) {
    ++faded;
    return int32_t(0);
  });
  EXPECT_TRUE(RunCommandById(131));
  EXPECT_EQ(faded, 1);
}

}  // namespace
