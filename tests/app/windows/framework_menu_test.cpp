// The framework menu over the toolbox menus: key names, shortcut words,
// separators, identifiers and the wide-text helpers.
#include "app/windows/FrameworkMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/StringTables.h"
#include "platform/toolbox/menus.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace bp = bw::platform;

namespace framework_menu_test {
namespace {

class FrameworkMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { bp::reset_menu_manager_for_tests(); }
  void TearDown() override { bp::reset_menu_manager_for_tests(); }
};

TEST_F(FrameworkMenuTest, KeyNamesComeFromTheFunctionKeysTable) {
  const StringTables& tables = GetStringTables();
  ASSERT_TRUE(tables.Contains(L"FunctionKeys", L"F1"));
  EXPECT_EQ(fw::Menu::GetKeyName(0x7A10), tables.Lookup(L"FunctionKeys", L"F1"));
  EXPECT_EQ(fw::Menu::GetKeyName(0x740B), tables.Lookup(L"FunctionKeys", L"Page_Up"));
  // A plain character is its own name, in upper case.
  EXPECT_EQ(fw::Menu::GetKeyName(0x0061), L"A");
  // Every named key has its text in the shipped table.
  for (uint16_t key : {0x3009, 0x3120, 0x471B, 0x7301, 0x7704, 0x740B, 0x790C, 0x7B1C,
                       0x7C1D, 0x7D1F, 0x7E1E, 0x7A10, 0x7810, 0x6310, 0x7610, 0x6010,
                       0x6110, 0x6210, 0x6410, 0x6510, 0x6D10, 0x6710, 0x6F10, 0x6910}) {
    const std::wstring name = fw::Menu::GetKeyName(key);
    EXPECT_TRUE(!name.empty() && name.front() != L'~') << std::hex << key;
  }
  // A key with a code but no name gives the placeholder of the empty name.
  EXPECT_EQ(fw::Menu::GetKeyName(0x3308), StringTables::Placeholder(L""));
}

TEST_F(FrameworkMenuTest, ShortcutWordsSetKeyAndModifiers) {
  std::unique_ptr<fw::Menu> menu(fw::Menu::Create(200, L"Test"));
  ASSERT_NE(menu->GetMenuRef(), nullptr);
  for (int i = 0; i < 4; ++i) menu->InsertItem(L"Item", 0);
  bp::MenuRef m = menu->GetMenuRef();

  struct Case {
    uint16_t item;
    uint32_t word;
    uint8_t key;
    uint8_t glyph;
    uint8_t modifiers;
  };
  const Case cases[] = {
      {1, 0x01000053, 'S', 0, 0},
      {2, 0x02000053, 'S', 0, bp::kMenuShiftModifier | bp::kMenuNoCommandModifier},
      {3, 0x1B000073, 'S', 0,
       bp::kMenuShiftModifier | bp::kMenuOptionModifier | bp::kMenuControlModifier},
      {4, 0x01007A10, 0, 111, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    menu->SetItemShortcut(c.item, c.word);
    EXPECT_EQ(bp::GetItemCmd(m, c.item), c.key);
    EXPECT_EQ(bp::GetMenuItemKeyGlyph(m, c.item), c.glyph);
    EXPECT_EQ(bp::GetMenuItemModifiers(m, c.item), c.modifiers);
  }
  // The word 0 clears the key and keeps the modifiers.
  menu->SetItemShortcut(2, 0);
  EXPECT_EQ(bp::GetItemCmd(m, 2), 0);
  EXPECT_EQ(bp::GetMenuItemModifiers(m, 2), bp::kMenuShiftModifier | bp::kMenuNoCommandModifier);
}

TEST_F(FrameworkMenuTest, ItemsSeparatorsMarksAndGuid) {
  std::unique_ptr<fw::Menu> menu(fw::Menu::Create(int16_t(0x8000), L"Größe"));
  bp::MenuRef m = menu->GetMenuRef();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(menu->GetMenuRefAndId().second, 32768u);
  EXPECT_EQ(fw::GetMenuTitleString(m), L"Größe");
  EXPECT_TRUE(m->auto_disable);

  menu->InsertItem(L"Zweite", 0);
  menu->InsertItem(L"Erste", 0);
  menu->InsertSeparator(0);
  ASSERT_EQ(bp::CountMenuItems(m), 3);
  EXPECT_EQ(bp::GetMenuItemText(m, 1), "(-");
  EXPECT_FALSE(bp::IsMenuItemEnabled(m, 1));
  std::wstring text;
  EXPECT_EQ(fw::GetMenuItemText(m, 2, text), bp::kMenuNoErr);
  EXPECT_EQ(text, L"Erste");

  menu->SetItemMark(3, bp::kCheckMark);
  EXPECT_TRUE(bp::IsMenuItemChecked(m, 3));
  menu->SetItemCommandChar(3, 0x1B);
  EXPECT_EQ(bp::GetItemCmd(m, 3), 0x1B);

  const uint8_t guid[4] = {0, 0, 1, 7};
  menu->SetItemGuid(2, guid);
  uint8_t read[4] = {};
  uint32_t size = 0;
  ASSERT_EQ(
      bp::GetMenuItemProperty(m, 2, bp::kItemCommandCreator, bp::kItemCommandTag, read, &size),
      bp::kMenuNoErr);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(read[3], 7);

  fw::AppendMenuItemWithText(m, L"Letzte – Ende", uint16_t(bp::CountMenuItems(m) + 1));
  ASSERT_EQ(bp::CountMenuItems(m), 4);
  EXPECT_EQ(fw::GetMenuItemText(m, 4, text), bp::kMenuNoErr);
  EXPECT_EQ(text, L"Letzte – Ende");
  // A missing item: the status says so and the text stays empty.
  EXPECT_NE(fw::GetMenuItemText(m, 9, text), bp::kMenuNoErr);
  EXPECT_TRUE(text.empty());
}

TEST_F(FrameworkMenuTest, InstallPutsTheMenuInTheBarOrAmongSubmenus) {
  std::unique_ptr<fw::Menu> bar(fw::Menu::Create(300, L"Bar"));
  std::unique_ptr<fw::Menu> sub(fw::Menu::Create(301, L"Sub"));
  bar->Install(true);
  sub->Install(false);
  const auto menus = bp::MenuBarMenus();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], bar->GetMenuRef());
  EXPECT_TRUE(bp::IsMenuInserted(sub->GetMenuRef()));
  EXPECT_EQ(bp::GetMenuHandle(301), sub->GetMenuRef());
  // The wrapper does not take the menu with it.
  bar.reset();
  EXPECT_EQ(bp::MenuBarMenus().size(), 1u);
}

}  // namespace
}  // namespace framework_menu_test
