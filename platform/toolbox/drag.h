// Drag sessions between windows of the toolbox: a drag holds items, each a
// list of typed flavour blobs (four-character types, as the clipboard's),
// the drag's attribute bits and the pointer. A window has at most one
// tracking handler and one receive handler. The window system delivers a
// drop from another program as a drag whose attributes say it came from
// outside; the headless driver (and the tests) inject one with
// inject_drag_drop, which plays the tracking messages and then the receive.
//
// An in-process drag (NewDrag ... TrackDrag) runs the same model as a
// modal loop over the pointer queue: while the mouse moves, controls with
// drag tracking in windows with automatic control drag tracking receive
// kEventControlDragEnter, ...Within, ...Leave and, when the one under the
// release said it would accept, ...Receive; a window without such a control
// gets its tracking and receive handlers as above. Headless, the drag ends
// by a release where the mouse was last seen when input runs out. Drags to
// and from other programs' windows are not supported.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/endian.h"
#include "platform/toolbox/appleevents.h"
#include "platform/toolbox/cg/argb_image.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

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

// Flavours that cross the boundary to other programs, by the MIME type the
// window system's drag protocol names them with: pictures as PNG files,
// files as a list of URIs, and a brush entry of this application.
inline constexpr uint32_t kFlavorPNG = FourCC("PNGf");
inline constexpr uint32_t kFlavorFileURIs = FourCC("furl");
inline constexpr uint32_t kFlavorBrushEntry = FourCC("brus");
// 0 for a type without a flavour; null for a flavour without a type.
uint32_t DragFlavorForMimeType(std::string_view mime);
const char* MimeTypeForDragFlavor(uint32_t flavor);
// The local files of a text/uri-list: "file:" URIs with no host or
// "localhost", percent-decoded, absolute; comment lines, other schemes and
// paths holding a NUL are left out.
std::vector<std::string> FilePathsFromUriList(const std::vector<uint8_t>& list);

// Behaviours: the image zooms back to the start when the drop fails.
inline constexpr uint32_t kDragBehaviorZoomBackAnimation = 2;

struct DragFlavor {
  uint32_t type = 0;
  uint32_t flags = 0;
  std::vector<uint8_t> data;
};
struct DragItem {
  uint32_t reference = 0;  // the item reference number of an in-process drag
  std::vector<DragFlavor> flavors;
  const DragFlavor* find(uint32_t type) const;
};
struct Drag {
  std::vector<DragItem> items;
  uint32_t attributes = 0;
  int32_t h = 0, v = 0;  // the pointer, global
  // Whether a handler shows the drop highlight now.
  bool highlight_shown = false;
  // What the receiver did with the drop (kDragActionNothing: no drop).
  uint32_t drop_action = 0;
  // The translucent image drawn under the mouse while the drag runs (empty:
  // none), its top-left corner offset from the mouse, and its flags.
  cg::ArgbImage image;
  float image_dx = 0, image_dy = 0;
  uint32_t image_flags = 0;
  bool tracking = false;  // TrackDrag runs
  // kDragBehavior... bits; a failed drop animates back unless switched off.
  uint32_t behaviors = kDragBehaviorZoomBackAnimation;
};
using DragRef = Drag*;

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

// ---- In-process drags -------------------------------------------------------

inline constexpr OSStatus kDragNotFoundErr = -1850;  // unknown drag reference
inline constexpr OSStatus kCantGetFlavorErr = -1854;
inline constexpr OSStatus kDuplicateFlavorErr = -1853;
inline constexpr uint32_t kDragActionNothing = 0;
inline constexpr uint32_t kDragActionGeneric = 1;
inline constexpr uint32_t kDragOpaqueTranslucency = 3;
// Event parameters of the control drag events.
inline constexpr uint32_t kEventParamDragRef = 0x64726167;                 // 'drag'
inline constexpr uint32_t typeDragRef = 0x64726167;                        // 'drag'
inline constexpr uint32_t kEventParamControlWouldAcceptDrop = 0x636C6467;  // 'cldg'
inline constexpr uint32_t typeBoolean = 0x626F6F6C;                        // 'bool'

OSStatus NewDrag(DragRef* out);
// kDragNotFoundErr for a drag NewDrag did not make (or already disposed).
OSStatus DisposeDrag(DragRef drag);
// Adds a flavour to the item of that reference (made on first use);
// kDuplicateFlavorErr when the item has the type already.
OSStatus AddDragItemFlavor(DragRef drag, uint32_t item, uint32_t type, const void* data,
                           size_t size, uint32_t flags);
OSStatus CountDragItems(DragRef drag, uint16_t* count);
// Items are numbered from 1; kBadDragFlavorErr out of range.
OSStatus GetDragItemReferenceNumber(DragRef drag, uint16_t index, uint32_t* item);
OSStatus CountDragItemFlavors(DragRef drag, uint32_t item, uint16_t* count);
OSStatus GetFlavorType(DragRef drag, uint32_t item, uint16_t index, uint32_t* type);
OSStatus GetFlavorDataSize(DragRef drag, uint32_t item, uint32_t type, size_t* size);
// Copies at most *size bytes from `offset`; *size becomes the count copied.
OSStatus GetFlavorData(DragRef drag, uint32_t item, uint32_t type, void* buffer, size_t* size,
                       uint32_t offset);
// The mouse, global; `pinned` (may be null) gets the same point.
OSStatus GetDragMouse(DragRef drag, QDPoint* mouse, QDPoint* pinned);
OSStatus SetDragDropAction(DragRef drag, uint32_t action);
OSStatus GetDragDropAction(DragRef drag, uint32_t* action);
OSStatus ChangeDragBehaviors(DragRef drag, uint32_t set, uint32_t clear);

// A copy of the image is drawn with its top-left corner at the mouse plus
// `offset`; kParamErr for an empty image.
OSStatus SetDragImageWithCGImage(DragRef drag, const cg::ArgbImage& image, const HIPoint& offset,
                                 uint32_t flags);
// Runs the drag from the press of `start` until the mouse is released (see
// above). The window under the press is the sender window: while the mouse
// is in it the drag is inside the sender window, and once the mouse has been
// elsewhere the drag has left it. noErr when a receiver took the drop, kUserCanceledErr otherwise.
// Event-loop timers fire while it runs.
OSStatus TrackDrag(DragRef drag, const EventRecord* start, const Region* region);
// The drag TrackDrag runs now (null: none), for the compositor's image.
DragRef tracking_drag();

// Control drag tracking: a control takes the drag events only with its own
// switch on and its window's automatic tracking on.
OSStatus SetControlDragTrackingEnabled(ControlRef control, bool enabled);
bool IsControlDragTrackingEnabled(ControlRef control);
OSStatus SetAutomaticControlDragTrackingEnabledForWindow(WindowRef window, bool enabled);
bool IsAutomaticControlDragTrackingEnabledForWindow(WindowRef window);

// Theme cursors: the arrow and the copy arrow.
inline constexpr int16_t kThemeArrowCursor = 0;
inline constexpr int16_t kThemeCopyArrowCursor = 1;
OSStatus SetThemeCursor(int16_t cursor);

void reset_drag_handlers_for_tests();

}  // namespace bw::platform
