// Writing rows and columns of a picture through the canvas selection, the
// per-thread row buffers those writers and the display compositor share, a
// masked rectangle copy between colour planes, and rows as they were before
// the change in progress.
//
// Blend weight: a mask (canvas) or transparency (layer) byte m weighs the old
// pixel by m x 257 used as 15 bits, so m = 0 takes the new colour exactly and
// m = 255 keeps the old one exactly.
//
// Row buffers: each thread of the team owns one block split into four buffers
// (a to d). ensure_row_buffers replaces every thread's block and runs only
// outside parallel regions; a writer whose own buffers are short grows only
// its own thread's block, so writers are safe on compositing worker threads.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

class picture;
class canvas;
class TilePictureRef;

// Makes the per-thread buffer table (once, sized by the thread count at that
// moment); the buffers themselves stay null until ensure_row_buffers.
void init_row_buffer_table();
// Every thread's block replaced by one of 4 x n pixels. False inside a
// parallel region (nothing changes) and on allocation failure (that thread
// and the later ones are left without buffers).
bool ensure_row_buffers(int32_t n);
// The calling thread's buffers (null before it has any) and capacity.
uint32_t* row_buffer_a();
uint32_t* row_buffer_b();
uint32_t* row_buffer_c();
uint32_t* row_buffer_d();
int32_t row_buffer_capacity();
// Frees every block and the table (shutdown, tests).
void free_row_buffers();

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
