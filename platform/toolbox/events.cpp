#include "platform/toolbox/events.h"

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bw::platform {
namespace {

struct EventQueue {
  std::mutex lock;
  std::condition_variable posted;
  std::deque<EventRecord> events;
  // Main thread only: where the pointer input left the mouse.
  int32_t h = 0, v = 0;
  uint16_t modifiers = 0;
  std::bitset<128> keys_down;
  // Main thread only (input_pass_number).
  uint32_t input_passes = 0;
};

EventQueue& queue() {
  static EventQueue q;
  return q;
}

void note_key_event(EventQueue& q, const EventRecord& event) {
  const size_t code = (event.message >> 8) & 0x7F;
  if (event.what == kKeyDownEvent || event.what == kAutoKeyEvent) q.keys_down.set(code);
  if (event.what == kKeyUpEvent) q.keys_down.reset(code);
}

bool in_mask(uint16_t mask, uint16_t what) {
  return what < 16 ? (mask & (1u << what)) != 0 : mask == kEveryEvent;
}

// The frontmost visible window with something to draw again. Its update
// comes after every other input, and again until the update empties the
// region (EndUpdate), as invalidation asks of every window.
WindowRef window_needing_update() {
  for (WindowRef w : WindowOrder())
    if (w->visible && !w->update_region.empty()) return w;
  return nullptr;
}

EventRecord stamped(uint16_t what, uintptr_t message) {
  EventQueue& q = queue();
  EventRecord e;
  e.what = what;
  e.message = message;
  e.when = TickCount();
  e.h = q.h;
  e.v = q.v;
  e.modifiers = q.modifiers;
  return e;
}

// The event kind a press or release makes; kNullEvent for any other
// pointer input.
uint16_t click_kind(const PointerEvent& p) {
  if (p.eventClass != PointerEventClass::Mouse) return kNullEvent;
  if (p.kind == kMouseDown) return kMouseDownEvent;
  if (p.kind == kMouseUp) return kMouseUpEvent;
  return kNullEvent;
}

// Which pending pointer event a wait for `mask` takes. A press or release
// outside the mask stays queued for a later wait, and the input behind it
// waits with it, so that the mouse position and the handlers follow the
// input in order; only a press or release of the mask is taken from behind
// it (a wait for clicks still gets the click behind a release it leaves).
std::optional<size_t> pointer_event_to_take(uint16_t mask) {
  for (size_t i = 0;; ++i) {
    const std::optional<PointerEvent> p = PeekPointerEventAt(i);
    if (!p) return std::nullopt;
    const uint16_t click = click_kind(*p);
    if (click != kNullEvent ? in_mask(mask, click) : i == 0) return i;
  }
}

// One pending pointer event, after its handlers saw it: true with the
// event it makes, false when it makes none (or none was to be taken).
bool take_pointer_event(uint16_t mask, const Region* mouse_region, EventRecord* out, bool* took) {
  *took = false;
  const std::optional<size_t> index = pointer_event_to_take(mask);
  const std::optional<PointerEvent> p = index ? TakePointerEventAt(*index) : std::nullopt;
  if (!p) return false;
  *took = true;
  if (p->eventClass != PointerEventClass::Mouse) return false;
  EventQueue& q = queue();
  if (p->hasLocation) {
    q.h = p->h;
    q.v = p->v;
  }
  q.modifiers = uint16_t(p->modifiers);
  // A press or release is dated when it happened, not when it was read:
  // the tablet knows its packet by that time, and a click's timing does not
  // depend on how busy the loop was.
  auto dated = [&](uint16_t what) {
    EventRecord e = stamped(what, 0);
    if (p->timeSeconds > 0) e.when = EventTimeTicks(p->timeSeconds);
    return e;
  };
  switch (p->kind) {
    case kMouseDown:
      *out = dated(kMouseDownEvent);
      return in_mask(mask, kMouseDownEvent);
    case kMouseUp:
      *out = dated(kMouseUpEvent);
      return in_mask(mask, kMouseUpEvent);
    case kMouseMoved:
    case kMouseDragged:
      if (mouse_region == nullptr || mouse_region->contains(q.h, q.v)) return false;
      *out = stamped(kOSEvent, os_event_message(kMouseMovedMessage, 0));
      return in_mask(mask, kOSEvent);
    default:
      return false;
  }
}

}  // namespace

void PostEvent(const EventRecord& event) {
  EventQueue& q = queue();
  {
    std::lock_guard<std::mutex> hold(q.lock);
    q.events.push_back(event);
    if (q.events.back().when == 0) q.events.back().when = TickCount();
  }
  q.posted.notify_one();
}

void PostModifiersChanged(uint16_t modifiers) {
  queue().modifiers = modifiers;
  PostEvent(stamped(kOSEvent, os_event_message(kModifiersChangedMessage, 0)));
}

bool wait_next_event(uint16_t mask, uint32_t sleep_ticks, const Region* mouse_region,
                     EventRecord* event) {
  EventQueue& q = queue();
  ++q.input_passes;
  const uint32_t start = TickCount();
  const DisplayDriver* driver = CurrentDisplayDriver();
  // Only the application changes the desktop, and it does not run while
  // this waits: one showing per wait is enough.
  bool shown = false;
  for (;;) {
    if (driver != nullptr) driver->read_input();
    {
      std::lock_guard<std::mutex> hold(q.lock);
      for (auto it = q.events.begin(); it != q.events.end(); ++it) {
        if (!in_mask(mask, it->what)) continue;
        *event = *it;
        q.events.erase(it);
        note_key_event(q, *event);
        return true;
      }
    }
    bool took = false;
    if (take_pointer_event(mask, mouse_region, event, &took)) return true;
    if (took) continue;
    if (WindowRef w = in_mask(mask, kUpdateEvent) ? window_needing_update() : nullptr) {
      *event = stamped(kUpdateEvent, reinterpret_cast<uintptr_t>(w));
      return true;
    }
    const uint32_t waited = TickCount() - start;
    if (waited >= sleep_ticks) break;
    const uint32_t rest = sleep_ticks - waited;
    if (VirtualTickCountActive()) {
      // Tests: the time passes at once.
      SetVirtualTickCount(TickCount() + rest);
      break;
    }
    if (driver != nullptr) {
      // The queue has drained: what it changed is shown before waiting.
      if (!shown) driver->present();
      shown = true;
      if (!driver->connected()) break;
      driver->wait_input(
          std::min<uint32_t>(uint32_t(uint64_t(rest) * 1000 / 60) + 1, kDisplayWaitSliceMs));
      continue;
    }
    std::unique_lock<std::mutex> hold(q.lock);
    if (q.events.empty())
      q.posted.wait_for(hold, std::chrono::microseconds(int64_t(rest) * 1000000 / 60));
    // Pointer input left for a later wait does not keep this one awake.
    if (q.events.empty() && !pointer_event_to_take(mask) && TickCount() - start >= sleep_ticks)
      break;
  }
  // A loop that never waits still shows what it changed.
  if (driver != nullptr && !shown) driver->present();
  *event = stamped(kNullEvent, 0);
  return false;
}

void FlushEvents(uint16_t mask) {
  EventQueue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  std::erase_if(q.events, [mask](const EventRecord& e) { return in_mask(mask, e.what); });
}

bool find_posted_event(bool (*match)(const EventRecord& event)) {
  EventQueue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  return std::any_of(q.events.begin(), q.events.end(), match);
}

uint32_t PendingEventCount() {
  EventQueue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  return uint32_t(q.events.size());
}

bool take_posted_event(uint16_t mask, bool (*accept)(const EventRecord& event),
                       EventRecord* event) {
  EventQueue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  const auto it = std::find_if(q.events.begin(), q.events.end(),
                               [mask](const EventRecord& e) { return in_mask(mask, e.what); });
  if (it == q.events.end() || (accept != nullptr && !accept(*it))) return false;
  if (event != nullptr) *event = *it;
  note_key_event(q, *it);
  q.events.erase(it);
  return true;
}

namespace events_detail {
KeyboardLayoutProc& layout_slot() {
  static KeyboardLayoutProc layout = nullptr;
  return layout;
}
}  // namespace events_detail

void set_keyboard_layout(KeyboardLayoutProc layout) {
  events_detail::layout_slot() = layout;
}

KeyboardLayoutProc keyboard_layout() {
  return events_detail::layout_slot();
}

bool next_input_event(bool* space) {
  constexpr uint16_t kInputMask =
      (1u << kMouseDownEvent) | (1u << kKeyDownEvent) | (1u << kAutoKeyEvent);
  EventRecord event;
  if (!wait_next_event(kInputMask, 0, nullptr, &event)) return false;
  const bool is_space = event.what != kMouseDownEvent && (event.message & 0xFF) == ' ';
  if (!is_space) PostEvent(event);
  if (space != nullptr) *space = is_space;
  return true;
}

void LastMouseLocation(int32_t* h, int32_t* v) {
  *h = queue().h;
  *v = queue().v;
}

void set_last_mouse_location(int32_t h, int32_t v) {
  queue().h = h;
  queue().v = v;
}

void note_taken_pointer_event(const PointerEvent& event) {
  DispatchPointerEvent(event);
  EventQueue& q = queue();
  if (event.hasLocation) {
    q.h = event.h;
    q.v = event.v;
  }
  q.modifiers = uint16_t(event.modifiers);
}

uint16_t CurrentModifiers() {
  return queue().modifiers;
}

uint16_t key_character(const EventRecord& event) {
  if (event.unicode != 0) return event.unicode;
  const char byte = char(event.message & 0xFF);
  if (uint8_t(byte) < 0x80) return uint8_t(byte);
  PlatformString text;
  if (!SystemToUnicode(&byte, 1, text) || text.length() != 1) return 0;
  return uint16_t(text.charAt(0));
}

uint16_t typed_key_character(std::string_view utf8, uint8_t char_code) {
  PlatformString text;
  if (!UTF8ToUnicode(utf8.data(), utf8.size(), text) || text.length() != 1) return char_code;
  const char16_t c = text.charAt(0);
  // The C1 controls are no typed text. A character beyond the Basic
  // Multilingual Plane takes two units and so falls back above.
  if (c < 0xA0) return char_code;
  return uint16_t(c);
}

namespace {

struct LoopTimer {
  EventLoopTimerRef ref;
  uint32_t installed;
  uint32_t delay;
  uint32_t interval;  // 0: one-shot
  EventLoopTimerProc proc;
  void* data;
  // Ticks wrap: a timer is due once the ticks elapsed since its
  // installation reach its delay.
  bool due(uint32_t now) const { return now - installed >= delay; }
  uint32_t left(uint32_t now) const { return due(now) ? 0 : delay - (now - installed); }
};

struct LoopTimers {
  std::vector<LoopTimer> timers;
  EventLoopTimerRef last_ref = 0;
};

LoopTimers& loop_timers() {
  static LoopTimers t;
  return t;
}

}  // namespace

namespace events_timer_detail {

uint32_t seconds_to_ticks(double seconds) {
  const double ticks = seconds > 0 ? std::round(seconds * 60.0) : 0.0;
  return ticks >= 4294967295.0 ? UINT32_MAX : uint32_t(ticks);
}

EventLoopTimerRef install(uint32_t delay, uint32_t interval, EventLoopTimerProc proc, void* data) {
  if (proc == nullptr) return 0;
  LoopTimers& t = loop_timers();
  if (++t.last_ref == 0) ++t.last_ref;
  t.timers.push_back({t.last_ref, TickCount(), delay, interval, proc, data});
  return t.last_ref;
}

}  // namespace events_timer_detail

EventLoopTimerRef InstallEventLoopTimer(double delay_seconds, EventLoopTimerProc proc, void* data) {
  return events_timer_detail::install(events_timer_detail::seconds_to_ticks(delay_seconds), 0, proc,
                                      data);
}

EventLoopTimerRef InstallEventLoopTimer(double delay_seconds, double interval_seconds,
                                        EventLoopTimerProc proc, void* data) {
  // An interval of no ticks would fire at every turn of the loop and keep
  // it from ever sleeping.
  const uint32_t interval =
      std::max<uint32_t>(1, events_timer_detail::seconds_to_ticks(interval_seconds));
  return events_timer_detail::install(events_timer_detail::seconds_to_ticks(delay_seconds),
                                      interval, proc, data);
}

void RemoveEventLoopTimer(EventLoopTimerRef timer) {
  auto& timers = loop_timers().timers;
  std::erase_if(timers, [timer](const LoopTimer& t) { return t.ref == timer; });
}

void fire_due_event_loop_timers() {
  const uint32_t now = TickCount();
  std::vector<LoopTimer> due;
  for (const LoopTimer& t : loop_timers().timers)
    if (t.due(now)) due.push_back(t);
  std::stable_sort(due.begin(), due.end(), [now](const LoopTimer& a, const LoopTimer& b) {
    return now - a.installed - a.delay > now - b.installed - b.delay;
  });
  for (const LoopTimer& t : due) {
    // A timer removed by an earlier one of this round does not fire.
    auto& timers = loop_timers().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&t](const LoopTimer& x) { return x.ref == t.ref; });
    if (it == timers.end()) continue;
    if (it->interval == 0) {
      timers.erase(it);
    } else {
      // The next tick keeps the timer's phase; a loop that fell behind by
      // a whole interval or more gets one tick now, not a burst.
      it->installed += it->delay;
      it->delay = it->interval;
      if (now - it->installed >= it->interval) it->installed = now;
    }
    t.proc(t.data);
  }
}

size_t pending_event_loop_timer_count() {
  return loop_timers().timers.size();
}

uint32_t ticks_until_next_event_loop_timer() {
  const uint32_t now = TickCount();
  uint32_t next = UINT32_MAX;
  for (const LoopTimer& t : loop_timers().timers) next = std::min(next, t.left(now));
  return next;
}

bool KeyIsDown(uint8_t key_code) {
  EventQueue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  return key_code < 128 && q.keys_down.test(key_code);
}

void set_key_down(uint8_t key_code, bool down) {
  if (key_code >= 128) return;
  EventQueue& q = queue();
  std::lock_guard<std::mutex> hold(q.lock);
  q.keys_down.set(key_code, down);
}

void reset_events_for_tests() {
  EventQueue& q = queue();
  {
    std::lock_guard<std::mutex> hold(q.lock);
    q.events.clear();
    q.h = q.v = 0;
    q.modifiers = 0;
    q.keys_down.reset();
    q.input_passes = 0;
  }
  events_detail::layout_slot() = nullptr;
  loop_timers() = LoopTimers{};
}

uint32_t input_pass_number() {
  return queue().input_passes;
}

int16_t TrackMouseLocation(int32_t* h, int32_t* v, uint16_t* modifiers) {
  EventQueue& q = queue();
  ++q.input_passes;
  int16_t result = kMouseTrackReleased;
  wait_for_display_pointer_input();
  for (;;) {
    const std::optional<PointerEvent> p = TakeNextPointerEvent();
    if (!p) break;
    if (p->eventClass != PointerEventClass::Mouse) continue;
    const uint16_t previous = q.modifiers;
    if (p->hasLocation) {
      q.h = p->h;
      q.v = p->v;
    }
    q.modifiers = uint16_t(p->modifiers);
    if (p->kind == kMouseDown) {
      result = kMouseTrackPressed;
    } else if (p->kind == kMouseUp) {
      result = kMouseTrackReleased;
    } else if (p->kind == kMouseDragged) {
      result = kMouseTrackDragged;
    } else if (q.modifiers != previous) {
      result = kMouseTrackModifiersChanged;
    } else {
      continue;  // a plain move: nothing to report
    }
    break;
  }
  if (h != nullptr) *h = q.h;
  if (v != nullptr) *v = q.v;
  if (modifiers != nullptr) *modifiers = q.modifiers;
  return result;
}

int16_t TrackMouseLocationWithTimeout(int32_t* h, int32_t* v, uint16_t* modifiers,
                                      uint32_t timeout_ticks) {
  // On a display a button held still sends nothing: wait for input at most
  // the time given, or a press-and-hold loop would wait until the mouse
  // moved.
  const DisplayDriver* display = CurrentDisplayDriver();
  if (display != nullptr && !VirtualTickCountActive()) {
    display->read_input();
    if (!PeekPendingMouseEvent(kMouseDragged, kMouseUp) && IsMouseButtonDown() &&
        display->connected()) {
      display->present();
      display->wait_input(uint32_t(std::max<uint64_t>(1, uint64_t(timeout_ticks) * 1000 / 60)));
      if (!PeekPendingMouseEvent(kMouseDragged, kMouseUp) && IsMouseButtonDown()) {
        EventQueue& q = queue();
        if (h != nullptr) *h = q.h;
        if (v != nullptr) *v = q.v;
        if (modifiers != nullptr) *modifiers = q.modifiers;
        return kMouseTrackTimedOut;
      }
    }
  }
  const std::optional<PointerEvent> next = PeekPendingMouseEvent(kMouseDragged, kMouseUp);
  if (next && VirtualTickCountActive()) {
    const uint32_t now = TickCount();
    const double due_ticks = next->timeSeconds * 60.0;
    const uint32_t due = due_ticks <= double(now) ? now : uint32_t(due_ticks + 0.5);
    if (due - now > timeout_ticks) {
      SetVirtualTickCount(now + timeout_ticks);
      EventQueue& q = queue();
      if (h != nullptr) *h = q.h;
      if (v != nullptr) *v = q.v;
      if (modifiers != nullptr) *modifiers = q.modifiers;
      return kMouseTrackTimedOut;
    }
    SetVirtualTickCount(due);
  }
  return TrackMouseLocation(h, v, modifiers);
}

bool track_mouse_location(MouseTrack* track) {
  if (track == nullptr) return false;
  ++queue().input_passes;
  wait_for_display_pointer_input();
  const std::optional<PointerEvent> next = PeekPendingMouseEvent(kMouseDragged, kMouseUp);
  if (!next) {
    track->released = true;
    return false;
  }
  const std::optional<PointerEvent> event = TakePendingMouseEvent(next->kind);
  // A stroke on the tablet's road takes its samples from the handlers.
  note_taken_pointer_event(*event);
  if (event->hasLocation) {
    track->h = event->h;
    track->v = event->v;
  }
  track->modifiers = event->modifiers;
  track->released = event->kind == kMouseUp;
  return true;
}

}  // namespace bw::platform

namespace bw::platform {
namespace {
ApplicationEventHandler& application_handler() {
  static ApplicationEventHandler handler = nullptr;
  return handler;
}
}  // namespace

void InstallApplicationEventHandler(ApplicationEventHandler handler) {
  application_handler() = handler;
}

ApplicationEventHandler CurrentApplicationEventHandler() {
  return application_handler();
}

int32_t SendApplicationEvent(const ApplicationEvent& event) {
  ApplicationEventHandler h = application_handler();
  return h != nullptr ? h(event) : kEventNotHandledErr;
}

namespace {
uint32_t& double_click_ticks() {
  static uint32_t ticks = 30;
  return ticks;
}
}  // namespace

uint32_t GetDblTime() {
  return double_click_ticks();
}

void SetDblTime(uint32_t ticks) {
  double_click_ticks() = ticks;
}

}  // namespace bw::platform
