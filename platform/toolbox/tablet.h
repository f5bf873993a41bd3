// Pointer and tablet events as the painting core sees them.
//
// The window system's event driver (the X display, or the headless driver a
// test or a replay is) turns its mouse and pen input into PointerEvents and
// posts them here, already normalised: a pen's pressure, tilt, wheel and
// rotation are fractions (PenPoint), whatever the device's own ranges.
//
// Each posted event goes two ways. The sample handlers see it at once, in
// the order it was posted, before any coalescing: the tablet object keeps
// the samples of a stroke this way, so the stroke loop reads one stream of
// samples that does not depend on when, or by which loop, the event queue
// is read. The event itself is queued for the event loop and the toolbox's
// tracking loops, which dispatch it to the dispatch handlers (the tablet's
// activation handler is one) and start, follow and end the drag with it.
//
// Coalescing: while on (the default), a moved or dragged event posted right
// after a pending one of the same kind replaces it in the event queue,
// unless either carries a tablet point. The sample handlers have seen both.
//
// There is no tablet driver application to talk to on this platform: driver
// requests answer kTabletDriverUnavailable and change nothing.
//
// Main thread only; nothing here is locked.
#pragma once

#include <cstdint>
#include <optional>

namespace bw::platform {

enum class PointerEventClass : uint8_t { Mouse, Tablet, Application };

// Mouse event kinds (class Mouse).
constexpr uint32_t kMouseDown = 1;
constexpr uint32_t kMouseUp = 2;
constexpr uint32_t kMouseMoved = 5;
constexpr uint32_t kMouseDragged = 6;
// Tablet event kinds (class Tablet) and the tablet event types a mouse event
// may carry.
constexpr uint32_t kTabletPoint = 1;
constexpr uint32_t kTabletProximity = 2;
// Application event kinds (class Application).
constexpr uint32_t kApplicationActivated = 1;

// A pen's state at one sample, normalised by the driver that read it. The
// tablet object turns these into its packets' units (pressure levels,
// tilt steps) in one place; nothing above the drivers knows a device's own
// ranges.
struct PenPoint {
  float pressure = 0;          // 0 ... 1
  float tiltX = 0, tiltY = 0;  // -1 ... 1: the fraction of the pen's full tilt
  float wheel = 0;             // -1 ... 1: the tangential (airbrush wheel) pressure
  float rotation = 0;          // 0 ... 1: the fraction of a turn
  int32_t height = 0;          // above the tablet, in the device's units
  uint16_t buttons = 0;
  uint16_t deviceID = 0;
};

// The tablet's proximity record: which tool entered or left.
struct TabletProximityRecord {
  uint16_t vendorID = 0;
  uint16_t tabletID = 0;
  uint16_t pointerID = 0;
  uint16_t deviceID = 0;
  uint16_t systemTabletID = 0;
  uint16_t vendorPointerType = 0;
  uint32_t pointerSerialNumber = 0;
  uint64_t uniqueID = 0;
  uint32_t capabilityMask = 0;
  uint8_t pointerType = 0;  // 1 pen, 2 cursor, 3 eraser
  uint8_t enterProximity = 0;
};

// The `modifiers` word of a pointer event, in the classic layout the tools
// test: the event source maps the window system's Ctrl to command, Alt to
// option and Super to control; caps lock has a bit of its own, which the
// tools mask out with kToolModifierMask.
constexpr uint32_t kModifierCommand = 0x100;
constexpr uint32_t kModifierShift = 0x200;
constexpr uint32_t kModifierCapsLock = 0x400;
constexpr uint32_t kModifierOption = 0x800;
constexpr uint32_t kModifierControl = 0x1000;
constexpr uint32_t kToolModifierMask =
    kModifierCommand | kModifierShift | kModifierOption | kModifierControl;

struct PointerEvent {
  PointerEventClass eventClass = PointerEventClass::Mouse;
  uint32_t kind = 0;
  double timeSeconds = 0;
  bool hasLocation = false;  // whole-pixel global location
  int32_t h = 0, v = 0;
  bool hasSubPixelLocation = false;
  float x = 0, y = 0;
  uint32_t tabletEventType = 0;  // 0 none, kTabletPoint or kTabletProximity
  bool hasPoint = false;
  PenPoint point;
  bool hasProximity = false;
  TabletProximityRecord proximity;
  uint32_t modifiers = 0;  // kModifier... bits
};

// A handler never consumes an event.
using PointerEventHandler = int32_t (*)(const PointerEvent& event, void* user);

// A dispatch handler sees every event the event loop or a tracking loop
// dispatches. Installing answers its id (never 0).
int InstallPointerEventHandler(PointerEventHandler handler, void* user);
void RemovePointerEventHandler(int id);
// A sample handler sees every event as it is posted. A sample handler must
// not post.
int InstallPointerSampleHandler(PointerEventHandler handler, void* user);
void RemovePointerSampleHandler(int id);

// From the event driver: hands the event to the sample handlers, appends it
// to the pending queue (coalescing as above) and follows the button state of
// down and up events.
void PostPointerEvent(const PointerEvent& event);
// Takes the first pending event and hands it to every handler; false when
// none is pending.
bool DispatchNextPointerEvent();
// Takes the first pending event, hands it to every handler and answers it;
// nothing when none is pending.
std::optional<PointerEvent> TakeNextPointerEvent();
// Hands an event to every handler without queueing it.
void DispatchPointerEvent(const PointerEvent& event);

// The pending event at `index` (0 the oldest), left in the queue; nothing
// past the end.
std::optional<PointerEvent> PeekPointerEventAt(size_t index);
// Takes the pending event at `index`, hands it to every handler and answers
// it; nothing past the end.
std::optional<PointerEvent> TakePointerEventAt(size_t index);

// The first pending mouse event of either kind, left in the queue.
std::optional<PointerEvent> PeekPendingMouseEvent(uint32_t kindA, uint32_t kindB);
// The first pending mouse event of `kind`, taken out of the queue.
std::optional<PointerEvent> TakePendingMouseEvent(uint32_t kind);
uint32_t PendingPointerEventCount();

void SetMouseCoalescingEnabled(bool enabled);
bool IsMouseCoalescingEnabled();

// The mouse button as the driver last reported it.
bool IsMouseButtonDown();
void SetMouseButtonDown(bool down);

// Requests to a tablet driver application: none exists here.
constexpr int16_t kTabletDriverUnavailable = -600;  // no such process
int16_t SendTabletDriverRequest(uint32_t eventClass, uint32_t eventID);

// Empties the queue, removes every handler of both kinds, coalescing on,
// button up.
void reset_pointer_events_for_tests();

}  // namespace bw::platform
