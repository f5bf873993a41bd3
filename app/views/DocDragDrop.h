// Drops on the document windows: layers dragged inside the application
// (the sender-only 'PFLT' flavour) move when dropped back on their own
// window and are copied into another document window; the palettes take a
// layer drop without doing anything, so it does not animate back.
//
// Pictures from other programs and picture files are refused at the
// tracking stage (no highlight) until the picture readers take them in:
// a drop that is highlighted and then does nothing would tell the user it
// worked.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/drag.h"
#include "platform/endian.h"

class canvas;

namespace bw::views {

inline constexpr uint32_t kLayerFlavor = bw::platform::FourCC("PFLT");
inline constexpr int16_t kUndoNewLayer = 3;
inline constexpr int16_t kUndoNewLayerCode = 39;

// What the drag source (the layer adjuster) tells the drop: the document
// the layers come from and the drag's start point (global); cleared after
// every receive.
struct DocumentDragState {
  canvas* source = nullptr;
  int32_t start_h = 0, start_v = 0;
};
DocumentDragState& document_drag_state();

// Every item must be a layer of this application while the drag is inside
// it; anything else refuses the whole drag.
bool drag_has_acceptable_items(const bw::platform::Drag& drag);
int16_t document_drag_tracking_handler(int16_t message, bw::platform::WindowRef window, void* ref,
                                       bw::platform::Drag* drag);
// 0, or kDragNotAcceptedErr for a window without a document view.
int16_t document_drag_receive_handler(bw::platform::WindowRef window, void* ref,
                                      bw::platform::Drag* drag);
// The selected layers of `source` (an open group's selected children, a
// closed group whole) copied into `target` at the same picture place, each
// with its undo entry; the last copy becomes current. Nothing for the same
// document or a null one. Answers the number copied.
int32_t copy_selected_layers_to_document(canvas* source, canvas* target);

int16_t palette_drag_tracking_handler(int16_t message, bw::platform::WindowRef window, void* ref,
                                      bw::platform::Drag* drag);
// 0 when the first item is a layer, else kBadDragFlavorErr.
int16_t palette_drag_receive_handler(bw::platform::WindowRef window, void* ref,
                                     bw::platform::Drag* drag);

// The handlers of a document window, installed when its edit area is made.
void install_document_drag_handlers(bw::platform::WindowRef window);

void reset_doc_drag_drop_for_tests();

}  // namespace bw::views
