#include "app/menus/MenuModel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/formats/FileDigest.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/menus_wiring.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/workspace/ContentDigests.h"
#include "foundation/VXBundle.h"
#include "platform/os/save_file.h"
#include "platform/os/system.h"
#include "platform/toolbox/menus.h"
#include "tests/support/feature_rule.h"
#include "tests/support/menu_data_records.h"
#include "tests/support/test_env.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

constexpr uint32_t kCmd = kShortcutCommandBit;
constexpr uint32_t kShift = kShortcutShiftBit;

class MenuModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
    bwtest::load_shipped_digest_list();
  }
  void TearDown() override {
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  static std::string temp_path(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/" + name;
  }
};

// Everything the model holds, in one text, to compare two ways of reading.
std::string model_text() {
  const MenuModel& m = GetMenuModel();
  std::ostringstream out;
  for (const auto& item : m.item_data)
    out << "item " << item->guid << ' ' << item->flyoutBarRef << '\n';
  const auto keys = [&](const char* what, const std::set<std::string>& set) {
    for (const std::string& key : set) out << "  " << what << ' ' << key << '\n';
  };
  for (const auto& bar : m.command_bars) {
    out << "bar " << bar->guid << '\n';
    for (const std::string& key : bar->items) out << "  " << key << '\n';
    keys("fixed", bar->not_customizable);
    keys("indented", bar->indented);
    keys("read-only", bar->read_only);
  }
  for (const auto& [name, table] : m.tables) {
    out << "table " << name << (table.get() == m.current_table ? " current" : "") << '\n';
    for (const auto& [code, key] : *table) out << "  " << code << ' ' << key << '\n';
  }
  return out.str();
}

TVXStringUTF8 utf8_path(const std::string& path) {
  TVXStringUTF8 text;
  text.AssignUTF8(path.c_str());
  return text;
}

TEST_F(MenuModelTest, ItemsJoinTheirBarByTheirFlags) {
  ASSERT_TRUE(parse_menu_data_text(R"(<bars>
    <itemData guid="MenuFile|File" flyoutBarRef="FileBar"/>
    <commandBarData guid="FileBar">
      <item guidRef="MenuFile|New" customizable="TRUE"/>
      <item guidRef="MenuFile|Open" os="mac-leopard" readonly="true" indent="true"/>
      <item guidRef="MenuFile|Hidden" enable-key="ShowHidden"/>
      <item guidRef="MenuFile|Other" os="windows"/>
      <item customizable="false"/>
    </commandBarData>
    <item guidRef="MenuFile|Outside"/>
    <commandBarData guid="Empty"/>
  </bars>)"));
  const ItemData* file = find_item_data("MenuFile|File");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->flyoutBarRef, "FileBar");
  const CommandBar* bar = find_command_bar("FileBar");
  ASSERT_NE(bar, nullptr);
  // An item without its reference takes the key left by the one before it,
  // even one that did not join.
  EXPECT_EQ(bar->items,
            (std::vector<std::string>{"MenuFile|New", "MenuFile|Open", "MenuFile|Other"}));
  EXPECT_EQ(bar->not_customizable, (std::set<std::string>{"MenuFile|New", "MenuFile|Other"}));
  EXPECT_EQ(bar->read_only, std::set<std::string>{"MenuFile|Open"});
  EXPECT_EQ(bar->indented, std::set<std::string>{"MenuFile|Open"});
  ASSERT_NE(find_command_bar("Empty"), nullptr);
  EXPECT_TRUE(find_command_bar("Empty")->items.empty());
  EXPECT_EQ(find_command_bar("Missing"), nullptr);
  EXPECT_EQ(GetMenuModel().command_bars.size(), 2u);

  // Before 10.5 the "mac-leopard" items stay out; "mac" ones stay in.
  pm::set_system_version_for_tests(0x1049);
  ASSERT_TRUE(parse_menu_data_text(R"(<commandBarData guid="Old">
      <item guidRef="MenuFile|Leopard" os="mac-leopard"/>
      <item guidRef="MenuFile|Mac" os="mac"/>
      <item guidRef="MenuFile|Blank" os=""/>
    </commandBarData>)"));
  pm::reset_system_for_tests();
  EXPECT_EQ(find_command_bar("Old")->items, std::vector<std::string>{"MenuFile|Mac"});

  // An item whose user default is true joins its bar.
  pm::SetUserDefaultBool("ShowHidden", true);
  ASSERT_TRUE(parse_menu_data_text(R"(<commandBarData guid="Keyed">
      <item guidRef="MenuFile|Hidden" enable-key="ShowHidden"/>
      <item guidRef="MenuFile|Off" enable-key="NeverSet"/>
      <item guidRef="MenuFile|Any" enable-key=""/>
    </commandBarData>)"));
  pm::reset_system_for_tests();
  EXPECT_EQ(find_command_bar("Keyed")->items,
            (std::vector<std::string>{"MenuFile|Hidden", "MenuFile|Any"}));
}

TEST_F(MenuModelTest, KeySequencesGiveTheirCodes) {
  const std::string key36 = "MenuTonalControl|Posterize_Color_Set";
  ASSERT_EQ(key36.size(), 36u);
  ASSERT_TRUE(parse_menu_data_text(R"(<tables>
    <keySequence itemRef="MenuFile|Ignored"><key cmd="true">Q</key></keySequence>
    <table tableID="Main">
      <keySequence itemRef="MenuFile|New"><key cmd="true" shift="true">N</key></keySequence>
      <keySequence itemRef="MenuFile|Help"><key>VK_F1</key></keySequence>
      <keySequence itemRef="MenuFile|Split"><key cmd="true">VK_F&#49;0</key></keySequence>
      <keySequence itemRef="MenuFile|F13"><key alt="true" ctrl="true">VK_F13</key></keySequence>
      <keySequence itemRef="MenuFile|Again"><key cmd="true"/></keySequence>
      <keySequence itemRef="MenuFile|Second"><key cmd="true" shift="true">N</key></keySequence>
      <keySequence itemRef=")" + key36 +
                                   R"("><key cmd="TRUE">P</key></keySequence>
      <keySequence itemRef="MenuFile|Two_Keys"><key shift="true">A</key><key cmd="true">B</key></keySequence>
    </table>
  </tables>)"));
  ASSERT_TRUE(select_shortcut_table("Main"));
  EXPECT_EQ(get_shortcut_for_key("MenuFile|New"), 0x4Eu | kCmd | kShift);
  EXPECT_EQ(get_shortcut_for_key("MenuFile|Help"), 0x7A10u);
  // A text that reaches the reader in pieces is read whole.
  EXPECT_EQ(get_shortcut_for_key("MenuFile|Split"), 0x6D10u | kCmd);
  EXPECT_EQ(get_shortcut_for_key("MenuFile|F13"), kShortcutOptionBit | kShortcutControlBit);
  // A key element without text reuses the text before it: F13's.
  EXPECT_EQ(get_shortcut_for_key("MenuFile|Again"), kCmd);
  // The same code twice keeps the first key.
  EXPECT_EQ(get_key_for_shortcut(0x4Eu | kCmd | kShift), "MenuFile|New");
  EXPECT_EQ(get_shortcut_for_key("MenuFile|Second"), 0u);
  EXPECT_EQ(get_shortcut_for_key(key36), uint32_t('P'));
  // Only the last key of a sequence counts.
  EXPECT_EQ(get_shortcut_for_key("MenuFile|Two_Keys"), 'B' | kCmd);
  EXPECT_EQ(get_shortcut_for_key("MenuFile|Ignored"), 0u);
  EXPECT_EQ(get_key_for_shortcut(12345), "");

  // A table named again starts empty.
  ASSERT_TRUE(parse_menu_data_text(R"(<table tableID="Main"/>)"));
  EXPECT_TRUE(GetMenuModel().current_table->empty());
  EXPECT_FALSE(select_shortcut_table("Other"));
  EXPECT_EQ(GetMenuModel().current_table, nullptr);
}

// Both keys a painter clears with, the Delete key beside the letters
// (Backspace on most keyboards) and the forward Delete, clear the
// selection in the main window and the scratch pad in the Brush Creator.
TEST_F(MenuModelTest, TheShippedTablesClearWithBothDeleteKeys) {
  std::ifstream in(bwtest::SourceResources() / "ShortcutKeyTable.xml", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_TRUE(parse_menu_data_text(text));
  const struct {
    const char* table;
    const char* clear;
  } cases[] = {{"MainShortcutKeyTable", "MenuEdit|Clear"},
               {"BrushCreatorShortcutKeyTable", "MenuFile|Clear"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(select_shortcut_table(c.table)) << c.table;
    EXPECT_EQ(get_key_for_shortcut(key_name_code("VK_BACKSPACE")), c.clear) << c.table;
    EXPECT_EQ(get_key_for_shortcut(key_name_code("VK_DELETE")), c.clear) << c.table;
  }
}

TEST_F(MenuModelTest, LongKeysAreCutAndLargeFilesReadInChunks) {
  std::string xml = "<bars><commandBarData guid=\"Big\">";
  for (int i = 0; i < 1000; ++i)
    xml += "<item guidRef=\"MenuFile|Item_" + std::to_string(i) + "\"/>";
  xml += "<item guidRef=\"MenuTonalControl|Posterize_Color_Set_Longer\"/>";
  xml += "</commandBarData></bars>";
  ASSERT_GT(xml.size(), 8192u * 2);
  ASSERT_TRUE(parse_menu_data_text(xml));
  const CommandBar* bar = find_command_bar("Big");
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->items.size(), 1001u);
  EXPECT_EQ(bar->items.back(), "MenuTonalControl|Posterize_Color_Set");
}

// A file is read into the parser's own buffer a chunk at a time; the model
// and the answer are those of the same text parsed from memory, at every
// place a chunk can end and for broken and empty files.
TEST_F(MenuModelTest, AFileReadsAsItsTextDoes) {
  std::vector<std::string> texts;
  for (const char* name : {"ItemData.xml", "CommandBars.xml", "ShortcutKeyTable.xml"}) {
    std::ifstream in(bwtest::SourceResources() / name, std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(texts.back().empty()) << name;
  }
  // One text of all three: several chunks, the first ending at each byte
  // of a table's tags and of a key element's text in turn.
  const std::string shortcuts = texts[2].substr(texts[2].find("<table"));
  for (size_t shift = 0; shift < 90; ++shift) {
    std::string big = "<all>" + std::string(8192 - 5 - shift, ' ');
    big += R"(<table tableID="T"><keySequence itemRef="MenuFile|K"><key cmd="true">VK_DELETE)";
    big += "</key></keySequence></table>";
    big +=
        texts[0].substr(texts[0].find("<items>")) + texts[1].substr(texts[1].find("<commandBars>"));
    texts.push_back(big + shortcuts + "</all>");
  }
  texts.push_back(texts.back().substr(0, 9000));  // cut short in its second chunk
  texts.push_back(texts[0].substr(0, 2000));      // cut short in its only chunk
  texts.push_back("");
  texts.push_back(R"(<?xml version="1.0" encoding="ISO-8859-1"?><itemData guid="MenuFile|)"
                  "\xE9\"/>");
  const std::string path = temp_path("menu_model_file_read.xml");
  for (size_t i = 0; i < texts.size(); ++i) {
    reset_menus_for_tests();
    const bool from_text = parse_menu_data_text(texts[i]);
    const std::string expected = model_text();
    reset_menus_for_tests();
    {
      std::ofstream out(path, std::ios::binary);
      out << texts[i];
    }
    EXPECT_EQ(parse_menu_data_at(utf8_path(path)), from_text) << i;
    EXPECT_EQ(model_text(), expected) << i;
  }
  std::remove(path.c_str());
  reset_menus_for_tests();
  EXPECT_FALSE(parse_menu_data_at(utf8_path(path)));
  EXPECT_EQ(model_text(), "");
}

TEST_F(MenuModelTest, ABrokenFileKeepsWhatWasReadBeforeTheError) {
  EXPECT_FALSE(parse_menu_data_text(R"(<items><itemData guid="MenuFile|A"/><itemData guid=)"));
  EXPECT_NE(find_item_data("MenuFile|A"), nullptr);
}

TEST_F(MenuModelTest, ShortcutsGoOntoMenuItems) {
  add_shortcut_table("Main");
  register_shortcut('o' | kCmd, "MenuFile|Open");
  register_shortcut('n' | kShift, "MenuFile|New");
  register_shortcut(0x7A10, "MenuFile|Help");
  register_shortcut(0x351B | kCmd, "MenuFile|Escape");
  // A key with two codes answers the lower one.
  register_shortcut('z' | kCmd | kShift, "MenuFile|Open");
  EXPECT_EQ(get_shortcut_for_key("MenuFile|Open"), 'o' | kCmd);

  struct Case {
    const char* key;
    uint8_t command_key, glyph, modifiers;
    uint16_t code16;
  } const cases[] = {
      {"MenuFile|Open", 'O', 0, 0, uint16_t(kShortcutHasKey | 'o')},
      {"MenuFile|New", 'N', 0, pm::kMenuShiftModifier | pm::kMenuNoCommandModifier,
       uint16_t(kShortcutHasKey | 'n')},
      {"MenuFile|Help", 'K', 111, pm::kMenuNoCommandModifier,
       uint16_t(kShortcutHasKey | kShortcutKeyAsIs | 0x10)},
      // Escape has no glyph: the item keeps what it had.
      {"MenuFile|Escape", 'K', 7, 0, uint16_t(kShortcutHasKey | kShortcutKeyAsIs | 0x1B)},
      // No shortcut: the key is cleared and the modifiers stay.
      {"MenuFile|None", 0, 0, pm::kMenuOptionModifier, 0},
  };
  for (const Case& c : cases) {
    pm::MenuRef m = pm::NewMenu(500, "M");
    pm::AppendMenuItemText(m, "item");
    pm::SetItemCmd(m, 1, 'K');
    pm::SetMenuItemKeyGlyph(m, 1, 7);
    pm::SetMenuItemModifiers(m, 1, pm::kMenuOptionModifier);
    apply_menu_item_shortcut(m, 1, c.key);
    EXPECT_EQ(pm::GetItemCmd(m, 1), c.command_key) << c.key;
    EXPECT_EQ(pm::GetMenuItemKeyGlyph(m, 1), c.glyph) << c.key;
    EXPECT_EQ(pm::GetMenuItemModifiers(m, 1), c.modifiers) << c.key;
    EXPECT_EQ(shortcut_code_for_key(c.key), c.code16) << c.key;
    pm::DisposeMenu(m);
  }
}

// An export that fails (here a full disk) leaves the set the file held.
TEST_F(MenuModelTest, AFailedShortcutExportKeepsTheOldFile) {
  const std::string path = temp_path("kept.txt");
  add_shortcut_table("Main");
  register_shortcut(0x7A10, "MenuFile|Help");
  ASSERT_TRUE(export_shortcut_set(path));
  register_shortcut(0x4E | kCmd, "MenuFile|New");
  bw::platform::SetSaveFaults({ENOSPC, 0});
  EXPECT_FALSE(export_shortcut_set(path));
  bw::platform::ClearSaveFaults();
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "MenuFile|Help,31248\r");
}

TEST_F(MenuModelTest, ShortcutSetsGoThroughTheirTextForm) {
  const std::string path = temp_path("shortcuts.txt");
  add_shortcut_table("Main");
  ASSERT_TRUE(export_shortcut_set(path));
  {
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
  }
  const uint32_t new_code = 0x4E | kCmd | kShift;
  register_shortcut(new_code, "MenuFile|New");
  register_shortcut(0x7A10, "MenuFile|Help");
  ASSERT_TRUE(export_shortcut_set(path));
  {
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "MenuFile|Help,31248\rMenuFile|New," + std::to_string(new_code) + "\r");
  }
  const ShortcutTable before = *GetMenuModel().current_table;
  remove_shortcut(0x7A10);
  ASSERT_TRUE(import_shortcut_text(path));
  EXPECT_EQ(*GetMenuModel().current_table, before);

  {
    std::ofstream out(path, std::ios::binary);
    out << "MenuFile|Open,79\r"
        << "MenuFile|Second_For_Code,79\r"
        << "MenuTonalControl|Posterize_Color_Set_Longer,80\r"
        << "no comma here\r"
        << "MenuFile|Bad,abc\r"
        // Codes are unsigned 32-bit: one outside is skipped, not wrapped.
        << "MenuFile|Wraps_To_One,4294967297\r"
        << "MenuFile|Negative,-1\r";
  }
  ASSERT_TRUE(import_shortcut_text(path));
  EXPECT_EQ(*GetMenuModel().current_table, (ShortcutTable{{79, "MenuFile|Open"}}));
  // A file without one shortcut line (an empty one too) leaves the set.
  for (const char* text : {"no comma here\rMenuFile|Bad,abc\r", ""}) {
    {
      std::ofstream out(path, std::ios::binary);
      out << text;
    }
    Status why;
    EXPECT_FALSE(import_shortcut_text(path, &why)) << text;
    EXPECT_EQ(why.detail, path);
    EXPECT_EQ(*GetMenuModel().current_table, (ShortcutTable{{79, "MenuFile|Open"}}));
  }
  EXPECT_FALSE(import_shortcut_text(temp_path("no_such_shortcuts.txt")));
  EXPECT_FALSE(import_shortcut_text(""));
  std::remove(path.c_str());
}

// A key holding a NUL would be registered cut at the NUL and exported as a
// line the import refuses: the import refuses the file instead, naming the
// line, and the set the user had stays.
TEST_F(MenuModelTest, AShortcutKeyWithANulIsRefusedWithItsLine) {
  const std::string path = temp_path("nul_key.txt");
  struct Case {
    std::string text;
    int32_t line;
  } const cases[] = {
      {std::string("\0,1\r", 4), 1},
      {std::string("MenuFile|Open,79\rMenu\0File|New,80\r", 35), 2},
  };
  for (const Case& c : cases) {
    add_shortcut_table("Main");
    register_shortcut(0x7A10, "MenuFile|Help");
    {
      std::ofstream out(path, std::ios::binary);
      out << c.text;
    }
    Status why;
    EXPECT_FALSE(import_shortcut_text(path, &why));
    EXPECT_FALSE(why.ok());
    EXPECT_EQ(why.line, c.line);
    EXPECT_EQ(why.detail, path);
    EXPECT_EQ(*GetMenuModel().current_table, (ShortcutTable{{0x7A10, "MenuFile|Help"}}));
  }
  std::remove(path.c_str());
}

// Under "Hashing" the item data is read only when its digest is the stored
// one; with the switch off the digest is not looked at.
TEST_F(MenuModelTest, TheHashingSwitchGatesTheMenuDataOnItsDigest) {
  TVXStringUTF8 name, path;
  name.AssignUTF8("ItemData.xml");
  ASSERT_TRUE(FindBundleResourcePath(name, path));
  const std::optional<Digest16> shipped = DigestFileHead(path.UTF8CString());
  ASSERT_TRUE(shipped);
  Digest16 other = *shipped;
  other[0] ^= 0xFF;
  // A digest list of one record: the item data under that digest.
  const auto list_with = [](const Digest16& digest) {
    reset_content_digests_for_tests();
    std::vector<uint8_t> list(4 + kDigestListRecordBytes, 0);
    list[0] = 1;
    std::memcpy(&list[4], "ItemData.xml", 12);
    std::memcpy(&list[4 + kDigestListNameBytes], digest.data(), digest.size());
    ASSERT_EQ(parse_digest_list(list.data(), list.size()), 1u);
  };
  bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "Hashing"; });
  list_with(other);
  EXPECT_FALSE(LoadMenuData());
  EXPECT_TRUE(GetMenuModel().item_data.empty());
  EXPECT_TRUE(GetMenuModel().command_bars.empty());
  list_with(*shipped);
  EXPECT_TRUE(LoadMenuData());
  EXPECT_NE(find_command_bar("MainBrushwerkMenuBar"), nullptr);
  delete_menu_model();
  list_with(other);
  bwtest::SwitchEveryFeatureOff();
  EXPECT_TRUE(LoadMenuData());
  reset_feature_set_for_tests();
  reset_content_digests_for_tests();
}

TEST_F(MenuModelTest, TheShippedMenuDataReadsWhole) {
  ASSERT_TRUE(LoadMenuData());
  EXPECT_NE(find_command_bar("MainBrushwerkMenuBar"), nullptr);
  EXPECT_NE(find_command_bar("PaletteMenus"), nullptr);
  ASSERT_TRUE(select_shortcut_table("MainShortcutKeyTable"));
  EXPECT_EQ(get_shortcut_for_key("MenuFile|Open"), 'O' | kCmd);
  // The Brush Creator's bar is built only with its own table.
  EXPECT_TRUE(select_shortcut_table("BrushCreatorShortcutKeyTable"));
  EXPECT_NE(find_command_bar("BrushCreatorMenuBar"), nullptr);
  // Every key a bar lists has its record and a menu text.
  for (const auto& bar : GetMenuModel().command_bars)
    for (const std::string& key : bar->items) {
      if (key == kSeparatorKey) continue;
      EXPECT_NE(find_item_data(key), nullptr) << key;
      std::wstring text;
      EXPECT_TRUE(get_menu_text(key, text)) << key;
    }
  // The texts come from the one menu strings table, read once.
  StringTables& strings = GetMenuStrings();
  EXPECT_EQ(&strings, &GetMenuStrings());
  std::wstring open;
  ASSERT_TRUE(get_menu_text("MenuFile|Open", open));
  EXPECT_EQ(strings.Lookup(L"MenuFile", L"Open"), open);
  EXPECT_FALSE(get_menu_text("MenuFile|Not_A_Key", open));
  // The Window menu's document items are tagged with the command that makes
  // the chosen document current.
  EXPECT_NE(find_item_data("MenuWindow|SetCurrentImage"), nullptr);
  // The File menu holds the Clone Source submenu the Window menu fills.
  const CommandBar* file_menu = find_command_bar("FileMenu");
  ASSERT_NE(file_menu, nullptr);
  EXPECT_NE(std::find(file_menu->items.begin(), file_menu->items.end(), "MenuFile|Clone_Source"),
            file_menu->items.end());
  EXPECT_NE(find_command_bar("CloneSourceMenu"), nullptr);
  // The main bar's Effects menu leads through Tonal Control to
  // Brightness/Contrast.
  const CommandBar* bar = find_command_bar("MainBrushwerkMenuBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_NE(std::find(bar->items.begin(), bar->items.end(), "MenuEffects|Effects"),
            bar->items.end());
  for (const auto& [key, flyout] :
       {std::pair{"MenuEffects|Effects", "EffectsMenu"},
        std::pair{"MenuTonalControl|Tonal_Control", "TonalControlMenu"}}) {
    const ItemData* item = find_item_data(key);
    ASSERT_NE(item, nullptr) << key;
    EXPECT_EQ(item->flyoutBarRef, flyout);
  }
  const CommandBar* tonal = find_command_bar("TonalControlMenu");
  ASSERT_NE(tonal, nullptr);
  EXPECT_NE(
      std::find(tonal->items.begin(), tonal->items.end(), "MenuTonalControl|BrightnessContrast"),
      tonal->items.end());
}

}  // namespace
