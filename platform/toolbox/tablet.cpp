#include "platform/toolbox/tablet.h"

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace bw::platform {

namespace {

struct HandlerEntry {
  int id;
  PointerEventHandler handler;
  void* user;
};

struct PointerState {
  std::deque<PointerEvent> pending;
  std::vector<HandlerEntry> handlers;
  std::vector<HandlerEntry> sample_handlers;
  int nextId = 1;
  bool coalescing = true;
  bool buttonDown = false;
};

PointerState& PointerGlobals() {
  static PointerState state;
  return state;
}

bool IsMouse(const PointerEvent& e, uint32_t kind) {
  return e.eventClass == PointerEventClass::Mouse && e.kind == kind;
}

int AddPointerHandler(std::vector<HandlerEntry>& list, PointerEventHandler handler, void* user) {
  int id = PointerGlobals().nextId++;
  list.push_back({id, handler, user});
  return id;
}

void DropPointerHandler(std::vector<HandlerEntry>& list, int id) {
  std::erase_if(list, [id](const HandlerEntry& h) { return h.id == id; });
}

}  // namespace

int InstallPointerEventHandler(PointerEventHandler handler, void* user) {
  return AddPointerHandler(PointerGlobals().handlers, handler, user);
}

void RemovePointerEventHandler(int id) {
  DropPointerHandler(PointerGlobals().handlers, id);
}

int InstallPointerSampleHandler(PointerEventHandler handler, void* user) {
  return AddPointerHandler(PointerGlobals().sample_handlers, handler, user);
}

void RemovePointerSampleHandler(int id) {
  DropPointerHandler(PointerGlobals().sample_handlers, id);
}

void PostPointerEvent(const PointerEvent& event) {
  auto& s = PointerGlobals();
  for (const auto& h : s.sample_handlers) h.handler(event, h.user);
  if (IsMouse(event, kMouseDown)) s.buttonDown = true;
  if (IsMouse(event, kMouseUp)) s.buttonDown = false;
  // A pen sample is never folded into another: its pressure and tilt are
  // part of the stroke, where a hover position only says where the mouse is.
  if (s.coalescing && !s.pending.empty() &&
      (IsMouse(event, kMouseMoved) || IsMouse(event, kMouseDragged)) &&
      IsMouse(s.pending.back(), event.kind) && !event.hasPoint && !s.pending.back().hasPoint) {
    s.pending.back() = event;
    return;
  }
  s.pending.push_back(event);
}

void DispatchPointerEvent(const PointerEvent& event) {
  // A handler may install or remove handlers: walk a copy.
  std::vector<HandlerEntry> handlers = PointerGlobals().handlers;
  for (const auto& h : handlers) h.handler(event, h.user);
}

bool DispatchNextPointerEvent() {
  auto& s = PointerGlobals();
  if (s.pending.empty()) return false;
  PointerEvent e = std::move(s.pending.front());
  s.pending.pop_front();
  DispatchPointerEvent(e);
  return true;
}

std::optional<PointerEvent> TakeNextPointerEvent() {
  return TakePointerEventAt(0);
}

std::optional<PointerEvent> PeekPointerEventAt(size_t index) {
  const auto& pending = PointerGlobals().pending;
  if (index >= pending.size()) return std::nullopt;
  return pending[index];
}

std::optional<PointerEvent> TakePointerEventAt(size_t index) {
  auto& pending = PointerGlobals().pending;
  if (index >= pending.size()) return std::nullopt;
  const auto at = pending.begin() + std::ptrdiff_t(index);
  PointerEvent e = *at;
  pending.erase(at);
  DispatchPointerEvent(e);
  return e;
}

std::optional<PointerEvent> PeekPendingMouseEvent(uint32_t kindA, uint32_t kindB) {
  for (const auto& e : PointerGlobals().pending)
    if (IsMouse(e, kindA) || IsMouse(e, kindB)) return e;
  return std::nullopt;
}

std::optional<PointerEvent> TakePendingMouseEvent(uint32_t kind) {
  auto& p = PointerGlobals().pending;
  for (auto it = p.begin(); it != p.end(); ++it)
    if (IsMouse(*it, kind)) {
      PointerEvent e = *it;
      p.erase(it);
      return e;
    }
  return std::nullopt;
}

uint32_t PendingPointerEventCount() {
  return uint32_t(PointerGlobals().pending.size());
}

void SetMouseCoalescingEnabled(bool enabled) {
  PointerGlobals().coalescing = enabled;
}
bool IsMouseCoalescingEnabled() {
  return PointerGlobals().coalescing;
}

bool IsMouseButtonDown() {
  return PointerGlobals().buttonDown;
}
void SetMouseButtonDown(bool down) {
  PointerGlobals().buttonDown = down;
}

int16_t SendTabletDriverRequest(uint32_t, uint32_t) {
  return kTabletDriverUnavailable;
}

void reset_pointer_events_for_tests() {
  auto& s = PointerGlobals();
  s.pending.clear();
  s.handlers.clear();
  s.sample_handlers.clear();
  s.coalescing = true;
  s.buttonDown = false;
}

}  // namespace bw::platform
