// Writing rows and columns of a picture through the canvas selection, a
// masked rectangle copy between colour planes, and rows as they were before
// the change in progress.
//
// Blend weight: a mask (canvas) or transparency (layer) byte m weighs the old
// pixel by m x 257 used as 15 bits, so m = 0 takes the new colour exactly and
// m = 255 keeps the old one exactly.
//
// The row buffers the writers use are in RowBuffers.h.
#pragma once

#include <cstdint>

#include "app/document/model/RowBuffers.h"
#include "rip/GeometryTypes.h"

class picture;
class canvas;
class TilePictureRef;

// `count` pixels of the picture's colour plane at (x, y) along a row /
// downwards along a column. With the current canvas's mask_rows clear only
// the colour bytes are written. Otherwise the new pixels are blended with
// the old (`old_pixels`, or read when null) by the canvas mask under them
// (the picture's own top bytes for the canvas; for a layer the canvas pixels
// under it, shifted by its origin), each keeping the old top byte. The new
// row is changed in place. False only when no row buffers can be had.
bool put_layer_row_in_selection(picture* p, int16_t y, int16_t x, int16_t count,
                                uint32_t* new_pixels, const uint32_t* old_pixels);
bool put_layer_column_in_selection(picture* p, int16_t y, int16_t x, int16_t count,
                                   uint32_t* new_pixels, const uint32_t* old_pixels);
// Blends new with old in place (the caller writes the row): by the old
// pixels' own top bytes for the canvas or when the canvas does not limit
// painting by its selection; otherwise by the canvas mask under the layer,
// all four bytes with `whole_pixels`, else the colour bytes keeping the old
// top byte.
bool blend_row_in_selection(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* new_pixels,
                            const uint32_t* old_pixels, bool whole_pixels);

// Copies the source rectangle of Ps's colour plane to (h, v) in Pd's, taking
// the bits of `mask` from the source and the rest from the destination. Both
// ends are clipped to their pictures; an overlapping move inside one picture
// gives the same result as through a separate buffer.
void copy_plane_rect_masked(const QDRect& source, int16_t h, int16_t v, uint32_t mask,
                            picture* from, picture* to);

// `count` pixels of the document's row y from column x as they were when its
// current undo entry was prepared: tiles the entry has saved come from its
// saved colour plane, the others from the live plane of the entry's target
// (its wet plane for a watercolour layer). Without an entry holding a target
// the document's own row is read as it is.
void read_row_before_change(canvas* document, int16_t y, int16_t x, int16_t count,
                            uint32_t* buffer);

// Makes every loaded tile of the plane's tile picture point back at it. The
// owner word of a plane handle is given when the plane is created.
void adopt_plane(TilePictureRef& plane);
// (reserve_tile_memory is in FloaterGeometry.h.)
