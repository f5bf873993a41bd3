// Pixel operations through the selection mask (the top byte of every canvas
// pixel: 0 selected, 255 not selected).
//
// Each answers false when a row could not be read or written (the tile
// store is out of memory) or its row buffers could not be had; what was done
// up to then stays. Main thread only.
#pragma once

#include <vector>

#include <initializer_list>

#include <cstdint>

#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

class canvas;
class layer;
class picture;

// Moves the selection mask by whole pixels, keeping every pixel's colour:
// each pixel takes the mask byte of the pixel (dh, dv) away from it, and
// pixels whose source lies outside the canvas become unselected.
bool offset_selection_mask(canvas* document, int32_t dh, int32_t dv);

// Makes the selected pixels of the layer within `area` (canvas
// coordinates) transparent: a fully selected pixel entirely, a partly
// selected one at least as far as it is selected (255 - mask). With
// progress the bar advances row by row.
bool erase_selection_from_layer(canvas* document, layer* l, const QDRect& area,
                                bool with_progress = false);
// After a filter changed `area` of the target (its own coordinates), keeps
// the change only through the selection: each row of the result is blended
// with the row saved in the document's open undo entry.
bool blend_filter_result_through_selection(canvas* document, picture* target, const QDRect& area);
// The same on a mask channel's bytes, each raised toward 255 by the same
// rule; a layer's channel lies over the canvas where the layer does.
struct mask_channel;
bool erase_selection_from_channel(canvas* document, mask_channel* channel, const QDRect& area,
                                  bool with_progress = false);

// Sets `area` (the target's own coordinates, clipped to its planes) to
// `value`, weighted by the selection of the document (the paper colour for
// the canvas, transparent 0xff000000 for a layer). Through the selection a
// layer pixel under mask byte m takes `value` where m is 0 or the pixel is
// already transparent, and otherwise keeps its colour with its transparency
// moved toward value's by m; the canvas blends toward `value` by its own top
// byte. Without `through_selection` the row goes through the document's
// selection-aware row writer. The target's extra planes are cleared in step:
// a watercolour layer's pigment planes and water, a liquid-ink layer's ink
// (each layer's display made again over the area), other targets' depth and
// wet-paint planes. Pixels under mask 255 are never touched.
bool clear_area_through_selection(canvas* document, picture* target, const QDRect& area,
                                  uint32_t value, bool through_selection, bool with_progress);

// Over the current layer's bounds (or `area`, canvas coordinates): every
// pixel's colour bytes set to `colour` keeping its top byte, or every top
// byte cleared. Alert 11, for the caller to show, when the row buffer
// cannot be had; nothing to tell (cancelled()) without a current pixel
// layer.
Status fill_layer_colour_keep_alpha(canvas* document, const QDRect* area, uint32_t colour);
Status make_layer_area_opaque(canvas* document, const QDRect* area);

// The row kernels the selection-aware writers use: d is changed in place
// from s, weighted by a byte (scaled to 16 bits by x 257) of m or s.
//   make_row_opaque                  top byte of d cleared
//   blend_row_by_mask                colour toward s by m's top byte, s's top byte
//   blend_row_by_src_alpha           colour toward s by s's top byte, s's top byte
//   blend_row_argb_by_mask           all four bytes toward s by m's top byte
//   blend_row_argb_by_mask_keep_low  the same, then s's low byte
//   blend_row_argb_by_low            all four bytes toward s by s's low byte, s's low byte
void make_row_opaque(int32_t n, uint32_t* d);
void blend_row_by_mask(int32_t n, uint32_t* d, const uint32_t* s, const uint32_t* m);
void blend_row_by_src_alpha(int32_t n, uint32_t* d, const uint32_t* s);
void blend_row_argb_by_mask(int32_t n, uint32_t* d, const uint32_t* s, const uint32_t* m);
void blend_row_argb_by_mask_keep_low(int32_t n, uint32_t* d, const uint32_t* s, const uint32_t* m);
void blend_row_argb_by_low(int32_t n, uint32_t* d, const uint32_t* s);

// Faults for tests: with row_buffers_before_refusal at n >= 0, the clear and
// fill routines and the float and drop (FloatingSelection.h) cannot have
// their row buffers, as when memory is short, after n more requests succeed.
struct SelectionPixelFaults {
  int32_t row_buffers_before_refusal = -1;
};
// One request for row buffers under those faults: false when refused.
bool row_buffers_granted();
// Row buffers of n words each (at least one); false (nothing made) when
// memory is short or a test refuses them.
bool make_rows(int32_t n, std::initializer_list<std::vector<uint32_t>*> rows);
SelectionPixelFaults& selection_pixel_faults();
