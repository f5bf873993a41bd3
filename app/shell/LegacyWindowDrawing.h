// The drawing of the older palettes' windows and the helpers their objects
// draw and measure with. A palette window's pixels are its palette's
// surface (legacy_palette::surface), the size of the window's structure:
// the frame around the content and the content, where the palette's objects
// draw through an off-screen buffer that is copied in once complete.
// Fills go through pixman.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/palettes/LegacyPaletteTable.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/surface.h"
#include "rip/FixedMath.h"

// The frame's colour around a palette's content, and the content's outline.
inline constexpr uint32_t kPaletteFrameColour = 0xFF777777u;
inline constexpr uint32_t kPaletteOutlineColour = 0xFF000000u;
inline constexpr int32_t kGrowBoxSize = 15;

// Draws the palette's window where `update` (global) meets it: the frame
// when the update reaches outside the content, then the content through an
// off-screen buffer. A hidden window is left alone (false).
bool draw_legacy_window(legacy_palette* palette, const bw::platform::RegionRect& update);

// The side of a bevel triangle's base.
inline constexpr int16_t kBevelRight = 1;
inline constexpr int16_t kBevelLeft = 2;
inline constexpr int16_t kBevelBottom = 3;
inline constexpr int16_t kBevelTop = 4;

// A triangle whose base is one side of `rect` (surface coordinates): type 1
// the right side, 2 the left, 3 the bottom, 4 the top; each line one pixel
// further in and one pixel shorter at both ends, until none is left. Other
// types draw nothing.
void draw_bevel_edge(bw::platform::Surface& surface, const QDRect& rect, int16_t type,
                     uint32_t colour);

// The square root of v, 0 for v <= 0: a seed from a table of 128 square
// roots, then one Newton step; within 1 of the root. It answers 32 bits:
// the root of 2^31 - 1 (46340) is past a signed 16-bit value.
int32_t integer_sqrt(int32_t v);
