// The eight handles of the selected layers, the tools' first look at every
// press: a drag on one scales, rotates or skews the current layer, a
// reference layer by changing only its transform, a shape or a text layer
// through its kind's own drags (FloaterKinds.h). Also the Set Transform and
// Place dialogs as controllers over their values.
//
// Handles: 0 bottom-left, 1 left middle, 2 top-left, 3 top middle,
// 4 top-right, 5 right middle, 6 bottom-right, 7 bottom middle; each hit
// and drawn as a 7 x 7 view-pixel square around its point.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/LayerTransform.h"
#include "app/document/model/Picture.h"
#include "app/document/view/Rulers.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/toolbox/tablet.h"

using bw::platform::kModifierCommand;
using bw::platform::kModifierShift;

// The handle points (16.16 canvas) of a layer by its kind: a shape's
// outline bounds; a group of only shapes its bounds (the far sides one pixel
// in); a margin reference layer its source rectangle through its transform;
// a text layer the corners of its layout box, the sides' middles between
// them. False when the layer shows no handles (any other kind, hidden or
// locked, or an empty box).
bool layer_handle_points(const cruiser* l, LongPoint out[8]);
// The same for margin reference layers only.
bool reference_handle_points(const layer* l, LongPoint out[8]);
// The 7 x 7 square of a handle at a view point.
QDRect handle_square(QDPoint at);
// The handle of `l` under the view point (tested 2, 4, 0, 6, 3, 1, 5, 7),
// or -1.
int handle_at(const canvas* c, const cruiser* l, QDPoint view_point);
// The handle under the view point among the selected layers of `c`, the
// first found in the selection walk: its index in *index (-1 when none).
bool find_transform_handle(const canvas* c, QDPoint view_point, int* index);

void reset_transform_handles_for_tests();

// The undo operation of a text layer's handle drag (its parameters change).
inline constexpr int16_t kUndoTextHandleDrag = 314;

// A press on the layer handles as the tools hand it down. The shape and
// text drags take the tools' own event record and follow the pointer
// themselves; the reference drags read their samples from a source.
struct HandlePress {
  canvas* document = nullptr;
  QDPoint where{};         // view pixels
  QDPoint global_where{};  // screen pixels
  uint32_t modifiers = 0;
  const void* tool_event = nullptr;  // null: no shape or text drag
};

// The common first step of a tool's mouse-down: a press on a handle of a
// selected layer runs the drag of the current layer's kind to the release
// (the Command key rotates at a corner or skews at a side, Shift keeps a
// corner scale proportional) and answers true; anything else answers false
// and is left to the tool. `drag` null: the samples come from the pointer.
bool transform_handle_mouse_down(const HandlePress& press, MouseEventSource* drag = nullptr);
// The same for a reference layer's drag from a view point.
bool transform_handle_mouse_down(canvas* c, QDPoint where, uint16_t modifiers,
                                 MouseEventSource* drag);
// The drags themselves (the layer is the canvas's current reference layer).
void drag_scale_handle(canvas* c, layer* l, int handle, QDPoint where, bool proportional,
                       MouseEventSource* drag);
void drag_rotate_handle(canvas* c, layer* l, QDPoint where, MouseEventSource* drag);
void drag_skew_handle(canvas* c, layer* l, int handle, QDPoint where, MouseEventSource* drag);

// The Set Transform dialog's values and its OK.
class SetTransformDialog {
 public:
  // False when the current layer is not a reference layer.
  bool open(canvas* c);
  double h_scale_percent = 100, v_scale_percent = 100;
  double angle_degrees = 0, slant_degrees = 0;
  bool proportional = true;
  bool retain_mask = false;
  bool bilinear = false;
  // Scales accept 1..1000 %; proportional copies one into the other.
  bool set_h_scale(double percent);
  bool set_v_scale(double percent);
  // A slant within 10 degrees of +-90 (or +-270), ends included, has no
  // usable matrix.
  static bool slant_acceptable(double degrees);
  // Applies the values keeping the source centre in place; false (beep,
  // the dialog stays open) for a refused slant.
  bool ok();

 private:
  canvas* canvas_ = nullptr;
  layer* layer_ = nullptr;
};

// The Place dialog's values: scales in percent (0.1 to 1000, the other
// following with proportional on), retain-mask and pyramid; place() puts
// the picture in at the clicked view point (or the view centre).
class PlaceDialog {
 public:
  // The fit scale (16.16, at most 1.0): nine tenths of the visible part.
  static int32_t fit_scale(int32_t visible_width, int32_t visible_height, int32_t picture_width,
                           int32_t picture_height);
  // The placed frame in view pixels, centred on (0, 0).
  static QDRect frame_for(int32_t width, int32_t height, int32_t sx, int32_t sy, int32_t zoom);
  PlaceDialog(int32_t fit);
  double h_percent, v_percent;
  bool proportional = true;
  bool retain_mask = false;
  bool pyramid = false;
  bool set_h_percent(double percent);
  bool set_v_percent(double percent);
  // Places the picture (owned from here on) centred at `centre` (view
  // pixels) of `view`; false on a bad scale (the picture is released).
  bool place(picture* p, const EditArea* view, QDPoint centre, const TVXStringUTF8& name);
};

// --- Rectangle helpers of the older core ({top, left, bottom, right}) ---
// True when the rectangles overlap (touching edges do not).
bool rects_intersect(const QDRect& a, const QDRect& b);
void offset_rect_vh(QDRect* r, int16_t dh, int16_t dv);
void inset_rect_hv(QDRect* r, int16_t dh, int16_t dv);
// b := the union of a and b / the intersection (no emptiness test: disjoint
// rectangles give an inverted one).
void union_rect_into(const QDRect& a, QDRect* b);
void sect_rect_into(const QDRect& a, QDRect* b);
// Every side of r outside `limit` moves onto limit's side, and the same side
// of `companion` moves by the same amount.
void clip_rect_pair(QDRect* r, QDRect* companion, const QDRect& limit);
