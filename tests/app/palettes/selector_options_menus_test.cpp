// The script and colour selectors' options menus from the shipped
// resources: items 1 and 2 choose the view, the others run their commands,
// and a command never becomes the view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menus/CommandBindings.h"
#include "app/menus/CommandTable.h"
#include "app/palettes/ColourSelectors.h"
#include "app/palettes/ScriptSelector.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace selector_options_menus_test {
namespace {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

class SelectorOptionsMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(resources_, 0);
    menus::reset_command_table_for_tests();
    menus::init_command_menus();
    runs = 0;
    for (int32_t id : {menus::command_name_to_id("Playback Script"),
                       menus::command_name_to_id("Open Color Set")}) {
      ASSERT_GT(id, 0);
      // The command's own record, when the table names one, takes the run.
      const menus::CommandRecord* own = menus::find_command_record_by_id(id);
      const std::string key = own != nullptr ? std::string(own->key) : std::string("Test|Run");
      menus::register_command_record(
          {key, id, [id](const menus::CommandCall&) { runs += id; }, {}});
    }
  }
  void TearDown() override {
    menus::reset_command_table_for_tests();
    menus::init_command_menus();
    bp::reset_menu_manager_for_tests();
    if (resources_ > 0) CloseResFile(resources_);
  }
  // Pops the selector's options menu up, answered with item `item`; the
  // menu that popped up.
  static int16_t choose(palettes::CDropDownListControl& s, int16_t menu, int16_t item) {
    const size_t before = bp::popped_up_menus().size();
    bp::queue_menu_choice(int32_t(menu) << 16 | item);
    s.RunOptionsMenu(bp::EventRecord{});
    if (bp::popped_up_menus().size() == before) return 0;
    return bp::popped_up_menus().back().menu_id;
  }
  static inline int32_t runs = 0;
  ResFileRefNum resources_ = 0;
};

TEST_F(SelectorOptionsMenus, ViewItemsChooseTheViewAndTheOthersRunTheirCommands) {
  palettes::CScriptSelector scripts;
  EXPECT_EQ(choose(scripts, palettes::kScriptSelectorOptionsMenu, 1),
            palettes::kScriptSelectorOptionsMenu);
  EXPECT_EQ(scripts.view_mode(), 1);
  choose(scripts, palettes::kScriptSelectorOptionsMenu, 2);
  EXPECT_EQ(scripts.view_mode(), 2);
  EXPECT_EQ(runs, 0);
  // Item 4, Playback Script: its command runs and the view stays.
  choose(scripts, palettes::kScriptSelectorOptionsMenu, 4);
  EXPECT_EQ(runs, menus::command_name_to_id("Playback Script"));
  EXPECT_EQ(scripts.view_mode(), 2);

  runs = 0;
  CColorSelector colours;
  EXPECT_EQ(choose(colours, palettes::kColourSelectorOptionsMenu, 6),
            palettes::kColourSelectorOptionsMenu);
  EXPECT_EQ(runs, 224) << "Open Color Set";
  // After the command menus were reset the menu is read and bound again.
  menus::init_command_menus();
  runs = 0;
  choose(colours, palettes::kColourSelectorOptionsMenu, 6);
  EXPECT_EQ(runs, 224);
}

}  // namespace
}  // namespace selector_options_menus_test
