// Keys for the document windows: what the event loop does not take itself
// (a Command key that names a menu item, a function key, a focused control
// of another window) comes here. A key is offered in turn to the document
// window's zoom field, to the active palette text field and to typing in a
// text layer; what is left runs the command its shortcut names, switches
// the frisket draw mode (the keys with codes 18, 19 and 20, by position),
// or gives Return and Enter to the current tool's Confirm and Escape to
// its Cancel.
//
// The text layers' editing belongs to the text area, which binds the named
// entry points below; until it does, nothing claims to be typing.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/toolbox/events.h"

namespace bw::views {

// A key as the commands see it: the modifier bits (0x100 Command, 0x200
// Shift, 0x800 Option, 0x1000 Control), the message (character in bits 0-7,
// virtual key code in bits 8-15) and whether a held key's auto-repeat sent
// it.
struct KeyEvent {
  uint32_t modifiers = 0;
  uint32_t message = 0;
  uint8_t repeat = 0;

  uint8_t character() const { return uint8_t(message & 0xFF); }
  uint8_t key_code() const { return uint8_t((message >> 8) & 0xFF); }
};
KeyEvent key_event_of(const bw::platform::EventRecord& event);

// The palette text field that has the keyboard, as its owner offers it:
// whether one is active, ending its editing, and giving it a key event.
struct PaletteFieldOffer {
  bool (*active)() = nullptr;
  void (*commit)() = nullptr;
  bool (*key)(const bw::platform::EventRecord& event) = nullptr;
};

// The key codes and characters the road tests.
inline constexpr uint8_t kFrisketFirstKeyCode = 18;  // 18, 19, 20: draw anywhere, inside, outside
inline constexpr uint8_t kFunctionKeyCharacter = 16;
inline constexpr uint8_t kEnterCharacter = 3;
inline constexpr uint8_t kReturnCharacter = 13;
inline constexpr uint8_t kEscapeCharacter = 27;
inline constexpr size_t kTypedTextMax = 2048;

// The shortcut code of a key (the shortcut tables' form): the unshifted
// character when it is one of '!' .. '~', else the key code above the
// character; then bit 0x2000000 for Shift, 0x8000000 for Option, 0x1000000
// for Command and 0x10000000 for Control.
uint32_t document_shortcut_code(uint8_t character, uint8_t key_code, uint32_t modifiers);
// The character a key gives without modifiers: the installed keyboard
// layout's, else the built-in US layout's.
uint8_t translate_key(uint8_t key_code);

// The commands a held key repeats (their handlers read the call's repeat
// flag); a held key runs any other command once, on its press.
void set_repeatable_shortcut_commands(std::span<const std::string_view> keys);
bool is_repeatable_shortcut_command(std::string_view key);

// The whole road; true when some step took the key.
bool handle_document_key(const KeyEvent& event, const PaletteFieldOffer* palette = nullptr);
bool zoom_field_key(const KeyEvent& event);
bool palette_field_key(const KeyEvent& event, const PaletteFieldOffer* palette);
bool text_tool_key(const KeyEvent& event);
// The event's character and the typed keys already queued behind it (up
// to kTypedTextMax bytes) into the current text layer. A queued keystroke
// with Command or Control, or a function key, ends the gathering and stays
// queued, so that its command runs after the text. False for a function
// key or Enter.
bool type_text_keys(const KeyEvent& event);
// The gathered bytes into the text layer: a two-byte character as one
// UTF-16 unit, a single byte through text_control_key or as a character; a
// second byte on its own is dropped.
void insert_typed_bytes(std::span<const char> bytes, bool shift);
// One character (lead 0) or a two-byte character of the system encoding
// as its first UTF-16 unit; 0 when the bytes are no character there.
uint16_t script_bytes_to_unicode(uint8_t lead, uint8_t byte);
// Return and Enter make a new line, Backspace and Delete delete before the
// caret, the arrow keys (28-31) move the caret or, with Shift, extend the
// selection. False for any other character.
bool text_control_key(uint8_t character, bool shift);

// Whether the byte just typed is a character of its own in the system
// encoding, given the byte typed before it (a two-byte encoding's lead
// byte is not, nor is the byte after one).
bool is_single_byte_key(uint8_t byte);

// The names the text area binds: "text_layer_editing" (1 while the current
// text layer takes typing), "insert_text_layer_character" {unit},
// "text_layer_new_line", "text_layer_delete_backward" and
// "text_layer_move_caret" {direction 0 left, 1 right, 2 up, 3 down; 1 to
// extend the selection}.
std::span<const std::string_view> document_key_entry_names();

void reset_document_keyboard_for_tests();

}  // namespace bw::views
