// The images of the inverted-outline brush ghost: the current brush's dab
// rendered at the view's zoom, and the one-pixel outline traced around it.
//
// A ghost image is square, one 32-bit word per pixel, row by row. In a dab
// image the background is 0xFFFFFFFF and a pixel is inside the dab when its
// low byte (blue) is below 128; an outline image is white (0x00FFFFFF) with
// black (0) outline pixels, which the surface's inverting blit turns into
// inverted pixels of the window.
//
// The side follows the dab (2 x the screen radius + 5) but never passes the
// side limit: a huge brush at a high zoom would otherwise ask for an image of
// thousands of pixels a side (radius 375 at 800 % is 6005 x 6005, 144 MB for
// each of the two images) on an ordinary brush change. The limit covers the
// edit area from any pointer inside it, so what is cut off is never seen.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/os/memory.h"

struct brush_variant;
struct EditArea;

namespace Quarn::Brushwerk::BrushCreator {

inline constexpr uint32_t kGhostDabBackground = 0xFFFFFFFFu;
inline constexpr uint32_t kGhostOutlineBackground = 0x00FFFFFFu;
// The side limit without an edit area of known size (or for a smaller
// one): 2 x 1024 + 5, 16 MB.
inline constexpr int32_t kGhostSideLimit = 2053;

struct GhostImage {
  // False until allocated, and again when an allocation failed (the pixel
  // handle is null); a present image may have side 0.
  bool present = false;
  int32_t side = 0;
  std::vector<uint32_t> pixels;

  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(side) + size_t(x)]; }
  // side x side pixels of `fill`; false (and not present) when the memory
  // cannot be had.
  bool Allocate(int32_t new_side, uint32_t fill);
  void Release();
};

// round16: v x 65536 + 0.5, truncated.
int32_t ghost_round16(float v);
// The dab's radius on the screen (16.16) for a view zoom (16.16): the
// variant's radius times the zoom, times 0.9 for the flat dab types.
int32_t ghost_screen_radius(const brush_variant& v, int32_t zoom);
// The image side for a dab type and screen radius (16.16): 1 for
// SinglePixel, (radius + 1) x 2 for StaticBristle, 2 x whole radius + 5
// (odd) for every other type up to 27, 0 for any other value.
int32_t ghost_dab_size(int32_t dab_type, int32_t screen_radius);
// The largest side for the area (2 x its drawing rectangle's longer side +
// 5, at least kGhostSideLimit; odd).
int32_t ghost_side_limit(const EditArea* area);
// The zoom (16.16) of the current edit area's canvas, 1.0 without one.
int32_t current_ghost_zoom();

// Renders the variant's dab into `image` at the zoom (side at most
// `side_limit`): image filled with the dab background, the dab darkened into
// it centred. False (image released) when the memory cannot be had.
bool render_ghost_dab(const brush_variant& v, bw::platform::Handle captured, int32_t zoom,
                      int32_t side_limit, GhostImage* image);

// The outer eight-connected ring of the dab, drawn one column to the right
// of the ring: every pixel outside the dab with an inside pixel among its
// eight neighbours (beyond the border counts as outside, so the ring may lie
// on column -1) blackens the pixel to its right. False (outline not present)
// when the memory cannot be had.
bool trace_ghost_outline(const GhostImage& dab, GhostImage* outline);

}  // namespace Quarn::Brushwerk::BrushCreator
