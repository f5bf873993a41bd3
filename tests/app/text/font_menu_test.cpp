// The text tool's font menu and the Toolbox command that chooses the text
// tool after rebuilding it.
#include "app/text/FontMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/menus/CommandTable.h"
#include "app/menus/wiring.h"
#include "app/text/wiring.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/tools/wiring.h"
#include "foundation/VXFontList.h"
#include "platform/menus.h"
#include "support/data_source_log.h"

namespace {

namespace menus = Quarn::Brushwerk::Menus;
namespace text = Quarn::Brushwerk::Text;
namespace tools = Quarn::Brushwerk::Tools;
namespace pm = bw::platform;

bool g_menu_when_chosen = false;
void note_menu() {
  g_menu_when_chosen = pm::FindMenu(text::kFontMenuId) != nullptr;
}

uint16_t outline_faces() {
  IVXFontList* list = GetFontList();
  uint16_t n = 0;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    TVXFontHolder f;
    list->GetFontAt(i, f);
    if (f.get() != nullptr && (f.get()->GetOutlineKind() == 0 || f.get()->GetOutlineKind() == 1))
      ++n;
  }
  return n;
}

class FontMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    reset_text_for_tests();
    install_tools_services();
    reset_tools_for_tests();
    tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(
        std::make_unique<tools::CTool>(),
        [](int16_t) { return std::make_unique<tools::CTool>(); }));
    install_text_services();
    tools::tool_chosen.connect(&note_menu);
    g_menu_when_chosen = false;
  }
  void TearDown() override {
    tools::tool_chosen.disconnect(&note_menu);
    reset_tools_for_tests();
    tools::reset_tool_manager_for_tests();
    reset_text_for_tests();
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  static void run_text_command(uint8_t valid) {
    const menus::CommandHandler* h = menus::get_do_handler_for_key("Toolbox|Text");
    ASSERT_NE(h, nullptr);
    (*h)(menus::CommandCall{"Toolbox|Text", menus::kNoCommandId, nullptr, 0, 0, valid});
  }
  static int16_t tool() { return tools::GetToolManager().GetCurrentTool()->tool_id; }
};

TEST_F(FontMenuTest, TheTextCommandRebuildsTheFontMenuBeforeChoosingTheTool) {
  bwtest::DataSourceLog log;
  run_text_command(0);  // a shortcut without the flag: nothing
  EXPECT_EQ(pm::FindMenu(text::kFontMenuId), nullptr);
  EXPECT_NE(tool(), tools::kTextTool);

  run_text_command(1);
  EXPECT_EQ(tool(), tools::kTextTool);
  EXPECT_TRUE(g_menu_when_chosen);
  pm::MenuRef menu = pm::FindMenu(text::kFontMenuId);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(pm::CountMenuItems(menu), outline_faces());
  EXPECT_EQ(log.values[text::kSourceTextFont], text::font_menu_entry() - 1);
  if (pm::CountMenuItems(menu) > 0) {
    EXPECT_TRUE(pm::IsMenuItemChecked(menu, uint16_t(text::font_menu_entry())));
  }
}

TEST_F(FontMenuTest, AMenuTheMenuManagerLostIsMadeAndFilledAgain) {
  text::build_font_menu();
  const uint16_t count = pm::CountMenuItems(pm::FindMenu(text::kFontMenuId));
  text::build_font_menu();  // kept as it is
  EXPECT_EQ(pm::CountMenuItems(pm::FindMenu(text::kFontMenuId)), count);
  pm::reset_menu_manager_for_tests();
  text::build_font_menu();
  ASSERT_NE(pm::FindMenu(text::kFontMenuId), nullptr);
  EXPECT_EQ(pm::CountMenuItems(pm::FindMenu(text::kFontMenuId)), count);
}

}  // namespace
