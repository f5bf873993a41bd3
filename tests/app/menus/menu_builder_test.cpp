#include "app/menus/MenuBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/menus/CommandTable.h"
#include "app/menus/MenuModel.h"
#include "app/menus/menus_wiring.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/menus.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

class MenuBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
    ASSERT_TRUE(parse_menu_data_text(R"(<data>
      <itemData guid="MenuFile|Brushwerk_Menu" flyoutBarRef="AppBar"/>
      <itemData guid="MenuFile|File" flyoutBarRef="FileBar"/>
      <itemData guid="MenuEdit|Edit" flyoutBarRef="EditBar"/>
      <itemData guid="MenuFile|Open"/>
      <itemData guid="MenuFile|Recent" flyoutBarRef="RecentBar"/>
      <itemData guid="MenuFile|Nowhere" flyoutBarRef="NoSuchBar"/>
      <itemData guid="MenuEdit|Undo"/>
      <itemData guid="MenuCreator|Tools" flyoutBarRef="EditBar"/>
      <commandBarData guid="Main">
        <item guidRef="MenuFile|Brushwerk_Menu"/>
        <item guidRef="MenuFile|File"/>
        <item guidRef="MenuEdit|Edit"/>
        <item guidRef="MenuFile|No_Record"/>
      </commandBarData>
      <commandBarData guid="Creator"><item guidRef="MenuCreator|Tools"/></commandBarData>
      <commandBarData guid="AppBar"/>
      <commandBarData guid="FileBar">
        <item guidRef="MenuFile|(-"/>
        <item guidRef="MenuFile|Open"/>
        <item guidRef="MenuFile|Recent"/>
        <item guidRef="MenuFile|Nowhere"/>
        <item guidRef="MenuFile|Unlisted"/>
      </commandBarData>
      <commandBarData guid="RecentBar"><item guidRef="MenuFile|Open"/></commandBarData>
      <commandBarData guid="EditBar"><item guidRef="MenuEdit|Undo"/></commandBarData>
      <table tableID="CreatorTable">
        <keySequence itemRef="MenuEdit|Undo"><key cmd="true">U</key></keySequence>
      </table>
      <table tableID="MainTable">
        <keySequence itemRef="MenuFile|Open"><key cmd="true">O</key></keySequence>
        <keySequence itemRef="MenuFile|Unlisted"><key cmd="true">L</key></keySequence>
        <keySequence itemRef="MenuEdit|Undo"><key cmd="true">Z</key></keySequence>
      </table>
    </data>)"));
    register_command_record({"MenuFile|Open", 225, nullptr, nullptr});
  }
  void TearDown() override {
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  static bool has_property(pm::MenuRef m, uint16_t item) {
    std::array<uint8_t, 4> bytes{};
    uint32_t size = 0;
    return pm::GetMenuItemProperty(m, item, kCommandPropertyCreator, kCommandPropertyTag, bytes,
                                   &size) == pm::kMenuNoErr;
  }
};

TEST_F(MenuBuilderTest, BarsBecomeMenusWithTheirSubmenus) {
  ASSERT_TRUE(select_shortcut_table("MainTable"));
  build_menu_bar("Main", true, false);
  // Ids in build order, submenus continuing from their menu's.
  const MenuEntry* app = find_menu_for_key("MenuFile|Brushwerk_Menu");
  const MenuEntry* file = find_menu_for_key("MenuFile|File");
  const MenuEntry* recent = find_menu_for_key("MenuFile|Recent");
  const MenuEntry* edit = find_menu_for_key("MenuEdit|Edit");
  ASSERT_TRUE(app && file && recent && edit);
  EXPECT_EQ(app->id, 100);
  EXPECT_EQ(file->id, 101);
  EXPECT_EQ(recent->id, 102);
  EXPECT_EQ(edit->id, 104);  // 103 went to the flyout without a bar
  EXPECT_EQ(find_menu_for_key("MenuFile|Nowhere"), nullptr);
  EXPECT_EQ(find_menu_for_key("MenuFile|No_Record"), nullptr);  // made, never inserted

  // The application menu never enters the menu bar.
  EXPECT_EQ(pm::MenuBarMenus(), (std::vector<pm::MenuRef>{file->menu, edit->menu}));
  EXPECT_TRUE(pm::IsMenuInserted(app->menu));

  pm::MenuRef m = file->menu;
  ASSERT_EQ(pm::CountMenuItems(m), 5);
  EXPECT_EQ(pm::GetMenuItemText(m, 1), "(-");
  EXPECT_FALSE(pm::IsMenuItemEnabled(m, 1));
  EXPECT_EQ(pm::GetItemCmd(m, 2), 'O');
  EXPECT_TRUE(has_property(m, 2));
  EXPECT_EQ(pm::GetMenuItemHierarchicalID(m, 3), 102);
  EXPECT_EQ(pm::GetMenuItemHierarchicalID(m, 4), 103);
  // A key without item data shows its text, but no shortcut or command.
  EXPECT_EQ(pm::GetItemCmd(m, 5), 0);
  EXPECT_FALSE(has_property(m, 5));
  EXPECT_EQ(pm::GetItemCmd(edit->menu, 1), 'Z');
}

// A menu's title is its text in the system encoding, cut at 255 bytes, for
// ASCII texts and others alike; a text that is only its key, an empty one
// and a missing one are shown as they are answered.
TEST_F(MenuBuilderTest, TitlesAreTheirTextsInTheSystemEncoding) {
  const std::vector<std::string> values = {"Plain",
                                           "Caf\u00e9",
                                           "Open\u2026",
                                           std::string(300, 'x'),
                                           "x" + std::string(254, 'y') + "\u00e9",
                                           "MenuT|K5",
                                           "",
                                           "A\tTab"};
  std::string strings = R"(<strings><category key="MenuT">)";
  std::string data = "<data>";
  std::string bar = R"(<commandBarData guid="Titles">)";
  for (size_t i = 0; i <= values.size(); ++i) {
    const std::string key = "K" + std::to_string(i);
    if (i < values.size())
      strings += R"(<string key=")" + key + R"(" value=")" + values[i] + R"("/>)";
    data += R"(<itemData guid="MenuT|)" + key + R"(" flyoutBarRef="EditBar"/>)";
    bar += R"(<item guidRef="MenuT|)" + key + R"("/>)";
  }
  ASSERT_TRUE(GetMenuStrings().ReadText(strings + "</category></strings>", false, true));
  ASSERT_TRUE(parse_menu_data_text(data + bar + "</commandBarData></data>"));
  build_menu_bar("Titles", true, false);
  for (size_t i = 0; i <= values.size(); ++i) {
    const std::string key = "MenuT|K" + std::to_string(i);
    std::wstring text;
    get_menu_text(key, text);
    unsigned char pascal[256];
    wide_to_pascal_string(pascal, text);
    const MenuEntry* entry = find_menu_for_key(key);
    ASSERT_NE(entry, nullptr) << key;
    EXPECT_EQ(entry->menu->title, std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]))
        << key;
  }
  std::wstring text;
  EXPECT_FALSE(get_menu_text("MenuT|K5", text));
  EXPECT_EQ(text, L"MenuT|K5");
  EXPECT_FALSE(get_menu_text("MenuT|K6", text));
  EXPECT_EQ(text, L"");
  EXPECT_FALSE(get_menu_text("MenuT|K8", text));
  EXPECT_EQ(text, L"~K8~");
  EXPECT_FALSE(get_menu_text("NoBar", text));
  EXPECT_EQ(text, L"NoBar");
  EXPECT_TRUE(get_menu_text("MenuT|K0", text));
  EXPECT_EQ(text, L"Plain");
}

TEST_F(MenuBuilderTest, EachBarShowsTheShortcutsOfItsOwnTable) {
  ASSERT_TRUE(select_shortcut_table("CreatorTable"));
  build_menu_bar("Creator", true, true);
  ASSERT_TRUE(select_shortcut_table("MainTable"));
  build_menu_bar("Main", true, false);
  const MenuEntry* tools = find_menu_for_key("MenuCreator|Tools");
  ASSERT_NE(tools, nullptr);
  EXPECT_FALSE(pm::IsMenuInserted(tools->menu));
  EXPECT_EQ(pm::GetItemCmd(tools->menu, 1), 'U');
  EXPECT_EQ(pm::GetItemCmd(find_menu_for_key("MenuEdit|Edit")->menu, 1), 'Z');
  insert_menu_bar("Creator");
  EXPECT_TRUE(pm::IsMenuInserted(tools->menu));
}

TEST_F(MenuBuilderTest, WholeBarsComeAndGoAndSwitchOff) {
  build_menu_bar("Main", true, false);
  const MenuEntry* app = find_menu_for_key("MenuFile|Brushwerk_Menu");
  const MenuEntry* file = find_menu_for_key("MenuFile|File");
  pm::DisableMenuItem(file->menu, 2);
  enable_menu_bar("Main", false);
  EXPECT_FALSE(pm::IsMenuItemEnabled(file->menu, 0));
  enable_menu_bar("Main", true);
  EXPECT_TRUE(pm::IsMenuItemEnabled(file->menu, 0));
  EXPECT_FALSE(pm::IsMenuItemEnabled(file->menu, 2));  // item states untouched
  // Looking at a bar creates no key entries.
  EXPECT_EQ(find_menu_for_key("MenuFile|No_Record"), nullptr);

  remove_menu_bar("Main");
  EXPECT_TRUE(pm::MenuBarMenus().empty());
  EXPECT_TRUE(pm::IsMenuInserted(app->menu));
  insert_menu_bar("Main");
  EXPECT_EQ(pm::MenuBarMenus().size(), 2u);
  remove_menu_bar("NoSuchBar");
  EXPECT_EQ(pm::MenuBarMenus().size(), 2u);
}

TEST_F(MenuBuilderTest, PaletteMenusAreFoundByPaletteId) {
  pm::MenuRef layers = pm::NewMenu(300, "Layers");
  set_menu_for_key("MenuPalettes|Layers", {layers, 300});
  EXPECT_EQ(palette_menu_for_id(0x1C), layers);
  EXPECT_EQ(palette_menu_for_id(0x11), nullptr);  // no menu yet
  EXPECT_EQ(palette_menu_for_id(0x99), nullptr);  // no such palette
  MenuEntry& fresh = menu_item_for_key("MenuPalettes|Colors");
  EXPECT_EQ(fresh.menu, nullptr);
  EXPECT_NE(find_menu_for_key("MenuPalettes|Colors"), nullptr);
}

}  // namespace
