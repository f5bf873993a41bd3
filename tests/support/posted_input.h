// A person's keys and clicks as a display posts them to the event queue.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

namespace bwtest {

// A key event of that character byte (Return 13, Escape 27, ...).
inline void PostKey(uint8_t code, uint16_t modifiers = 0,
                    uint16_t what = bw::platform::kKeyDownEvent, uint8_t key_code = 0) {
  bw::platform::EventRecord e;
  e.what = what;
  e.message = code | (uintptr_t(key_code) << 8);
  e.modifiers = modifiers;
  bw::platform::PostEvent(e);
}

// Each byte of `text` as a key-down.
inline void PostText(const std::string& text) {
  for (char c : text) PostKey(uint8_t(c));
}

// One pointer event of `kind` (kMouseDown, kMouseMoved ...) at the global
// point, with the modifier keys held (kModifierCommand ...).
inline void PostPointer(uint32_t kind, int32_t h, int32_t v, uint32_t modifiers = 0) {
  bw::platform::PointerEvent p;
  p.kind = kind;
  p.hasLocation = true;
  p.h = h;
  p.v = v;
  p.modifiers = modifiers;
  bw::platform::PostPointerEvent(p);
}

// A press and release of the mouse button at the global point.
inline void PostClick(int32_t h, int32_t v, uint32_t modifiers = 0) {
  for (uint32_t kind : {bw::platform::kMouseDown, bw::platform::kMouseUp})
    PostPointer(kind, h, v, modifiers);
}

}  // namespace bwtest
