#include "app/views/DocKeyboard.h"

#include <array>
#include <vector>

#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuModel.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/ShortcutEditor.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/views/DocWindow.h"
#include "app/views/ZoomSlider.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "platform/toolbox/tablet.h"

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
using Quarn::Brushwerk::Tools::CTool;
using Quarn::Brushwerk::Tools::get_current_tool_object;

namespace bw::views {
namespace doc_keyboard_detail {

constexpr std::string_view kTextLayerEditing = "text_layer_editing";
constexpr std::string_view kInsertTextCharacter = "insert_text_layer_character";
constexpr std::string_view kTextNewLine = "text_layer_new_line";
constexpr std::string_view kTextDeleteBackward = "text_layer_delete_backward";
constexpr std::string_view kTextMoveCaret = "text_layer_move_caret";
constexpr std::array<std::string_view, 5> kEntryNames = {
    kTextLayerEditing, kInsertTextCharacter, kTextNewLine, kTextDeleteBackward, kTextMoveCaret};

constexpr uint8_t kBackspaceCharacter = 8;
constexpr uint8_t kDeleteCharacter = 127;
constexpr uint8_t kLeftArrowCharacter = 28;
constexpr uint8_t kDownArrowCharacter = 31;
constexpr uint16_t kTypedKeysMask = (1u << bp::kKeyDownEvent) | (1u << bp::kAutoKeyEvent);
constexpr uint32_t kCommandKeys = bp::kModifierCommand | bp::kModifierControl;

struct KeyboardState {
  // The byte typed before the last one, for the two-byte test.
  uint8_t previous = 0;
};
KeyboardState& state() {
  static KeyboardState s;
  return s;
}

// The Brush Creator's scratch document has its own keys: its shortcuts
// reach a handler that acts only on a real choice.
bool in_document() {
  const canvas* document = get_current_picture();
  if (document == nullptr) return true;
  for (const OpenDocumentWindow& e : document_windows_state().documents)
    if (e.document == document) return !e.brush_creator;
  return true;
}

// A queued keystroke that belongs to the text: no command key, no
// function key.
bool is_typed_text(const bp::EventRecord& e) {
  return (e.modifiers & kCommandKeys) == 0 && (e.message & 0xFF) != kFunctionKeyCharacter;
}

// The command a shortcut names, under the tool-suspend guard. True when the
// shortcut names a command, whether or not it could run now.
bool run_shortcut(const KeyEvent& e, bool in_doc) {
  const uint32_t code =
      document_shortcut_code(translate_key(e.key_code()), e.key_code(), e.modifiers);
  const std::string& key = menus::get_key_for_shortcut(code);
  if (key.empty()) return false;
  const menus::CommandRecord* record = menus::find_command_record(key);
  if (record == nullptr || !record->handler) return false;
  // A held key repeats only the commands made for it (the selection's
  // moves); any other command runs once a press.
  if (e.repeat != 0 && !is_repeatable_shortcut_command(key)) return true;
  if (!menus::IsCommandKeyEnabled(key)) return true;
  ToolSuspendScope guard;
  if (guard.suspend_for_command(record->command)) {
    menus::CommandCall call;
    call.name = record->key;
    call.command = record->command;
    call.valid = in_doc ? 1 : 0;
    call.key_message = e.message;
    call.key_repeat = e.repeat;
    record->handler(call);
  }
  return true;
}

}  // namespace doc_keyboard_detail

namespace {
std::vector<std::string_view>& repeatable_commands() {
  static std::vector<std::string_view> keys;
  return keys;
}
}  // namespace

void set_repeatable_shortcut_commands(std::span<const std::string_view> keys) {
  repeatable_commands().assign(keys.begin(), keys.end());
}

bool is_repeatable_shortcut_command(std::string_view key) {
  for (std::string_view k : repeatable_commands())
    if (k == key) return true;
  return false;
}

KeyEvent key_event_of(const bp::EventRecord& event) {
  KeyEvent e;
  e.modifiers = event.modifiers;
  e.message = uint32_t(event.message & 0xFFFF);
  e.repeat = event.what == bp::kAutoKeyEvent ? 1 : 0;
  return e;
}

uint32_t document_shortcut_code(uint8_t character, uint8_t key_code, uint32_t modifiers) {
  uint32_t code =
      (character < 0x21 || character > 0x7E) ? (uint32_t(key_code) << 8) | character : character;
  if ((modifiers & bp::kModifierShift) != 0) code |= menus::kShortcutShiftBit;
  if ((modifiers & bp::kModifierOption) != 0) code |= menus::kShortcutOptionBit;
  if ((modifiers & bp::kModifierCommand) != 0) code |= menus::kShortcutCommandBit;
  if ((modifiers & bp::kModifierControl) != 0) code |= menus::kShortcutControlBit;
  return code;
}

uint8_t translate_key(uint8_t key_code) {
  if (const bp::KeyboardLayoutProc layout = bp::keyboard_layout()) return layout(key_code);
  return menus::unshifted_character(key_code);
}

bool is_single_byte_key(uint8_t byte) {
  auto& s = doc_keyboard_detail::state();
  // The byte type is read from a terminated text; a blank stands for no
  // byte before.
  const char pair[3] = {s.previous != 0 ? char(s.previous) : ' ', char(byte), 0};
  s.previous = byte;
  return bp::CharacterByteType(pair, 1) == bp::kSingleByte;
}

bool zoom_field_key(const KeyEvent& event) {
  // The current document window's zoom entry, while one is open.
  BwrkDocWindow* window = GetCurrentDocWindow();
  return window != nullptr &&
         HandleZoomKey(window->scaleSlider, event.character(), window->editArea);
}

bool palette_field_key(const KeyEvent& e, const PaletteFieldOffer* palette) {
  if (e.character() == kFunctionKeyCharacter) return false;
  if (palette == nullptr || palette->active == nullptr || !palette->active()) return false;
  if (e.character() == kReturnCharacter || e.character() == kEnterCharacter) {
    // The field keeps what was typed, and the key goes on to the tool.
    if (palette->commit != nullptr) palette->commit();
    return false;
  }
  if (palette->key == nullptr) return false;
  bp::EventRecord record;
  record.what = e.repeat != 0 ? bp::kAutoKeyEvent : bp::kKeyDownEvent;
  record.message = e.message;
  record.when = bp::TickCount();
  record.modifiers = uint16_t(e.modifiers);
  return palette->key(record);
}

bool text_tool_key(const KeyEvent& e) {
  if (get_current_tool_id() != Quarn::Brushwerk::Tools::kTextTool) return false;
  const canvas* document = get_current_picture();
  if (document == nullptr || document->current_floater == nullptr ||
      document->current_floater->kind != kFloaterText)
    return false;
  if (menus::ask_named_entry_point(doc_keyboard_detail::kTextLayerEditing, {}, 0) == 0)
    return false;
  return type_text_keys(e);
}

bool type_text_keys(const KeyEvent& e) {
  using namespace doc_keyboard_detail;
  if (e.character() == kFunctionKeyCharacter || e.character() == kEnterCharacter) return false;
  std::vector<char> bytes;
  bytes.reserve(64);
  bytes.push_back(char(e.character()));
  bp::EventRecord queued;
  while (bytes.size() < kTypedTextMax &&
         bp::take_posted_event(kTypedKeysMask, &is_typed_text, &queued))
    bytes.push_back(char(queued.message & 0xFF));
  insert_typed_bytes(bytes, (e.modifiers & bp::kModifierShift) != 0);
  return true;
}

void insert_typed_bytes(std::span<const char> bytes, bool shift) {
  using namespace doc_keyboard_detail;
  // One pass: a lead byte takes the byte after it, so a second byte is
  // never read on its own.
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = uint8_t(bytes[i]);
    uint16_t unit = 0;
    if (bp::IsLeadByte(b)) {
      if (i + 1 >= bytes.size()) break;
      unit = script_bytes_to_unicode(b, uint8_t(bytes[++i]));
    } else {
      if (text_control_key(b, shift)) continue;
      unit = script_bytes_to_unicode(0, b);
    }
    if (unit != 0) menus::run_named_entry_point(kInsertTextCharacter, {int32_t(unit)});
  }
}

uint16_t script_bytes_to_unicode(uint8_t lead, uint8_t byte) {
  const char pair[2] = {char(lead), char(byte)};
  bp::PlatformString text;
  const bool converted =
      lead != 0 ? bp::SystemToUnicode(pair, 2, text) : bp::SystemToUnicode(pair + 1, 1, text);
  return converted && text.length() > 0 ? uint16_t(text.charAt(0)) : 0;
}

bool text_control_key(uint8_t c, bool shift) {
  using namespace doc_keyboard_detail;
  if (c == kEnterCharacter || c == kReturnCharacter) {
    menus::run_named_entry_point(kTextNewLine, {});
    return true;
  }
  if (c == kBackspaceCharacter || c == kDeleteCharacter) {
    menus::run_named_entry_point(kTextDeleteBackward, {});
    return true;
  }
  if (c >= kLeftArrowCharacter && c <= kDownArrowCharacter) {
    menus::run_named_entry_point(kTextMoveCaret, {int32_t(c - kLeftArrowCharacter), shift ? 1 : 0});
    return true;
  }
  return false;
}

bool handle_document_key(const KeyEvent& e, const PaletteFieldOffer* palette) {
  using namespace doc_keyboard_detail;
  const bool in_doc = in_document();
  const bool single = is_single_byte_key(e.character());
  if ((e.modifiers & kCommandKeys) == 0 &&
      (zoom_field_key(e) || palette_field_key(e, palette) || text_tool_key(e)))
    return true;
  if (!single) return true;
  const uint8_t ch = translate_key(e.key_code());
  // The frisket keys go by position: on a layout where they give digits
  // they are the digits' shortcuts.
  const uint8_t code = e.key_code();
  if (code >= kFrisketFirstKeyCode && code <= kFrisketFirstKeyCode + 2 &&
      !(ch >= '0' && ch <= '3')) {
    if (canvas* document = get_current_picture())
      set_frisket_draw_mode(document, int16_t(code - kFrisketFirstKeyCode));
    return true;
  }
  if (run_shortcut(e, in_doc)) return true;
  CTool* tool = get_current_tool_object();
  if (tool == nullptr) return false;
  const uint8_t c = e.character();
  if ((c == kReturnCharacter || c == kEnterCharacter) && get_current_picture() != nullptr)
    return tool->HandleEnterKey();
  if (c == kEscapeCharacter) return tool->HandleEscapeKey();
  return false;
}

std::span<const std::string_view> document_key_entry_names() {
  return doc_keyboard_detail::kEntryNames;
}

void reset_document_keyboard_for_tests() {
  doc_keyboard_detail::state() = {};
  repeatable_commands().clear();
}

}  // namespace bw::views
