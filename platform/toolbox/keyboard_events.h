// The keyboard class of the toolbox's event model, and the conversion of a
// keyboard event to the classic event record that the older key handling
// reads.
//
// A keyboard event carries its character as kEventParamKeyMacCharCodes (one
// byte of the system encoding), its key code as kEventParamKeyCode and the
// modifier keys as kEventParamKeyModifiers; a missing code or modifier
// parameter reads as 0, a missing character makes the conversion fail.
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window_classes.h"

namespace bw::platform {

inline constexpr uint32_t kEventClassKeyboard = 0x6B657962;  // 'keyb'
inline constexpr uint32_t kEventRawKeyDown = 1;
inline constexpr uint32_t kEventRawKeyRepeat = 2;
inline constexpr uint32_t kEventRawKeyUp = 3;
inline constexpr uint32_t kEventParamKeyMacCharCodes = 0x6B636872;  // 'kchr'
inline constexpr uint32_t kEventParamKeyCode = 0x6B636F64;          // 'kcod'
inline constexpr uint32_t typeChar = 0x54455854;                    // 'TEXT'

// The window took the keyboard focus.
inline constexpr uint32_t kEventWindowFocusAcquired = 200;

// Key down, repeat and up become kKeyDownEvent, kAutoKeyEvent and
// kKeyUpEvent records with the character in bits 0-7 of the message and the
// key code in bits 8-15. False (the record untouched) for an event of
// another class or kind, or one without a character.
inline bool ConvertEventRefToEventRecord(EventRef event, EventRecord* record) {
  if (event == nullptr || record == nullptr || GetEventClass(event) != kEventClassKeyboard)
    return false;
  uint16_t what = 0;
  switch (GetEventKind(event)) {
    case kEventRawKeyDown:
      what = kKeyDownEvent;
      break;
    case kEventRawKeyRepeat:
      what = kAutoKeyEvent;
      break;
    case kEventRawKeyUp:
      what = kKeyUpEvent;
      break;
    default:
      return false;
  }
  char character = 0;
  if (GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, &character) != 0) return false;
  uint32_t code = 0;
  uint32_t modifiers = 0;
  GetEventParameter(event, kEventParamKeyCode, typeUInt32, &code);
  GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, &modifiers);
  EventRecord converted;
  converted.what = what;
  converted.message = uintptr_t(uint8_t(character)) | (uintptr_t(code & 0xFF) << 8);
  converted.when = TickCount();
  converted.modifiers = uint16_t(modifiers);
  *record = converted;
  return true;
}

}  // namespace bw::platform
