// The event loop and the main dispatcher.
//
// RunEventLoop waits for the next event (sleeping, never polling: 30 ticks
// by default, less while something animates) and hands it to the main
// dispatcher, which routes it by kind: idle work on null and mouse-moved
// events, mouse-downs to the menu bar or to the window object under the
// mouse, keys to the pop-up control, updates and activations to the event's
// window object, suspend and resume to the palettes and the clipboard,
// high-level events to their handlers.
//
// While a script plays through the loop, the palettes' updates are held as
// the document windows' are (app/views/DocRedraw.h) and drawn with their
// next showing: at its interval and when the script ends, pauses or is
// stopped, before the loop's next idle pass. The palettes then show what
// they would have shown had every update been drawn as it came.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/shell/Dispatcher.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

// The loop's globals.
struct LoopGlobals {
  bool quit_flag = false;
  bool quit_in_progress = false;
  // Set by the File menu's Quit (and Exit) before it asks to quit.
  bool quit_from_menu = false;
  bool loop_waiting = false;
  bool app_in_front = true;
  // While set, the idle passes change no picture of their own accord (the
  // water of a wet watercolour layer waits): the headless runner holds them
  // until the screenshot it was asked for shows the pictures as the script
  // or the files left them.
  bool hold_idle_painting = false;
  int32_t last_mouse_h = 0, last_mouse_v = 0;
  // The regions: the union of the windows' cursor regions, the region the
  // wait watches, and a scratch region.
  bw::platform::Region cursor_union_region;
  bw::platform::Region mouse_region;
  bw::platform::Region scratch_region;
  bool regions_made = false;
};
LoopGlobals& loop_globals();

// The state one run of the loop carries between events.
struct LoopState {
  uint32_t sleep = 0;
  uint32_t last_sleep = 0;
  uint32_t wait_start_tick = 0;
  uint32_t last_activity_tick = 0;
  bool idle = false;
  bool marquee_drawn = false;
  bool last_event_active = false;
};

// The high-level event handler (the Apple events' owner installs it): the
// event's class is in `message`. Null: the event is dropped.
using HighLevelEventHandler = void (*)(const bw::platform::EventRecord& event);
void set_high_level_event_handler(HighLevelEventHandler handler);

// The idle hook of the headless runner: called at the end of every idle
// pass, with the state (may set the quit flags). Null: none.
using LoopIdleHook = void (*)(LoopState* state);
void set_loop_idle_hook(LoopIdleHook hook);

// Makes the three regions (empty); disposes of them.
void make_loop_regions();
void dispose_loop_regions();

void RunEventLoop(bool dispose_regions);

// Fills mouse_region for the global mouse point.
void ComputeCursorRegion(int32_t h, int32_t v);

class MainDispatcher : public Dispatcher {
 public:
  // 1: wait again at once (a null event woke the loop early); else 0.
  // `state` may be null: no activity bookkeeping, no sleep changes.
  int Dispatch(const bw::platform::EventRecord& event, LoopState* state) override;
};
MainDispatcher& get_main_dispatcher();

void handle_mouse_down_event(const bw::platform::EventRecord& event);
// Hands the tablet's next proximity change, when the event brings one, to
// the tools' per-pen memory. The main loop and the modal-dialog filter call
// it for every event they dispatch.
void dispatch_tablet_proximity(const bw::platform::EventRecord& event);
// The largest sleep the idle work allows.
uint16_t idle_adjust_cursor(const bw::platform::EventRecord& event);

// Whether the queue holds a posted user cancel not yet handled: Command- or
// Control-period, or Escape, pressed (the long operations' cancel check,
// app/services/InterfaceState.h).
bool user_cancel_pending();

// Tests: the loop's globals back to their start values.
void reset_event_loop_for_tests();
