// The layer adjuster's click: what a press with the layer adjuster (tool 2,
// the Command-key temporary tool, or a selection tool clicking inside the
// selection) means, carried out to the release inside the call.
//
//   - a double click on a shape layer makes the direct selection tool (34)
//     current;
//   - a press inside the selection floats the selected pixels into a new
//     layer (Option: a copy) and moves that;
//   - a press on a layer selects it (Shift toggles) and drags every selected
//     layer; Option drags duplicates (undo 96, record 96), and a floating
//     piece dragged with Option leaves a merged copy in its holder;
//   - a press on nothing drags a rubber band that selects the layers it
//     meets.
//
// A move is one undo entry (undo 32, an offset record per layer) and one
// record 32 {int16 dh, int16 dv}; nothing moves until the pointer leaves the
// 5-pixel square around the press. The pointer is read from the pending
// drags (PressTracking.h); the mouse-up stays queued for the view. The
// handles of the current layer are offered the press by the tool before it
// calls here.
//
// When the pointer leaves the document's window while layers are dragged,
// the rest of the drag is a drag session (platform/toolbox/drag.h) whose drop the
// document windows take: the layers move when dropped back on their own
// window and are copied into another; dropped anywhere else nothing moves.
//
// State: the last click's time and place, kept between clicks for the
// double-click test, and what a drag session tells its drop. Main thread
// only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/toolbox/menus.h"
#include "rip/GeometryTypes.h"

class canvas;
class cruiser;
struct EditArea;
struct ListLinks;

inline constexpr int16_t kUndoLayerMove = 32;
using bw::scriptcore::kRecordLayerOffset;
inline constexpr int16_t kDirectSelectionTool = 34;

struct LayerAdjusterClick {
  LongPoint view_point;    // the press in the view (whole pixels)
  LongPoint global_point;  // the same on the screen
  uint32_t modifiers = 0;  // bw::platform kModifier... bits
  uint32_t when = 0;       // ticks
  bool duplicate = false;  // Option was down
  // Acts on the current layer without a hit test (the temporary tool).
  bool use_current = false;
  // Counts as a press inside the selection.
  bool inside = false;
};

// What a drag of layers out of their window tells the drop: the document
// the layers come from, the drag's start point (global) and the source
// view's area (view coordinates); the drop clears it.
struct DocumentDragState {
  canvas* source = nullptr;
  int32_t start_h = 0, start_v = 0;
  QDRect source_area{0, 0, 0, 0};
};
DocumentDragState& document_drag_state();

// The flavour of a layer dragged out of its window (sender-only, no data).
inline constexpr uint32_t kLayerDragFlavor = 0x50464C54;  // 'PFLT'
// True while a press of the layer adjuster drags layers within their window
// (their indicators are not drawn meanwhile).
bool layer_adjuster_dragging_layers();

// Runs the click on the document (points mapped through its view
// transform) to its release. False without a document.
bool layer_adjuster_click(canvas* document, const LayerAdjusterClick& click);
// The tool context menus' click on a layer (its caller comes with the tool
// context menus): hides the frisket outlines when the press lies inside the
// selection, then runs the layer adjuster's click on the current layer as a
// press inside the selection. False without a document.
bool context_menu_floater_click(canvas* document, LayerAdjusterClick click);

// The topmost layer under the canvas pixel that is not hidden or locked (nor
// in a locked group), or null. Groups are looked into; a transparency-shaped
// pixel layer counts only where its own pixel is not fully transparent (with
// the inverted option: not fully opaque); a layer of opacity 0 never. Shapes
// count within their bounds; text layers where their text or its shadow
// covers the pixel. `group_item` (when given)
// receives the entry the layer selection takes: the closed group holding the
// layer, else the layer.
cruiser* find_layer_at_point(canvas* document, QDPoint pixel, cruiser** group_item);

// The adjuster's context menu picks among the layers under the pointer:
// one item per layer under the canvas pixel, topmost first, by the hit
// test's rules and named by the layer, then the item of string (400, 123);
// item k (from 0) gets command id first_command + k. The menu is then
// inserted as a hierarchical menu. Answers the layers in item order (the
// last item has none).
std::vector<cruiser*> build_layer_pick_menu(bw::platform::MenuRef menu, canvas* document,
                                            QDPoint pixel, uint32_t first_command);
// The topmost layer that is shown, not locked (nor in a locked group), not
// a group, and named exactly `name` (UTF-8), or null.
cruiser* find_layer_by_name(canvas* document, std::string_view name);

// The outline of a layer being dragged, moved by `offset` picture pixels,
// in exclusive-or on the view's surface inside its drawing rectangle (so a
// second call erases it): a pixel, watercolour or liquid-ink layer that is
// transparency-shaped and has friskets draws its friskets' outlines at its
// origin; every other layer its bounds, the right and bottom edges one view
// pixel inside.
void draw_moving_layer_outline(EditArea* view, const cruiser* layer, QDPoint offset);

// Selects (or with `toggle` flips) every layer of `layers` that is not
// hidden or locked and meets the rectangle, open groups entered; the first
// selected layer of the document becomes current, or none.
void select_layers_in_rect(canvas* document, ListLinks* layers, const QDRect& rect, bool toggle);

// (Duplicating the selected layers, which Option asks for, is
// `duplicate_selected_layers` of FloatingSelectionCommands.h.)

// Moves every selected layer by (dh, dv) picture pixels; with `record` one
// undo entry (undo 32) and record 32.
void move_selected_layers(canvas* document, int16_t dh, int16_t dv, bool record);

void reset_layer_adjuster_for_tests();
