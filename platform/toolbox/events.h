// The toolbox event queue and mouse tracking.
//
// Events follow the classic record: a kind (`what`), a message, the tick of
// the event, the global mouse location and the modifier keys. Key, update,
// activate, operating-system, high-level and null events are posted here
// (PostEvent, from any thread: a signal watcher or a background check may
// post); mouse and tablet input stays in the one pointer-event queue of
// tablet.h, from which wait_next_event takes it after the pointer handlers
// (the tablet object) have seen it. wait_next_event itself runs on the main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/os/forks.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/tablet.h"

namespace bw::platform {

// Event kinds.
inline constexpr uint16_t kNullEvent = 0;
inline constexpr uint16_t kMouseDownEvent = 1;
inline constexpr uint16_t kMouseUpEvent = 2;
inline constexpr uint16_t kKeyDownEvent = 3;
inline constexpr uint16_t kKeyUpEvent = 4;
inline constexpr uint16_t kAutoKeyEvent = 5;
inline constexpr uint16_t kUpdateEvent = 6;
inline constexpr uint16_t kActivateEvent = 8;
inline constexpr uint16_t kOSEvent = 15;
inline constexpr uint16_t kHighLevelEvent = 23;
inline constexpr uint16_t kEveryEvent = 0xFFFF;

// Operating-system events carry their selector in the message's top byte
// (bits 24-31): suspend/resume with the resume and convert-clipboard flags
// in the low bits, mouse-moved, or modifiers-changed (a modifier key went
// down or up; the record's modifiers are the keys held now).
inline constexpr uint8_t kSuspendResumeMessage = 0x01;
inline constexpr uint8_t kMouseMovedMessage = 0xFA;
inline constexpr uint8_t kModifiersChangedMessage = 0xFB;
inline constexpr uint32_t kResumeFlag = 1;
inline constexpr uint32_t kConvertClipboardFlag = 2;
// The modifiers of an activate event: bit 0 set when activating.
inline constexpr uint16_t kActiveFlag = 1;

struct EventRecord {
  uint16_t what = kNullEvent;
  // Key events: character code in bits 0-7, key code in bits 8-15. Update
  // and activate events: the window. High-level events: the event class.
  uintptr_t message = 0;
  uint32_t when = 0;       // TickCount
  int32_t h = 0, v = 0;    // global mouse location
  uint16_t modifiers = 0;  // kModifier... bits of tablet.h, kActiveFlag
  // Key events: the 16-bit Unicode character typed, for the text controls.
  // 0 where the poster gave only the byte of `message`, which the older
  // core keeps reading.
  uint16_t unicode = 0;
};

// The 16-bit character of a key event: its Unicode character, else its
// message byte read in the system encoding (0 when that byte is no
// character there).
uint16_t key_character(const EventRecord& event);
// What a display driver puts in `unicode` for a key whose character byte
// is `char_code` and that typed `utf8`: the typed character when it is one
// character beyond ASCII in the Basic Multilingual Plane, else `char_code`
// (a control key, a Command key naming its key's own character, nothing
// typed, or several characters at once).
uint16_t typed_key_character(std::string_view utf8, uint8_t char_code);

inline constexpr uintptr_t os_event_message(uint8_t selector, uint32_t flags) {
  return (uintptr_t(selector) << 24) | (flags & 0xFFFFFF);
}
inline constexpr uint8_t os_event_selector(uintptr_t message) {
  return uint8_t(message >> 24);
}
inline constexpr bool is_mouse_moved_event(const EventRecord& e) {
  return e.what == kOSEvent && os_event_selector(e.message) == kMouseMovedMessage;
}
inline constexpr bool is_modifiers_changed_event(const EventRecord& e) {
  return e.what == kOSEvent && os_event_selector(e.message) == kModifiersChangedMessage;
}

// A modifier key went down or up: the current modifiers become
// `modifiers` and a modifiers-changed event carrying them is appended (the
// drivers call it for a modifier key's press or release). Main thread.
void PostModifiersChanged(uint16_t modifiers);

// Appends an event (its `when` stamped when 0). Any thread; wakes a waiting
// wait_next_event.
void PostEvent(const EventRecord& event);

// The next event of a kind in `mask`, waiting at most `sleep_ticks`:
// posted events first, then pending pointer input (a down or up becomes
// mouse-down/up; a move that leaves `mouse_region`, when given, comes back
// as the mouse-moved event; a down or up outside the mask stays queued for a
// later wait, with the moves behind it), then the update of the frontmost visible
// window whose update region is not empty (platform/toolbox/window.h). False with a null event when
// the time ran out. Under the virtual clock the wait advances the clock instead of sleeping.
bool wait_next_event(uint16_t mask, uint32_t sleep_ticks, const Region* mouse_region,
                     EventRecord* event);

// Removes pending posted events of kinds in `mask`.
void FlushEvents(uint16_t mask);
// Whether a posted event satisfies `match`, the queue left as it is (a long
// operation's look for a cancel key). Any thread.
bool find_posted_event(bool (*match)(const EventRecord& event));
uint32_t PendingEventCount();
// Takes the first posted event of a kind in `mask` when `accept` (null:
// any) agrees; an event it refuses stays first in the queue, so a reader
// that drains typed keys stops in front of a keystroke that is not its own.
// False when none waits or it was left. Main thread only.
bool take_posted_event(uint16_t mask, bool (*accept)(const EventRecord& event), EventRecord* event);

// The keyboard layout: the character a virtual key gives without
// modifiers. The display driver installs its layout's table; null (the
// default) leaves the caller to the built-in US layout.
using KeyboardLayoutProc = uint8_t (*)(uint8_t key_code);
void set_keyboard_layout(KeyboardLayoutProc layout);
KeyboardLayoutProc keyboard_layout();

// A waiting mouse-down or key-down, for a long operation's interrupt check,
// without waiting. A space bar press is taken out of the queue and reported
// in `space` (the caller's rules decide what it means); any other event is
// put back, so the click or key that interrupted still reaches the
// application afterwards. False when none waits.
bool next_input_event(bool* space);

// The mouse location and modifiers as the last pointer event left them.
void LastMouseLocation(int32_t* h, int32_t* v);
// Where the toolbox's nested loops and mouse events last saw the mouse.
void set_last_mouse_location(int32_t h, int32_t v);
// A pointer event a nested loop took from the pending input: the pointer
// handlers (the tablet) see it as the event loop's would, and its location
// and modifiers become the last seen.
void note_taken_pointer_event(const PointerEvent& event);
uint16_t CurrentModifiers();

// The keyboard map by Mac virtual key code (0-127; 49 is the space bar).
// Key-down and key-up events taken from the queue keep it; a driver that
// sees a key change without an event reports it through set_key_down.
inline constexpr uint8_t kSpaceBarKeyCode = 49;
bool KeyIsDown(uint8_t key_code);
void set_key_down(uint8_t key_code, bool down);

// How often the application has asked for input: each wait_next_event and
// each step of a press being tracked. What is drawn between two asks is
// shown at most once, at the next, so drawing the same thing twice within
// one pass is wasted. Main thread only.
uint32_t input_pass_number();

// Tests: an empty queue, the mouse at (0, 0), no modifiers, no key
// held.
void reset_events_for_tests();

// Event-loop timers: one-shot callbacks run from the event loop once their
// delay has passed on TickCount's clock (so tests drive them with the
// virtual tick count). A delay is rounded to whole ticks. A timer is gone
// once it has fired (one-shot) or been removed; removing it again, or removing 0,
// does nothing.
using EventLoopTimerProc = void (*)(void* data);
using EventLoopTimerRef = uint32_t;  // 0: none
EventLoopTimerRef InstallEventLoopTimer(double delay_seconds, EventLoopTimerProc proc, void* data);
// A repeating timer: first due after the delay, then every interval (at
// least one tick) until it is removed. A loop late by more than an interval
// fires it once, and the next tick comes one interval after that.
EventLoopTimerRef InstallEventLoopTimer(double delay_seconds, double interval_seconds,
                                        EventLoopTimerProc proc, void* data);
void RemoveEventLoopTimer(EventLoopTimerRef timer);
// Runs every timer that is due, earliest first (in installation order when
// due together); a timer installed by a firing one waits for the next call.
void fire_due_event_loop_timers();
size_t pending_event_loop_timer_count();
// Ticks until the next timer is due (0 when one is due), or UINT32_MAX.
uint32_t ticks_until_next_event_loop_timer();

// ---- Mouse tracking for modal drags ----------------------------------------

struct MouseTrack {
  int32_t h = 0;  // global location in screen pixels
  int32_t v = 0;
  uint32_t modifiers = 0;
  bool released = false;  // the button went up (h, v is where)
};

// Takes the next pending dragged or up mouse event into `track` and
// answers true; an up event sets `released`. With nothing pending the
// button counts as released where it was last seen (`track` unchanged but
// for `released`), so a drag can never wait on events that cannot come.
bool track_mouse_location(MouseTrack* track);

// The classic tracking answer for the next pending mouse event: 1 pressed,
// 2 released, 5 dragged, 6 only the modifier keys changed; the location
// and modifiers go to the out-parameters (any may be null). With nothing
// pending the button counts as released where it was last seen (2).
inline constexpr int16_t kMouseTrackPressed = 1;
inline constexpr int16_t kMouseTrackReleased = 2;
inline constexpr int16_t kMouseTrackDragged = 5;
inline constexpr int16_t kMouseTrackModifiersChanged = 6;
int16_t TrackMouseLocation(int32_t* h, int32_t* v, uint16_t* modifiers);

// TrackMouseLocation with a time limit in ticks: the next pending mouse
// event that comes within `timeout_ticks`, else kMouseTrackTimedOut once the
// time has passed (under the virtual clock a pending event's time, in
// sixtieths of its timeSeconds, says when it comes, and waiting advances the
// clock; with the real clock pending events have come already, and on a
// display a button held with nothing pending waits at most the time given).
// With nothing pending headless the button counts as released, as above.
inline constexpr int16_t kMouseTrackTimedOut = 7;
int16_t TrackMouseLocationWithTimeout(int32_t* h, int32_t* v, uint16_t* modifiers,
                                      uint32_t timeout_ticks);

}  // namespace bw::platform

// ---- The application event target ------------------------------------------
//
// The events sent to the application as a whole rather than through the
// queue: a menu about to open or asking for its items, the mouse wheel,
// the application activated, the screen area available to windows changed.
// The display back end sends them (tests inject them); the one installed
// handler answers with a status, kEventNotHandledErr when it did not
// consume the event. Main thread only.

namespace bw::platform {

struct Menu;

inline constexpr uint32_t kEventClassMenu = 0x6D656E75;         // 'menu'
inline constexpr uint32_t kEventClassMouse = 0x6D6F7573;        // 'mous'
inline constexpr uint32_t kEventClassApplication = 0x6170706C;  // 'appl'
inline constexpr uint32_t kEventMenuOpening = 4;
inline constexpr uint32_t kEventMenuPopulate = 9;
inline constexpr uint32_t kEventMouseWheelMoved = 10;
inline constexpr uint32_t kEventAppActivated = 1;
inline constexpr uint32_t kEventAppDeactivated = 2;
inline constexpr uint32_t kEventAppAvailableWindowBoundsChanged = 110;
// The reason of a bounds change: the Dock moved, or a display changed.
inline constexpr uint32_t kBoundsChangedForDock = 1;
inline constexpr uint32_t kBoundsChangedForDisplay = 2;

inline constexpr int32_t kEventNotHandledErr = -9874;
inline constexpr int32_t kEventParameterNotFoundErr = -9870;

// An event with the parameters it carries; an absent parameter is read as
// kEventParameterNotFoundErr.
struct ApplicationEvent {
  uint32_t event_class = 0;
  uint32_t kind = 0;
  bool has_menu = false;  // direct object '----'
  Menu* menu = nullptr;
  bool has_modifiers = false;  // 'kmod'
  uint32_t modifiers = 0;
  bool has_location = false;  // 'mloc'
  int32_t h = 0, v = 0;
  bool has_wheel_delta = false;  // 'mwdl'
  int32_t wheel_delta = 0;
  bool has_reason = false;  // 'why?'
  uint32_t reason = 0;
};

using ApplicationEventHandler = int32_t (*)(const ApplicationEvent& event);
// Replaces the handler (null removes it).
void InstallApplicationEventHandler(ApplicationEventHandler handler);
// The handler in place (null without one).
ApplicationEventHandler CurrentApplicationEventHandler();
// The handler's answer; kEventNotHandledErr without one.
int32_t SendApplicationEvent(const ApplicationEvent& event);

}  // namespace bw::platform

// ---- Event targets and handler chains ---------------------------------------
//
// The event objects of the toolbox: a class, a kind and typed parameters,
// sent to one target: the application, a window or a control. Each target
// keeps a chain of handlers, each installed for a list of event types; the
// last one installed runs first. A handler's noErr ends the chain,
// kEventNotHandledErr hands the event on to the next handler and finally to
// the target's standard handler (a window's hit-tests its controls). Any
// other status ends the chain with that status. Handlers may install and
// remove handlers, or dispose of a window or control, while an event runs:
// the chain in progress skips what was removed.
//
// A window's and a control's target go with it (DisposeWindow,
// DisposeControl), dropping the handlers still on it; removing such a
// handler afterwards answers kParamErr and changes nothing. Main thread only.

namespace bw::platform {

struct Window;
struct Control;

// Statuses: kNoErr, and kParamErr (platform/os/forks.h) for a null or unknown
// window, control, handler or event.
using OSStatus = int32_t;
// A parameter present with another type than the one asked for.
inline constexpr OSStatus kEventParameterTypeErr = -1700;

inline constexpr uint32_t kEventClassControl = 0x636E746C;   // 'cntl'
inline constexpr uint32_t kEventClassWindow = 0x77696E64;    // 'wind'
inline constexpr uint32_t kEventClassHIObject = 0x68696F62;  // 'hiob'
inline constexpr uint32_t kEventClassCommand = 0x636D6473;   // 'cmds'

inline constexpr uint32_t kEventControlDraw = 4;
inline constexpr uint32_t kEventControlClick = 13;
inline constexpr uint32_t kEventControlHit = 1;
inline constexpr uint32_t kEventControlGetAutoToggleValue = 15;
inline constexpr uint32_t kEventControlDragEnter = 18;
inline constexpr uint32_t kEventControlDragWithin = 19;
inline constexpr uint32_t kEventControlDragLeave = 20;
inline constexpr uint32_t kEventControlDragReceive = 21;
inline constexpr uint32_t kEventMouseDown = 1;
inline constexpr uint32_t kEventMouseUp = 2;
inline constexpr uint32_t kEventMouseMoved = 5;
inline constexpr uint32_t kEventMouseDragged = 6;
inline constexpr uint32_t kEventMouseEntered = 8;
inline constexpr uint32_t kEventMouseExited = 9;
inline constexpr uint32_t kEventHIObjectInitialize = 2;
inline constexpr uint32_t kEventWindowUpdate = 1;
inline constexpr uint32_t kEventWindowDrawContent = 2;
inline constexpr uint32_t kEventWindowBoundsChanging = 26;

// Parameter names and types.
inline constexpr uint32_t kEventParamDirectObject = 0x2D2D2D2D;         // '----'
inline constexpr uint32_t kEventParamMouseLocation = 0x6D6C6F63;        // 'mloc'
inline constexpr uint32_t kEventParamWindowMouseLocation = 0x776D6F75;  // 'wmou'
inline constexpr uint32_t kEventParamClickCount = 0x63636E74;           // 'ccnt'
inline constexpr uint32_t kEventParamKeyModifiers = 0x6B6D6F64;         // 'kmod'
inline constexpr uint32_t kEventParamMouseTrackingRef = 0x6D747266;     // 'mtrf'
inline constexpr uint32_t kEventParamCGContextRef = 0x636E7478;         // 'cntx'
inline constexpr uint32_t kEventParamCurrentBounds = 0x63726374;        // 'crct'
inline constexpr uint32_t typeControlRef = 0x6374726C;                  // 'ctrl'
inline constexpr uint32_t typeWindowRef = 0x77696E64;                   // 'wind'
inline constexpr uint32_t typeQDPoint = 0x51447074;                     // 'QDpt'
inline constexpr uint32_t typeHIPoint = 0x68697074;                     // 'hipt'
inline constexpr uint32_t typeUInt32 = 0x6D61676E;                      // 'magn'
inline constexpr uint32_t typeMouseTrackingRef = 0x6D747266;            // 'mtrf'
inline constexpr uint32_t typeCGContextRef = 0x636E7478;                // 'cntx'
inline constexpr uint32_t typeQDRectangle = 0x71647274;                 // 'qdrt'

struct HIPoint {
  float x = 0, y = 0;
};

struct Event;
using EventRef = Event*;
struct EventTarget;
using EventTargetRef = EventTarget*;
using EventHandlerRef = uint32_t;  // 0: none
struct EventHandlerCall;
using EventHandlerCallRef = EventHandlerCall*;
using EventHandlerProcPtr = OSStatus (*)(EventHandlerCallRef call, EventRef event, void* user);
using EventHandlerUPP = EventHandlerProcPtr;

struct EventTypeSpec {
  uint32_t eventClass = 0;
  uint32_t eventKind = 0;
};

// A new event with no parameters, held once (ReleaseEvent frees it).
OSStatus CreateEvent(uint32_t event_class, uint32_t kind, EventRef* out);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
uint32_t GetEventClass(EventRef event);
uint32_t GetEventKind(EventRef event);
// Stores a copy of `size` bytes as the parameter `name` of `type`.
OSStatus SetEventParameter(EventRef event, uint32_t name, uint32_t type, size_t size,
                           const void* data);
// Copies at most `size` bytes of the parameter; kEventParameterNotFoundErr
// when absent, kEventParameterTypeErr when of another type.
OSStatus GetEventParameter(EventRef event, uint32_t name, uint32_t type, uint32_t* actual_type,
                           size_t size, size_t* actual_size, void* data);

// A parameter of a pointer type (a control, a window, a context) carries the
// pointer itself, so sizeof(T) of a pointer is meant.
template <typename T>
OSStatus SetEventParameter(EventRef event, uint32_t name, uint32_t type, const T& value) {
  // NOLINTNEXTLINE(bugprone-sizeof-expression)
  return SetEventParameter(event, name, type, sizeof(T), &value);
}
template <typename T>
OSStatus GetEventParameter(EventRef event, uint32_t name, uint32_t type, T* value) {
  // NOLINTNEXTLINE(bugprone-sizeof-expression)
  return GetEventParameter(event, name, type, nullptr, sizeof(T), nullptr, value);
}

EventTargetRef GetApplicationEventTarget();
// Null for a null window or control.
EventTargetRef GetWindowEventTarget(Window* window);
EventTargetRef GetControlEventTarget(Control* control);

inline EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) {
  return proc;
}
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP proc, uint32_t count,
                             const EventTypeSpec* types, void* user, EventHandlerRef* out);
OSStatus AddEventTypesToHandler(EventHandlerRef handler, uint32_t count,
                                const EventTypeSpec* types);
// The handler no longer serves these types (the handler itself stays).
OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, uint32_t count,
                                     const EventTypeSpec* types);
OSStatus RemoveEventHandler(EventHandlerRef handler);
// From inside a handler: the rest of the chain, the standard handler last.
OSStatus CallNextEventHandler(EventHandlerCallRef call, EventRef event);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);
// How many handlers the target holds and how many event types one serves.
size_t event_handler_count(EventTargetRef target);
size_t event_handler_type_count(EventHandlerRef handler);

// Drops the target of a window or control and its handlers (the toolbox
// calls it when disposing of them).
void dispose_event_target(const void* owner);

// ---- Mouse primitives --------------------------------------------------------
//
// Nested tracking loops read the pointer queue through these. None of them
// takes the mouse-up out of the queue, so the up still reaches the window
// that saw the down; and none waits: with no input pending the button counts
// as released (headless input never arrives while a loop waits).

// Takes the pending dragged events; false once a mouse-up is next or nothing
// is pending.
bool StillDown();
// Takes the next pending dragged event: true when it left `start_global`;
// false at a pending mouse-up or with nothing pending.
bool WaitMouseMoved(QDPoint start_global);
void GetGlobalMouse(QDPoint* where);
// The mouse in the content coordinates of `window`.
void GetWindowMouse(Window* window, QDPoint* where);
uint32_t GetCurrentKeyModifiers();

// Drags a window with the pointer from `start` (global): each pending
// dragged event proposes the content bounds moved by the pointer's offset,
// sent first to the window's target as {'wind', 26} with the proposal as
// 'crct' ('qdrt'), whose handlers may change it; the window then takes what
// the parameter holds. A pointer outside `limit` moves nothing. Stops at a
// pending mouse-up (which stays queued) or when nothing is pending; answers
// whether the window moved.
bool DragWindow(Window* window, QDPoint start, const RegionRect& limit);

// Sends a mouse event of `kind` at a global point to the window under it
// (the frontmost visible window whose content holds it) with its location in
// global and in content coordinates, the click count and the modifiers; an
// event the window leaves goes on to the application target. Mouse-tracking
// regions see every location first (platform/toolbox/controls.h). The window's
// answer; kEventNotHandledErr when no window is there and the application
// leaves it too.
OSStatus SendMouseEvent(uint32_t kind, int32_t h, int32_t v, uint32_t click_count,
                        uint32_t modifiers);
// The same, to `window` wherever the point is (the drags and the release of
// a press go to the window that took the press); null: the application.
OSStatus SendMouseEventToWindow(Window* window, uint32_t kind, int32_t h, int32_t v,
                                uint32_t click_count, uint32_t modifiers);

// Two clicks within this many ticks are a double click (30 unless set).
uint32_t GetDblTime();
void SetDblTime(uint32_t ticks);

// Tests: every target and handler gone.
void reset_event_targets_for_tests();

}  // namespace bw::platform
