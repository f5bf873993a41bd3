// Pixel handles: the relocatable images of the older interface code (icons,
// swatches, previews of the palettes, selectors and libraries). A block
// holds the rectangle header {top, left, bottom, right} (16-bit, top and
// left 0 when made here) and then height x width 32-bit pixels (blue in
// bits 0-7, green 8-15, red 16-23, bits 24-31 a transparency or mask byte
// that the colour routines keep); a byte handle holds one byte a pixel
// (layout and rectangle operations in app/document/compositing/PixelBlocks.h).
//
// Every allocation here first asks the tile store for room and then lets it
// re-establish its reserve; when room or memory is lacking the result is
// null and nothing is reported (the caller goes without the image).
//
// The scratch block is one shared image lent to one borrower at a time,
// 314,984 bytes at first, halved while it cannot be allocated, never freed.
// A loan carries a ticket: only the current loan's ticket releases it.
//
// The icon text form (custom palette files) has carriage-return line ends:
// "Has Icon", the block size, top, bottom, left, right, then the pixels in
// lower-case hexadecimal, ten a line; or the single line "No Icon". A text
// whose size does not match its header is refused.
//
// Main thread only, never inside a parallel region.
#pragma once

#include <cstdint>

#include "platform/os/memory.h"
#include "platform/toolbox/qd.h"

class picture;
struct PixMap;
struct PixmapDescriptor;
struct LegacyPort;

// A block of height x width 32-bit pixels (uncleared); null when room or
// memory is lacking or a side is negative.
bw::platform::Handle new_pixel_handle(int16_t height, int16_t width);
// One zeroed byte a pixel.
bw::platform::Handle new_byte_handle(int16_t height, int16_t width);

// The colour-plane pixels within the picture's bounds (its plane read at
// the bounds less its origin); null without a picture or plane.
bw::platform::Handle pixel_handle_from_layer(const picture* layer);
// Bits 24-31 of those pixels, one byte each.
bw::platform::Handle mask_handle_from_layer(const picture* layer);
// The current clone source's pixels within its bounds; null without one.
bw::platform::Handle clone_source_pixel_handle();

// A loan of the scratch block: its pixels with the header set to the
// borrower's size, and the ticket that gives it back. (The older code
// lent the block on a bare flag that anyone could clear; the ticket keeps a
// second user out while the first still draws.)
struct ScratchPixels {
  bw::platform::Handle pixels = nullptr;
  uint32_t ticket = 0;
  explicit operator bool() const { return pixels != nullptr; }
};
// Empty while the block is lent, when the borrower's image does not fit it,
// or when no block can be had.
ScratchPixels borrow_scratch_pixels(int16_t height, int16_t width);
// Ends the loan when `loan` is the current one; false (nothing changes) for
// a stale, foreign or empty loan.
bool release_scratch_pixels(const ScratchPixels& loan);
// The scratch size in bytes (only ever decreases) and whether it is lent.
int32_t scratch_pixels_size();
bool scratch_pixels_lent();

// Describes the handle's pixels (rows of 4 x width bytes, top-down);
// nothing for a null handle or block.
void pixmap_from_pixel_handle(bw::platform::Handle pixels, PixmapDescriptor* out);

// Moves the colour channels of the rectangle {top, left, bottom, right}
// toward `colour` (0xRRGGBB) by weight / 65536 (held to 0..65536): each
// channel c becomes c + floor(weight x (t - c) / 65536); bits 24-31 stay.
// Nothing for a null handle or rectangle, an empty rectangle, or one that
// does not lie inside the handle.
void blend_color_into_pixel_handle(bw::platform::Handle pixels, const int16_t rect[4],
                                   uint32_t colour, int32_t weight);

// The handle itself when it has that size already; else a new handle
// resampled to it (the caller then owns both). Null for a null handle, a
// bad size, no resampler in this process, or a failure.
bw::platform::Handle resize_pixel_handle(bw::platform::Handle pixels, int16_t height,
                                         int16_t width);

// A byte copy of any handle; null for a null handle or on failure.
bw::platform::Handle duplicate_handle(bw::platform::Handle handle);
// True when the resource handle holds its data afterwards. The resource
// files here load a resource whole when it is asked for; a handle asked for
// with loading off stays empty and keeps no way back to its file, so only a
// handle that has its data answers true.
bool load_resource_if_room(bw::platform::Handle resource);

// The icon text form of a handle is the menus' (app/menus/IconText.h:
// `write_icon_text`, `read_icon_text`), which the custom palettes below the
// framework read and write.

// A 32-bit 'ARGB' pixel map of the handle's size over its pixels (not a
// copy); null for a null handle or block.
PixMap* pixmap_for_pixel_handle(bw::platform::Handle pixels);
// Frees the map without the pixels it borrowed, and the handle when given.
void dispose_wrapped_pixmap(PixMap* map, bw::platform::Handle pixels);

// Copies the whole handle into `dest` of the port, scaled to it (nearest
// pixel; a dither copy into 32-bit pixels is a plain copy), within the
// port's clip.
void draw_pixel_handle(bw::platform::Handle pixels, const QDRect& dest, LegacyPort& port);
// The same through a mask pixel handle, when given: per channel, black in
// the mask takes the source and white keeps the port. With dispose_mask the
// mask handle is disposed afterwards.
void draw_pixel_handle_masked(bw::platform::Handle pixels, const QDRect& dest,
                              bw::platform::Handle mask, bool dispose_mask, LegacyPort& port);
// The drawing step of draw_pixel_handle_masked for a map the caller holds
// (not disposed here).
void draw_pixmap_masked(const PixMap* map, const QDRect& dest, bw::platform::Handle mask,
                        bool dispose_mask, LegacyPort& port);

// The current paper grain as a byte handle, and as a pixel handle of the
// blend from `a` to `b` by each grain byte (bits 24-31 clear); null
// without a grain.
bw::platform::Handle grain_byte_handle();
bw::platform::Handle grain_color_handle(uint32_t a, uint32_t b);

// Fills `dest` with `src` repeated in both directions from source row
// dy and column dx (modulo its size; negative offsets wrap too): greys
// (g, g, g) from a byte handle, the low 24 bits from a pixel handle; the
// destination keeps its bits 24-31.
void tile_gray_from_byte_handle(bw::platform::Handle dest, int16_t dx, int16_t dy,
                                bw::platform::Handle src);
void tile_pixel_handle(bw::platform::Handle dest, int16_t dx, int16_t dy, bw::platform::Handle src);

// Where a pixel of `rect` in src has bits 24-31 set, the pixel at the same
// place from `at` in dest becomes 0x00FFFFFF (places outside dest skipped).
void whiten_transparent_pixels(bw::platform::Handle src, const QDRect& rect,
                               bw::platform::Handle dest, QDPoint at);

// Tests: the tile store's room answer (null: the tile store's own), and the
// scratch block and its size as at start.
void set_pixel_handle_room_check_for_tests(bool (*room)(int64_t bytes));
void reset_pixel_handles_for_tests();
