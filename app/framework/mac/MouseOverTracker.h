// The framework's pointer watcher. Objects that want to know when the
// pointer is over them (custom windows, palettes) register with their
// screen rectangle; ten times a second the tracker reads the mouse and, in
// hover mode, tells them which one the pointer entered and which it left
// (at most one enter per tick, the first newly entered in registration
// order), or, during a drag of the current tool, which ones it passes over.
// The tool's mouse-up ends the drag: every object passed over hears of it
// once. The tracker keeps no inside state of its own: an enter or a leave
// follows from the object's own IsMouseInside.
//
// An object may add or remove entries (itself included) from inside any
// notification: removals during a pass take effect when the pass ends, and
// an entry added during a pass is reached by it.
//
// One tracker exists, made on first use with its 100 ms timer running, and
// lives until the process ends. Main thread only.
#pragma once

#include <cstdint>
#include <list>

#include "app/framework/FrameworkObject.h"
#include "app/framework/mac/Timer.h"

namespace Quarn::Brushwerk::Framework {

class IMouseTrackedObject {
 public:
  virtual ~IMouseTrackedObject() = default;
  virtual bool IsMouseTrackingEnabled() = 0;
  virtual bool IsMouseInside() = 0;
  virtual void OnDragOver() = 0;
  virtual void OnDragEnd() = 0;
  virtual void OnMouseEnter() = 0;
  virtual void OnMouseLeave() = 0;
};

class MouseOverTracker : public ITimerClient {
 public:
  using Rect = IFrameworkObject::Rect;

  static constexpr uint8_t kModeDrag = 0;
  static constexpr uint8_t kModeHover = 1;
  static constexpr int32_t kIntervalMs = 100;

  struct Entry {
    // Null once removed during a pass, until the pass ends.
    IMouseTrackedObject* object = nullptr;
    Rect rect;
    bool dragged = false;
  };

  // The platform's tracker; made on the first call, never destroyed.
  static MouseOverTracker& Instance();

  MouseOverTracker();
  ~MouseOverTracker() override;

  // Appends an entry with an all-zero rectangle; an object added twice has
  // two entries.
  void Add(IMouseTrackedObject* object);
  // Removes the first entry of the object, if any.
  void Remove(IMouseTrackedObject* object);
  // The object's first entry with its new rectangle, or null when the
  // object is not registered.
  Entry* SetRect(IMouseTrackedObject* object, const Rect& rect);
  // kModeDrag or kModeHover; any other mode makes the ticks do nothing.
  void SetMode(uint8_t mode) { mode_ = mode; }
  uint8_t GetMode() const { return mode_; }
  // Tells every object passed over by the drag that it ended; answers 0.
  int32_t EndDrag();
  bool IsMouseOverAny();

  void OnTimer() override;
  // One tick's work, for callers that poll outside the timer.
  void Poll();

  size_t EntryCount() const;

  // Both edges count as inside, so an all-zero rectangle holds (0, 0).
  static bool RectHoldsPoint(const Rect& rect, const Point& point);

 protected:
  // Screen coordinates.
  virtual Point GetMousePosition() = 0;
  virtual bool CanHitTest() = 0;

 private:
  void BeginPass() { ++pass_depth_; }
  void EndPass();
  Entry* FirstEntryOf(IMouseTrackedObject* object);
  void DragPass(const Point& point);
  void HoverPass(const Point& point);

  std::list<Entry> entries_;
  uint8_t mode_ = kModeHover;
  int pass_depth_ = 0;
  bool removed_during_pass_ = false;
  Timer timer_;
};

namespace Mac {

// The tracker on this platform: the global mouse position; no hit testing.
class MouseOverTracker : public Framework::MouseOverTracker {
 protected:
  Point GetMousePosition() override;
  bool CanHitTest() override { return false; }
};

// Tests: the next Instance() makes a fresh tracker.
void reset_mouse_over_tracker_for_tests();

}  // namespace Mac

}  // namespace Quarn::Brushwerk::Framework
