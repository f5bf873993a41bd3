// The document keys' road: shortcuts, the frisket keys by position, the
// palette text field, Return/Enter/Escape for the tool, and typing into a
// text layer with the keystrokes queued behind the first.
#include "app/views/DocKeyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuModel.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/ShortcutEditor.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/WindowRegistry.h"
#include "app/views/views_wiring.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
namespace views = bw::views;
using Quarn::Brushwerk::Tools::CTool;
using Quarn::Brushwerk::Tools::ToolManager;

namespace doc_keyboard_test {
namespace {

std::vector<std::string>& calls() {
  static std::vector<std::string> log;
  return log;
}

class KeyTool : public CTool {
 public:
  bool HandleEnterKey() override {
    calls().push_back("confirm");
    return true;
  }
  bool HandleEscapeKey() override {
    calls().push_back("cancel");
    return true;
  }
  void KeyDown(const DocEventContext&) override { calls().push_back("keydown"); }
};

constexpr uint8_t kKeyS = 1;  // US layout key codes
constexpr uint8_t kKeyOne = 18;
constexpr uint8_t kKeyReturn = 36;
constexpr uint8_t kKeyEscape = 53;

bp::EventRecord key(uint8_t character, uint8_t code, uint16_t modifiers = 0,
                    uint16_t what = bp::kKeyDownEvent) {
  bp::EventRecord e;
  e.what = what;
  e.message = (uintptr_t(code) << 8) | character;
  e.modifiers = modifiers;
  return e;
}

// A layout whose top-row keys give punctuation, as a French one does.
uint8_t french_layout(uint8_t code) {
  switch (code) {
    case 18:
      return '&';
    case 19:
      return 0x8E;  // e acute in the system encoding
    case 20:
      return '"';
    default:
      return menus::unshifted_character(code);
  }
}

struct PaletteField {
  static bool active;
  static std::vector<uint16_t> kinds;
  static bool Active() { return active; }
  static void Commit() { calls().push_back("commit"); }
  static bool Key(const bp::EventRecord& e) {
    kinds.push_back(e.what);
    return true;
  }
};
bool PaletteField::active = false;
std::vector<uint16_t> PaletteField::kinds;
const views::PaletteFieldOffer kPalette{&PaletteField::Active, &PaletteField::Commit,
                                        &PaletteField::Key};

class DocKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls().clear();
    PaletteField::active = false;
    PaletteField::kinds.clear();
    menus::add_shortcut_table("test");
    Quarn::Brushwerk::Tools::reset_tool_manager_for_tests(
        std::make_unique<ToolManager>(std::make_unique<KeyTool>()));
  }
  void TearDown() override {
    delete area_;
    if (picture_ != nullptr) release_picture(picture_);
    set_current_edit_area(nullptr);
    set_current_picture(nullptr);
    reset_views_for_tests();
    Quarn::Brushwerk::Tools::reset_tool_manager_for_tests();
    menus::reset_named_entry_points_for_tests();
    menus::reset_menu_model_for_tests();
    menus::reset_command_table_for_tests();
    bp::SetSystemEncoding("MACINTOSH");
    bp::reset_events_for_tests();
    bp::reset_windows_for_tests();
  }
  canvas* Document() {
    picture_ = NewPicture(30, 40, nullptr, 0xFFFFFFFFu, false);
    window_ = bp::NewWindow(bp::RegionRect{100, 50, 300, 150}, "", true, 0, true, true, 0);
    area_ = new BwrkPlatformEditArea(LongRect{0, 0, 200, 100}, picture_, window_, false);
    SetCurrentEditArea(area_);
    set_current_picture(picture_);
    return picture_;
  }
  // A command on a shortcut that logs its call's repeat flag.
  static void Shortcut(uint32_t code, const char* command) {
    menus::register_shortcut(code, command);
    menus::register_command(command, menus::kNoCommandId, [command](const menus::CommandCall& c) {
      calls().push_back(std::string(command) + (c.key_repeat != 0 ? " repeat" : ""));
    });
  }

  canvas* picture_ = nullptr;
  bp::WindowRef window_ = nullptr;
  BwrkPlatformEditArea* area_ = nullptr;
};

TEST_F(DocKeyboardTest, ACommandKeyIsAShortcutAndNeverTypedOrGivenToAField) {
  Document();
  PaletteField::active = true;
  Shortcut('s' | menus::kShortcutCommandBit, "MenuFile|Save");
  EXPECT_TRUE(DocWindowKey(key('s', kKeyS, bp::kModifierCommand), &kPalette));
  EXPECT_EQ(calls(), std::vector<std::string>{"MenuFile|Save"});
  EXPECT_TRUE(PaletteField::kinds.empty());
  // The shortcut code: a printable character alone, anything else with its
  // key code, and the modifier bits.
  EXPECT_EQ(views::document_shortcut_code('s', kKeyS, bp::kModifierCommand | bp::kModifierShift),
            's' | 0x1000000u | 0x2000000u);
  EXPECT_EQ(views::document_shortcut_code(29, 124, bp::kModifierOption | bp::kModifierControl),
            (124u << 8 | 29u) | 0x8000000u | 0x10000000u);
}

TEST_F(DocKeyboardTest, AHeldKeyRepeatsOnlyTheCommandsMadeForIt) {
  Document();
  Shortcut((124u << 8) | 29u, "MenuOther|Nudge_Selection_Right");
  Shortcut('z' | menus::kShortcutCommandBit, "MenuEdit|Undo");
  const std::string_view repeatable[] = {"MenuOther|Nudge_Selection_Right"};
  views::set_repeatable_shortcut_commands(repeatable);
  DocWindowKey(key(29, 124, 0, bp::kAutoKeyEvent));
  DocWindowKey(key('z', 6, bp::kModifierCommand, bp::kAutoKeyEvent));
  EXPECT_EQ(calls(), std::vector<std::string>{"MenuOther|Nudge_Selection_Right repeat"});
}

TEST_F(DocKeyboardTest, TheFrisketKeysGoByPosition) {
  canvas* c = Document();
  Shortcut('1', "MenuOther|One");
  // On the US layout the key gives a digit: its shortcut runs.
  EXPECT_TRUE(DocWindowKey(key('1', kKeyOne)));
  EXPECT_EQ(calls(), std::vector<std::string>{"MenuOther|One"});
  bp::set_keyboard_layout(&french_layout);
  for (uint8_t mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    const uint8_t typed = french_layout(uint8_t(kKeyOne + mode));
    EXPECT_TRUE(DocWindowKey(key(typed, uint8_t(kKeyOne + mode))));
    EXPECT_EQ(c->selection_draw_mode, mode);
  }
  EXPECT_EQ(calls().size(), 1u);
}

TEST_F(DocKeyboardTest, ReturnCommitsTheFieldThenConfirmsAndEscapeCancelsWithoutADocument) {
  Document();
  PaletteField::active = true;
  DocWindowKey(key('a', 0, 0, bp::kAutoKeyEvent), &kPalette);
  EXPECT_EQ(PaletteField::kinds, std::vector<uint16_t>{bp::kAutoKeyEvent});
  DocWindowKey(key(13, kKeyReturn), &kPalette);
  EXPECT_EQ(calls(), (std::vector<std::string>{"commit", "confirm"}));
  // With no document at all Escape still reaches the tool; Return does not.
  delete area_;
  area_ = nullptr;
  release_picture(picture_);
  picture_ = nullptr;
  set_current_edit_area(nullptr);
  set_current_picture(nullptr);
  calls().clear();
  EXPECT_FALSE(views::handle_document_key(views::key_event_of(key(13, kKeyReturn))));
  EXPECT_TRUE(views::handle_document_key(views::key_event_of(key(27, kKeyEscape))));
  EXPECT_EQ(calls(), std::vector<std::string>{"cancel"});
}

struct Typed {
  static std::vector<int32_t> units;
};
std::vector<int32_t> Typed::units;

TEST_F(DocKeyboardTest, QueuedKeystrokesAreTypedInOrderUpToACommandKey) {
  Typed::units.clear();
  menus::register_named_entry_point("insert_text_layer_character",
                                    [](const menus::EntryArguments& a) {
                                      Typed::units.push_back(a.number(0));
                                      return 0;
                                    });
  int32_t new_lines = 0;
  menus::register_named_entry_point("text_layer_new_line", [&](const menus::EntryArguments&) {
    ++new_lines;
    return 0;
  });
  const char text[] = "bcdefghij";
  for (const char* p = text; *p != 0; ++p) bp::PostEvent(key(uint8_t(*p), 0));
  bp::PostEvent(key(13, kKeyReturn));
  // A shortcut typed behind the text is no text: it stays for its command.
  bp::PostEvent(key('v', 9, bp::kModifierCommand));
  bp::PostEvent(key('k', 0));
  ASSERT_TRUE(views::type_text_keys(views::key_event_of(key('a', 0))));
  std::vector<int32_t> expected;
  for (char ch : std::string("abcdefghij")) expected.push_back(ch);
  EXPECT_EQ(Typed::units, expected);
  EXPECT_EQ(new_lines, 1);
  bp::EventRecord left;
  ASSERT_TRUE(bp::wait_next_event(bp::kEveryEvent, 0, nullptr, &left));
  EXPECT_EQ(left.modifiers, bp::kModifierCommand);
  EXPECT_EQ(bp::PendingEventCount(), 1u);
  // Enter and a function key are not typing.
  EXPECT_FALSE(views::type_text_keys(views::key_event_of(key(3, 76))));
  EXPECT_FALSE(views::type_text_keys(views::key_event_of(key(16, 122))));
}

TEST_F(DocKeyboardTest, ATwoByteCharacterIsOneUnitAndItsLeadByteNoShortcut) {
  ASSERT_TRUE(bp::SetSystemEncoding("SHIFT_JIS"));
  Typed::units.clear();
  menus::register_named_entry_point("insert_text_layer_character",
                                    [](const menus::EntryArguments& a) {
                                      Typed::units.push_back(a.number(0));
                                      return 0;
                                    });
  const char hiragana_a[] = {char(0x82), char(0xA0), 'x'};
  views::insert_typed_bytes(hiragana_a, false);
  EXPECT_EQ(Typed::units, (std::vector<int32_t>{0x3042, 'x'}));
  // A lead byte ends the road before any shortcut or tool key.
  Document();
  Shortcut(0x82, "MenuOther::Lead");
  EXPECT_TRUE(views::handle_document_key(views::key_event_of(key(0x82, 0))));
  EXPECT_TRUE(calls().empty());
}

}  // namespace
}  // namespace doc_keyboard_test
