// The shortcut editor driven headless: rows of the four bars, keys typed
// into a captured row, conflicts, undo, the set commands and the HTML page.
#include "app/menus/ShortcutEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/menus/ShortcutDialog.h"
#include "app/menus/ShortcutHtml.h"
#include "app/menus/ShortcutSets.h"
#include "app/menus/menus_wiring.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/display/dialog_window.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "support/test_env.h"

namespace shortcut_editor_test {

namespace fs = std::filesystem;
namespace pf = bw::platform;
using namespace Quarn::Brushwerk::Menus;

constexpr uint8_t kVkN = 0x2D, kVkB = 0x0B, kVk1 = 0x12, kVkF1 = 0x7A, kVkLeft = 0x7B;
constexpr uint32_t kCmd = pf::kModifierCommand, kShift = pf::kModifierShift;
constexpr uint32_t kCmdB = kShortcutCommandBit | 'b';

void bar(const std::string& name, const std::vector<std::string>& items,
         const std::vector<std::string>& not_customizable = {},
         const std::vector<std::string>& read_only = {},
         const std::vector<std::string>& indented = {}) {
  auto b = std::make_unique<CommandBar>();
  b->guid = name;
  b->items = items;
  b->not_customizable.insert(not_customizable.begin(), not_customizable.end());
  b->read_only.insert(read_only.begin(), read_only.end());
  b->indented.insert(indented.begin(), indented.end());
  add_command_bar(std::move(b));
}

std::wstring text_of(const std::string& key) {
  std::wstring text;
  get_menu_text(key, text);
  return text;
}

void item(const std::string& key, const std::string& flyout = "") {
  auto d = std::make_unique<ItemData>();
  d->guid = key;
  d->flyoutBarRef = flyout;
  add_item_data(std::move(d));
}

class ShortcutEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_menus_for_tests();
    InstallResourceFlippers();
    dir_ = fs::canonical(bwtest::FreshDir("shortcut_editor"));
    path_ = (dir_ / "Workspace").string();
    ASSERT_TRUE(create_resource_file(TVXStringUTF8(path_.c_str()), 0x4B345344, 0x515A5043));
    file_ = open_resource_file(TVXStringUTF8(path_.c_str()), true);
    ASSERT_GT(file_, 0);
    // Table 298 entries read "<n>"; entry 1 is a pattern with more
    // conversions than the three texts it may take.
    std::string xml = R"(<s><category key="Str#">)";
    for (int n = 2; n <= 42; ++n)
      xml += "<string key=\"298_" + std::to_string(n) + "\" value=\"&lt;" + std::to_string(n) +
             "&gt;\"/>";
    xml += R"(<string key="298_1" value="%s is taken by %s (%s) %d %n %s"/>)";
    xml += R"(<string key="400_160" value="F1"/><string key="400_185" value="Left"/>)";
    xml += R"(<string key="400_238" value="Cmd+"/><string key="400_242" value="Shift+"/>)";
    xml += "</category></s>";
    ASSERT_TRUE(GetStringTables().ReadText(xml, false, false));

    bar("MainBrushwerkMenuBar", {"MenuFile"});
    item("MenuFile", "FileMenu");
    bar("FileMenu",
        {"MenuFile|New", "MenuFile|(-", "MenuFile|Open", "MenuFile|Recent", "MenuFile|Empty",
         "MenuFile|Locked", "MenuFile|NoData"},
        {"MenuFile|Locked"}, {}, {"MenuFile|Open"});
    for (const char* k : {"MenuFile|New", "MenuFile|(-", "MenuFile|Open", "MenuFile|Locked"})
      item(k);
    item("MenuFile|Recent", "RecentMenu");
    item("MenuFile|Empty", "EmptyMenu");
    bar("EmptyMenu", {});
    bar("RecentMenu", {"MenuFile|Recent1", "MenuFile|Deep"});
    item("MenuFile|Recent1");
    item("MenuFile|Deep", "DeepMenu");
    bar("DeepMenu", {"MenuFile|Deeper"});
    item("MenuFile|Deeper");
    bar("PaletteMenus", {"MenuPalette|Colors"});
    item("MenuPalette|Colors");
    bar("Toolbox", {"MenuToolbox|Brush", "MenuToolbox|Eraser", "MenuToolbox|Pen"}, {},
        {"MenuToolbox|Eraser"}, {"MenuToolbox|Pen"});
    for (const char* k : {"MenuToolbox|Brush", "MenuToolbox|Eraser", "MenuToolbox|Pen"}) item(k);
    bar("MenuOtherMenuBar", {"MenuOther|Zoom"});
    item("MenuOther|Zoom");

    add_shortcut_table("Main");
    register_shortcut(kCmdB, "MenuToolbox|Brush");
    register_shortcut(kShortcutCommandBit | 'o', "MenuFile|Open");
    ASSERT_TRUE(save_factory_shortcuts(file_));  // set 1
    ASSERT_TRUE(save_current_shortcut_set_id(file_, 1));
  }
  void TearDown() override {
    if (file_ > 0) CloseResFile(file_);
    reset_menus_for_tests();
  }
  // The id of the row of `key` in a bar.
  static uint32_t row_of(const ShortcutEditor& e, int16_t bar, const std::string& key) {
    for (const auto& [id, row] : e.Rows(bar))
      if (row.key == key) return id;
    return 0;
  }
  std::vector<uint8_t> stored_set(int16_t id) {
    std::vector<uint8_t> bytes(kShortcutEntrySize * 8);
    read_resource_by_id(file_, uint32_t(bytes.size()), bytes.data(), kShortcutSetType, id);
    return bytes;
  }
  fs::path dir_;
  std::string path_;
  int16_t file_ = -1;
};

TEST_F(ShortcutEditorTest, RowsFollowTheBarsAndTheirSubmenus) {
  ShortcutEditor e(file_);
  std::vector<std::string> keys;
  std::vector<int16_t> levels;
  for (const auto& [id, row] : e.Rows(kMainBar)) {
    keys.push_back(row.key);
    levels.push_back(row.level);
  }
  // No separator, no item without data, no locked key, no empty submenu.
  EXPECT_EQ(keys, (std::vector<std::string>{"MenuFile", "MenuFile|New", "MenuFile|Open",
                                            "MenuFile|Recent", "MenuFile|Recent1", "MenuFile|Deep",
                                            "MenuFile|Deeper"}));
  EXPECT_EQ(levels, (std::vector<int16_t>{0, 1, 1, 1, 2, 2, 3}));
  const RowTable& main = e.Rows(kMainBar);
  EXPECT_TRUE(main.at(1).container);
  EXPECT_EQ(main.at(2).parent, 1u);
  EXPECT_TRUE(main.at(4).container);
  EXPECT_EQ(main.at(5).parent, 4u);
  EXPECT_TRUE(e.Rows(kToolboxBar).at(2).read_only);
  EXPECT_TRUE(e.Rows(kToolboxBar).at(3).indented);
}

TEST_F(ShortcutEditorTest, CapturedKeysAreCodedWithoutTheirModifiersCharacters) {
  struct Case {
    uint8_t vk;
    uint32_t modifiers;
    uint32_t code;
  };
  const std::vector<Case> cases = {
      {kVkN, kCmd | kShift, kShortcutCommandBit | kShortcutShiftBit | 'n'},
      {kVk1, kShift, kShortcutShiftBit | '1'},  // not '!'
      {kVkF1, 0, 0x7A10},
      {kVkLeft, pf::kModifierOption, kShortcutOptionBit | 0x7B1C},
      {0x31, pf::kModifierControl, kShortcutControlBit | 0x3120},  // space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.vk));
    EXPECT_EQ(captured_shortcut_code(c.vk, c.modifiers), c.code);
  }
  EXPECT_EQ(format_shortcut_text(kShortcutCommandBit | kShortcutShiftBit | 'n'),
            L"\u21E7 \u2318 N");
  EXPECT_EQ(format_shortcut_text(kShortcutOptionBit | kShortcutControlBit | 0x7A10),
            L"\u2325 \u2303 F1");
  EXPECT_EQ(format_shortcut_text(0), std::wstring(20, L' '));
  EXPECT_EQ(html_shortcut_text(kShortcutCommandBit | kShortcutShiftBit | 'n'), "Cmd+Shift+N");
  EXPECT_EQ(html_shortcut_text(0), "");
}

TEST_F(ShortcutEditorTest, AFreeShortcutIsAssignedAtOnce) {
  ShortcutEditor e(file_);
  const uint32_t row = row_of(e, kMainBar, "MenuFile|New");
  e.SelectRow(row);
  ASSERT_TRUE(e.Capturing());
  ASSERT_TRUE(e.CaptureKey(kVkN, kCmd | kShift));
  EXPECT_EQ(get_shortcut_for_key("MenuFile|New"), kShortcutCommandBit | kShortcutShiftBit | 'n');
  EXPECT_EQ(e.ShortcutColumn(kMainBar, row), L"\u21E7 \u2318 N");
  EXPECT_EQ(e.ConflictText(), L" ");
  EXPECT_TRUE(e.Enabled(kShortcutUndo));
  EXPECT_TRUE(e.Enabled(kShortcutRevert));
  EXPECT_FALSE(e.Enabled(kShortcutAssign));

  // Its own shortcut again: no conflict with itself.
  e.SelectRow(row_of(e, kMainBar, "MenuFile|Open"));
  ASSERT_TRUE(e.CaptureKey(0x1F, kCmd));  // Command-O
  EXPECT_EQ(e.ConflictText(), L" ");
  EXPECT_EQ(get_shortcut_for_key("MenuFile|Open"), kShortcutCommandBit | 'o');

  // Read-only rows and containers are not captured.
  e.ShowBar(kToolboxBar);
  e.SelectRow(row_of(e, kToolboxBar, "MenuToolbox|Eraser"));
  EXPECT_FALSE(e.Capturing());
  EXPECT_FALSE(e.CaptureKey(kVkN, kCmd));
  e.ShowBar(kMainBar);
  e.SelectRow(row_of(e, kMainBar, "MenuFile"));
  EXPECT_FALSE(e.Capturing());
}

TEST_F(ShortcutEditorTest, AConflictIsShownAndAssignAndShowRevealsTheLoser) {
  ShortcutEditor e(file_);
  const uint32_t row = row_of(e, kMainBar, "MenuFile|Recent1");
  e.SelectRow(row);
  ASSERT_TRUE(e.CaptureKey(kVkB, kCmd));
  // Exactly three texts go in; "%d", "%n" and the fourth "%s" stay as text.
  const std::wstring brush = text_of("MenuToolbox|Brush");
  EXPECT_EQ(e.ConflictText(), L"\u2318 B is taken by " + brush + L" (" + brush + L") %d %n %s");
  EXPECT_TRUE(e.Enabled(kShortcutAssignAndShow));
  EXPECT_EQ(get_shortcut_for_key("MenuFile|Recent1"), 0u);  // not yet
  EXPECT_EQ(e.ShortcutColumn(kMainBar, row), L"\u2318 B");

  e.AssignAndShow();
  EXPECT_EQ(e.BarShown(), kToolboxBar);
  EXPECT_EQ(get_shortcut_for_key("MenuToolbox|Brush"), 0u);
  EXPECT_EQ(get_shortcut_for_key("MenuFile|Recent1"), kCmdB);
  EXPECT_EQ(e.UndoRecord(1).key, "MenuToolbox|Brush");

  // The loser in a submenu is revealed through its closed ancestors.
  e.ShowBar(kMainBar);
  e.SelectRow(row_of(e, kMainBar, "MenuFile|Deeper"));
  ASSERT_TRUE(e.CaptureKey(kVkB, kCmd));
  e.AssignAndShow();
  EXPECT_EQ(e.BarShown(), kMainBar);
  EXPECT_TRUE(e.RowOpen(kMainBar, row_of(e, kMainBar, "MenuFile|Recent")));
  EXPECT_TRUE(e.RowOpen(kMainBar, row_of(e, kMainBar, "MenuFile")));
  EXPECT_FALSE(e.RowOpen(kMainBar, row_of(e, kMainBar, "MenuFile|Deep")));

  // Undo gives the code back to the command that lost it.
  e.Undo();
  EXPECT_EQ(get_shortcut_for_key("MenuFile|Recent1"), kCmdB);
  EXPECT_EQ(get_shortcut_for_key("MenuFile|Deeper"), 0u);
  EXPECT_FALSE(e.Enabled(kShortcutUndo));
}

TEST_F(ShortcutEditorTest, CancelRestoresTheStoredSetAndSwitchingWritesNothing) {
  const std::vector<uint8_t> before = stored_set(1);
  register_shortcut(kShortcutCommandBit | 'z', "MenuOther|Zoom");
  int16_t second = 2;
  ASSERT_TRUE(save_shortcut_set(file_, second));
  remove_shortcut(kShortcutCommandBit | 'z');
  const std::vector<uint8_t> second_before = stored_set(2);

  ShortcutEditor e(file_);
  ASSERT_EQ(e.Sets().size(), 2u);
  e.SelectRow(row_of(e, kMainBar, "MenuFile|New"));
  e.CaptureKey(kVkN, kCmd);
  e.SelectRow(row_of(e, kMainBar, "MenuFile|Recent1"));
  e.CaptureKey(kVkB, kCmd);
  e.Assign();
  // Switching sets keeps the edits in memory only.
  ASSERT_TRUE(e.ChooseSet(2));
  EXPECT_EQ(stored_set(1), before);
  EXPECT_EQ(get_shortcut_for_key("MenuOther|Zoom"), kShortcutCommandBit | 'z');
  ASSERT_TRUE(e.ChooseSet(1));
  EXPECT_EQ(get_shortcut_for_key("MenuFile|New"), kShortcutCommandBit | 'n');  // kept
  EXPECT_EQ(e.Cancel(), kShortcutEditorCancelled);
  EXPECT_EQ(stored_set(1), before);
  EXPECT_EQ(stored_set(2), second_before);
  EXPECT_EQ(get_shortcut_for_key("MenuFile|New"), 0u);
  EXPECT_EQ(get_shortcut_for_key("MenuToolbox|Brush"), kCmdB);
}

TEST_F(ShortcutEditorTest, OkWritesTheSetsAndDeleteShiftsEntriesNotIds) {
  for (int16_t id : {int16_t(2), int16_t(3)}) {
    int16_t at = id;
    ASSERT_TRUE(save_shortcut_set(file_, at));
  }
  ShortcutEditor e(file_);
  ASSERT_EQ(e.Sets().size(), 3u);
  EXPECT_FALSE(e.DeleteCurrentSet());  // item 1 is refused
  ASSERT_TRUE(e.ChooseSet(2));
  ASSERT_TRUE(e.DeleteCurrentSet());
  ASSERT_EQ(e.Sets().size(), 2u);
  EXPECT_EQ(e.Sets()[1].id, 3);  // still the resource it names
  EXPECT_EQ(e.CurrentItem(), 1);

  e.SelectRow(row_of(e, kMainBar, "MenuFile|New"));
  e.CaptureKey(kVkN, kCmd);
  ASSERT_TRUE(e.ChooseSet(2));
  EXPECT_EQ(e.Ok(), kShortcutEditorSaved);
  // OK wrote both: the set left with its edit, and the current one.
  ASSERT_TRUE(load_shortcut_set(file_, 1));
  EXPECT_EQ(get_shortcut_for_key("MenuFile|New"), kShortcutCommandBit | 'n');
  ShortcutEditor again(file_);
  ASSERT_EQ(again.Sets().size(), 2u);
  EXPECT_EQ(again.Sets()[size_t(again.CurrentItem() - 1)].id, 3);
}

TEST_F(ShortcutEditorTest, SetFilesBecomeNewSetsAndFailuresChangeNothing) {
  ShortcutEditor e(file_);
  e.SelectRow(row_of(e, kMainBar, "MenuFile|New"));
  e.CaptureKey(kVkN, kCmd);
  const std::string path = (dir_ / "Mine").string();
  ASSERT_TRUE(e.SaveAsNewSet(path));
  ASSERT_EQ(e.Sets().size(), 2u);
  EXPECT_EQ(e.Sets()[1].name, "Mine");
  EXPECT_EQ(e.CurrentItem(), 2);
  EXPECT_EQ(get_shortcut_for_key("MenuFile|New"), kShortcutCommandBit | 'n');
  // A file that is not there: no set, the table as it was.
  EXPECT_FALSE(e.ImportSet((dir_ / "absent").string()));
  EXPECT_EQ(e.Sets().size(), 2u);
  EXPECT_EQ(get_shortcut_for_key("MenuFile|New"), kShortcutCommandBit | 'n');
  EXPECT_FALSE(e.ExportSet(""));
  ASSERT_TRUE(e.ExportHtml((dir_ / "keys.html").string()));
  EXPECT_TRUE(fs::exists(dir_ / "keys.html"));
}

TEST_F(ShortcutEditorTest, TheHtmlPageKeepsItsFixedOrder) {
  ShortcutEditor e(file_);
  const std::string page = shortcuts_html_page(e.Rows(kMainBar), e.Rows(kPaletteBar),
                                               e.Rows(kToolboxBar), e.Rows(kOtherBar));
  const auto t = [](const char* key) { return WStringToUTF8(text_of(key)); };
  const std::string indent = "&nbsp;&nbsp;&nbsp;";
  const std::string expected =
      "<7><8><9><10><11><12><13><14><15><16><17><34><18><19>"
      "<20>" +
      t("MenuFile") +
      "<21>"
      "<22>" +
      t("MenuFile|New") +
      "<23>"
      "<22>" +
      indent + t("MenuFile|Open") +
      "<32>Cmd+O<21>"
      "<24>" +
      t("MenuFile|Recent") +
      "<25>"
      "<26>" +
      t("MenuFile|Recent1") +
      "<27>"
      "<26>" +
      t("MenuFile|Deep") +
      "<27>"  // the third level is left out
      "<17><35><18><19>"
      "<20>" +
      t("MenuPalette|Colors") +
      "<21>"
      "<17><36><18><33>"
      "<22>" +
      t("MenuToolbox|Brush") +
      "<32>Cmd+B<21>"
      "<22>" +
      t("MenuToolbox|Eraser") +
      "<23>"
      "<22>" +
      indent + t("MenuToolbox|Pen") +
      "<23>"
      "<17><37><18><19>"
      "<22>" +
      t("MenuOther|Zoom") +
      "<23>"
      "<31>";
  EXPECT_EQ(page, expected);
  const std::string path = (dir_ / "keys.html").string();
  ASSERT_TRUE(write_shortcuts_html_file(path, page));
  std::ifstream in(path, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  EXPECT_EQ(read.str(), page);
  EXPECT_FALSE(write_shortcuts_html_file("", page));
  EXPECT_FALSE(write_shortcuts_html_file((dir_ / "no" / "keys.html").string(), page));
}

}  // namespace shortcut_editor_test

namespace shortcut_dialog_test {

using namespace Quarn::Brushwerk::Menus;
using shortcut_editor_test::kCmdB;
using shortcut_editor_test::ShortcutEditorTest;
namespace pf = bw::platform;

// The user picks the toolbox in the bar pop-up, then confirms or cancels.
bool g_confirm = false;
pf::ModalDialogResult pick_toolbox(pf::ModalDialog& d) {
  d.FindChoice(11)->chosen = 2;
  pf::NotifyDialogItemHit(d, 11);
  // Assign without a capture changes nothing.
  pf::NotifyDialogItemHit(d, 7);
  return g_confirm ? pf::ModalDialogResult::kConfirmed : pf::ModalDialogResult::kCancelled;
}

TEST_F(ShortcutEditorTest, TheDialogAnswersOkCancelAndUnavailable) {
  EXPECT_EQ(RunShortcutDialog(file_), kShortcutEditorCancelled);  // no runner
  pf::SetModalDialogRunner(&pick_toolbox);
  remove_shortcut(kCmdB);  // an edit not stored: Cancel brings it back
  g_confirm = false;
  EXPECT_EQ(RunShortcutDialog(file_), kShortcutEditorCancelled);
  EXPECT_EQ(get_shortcut_for_key("MenuToolbox|Brush"), kCmdB);
  remove_shortcut(kCmdB);
  g_confirm = true;
  EXPECT_EQ(RunShortcutDialog(file_), kShortcutEditorSaved);
  pf::SetModalDialogRunner(nullptr);
  EXPECT_TRUE(load_shortcut_set(file_, 1));
  EXPECT_EQ(get_shortcut_for_key("MenuToolbox|Brush"), 0u);
}

// The dialog run live on the desktop, at a known place: a click on a row
// of the command list captures the next key typed (an auto-repeat is passed
// over), the Export button writes the live set to the file chosen, and
// Return confirms.
namespace live {
using shortcut_editor_test::kCmd;
using shortcut_editor_test::kShift;
using shortcut_editor_test::kVkN;
void (*g_item_hit)(void*, pf::ModalDialog&, int16_t) = nullptr;
std::string g_export;

void post_key(uint8_t character, uint8_t key_code, uint16_t modifiers, uint16_t what) {
  pf::EventRecord e;
  e.what = what;
  e.message = character | (uintptr_t(key_code) << 8);
  e.modifiers = modifiers;
  pf::PostEvent(e);
}

void post_click(int32_t h, int32_t v) {
  for (uint32_t kind : {pf::kMouseDown, pf::kMouseUp}) {
    pf::PointerEvent p;
    p.kind = kind;
    p.hasLocation = true;
    p.h = h;
    p.v = v;
    pf::PostPointerEvent(p);
  }
}

// Posted keys come before pointer input: each step posts the next once the
// dialog has taken the last.
void hook(void* data, pf::ModalDialog& d, int16_t item) {
  g_item_hit(data, d, item);
  if (item == 3) {
    post_key('N', kVkN, uint16_t(kCmd | kShift), pf::kKeyDownEvent);
    post_key('N', kVkN, uint16_t(kCmd), pf::kAutoKeyEvent);  // passed over
    for (const pf::ShownDialogItem& i : pf::shown_dialog_items())
      if (i.item == 17) post_click(i.bounds.left + 4, i.bounds.top + 4);
  }
  if (item == 17) post_key(13, 0x24, 0, pf::kKeyDownEvent);
}

pf::ModalDialogResult run_at_known_place(pf::ModalDialog& d) {
  d.positioned = true;
  d.left = 0;
  d.top = 40;
  g_item_hit = d.item_hit;
  d.item_hit = &hook;
  return pf::run_desktop_modal_dialog(d);
}
}  // namespace live

TEST_F(ShortcutEditorTest, TheLiveDialogCapturesTypedKeysAndExports) {
  size_t index = 0;
  {
    ShortcutEditor e(file_);
    const uint32_t row = row_of(e, kMainBar, "MenuFile|New");
    for (const auto& [id, r] : e.Rows(kMainBar))
      if (id < row) ++index;
  }
  // The list's rows are 18 pixels high from 1 below its top at (16, 16).
  live::post_click(0 + 16 + 30, 40 + 16 + 1 + int32_t(index) * 18 + 9);
  const std::string exported = (dir_ / "exported.txt").string();
  pf::FileDialogReply reply;
  reply.paths = {exported};
  pf::ScriptFileDialogAnswer(reply);
  pf::SetModalDialogRunner(&live::run_at_known_place);
  EXPECT_EQ(RunShortcutDialog(file_), kShortcutEditorSaved);
  pf::SetModalDialogRunner(nullptr);
  const uint32_t code = kShortcutCommandBit | kShortcutShiftBit | 'n';
  EXPECT_EQ(get_shortcut_for_key("MenuFile|New"), code);
  EXPECT_EQ(pf::LastScriptedFileDialog().kind, pf::FileDialogKind::kSave);
  std::ifstream in(exported, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("MenuFile|New,"), std::string::npos) << text.str();
  pf::reset_events_for_tests();
  pf::reset_pointer_events_for_tests();
  pf::reset_file_dialogs_for_tests();
  pf::reset_windows_for_tests();
}

}  // namespace shortcut_dialog_test
