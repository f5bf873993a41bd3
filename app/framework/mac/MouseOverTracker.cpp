#include "app/framework/mac/MouseOverTracker.h"

#include <algorithm>

#include "platform/toolbox/events.h"

namespace Quarn::Brushwerk::Framework {

namespace mouse_over_tracker_detail {

// Never destroyed in a run; tests swap it out between cases.
MouseOverTracker*& instance() {
  static MouseOverTracker* tracker = nullptr;
  return tracker;
}

}  // namespace mouse_over_tracker_detail

MouseOverTracker& MouseOverTracker::Instance() {
  MouseOverTracker*& tracker = mouse_over_tracker_detail::instance();
  if (tracker == nullptr) tracker = new Mac::MouseOverTracker();
  return *tracker;
}

MouseOverTracker::MouseOverTracker() : timer_(this, kIntervalMs) {}

MouseOverTracker::~MouseOverTracker() = default;

void MouseOverTracker::Add(IMouseTrackedObject* object) {
  entries_.push_back(Entry{object, Rect{}, false});
}

MouseOverTracker::Entry* MouseOverTracker::FirstEntryOf(IMouseTrackedObject* object) {
  if (object == nullptr) return nullptr;
  for (Entry& entry : entries_)
    if (entry.object == object) return &entry;
  return nullptr;
}

void MouseOverTracker::Remove(IMouseTrackedObject* object) {
  if (pass_depth_ == 0) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [object](const Entry& e) { return e.object == object; });
    if (object != nullptr && it != entries_.end()) entries_.erase(it);
    return;
  }
  // A pass may be standing on this entry or the next: the node stays until
  // the pass ends, and no pass notifies it again.
  if (Entry* entry = FirstEntryOf(object)) {
    entry->object = nullptr;
    removed_during_pass_ = true;
  }
}

MouseOverTracker::Entry* MouseOverTracker::SetRect(IMouseTrackedObject* object, const Rect& rect) {
  Entry* entry = FirstEntryOf(object);
  if (entry != nullptr) entry->rect = rect;
  return entry;
}

void MouseOverTracker::EndPass() {
  if (--pass_depth_ > 0 || !removed_during_pass_) return;
  removed_during_pass_ = false;
  entries_.remove_if([](const Entry& e) { return e.object == nullptr; });
}

size_t MouseOverTracker::EntryCount() const {
  return size_t(std::count_if(entries_.begin(), entries_.end(),
                              [](const Entry& e) { return e.object != nullptr; }));
}

bool MouseOverTracker::RectHoldsPoint(const Rect& rect, const Point& point) {
  // In 64 bits: a rectangle near the end of the range (or holding an unset
  // length) must not wrap round.
  const int64_t x = point.x, y = point.y;
  return x >= rect.x && x <= int64_t(rect.x) + rect.width && y >= rect.y &&
         y <= int64_t(rect.y) + rect.height;
}

void MouseOverTracker::OnTimer() {
  Poll();
}

void MouseOverTracker::Poll() {
  const Point point = GetMousePosition();
  if (mode_ == kModeDrag)
    DragPass(point);
  else if (mode_ == kModeHover)
    HoverPass(point);
}

void MouseOverTracker::DragPass(const Point& point) {
  BeginPass();
  for (Entry& entry : entries_) {
    IMouseTrackedObject* object = entry.object;
    if (object == nullptr || !object->IsMouseTrackingEnabled()) continue;
    if (!RectHoldsPoint(entry.rect, point)) continue;
    entry.dragged = true;
    object->OnDragOver();
  }
  EndPass();
}

void MouseOverTracker::HoverPass(const Point& point) {
  BeginPass();
  bool entered = false;
  for (Entry& entry : entries_) {
    IMouseTrackedObject* object = entry.object;
    if (object == nullptr || !object->IsMouseTrackingEnabled()) continue;
    const bool holds = RectHoldsPoint(entry.rect, point);
    if (!holds) {
      if (object->IsMouseInside()) object->OnMouseLeave();
    } else if (!entered && !object->IsMouseInside()) {
      object->OnMouseEnter();
      entered = true;
    }
  }
  EndPass();
}

int32_t MouseOverTracker::EndDrag() {
  Mac::BeginTimerSection();
  BeginPass();
  for (Entry& entry : entries_) {
    if (!entry.dragged || entry.object == nullptr) continue;
    entry.dragged = false;
    entry.object->OnDragEnd();
  }
  EndPass();
  Mac::EndTimerSection();
  return 0;
}

bool MouseOverTracker::IsMouseOverAny() {
  if (!CanHitTest()) return false;
  const Point point = GetMousePosition();
  return std::any_of(entries_.begin(), entries_.end(), [&point](const Entry& e) {
    return e.object != nullptr && RectHoldsPoint(e.rect, point);
  });
}

namespace Mac {

Point MouseOverTracker::GetMousePosition() {
  // The toolbox keeps the pointer in global coordinates already.
  Point point;
  bw::platform::LastMouseLocation(&point.x, &point.y);
  return point;
}

void reset_mouse_over_tracker_for_tests() {
  Framework::MouseOverTracker*& tracker = mouse_over_tracker_detail::instance();
  delete tracker;
  tracker = nullptr;
}

}  // namespace Mac

}  // namespace Quarn::Brushwerk::Framework
