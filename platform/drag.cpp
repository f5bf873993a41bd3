#include "platform/drag.h"

#include <map>

namespace bw::platform {
namespace drag_detail {

struct Handlers {
  DragTrackingHandler tracking = nullptr;
  void* tracking_ref = nullptr;
  DragReceiveHandler receive = nullptr;
  void* receive_ref = nullptr;
};
std::map<WindowRef, Handlers>& handlers() {
  static std::map<WindowRef, Handlers> table;
  return table;
}

}  // namespace drag_detail

const DragFlavor* DragItem::find(uint32_t type) const {
  for (const DragFlavor& f : flavors)
    if (f.type == type) return &f;
  return nullptr;
}

void InstallTrackingHandler(DragTrackingHandler handler, WindowRef window, void* ref) {
  auto& h = drag_detail::handlers()[window];
  h.tracking = handler;
  h.tracking_ref = ref;
}

void InstallReceiveHandler(DragReceiveHandler handler, WindowRef window, void* ref) {
  auto& h = drag_detail::handlers()[window];
  h.receive = handler;
  h.receive_ref = ref;
}

void RemoveDragHandlers(WindowRef window) {
  drag_detail::handlers().erase(window);
}

void ShowDragHilite(Drag* drag) {
  if (drag != nullptr) drag->highlight_shown = true;
}

void HideDragHilite(Drag* drag) {
  if (drag != nullptr) drag->highlight_shown = false;
}

int16_t inject_drag_drop(WindowRef window, Drag* drag) {
  const auto it = drag_detail::handlers().find(window);
  if (it == drag_detail::handlers().end() || drag == nullptr) return kDragNotAcceptedErr;
  const drag_detail::Handlers h = it->second;
  if (h.tracking != nullptr) {
    for (int16_t m : {kDragTrackingEnterHandler, kDragTrackingEnterWindow, kDragTrackingInWindow})
      h.tracking(m, window, h.tracking_ref, drag);
  }
  // The highlight as the pointer left it is what the user saw at the drop.
  const bool highlighted = drag->highlight_shown;
  if (h.tracking != nullptr) {
    h.tracking(kDragTrackingLeaveWindow, window, h.tracking_ref, drag);
    h.tracking(kDragTrackingLeaveHandler, window, h.tracking_ref, drag);
  }
  drag->highlight_shown = highlighted;
  return h.receive != nullptr ? h.receive(window, h.receive_ref, drag) : kDragNotAcceptedErr;
}

void reset_drag_handlers_for_tests() {
  drag_detail::handlers().clear();
}

}  // namespace bw::platform
