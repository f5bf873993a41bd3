#include "app/shell/Dispatcher.h"

bool KeyEventInfo::Init(const bw::platform::EventRecord& event) {
  modifiers = event.modifiers;
  // The message word of a key event is 32 bits wide; a pointer-sized
  // platform field holds nothing above them for keys.
  message = static_cast<uint32_t>(event.message);
  auto_repeat = event.what == bw::platform::kAutoKeyEvent;
  return true;
}
