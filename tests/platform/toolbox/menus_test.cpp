#include "platform/toolbox/menus.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/os/endian.h"
#include "platform/toolbox/tablet.h"

namespace {

using namespace bw::platform;

std::vector<uint8_t> menu_resource(int16_t id, uint32_t enable_flags, const char* title,
                                   std::vector<std::pair<std::string, uint8_t>> items) {
  std::vector<uint8_t> b = {uint8_t(id >> 8), uint8_t(id), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(enable_flags >> shift));
  b.push_back(uint8_t(std::string(title).size()));
  for (char c : std::string(title)) b.push_back(uint8_t(c));
  for (const auto& [text, key] : items) {
    b.push_back(uint8_t(text.size()));
    b.insert(b.end(), text.begin(), text.end());
    b.insert(b.end(), {0, key, 0, 0});
  }
  b.push_back(0);
  return b;
}

TEST(PlatformMenus, ItemsAndTheWholeMenu) {
  MenuRef m = NewMenu(30, "Edit");
  AppendMenuItemText(m, "Undo");
  AppendMenuItemText(m, "(-");
  InsertMenuItemText(m, "Redo", 1);
  ASSERT_EQ(CountMenuItems(m), 3);
  EXPECT_EQ(GetMenuItemText(m, 2), "Redo");
  EXPECT_FALSE(IsMenuItemEnabled(m, 3));  // separator
  DisableMenuItem(m, 0);
  EXPECT_FALSE(IsMenuItemEnabled(m, 0));
  EXPECT_TRUE(IsMenuItemEnabled(m, 1));
  CheckMenuItem(m, 1, true);
  EXPECT_TRUE(IsMenuItemChecked(m, 1));
  // Past the end: ignored, empty answers.
  SetMenuItemText(m, 9, "x");
  EnableMenuItem(m, 9);
  EXPECT_FALSE(IsMenuItemEnabled(m, 9));
  EXPECT_EQ(GetMenuItemText(m, 9), "");
  DeleteMenuItem(m, 1);
  EXPECT_EQ(GetMenuItemText(m, 1), "Redo");
}

TEST(PlatformMenus, PropertiesAnswerTheirSize) {
  MenuRef m = NewMenu(5, "File");
  AppendMenuItemText(m, "New");
  const std::array<uint8_t, 4> key{1, 2, 3, 4};
  EXPECT_EQ(SetMenuItemProperty(m, 1, FourCC("QZPC"), FourCC("GUID"), key), kMenuNoErr);
  std::array<uint8_t, 4> out{};
  uint32_t size = 0;
  EXPECT_EQ(GetMenuItemProperty(m, 1, FourCC("QZPC"), FourCC("GUID"), out, &size), kMenuNoErr);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(out, key);
  const std::array<uint8_t, 5> longer{};
  SetMenuItemProperty(m, 1, FourCC("QZPC"), FourCC("GUID"), longer);
  EXPECT_EQ(GetMenuItemProperty(m, 1, FourCC("QZPC"), FourCC("GUID"), out, &size),
            kMenuPropertyBufferTooSmall);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(GetMenuItemProperty(m, 1, FourCC("QZPC"), FourCC("XXXX"), out, &size),
            kMenuPropertyNotFoundErr);
  EXPECT_EQ(GetMenuItemProperty(m, 2, FourCC("QZPC"), FourCC("GUID"), out, &size),
            kMenuItemNotFoundErr);
}

TEST(PlatformMenus, BarHierarchicalAndChoices) {
  MenuRef a = NewMenu(1, "A");
  MenuRef b = NewMenu(2, "B");
  MenuRef h = NewMenu(207, "H");
  InsertMenu(b, 0);
  InsertMenu(a, 2);
  InsertMenu(h, kInsertHierarchicalMenu);
  EXPECT_EQ(MenuBarMenus(), (std::vector<MenuRef>{a, b}));
  EXPECT_EQ(GetMenuHandle(207), h);
  DisposeMenu(a);
  EXPECT_EQ(GetMenuHandle(1), nullptr);
  EXPECT_EQ(MenuBarMenus(), (std::vector<MenuRef>{b}));
  queue_menu_choice(2 << 16 | 3);
  EXPECT_EQ(MenuSelect(0, 0), 2 << 16 | 3);
  EXPECT_EQ(MenuSelect(0, 0), 0);
}

TEST(PlatformMenus, KeyEquivalentsChooseByKeyAndModifiers) {
  reset_menu_manager_for_tests();
  MenuRef edit = NewMenu(30, "Edit");
  AppendMenuItemText(edit, "Undo");
  AppendMenuItemText(edit, "Redo");
  AppendMenuItemText(edit, "Fill");
  AppendMenuItemText(edit, "Off");
  SetItemCmd(edit, 1, 'Z');
  SetItemCmd(edit, 2, 'Z');
  SetMenuItemModifiers(edit, 2, kMenuShiftModifier);
  SetItemCmd(edit, 3, 'F');
  SetMenuItemModifiers(edit, 3, kMenuOptionModifier | kMenuNoCommandModifier);
  SetItemCmd(edit, 4, 'K');
  DisableMenuItem(edit, 4);
  InsertMenu(edit, 0);
  MenuRef sub = NewMenu(207, "Sub");
  AppendMenuItemText(sub, "Deep");
  SetItemCmd(sub, 1, 'D');
  InsertMenu(sub, kInsertHierarchicalMenu);
  MenuRef loose = NewMenu(31, "Not inserted");
  AppendMenuItemText(loose, "Lost");
  SetItemCmd(loose, 1, 'L');
  struct Case {
    uint8_t character;
    uint32_t modifiers;
    int32_t choice;
  };
  const Case cases[] = {
      {'z', kModifierCommand, 30 << 16 | 1},
      {'Z', kModifierCommand | kModifierCapsLock, 30 << 16 | 1},
      {'Z', kModifierCommand | kModifierShift, 30 << 16 | 2},
      {'z', 0, 0},
      {'z', kModifierCommand | kModifierOption, 0},
      {'f', kModifierOption, 30 << 16 | 3},
      {'f', kModifierOption | kModifierCommand, 0},
      {'k', kModifierCommand, 0},
      {'d', kModifierCommand, 207 << 16 | 1},
      {'l', kModifierCommand, 0},
      {0, kModifierCommand, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MenuKey(c.character, c.modifiers), c.choice) << c.character << " " << c.modifiers;
  DisableMenuItem(edit, 0);
  EXPECT_EQ(MenuKey('z', kModifierCommand), 0);
  reset_menu_manager_for_tests();
}

TEST(PlatformMenus, MenuResourceBytes) {
  // Item 2 disabled by its enable bit; key equivalents kept as written.
  const auto bytes = menu_resource(24, 0xFFFFFFFB, "Pop", {{"One|Open File", 'n'}, {"Two", 0}});
  MenuRef m = ParseMenuResource(bytes);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetMenuID(m), 24);
  ASSERT_EQ(CountMenuItems(m), 2);
  EXPECT_EQ(GetMenuItemText(m, 1), "One|Open File");
  EXPECT_EQ(GetItemCmd(m, 1), 'n');
  EXPECT_FALSE(IsMenuItemEnabled(m, 2));
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_EQ(ParseMenuResource(std::span(bytes.data(), cut)), nullptr) << cut;
}

}  // namespace
