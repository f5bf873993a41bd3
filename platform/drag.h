// Drag sessions between windows of the toolbox: a drag holds items, each a
// list of typed flavour blobs (four-character types, as the clipboard's),
// the drag's attribute bits and the pointer. A window has at most one
// tracking handler and one receive handler. The window system delivers a
// drop from another program as a drag whose attributes say it came from
// outside; the headless driver (and the tests) inject one with
// inject_drag_drop, which plays the tracking messages and then the receive.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace bw::platform {

// Flavour flags.
inline constexpr uint32_t kFlavorSenderOnly = 1;
// Drag attributes.
inline constexpr uint32_t kDragHasLeftSenderWindow = 1;
inline constexpr uint32_t kDragInsideSenderApplication = 2;
inline constexpr uint32_t kDragInsideSenderWindow = 4;
// Tracking messages.
inline constexpr int16_t kDragTrackingEnterHandler = 1;
inline constexpr int16_t kDragTrackingEnterWindow = 2;
inline constexpr int16_t kDragTrackingInWindow = 3;
inline constexpr int16_t kDragTrackingLeaveHandler = 4;
inline constexpr int16_t kDragTrackingLeaveWindow = 5;
// The receive handler refused the drop: the drag animates back.
inline constexpr int16_t kDragNotAcceptedErr = -1857;
inline constexpr int16_t kBadDragFlavorErr = -1852;

struct DragFlavor {
  uint32_t type = 0;
  uint32_t flags = 0;
  std::vector<uint8_t> data;
};
struct DragItem {
  std::vector<DragFlavor> flavors;
  const DragFlavor* find(uint32_t type) const;
};
struct Drag {
  std::vector<DragItem> items;
  uint32_t attributes = 0;
  int32_t h = 0, v = 0;  // the pointer, global
  // Whether a handler shows the drop highlight now.
  bool highlight_shown = false;
};

using DragTrackingHandler = int16_t (*)(int16_t message, WindowRef window, void* ref, Drag* drag);
using DragReceiveHandler = int16_t (*)(WindowRef window, void* ref, Drag* drag);

void InstallTrackingHandler(DragTrackingHandler handler, WindowRef window, void* ref);
void InstallReceiveHandler(DragReceiveHandler handler, WindowRef window, void* ref);
void RemoveDragHandlers(WindowRef window);
void ShowDragHilite(Drag* drag);
void HideDragHilite(Drag* drag);

// Plays a drop on the window: enter handler, enter window, in window,
// leave window, leave handler, then the receive handler. The receive
// handler's answer (kDragNotAcceptedErr without one).
int16_t inject_drag_drop(WindowRef window, Drag* drag);

void reset_drag_handlers_for_tests();

}  // namespace bw::platform
