// The selection's state on a document canvas and where an operation paints.
//
// A selection has two forms: the rectangle selection (canvas::target_rect
// with rect_selection set; no mask is consulted) and the mask selection in
// the top byte of every canvas pixel (0 fully selected, 255 not selected; a
// point is inside below 128), shown by the marquee (MarqueeOutline.h).
// Selected friskets count as a selection too. The fields live on the canvas
// (Picture.h): target_rect, paint_target_rect (the target rectangle relative
// to the target layer), marquee_view_rect (target_rect in the view),
// marquee_rect (the mask's bounds), has_marquee and marquee_drawn (cleared
// together), draw_inside, selection_draw_mode (non-zero: draw_limited),
// selection_active, marquee_shown, rect_selection.
//
// Kept here:
// - rect_selection is set only by the rectangle selection maker and cleared
//   by clear_marquee_and_friskets;
// - has_marquee is set by update_marquee_bounds when the bounds are not
//   empty and cleared by clear_marquee_and_friskets and by
//   update_marquee_bounds(null) before it recomputes;
// - a selection is active only while selection_active is set and one of
//   rect_selection, has_marquee or a selected frisket holds.
//
// Every routine answers false or does nothing for a picture that is not a
// document canvas. Main thread only.
#pragma once

#include <cstdint>

#include "app/services/DataSourceBridge.h"
#include "platform/os/signals.h"
#include "rip/GeometryTypes.h"

class canvas;
class cruiser;
class picture;
struct EditArea;

// A picture of kind 0 marked as a document's base picture; null otherwise.
canvas* document_canvas(picture* p);
const canvas* document_canvas(const picture* p);

// The answer of get_paint_target_area.
struct PaintTargetArea {
  // Painting is bounded by target_rect alone (no mask to consult).
  bool rect_only = false;
  // The target is the current layer (else the canvas).
  bool on_layer = false;
  // The strokes go into a mask (the current channel is a mask channel, or a
  // layer's mask while a layer is current).
  bool into_mask = false;
  // The target is a whole, unrestricted area (the canvas, or a whole plain
  // pixel layer).
  bool whole_area = false;
};

// Where a pixel-changing operation paints, setting target_rect,
// paint_target_rect (also the target layer's, for pixel and wet layers) and
// marquee_view_rect. Unless `keep_pieces`, a floating piece of the current
// pixel layer is dropped into it first (the most recent one), or the
// current layer itself when it is a piece, its holder becoming the target.
// Nothing is set for a picture without an edit area.
PaintTargetArea get_paint_target_area(picture* p, bool keep_pieces);

// The frisket drawing mode's limit (modes 1 and 2).
bool draw_limited(const canvas* c);
// The side of the selection that paint on the canvas reaches, from its
// limit and draw_inside: anywhere (mode 0), the outside (mode 1, paint
// weighted by the mask byte m / 255) or the inside (mode 2, by
// (255 - m) / 255, since 0 is fully selected).
enum class SelectionPaintSide : uint8_t { anywhere, outside, inside };
SelectionPaintSide selection_paint_side(const canvas* c);
// Mode 0 draws anywhere; modes 1 and 2 limit drawing to the outside (1) or
// the inside (2) of the selection, make it active and show the marquee.
// The mode is published as data source 223. Not recorded.
void apply_frisket_draw_mode(canvas* c, int16_t mode);

// A frisket of the picture's list is selected; one carries flag 0x0002.
bool has_selected_frisket(const picture* p);
bool has_flagged_frisket(const picture* p);
// A selection is active; `is_rect` (may be null) says it is the rectangle
// selection.
bool has_active_selection(const picture* p, bool* is_rect);
// The current document's: 0 none, 1 the rectangle selection, 2 a mask or
// frisket selection.
int16_t selection_kind();

// The selection rectangle for the Info display ({0, 0, 0, 0} without a
// selection, target_rect for the rectangle, marquee_rect otherwise), and
// `live` while one is dragged out. The tools publish it.
inline bw::signals::Signal<InfoRect, bool> selection_info_changed{"selection_info_changed"};
void update_selection_info(bool live);

// Shows or hides the marquee of the view's document (command condition 19).
// The first show of a document whose outline was never made computes it
// from the whole mask.
void set_marquee_visible(EditArea* view, bool shown);
// Clears the mask inside the marquee's bounds, the marquee and
// rect_selection, and frees every frisket of the document.
void clear_marquee_and_friskets(picture* p);
// Recomputes the outline and bounds of the mask: of the whole mask without
// `rect`, else within the bounds grown to cover `rect`.
void update_marquee_bounds(canvas* c, const QDRect* rect);
// Sets the mask inside the rectangle (clipped to the canvas) to 255.
void clear_mask_rect(canvas* c, const QDRect& rect);

// Ends an active selection: the marquee and outlines hidden, drawing mode
// 0, the Info display told, and the deselect record (type 30, flags 1)
// written.
void deselect_document(picture* p);
// Whether the canvas pixel lies in the selection: with draw_limited and
// rect_selection by target_rect (`is_rect` 1), else by the mask while a
// mask or frisket selection is active (`is_rect` 0); false otherwise.
bool point_in_selection(const picture* p, QDPoint pixel, bool* is_rect);

// --- View geometry shared by the selection and layer tools.
// A packed point (vertical in the high 16 bits, horizontal in the low,
// each sign-extended).
void point_from_long(int32_t packed, int32_t* v, int32_t* h);
// With the view scale s (16.16): picture pixels a screen pixel covers (1 at
// 100 % and above, 65536 / s rounded below), and screen pixels a picture
// pixel covers (1 at 100 % and below).
int32_t view_pixels_per_screen_pixel(const canvas* c);
int32_t view_screen_pixels_per_pixel(const canvas* c);
// The view rectangle covering the floater's outline, grown by 4 pixels for
// shapes, groups, plug-in layers and pixel layers being transformed, by 2
// otherwise; false without a floater or a view of a canvas.
bool picture_rect_to_view_bounds(const EditArea* view, const cruiser* floater, QDRect* out);
