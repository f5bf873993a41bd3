#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/os/clock.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bw::platform {

struct Event {
  uint32_t event_class = 0;
  uint32_t kind = 0;
  int32_t holds = 1;
  struct Parameter {
    uint32_t type = 0;
    std::vector<unsigned char> bytes;
  };
  std::map<uint32_t, Parameter> parameters;
};

struct EventHandlerRecord {
  EventHandlerRef ref = 0;
  EventHandlerUPP proc = nullptr;
  void* user = nullptr;
  std::vector<EventTypeSpec> types;
  bool Serves(const Event& e) const {
    return std::any_of(types.begin(), types.end(), [&e](const EventTypeSpec& t) {
      return t.eventClass == e.event_class && t.eventKind == e.kind;
    });
  }
};

struct EventTarget {
  const void* owner = nullptr;
  std::vector<EventHandlerRecord> handlers;  // in installation order
  EventHandlerUPP standard = nullptr;
  void* standard_user = nullptr;
};

struct EventHandlerCall {
  const void* owner;
  // The handlers still to run, next first.
  std::vector<EventHandlerRef> rest;
  bool standard_ran = false;
};

namespace {

struct Targets {
  std::map<const void*, std::unique_ptr<EventTarget>> by_owner;
  EventHandlerRef last_ref = 0;
};

Targets& targets() {
  static Targets t;
  return t;
}

const char kApplicationOwner = 0;

EventTarget* target_of(const void* owner, bool make) {
  Targets& t = targets();
  auto it = t.by_owner.find(owner);
  if (it != t.by_owner.end()) return it->second.get();
  if (!make) return nullptr;
  auto target = std::make_unique<EventTarget>();
  target->owner = owner;
  EventTarget* raw = target.get();
  t.by_owner.emplace(owner, std::move(target));
  return raw;
}

EventHandlerRecord* find_handler(EventHandlerRef ref, EventTarget** where) {
  if (ref == 0) return nullptr;
  for (auto& [owner, target] : targets().by_owner)
    for (EventHandlerRecord& h : target->handlers)
      if (h.ref == ref) {
        if (where != nullptr) *where = target.get();
        return &h;
      }
  return nullptr;
}

OSStatus run_chain(EventHandlerCall& call, EventRef event) {
  while (!call.rest.empty()) {
    const EventHandlerRef ref = call.rest.front();
    call.rest.erase(call.rest.begin());
    // A handler removed by an earlier one of this chain is skipped.
    EventHandlerRecord* h = find_handler(ref, nullptr);
    if (h == nullptr) continue;
    const OSStatus status = h->proc(&call, event, h->user);
    if (status != kEventNotHandledErr) return status;
  }
  EventTarget* target = target_of(call.owner, false);
  if (target == nullptr || target->standard == nullptr || call.standard_ran)
    return kEventNotHandledErr;
  call.standard_ran = true;
  return target->standard(&call, event, target->standard_user);
}

}  // namespace

OSStatus CreateEvent(uint32_t event_class, uint32_t kind, EventRef* out) {
  if (out == nullptr) return kParamErr;
  *out = new Event{event_class, kind, 1, {}};
  return kNoErr;
}

EventRef RetainEvent(EventRef event) {
  if (event != nullptr) ++event->holds;
  return event;
}

void ReleaseEvent(EventRef event) {
  if (event != nullptr && --event->holds == 0) delete event;
}

uint32_t GetEventClass(EventRef event) {
  return event != nullptr ? event->event_class : 0;
}

uint32_t GetEventKind(EventRef event) {
  return event != nullptr ? event->kind : 0;
}

OSStatus SetEventParameter(EventRef event, uint32_t name, uint32_t type, size_t size,
                           const void* data) {
  if (event == nullptr || (size > 0 && data == nullptr)) return kParamErr;
  Event::Parameter& p = event->parameters[name];
  p.type = type;
  const auto* bytes = static_cast<const unsigned char*>(data);
  p.bytes.assign(bytes, bytes + size);
  return kNoErr;
}

OSStatus GetEventParameter(EventRef event, uint32_t name, uint32_t type, uint32_t* actual_type,
                           size_t size, size_t* actual_size, void* data) {
  if (event == nullptr) return kParamErr;
  auto it = event->parameters.find(name);
  if (it == event->parameters.end()) return kEventParameterNotFoundErr;
  if (it->second.type != type) return kEventParameterTypeErr;
  if (actual_type != nullptr) *actual_type = it->second.type;
  const size_t n = std::min(size, it->second.bytes.size());
  if (actual_size != nullptr) *actual_size = it->second.bytes.size();
  if (data != nullptr && n > 0) std::memcpy(data, it->second.bytes.data(), n);
  return kNoErr;
}

EventTargetRef GetApplicationEventTarget() {
  return target_of(&kApplicationOwner, true);
}

EventTargetRef GetWindowEventTarget(Window* window) {
  if (window == nullptr) return nullptr;
  EventTarget* target = target_of(window, true);
  target->standard = standard_window_event_handler;
  target->standard_user = window;
  return target;
}

EventTargetRef GetControlEventTarget(Control* control) {
  return control != nullptr ? target_of(control, true) : nullptr;
}

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP proc, uint32_t count,
                             const EventTypeSpec* types, void* user, EventHandlerRef* out) {
  if (target == nullptr || proc == nullptr || (count > 0 && types == nullptr)) return kParamErr;
  Targets& t = targets();
  if (++t.last_ref == 0) ++t.last_ref;
  EventHandlerRecord h;
  h.ref = t.last_ref;
  h.proc = proc;
  h.user = user;
  h.types.assign(types, types + count);
  target->handlers.push_back(std::move(h));
  if (out != nullptr) *out = t.last_ref;
  return kNoErr;
}

OSStatus AddEventTypesToHandler(EventHandlerRef handler, uint32_t count,
                                const EventTypeSpec* types) {
  EventHandlerRecord* h = find_handler(handler, nullptr);
  if (h == nullptr || (count > 0 && types == nullptr)) return kParamErr;
  for (uint32_t i = 0; i < count; ++i) {
    const EventTypeSpec& spec = types[i];
    const bool known = std::any_of(h->types.begin(), h->types.end(), [&spec](const auto& t) {
      return t.eventClass == spec.eventClass && t.eventKind == spec.eventKind;
    });
    if (!known) h->types.push_back(spec);
  }
  return kNoErr;
}

OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, uint32_t count,
                                     const EventTypeSpec* types) {
  EventHandlerRecord* h = find_handler(handler, nullptr);
  if (h == nullptr || (count > 0 && types == nullptr)) return kParamErr;
  for (uint32_t i = 0; i < count; ++i) {
    const EventTypeSpec& spec = types[i];
    std::erase_if(h->types, [&spec](const auto& t) {
      return t.eventClass == spec.eventClass && t.eventKind == spec.eventKind;
    });
  }
  return kNoErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler) {
  EventTarget* target = nullptr;
  if (find_handler(handler, &target) == nullptr) return kParamErr;
  std::erase_if(target->handlers,
                [handler](const EventHandlerRecord& h) { return h.ref == handler; });
  return kNoErr;
}

OSStatus CallNextEventHandler(EventHandlerCallRef call, EventRef event) {
  if (call == nullptr || event == nullptr) return kParamErr;
  return run_chain(*call, event);
}

OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target) {
  if (event == nullptr || target == nullptr) return kParamErr;
  EventHandlerCall call{target->owner, {}, false};
  for (auto it = target->handlers.rbegin(); it != target->handlers.rend(); ++it)
    if (it->Serves(*event)) call.rest.push_back(it->ref);
  RetainEvent(event);
  const OSStatus status = run_chain(call, event);
  ReleaseEvent(event);
  return status;
}

size_t event_handler_count(EventTargetRef target) {
  return target != nullptr ? target->handlers.size() : 0;
}

size_t event_handler_type_count(EventHandlerRef handler) {
  const EventHandlerRecord* h = find_handler(handler, nullptr);
  return h != nullptr ? h->types.size() : 0;
}

void dispose_event_target(const void* owner) {
  targets().by_owner.erase(owner);
}

void reset_event_targets_for_tests() {
  targets() = Targets{};
}

// ---- Mouse primitives ---------------------------------------------------------

namespace {

// Takes one pending dragged event into the last mouse location; false when
// the next mouse event is an up or none is pending.
bool take_dragged() {
  const std::optional<PointerEvent> next = PeekPendingMouseEvent(kMouseDragged, kMouseUp);
  if (!next || next->kind == kMouseUp) return false;
  if (const std::optional<PointerEvent> moved = TakePendingMouseEvent(kMouseDragged))
    note_taken_pointer_event(*moved);
  return true;
}

}  // namespace

bool StillDown() {
  wait_for_display_pointer_input();
  while (take_dragged()) {
  }
  const std::optional<PointerEvent> next = PeekPendingMouseEvent(kMouseDragged, kMouseUp);
  // On a display the drags just taken leave the button down until its
  // release comes; headless, input that ran out counts as the release.
  if (!next) return CurrentDisplayDriver() != nullptr && IsMouseButtonDown();
  return next->kind != kMouseUp;
}

bool DragWindow(Window* window, QDPoint start, const RegionRect& limit) {
  if (window == nullptr) return false;
  const RegionRect origin = window->bounds;
  bool moved = false;
  // On a display the drags come while the button is held: wait for each,
  // or the drag would end before the first one arrived.
  for (;;) {
    wait_for_display_pointer_input();
    if (!take_dragged()) break;
    QDPoint now{};
    GetGlobalMouse(&now);
    if (now.h < limit.left || now.h >= limit.right || now.v < limit.top || now.v >= limit.bottom)
      continue;
    const int32_t dh = now.h - start.h, dv = now.v - start.v;
    QDRect proposed{clamp_to_int16(origin.top + dv), clamp_to_int16(origin.left + dh),
                    clamp_to_int16(origin.bottom + dv), clamp_to_int16(origin.right + dh)};
    EventRef event = nullptr;
    CreateEvent(kEventClassWindow, kEventWindowBoundsChanging, &event);
    SetEventParameter(event, kEventParamDirectObject, typeWindowRef, window);
    SetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, proposed);
    SendEventToEventTarget(event, GetWindowEventTarget(window));
    GetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, &proposed);
    ReleaseEvent(event);
    const RegionRect next{proposed.left, proposed.top, proposed.right, proposed.bottom};
    if (next != window->bounds) {
      window->bounds = next;
      moved = true;
    }
  }
  return moved;
}

bool WaitMouseMoved(QDPoint start_global) {
  if (!take_dragged()) return false;
  QDPoint now{};
  GetGlobalMouse(&now);
  return now != start_global;
}

void GetGlobalMouse(QDPoint* where) {
  if (where == nullptr) return;
  int32_t h = 0, v = 0;
  LastMouseLocation(&h, &v);
  *where = QDPoint{clamp_to_int16(v), clamp_to_int16(h)};
}

void GetWindowMouse(Window* window, QDPoint* where) {
  if (where == nullptr) return;
  int32_t h = 0, v = 0;
  LastMouseLocation(&h, &v);
  if (window != nullptr) GlobalToLocal(window, &h, &v);
  *where = QDPoint{clamp_to_int16(v), clamp_to_int16(h)};
}

uint32_t GetCurrentKeyModifiers() {
  return CurrentModifiers();
}

namespace {

OSStatus send_mouse_event(Window* window, uint32_t kind, int32_t h, int32_t v, uint32_t click_count,
                          uint32_t modifiers) {
  set_last_mouse_location(h, v);
  update_mouse_tracking_regions(h, v);
  EventRef event = nullptr;
  CreateEvent(kEventClassMouse, kind, &event);
  const HIPoint global{float(h), float(v)};
  SetEventParameter(event, kEventParamMouseLocation, typeHIPoint, global);
  SetEventParameter(event, kEventParamClickCount, typeUInt32, click_count);
  SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, modifiers);
  OSStatus status = kEventNotHandledErr;
  if (window != nullptr) {
    // The location is content-relative, as control rectangles are, so a
    // titled window's hits are not off by its title bar.
    int32_t lh = h, lv = v;
    GlobalToLocal(window, &lh, &lv);
    SetEventParameter(event, kEventParamWindowMouseLocation, typeQDPoint,
                      QDPoint{clamp_to_int16(lv), clamp_to_int16(lh)});
    SetEventParameter(event, kEventParamDirectObject, typeWindowRef, window);
    status = SendEventToEventTarget(event, GetWindowEventTarget(window));
  }
  if (status == kEventNotHandledErr)
    status = SendEventToEventTarget(event, GetApplicationEventTarget());
  ReleaseEvent(event);
  return status;
}

}  // namespace

OSStatus SendMouseEvent(uint32_t kind, int32_t h, int32_t v, uint32_t click_count,
                        uint32_t modifiers) {
  Window* window = nullptr;
  if (FindWindow(h, v, &window) != kInContent) window = nullptr;
  return send_mouse_event(window, kind, h, v, click_count, modifiers);
}

OSStatus SendMouseEventToWindow(Window* window, uint32_t kind, int32_t h, int32_t v,
                                uint32_t click_count, uint32_t modifiers) {
  return send_mouse_event(window, kind, h, v, click_count, modifiers);
}

}  // namespace bw::platform
