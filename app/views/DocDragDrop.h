// Drops on the document windows: layers dragged inside the application
// (the sender-only 'PFLT' flavour) move when dropped back on their own
// window and are copied into another document window; the palettes take a
// layer drop without doing anything, so it does not animate back.
//
// A picture from another program (a PNG, or a QuickDraw picture while the
// picture reader is in this process) and a dropped picture file (a list of
// local files, each a PNG or, with the reader, a .pict/.pct file) become new
// layers centred at the drop point, each its own undo step. Only what can
// be read is highlighted: a file that is not a picture refuses the whole
// drag, so nothing is highlighted and then ignored.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/selection/LayerAdjuster.h"
#include "platform/os/endian.h"
#include "platform/toolbox/drag.h"

class canvas;
class BwrkEditArea;
class layer;

namespace bw::views {

inline constexpr uint32_t kLayerFlavor = kLayerDragFlavor;
inline constexpr int16_t kUndoNewLayer = 3;
inline constexpr int16_t kUndoNewLayerCode = 39;

// What the drag source (the layer adjuster) tells the drop: the document
// the layers come from and the drag's start point (global); cleared after
// every receive.
// The state itself is the layer adjuster's, which starts the drag.
using DocumentDragState = ::DocumentDragState;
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

// A new layer of the picture (PNG bytes, or a QuickDraw picture), null when
// it cannot be read or is too large.
layer* layer_from_dropped_picture(uint32_t flavor, const std::vector<uint8_t>& bytes);
// The picture layer added to `target` with its centre at the picture point
// (h, v), current, one undo step (kind 3, code 39), the layer adjuster
// chosen.
void add_dropped_layer(canvas* target, layer* l, int32_t h, int32_t v);

// The outline of a layer dragged over `area`: a frame of the picture
// rectangle's size in the view, centred on the view point (h, v), two
// pixels wide in a grey pattern, drawn by inverting pixels (drawn again it
// is gone). The tracking handler shows it while layers are dragged over a
// document window and takes it away when they leave or drop.
void draw_layer_drag_feedback(BwrkEditArea& area, int32_t h, int32_t v, const QDRect& layer_rect);

int16_t palette_drag_tracking_handler(int16_t message, bw::platform::WindowRef window, void* ref,
                                      bw::platform::Drag* drag);
// 0 when the first item is a layer, else kBadDragFlavorErr.
int16_t palette_drag_receive_handler(bw::platform::WindowRef window, void* ref,
                                     bw::platform::Drag* drag);

// The handlers of a document window, installed when its edit area is made.
void install_document_drag_handlers(bw::platform::WindowRef window);

void reset_doc_drag_drop_for_tests();

}  // namespace bw::views
