// The event dispatchers' common base, and the record of one keystroke that
// the main dispatcher fills for the document windows' key handling.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"

struct LoopState;

class Dispatcher {
 public:
  Dispatcher() = default;
  virtual ~Dispatcher() = default;
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;
  // 1: wait again at once; else 0. `state` may be null.
  virtual int Dispatch(const bw::platform::EventRecord& event, LoopState* state) = 0;
};

struct KeyEventInfo {
  // The event's 16-bit modifier word, zero-extended.
  uint32_t modifiers = 0;
  // Character code in bits 0-7, virtual key code in bits 8-15.
  uint32_t message = 0;
  // An auto-key event, not a key-down.
  bool auto_repeat = false;
  // Fills the record from a key-down or auto-key event; always true.
  bool Init(const bw::platform::EventRecord& event);
};
