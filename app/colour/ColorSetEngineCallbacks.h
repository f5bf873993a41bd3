// What the colour code hands the brush engine: the six row-compositing
// entries 8-13 of its callback table and entry 65, which forgets the mixer
// pad's brush colours. The colour set's block and count reach the engine
// through host slots 2 and 3 (ColorSet.h).
//
// The compositing entries run where the engine calls them, possibly on
// painting threads: they read the opacity of the raster globals and write
// only the rows they are given. Entry 65 writes the mixer pad and is called
// between strokes.
#pragma once

#include <cstdint>

// Each composes `count` source pixels (top byte transparency, 255 - alpha)
// into the destination row in place and keeps every destination top byte.
// Weights of the source (16-bit scale), Td and Ts the destination's and the
// source's transparency, o the raster globals' opacity:
//   8  normal at full opacity           (255 - Ts) x 257
//   9  behind existing paint            Td x (255 - Ts)
//   10 only over existing paint         (255 - Td) x (255 - Ts)
//   11 normal at o                      (65535 - Ts x 257) x o / 65536
//   12 behind at o                      o x Td x (255 - Ts) / 65536
//   13 only over existing paint at o    o x (255 - Td) x (255 - Ts) / 65536
void colour_composite_normal_opaque(uint32_t* destination, const uint32_t* source, int32_t count);
void colour_composite_behind(uint32_t* destination, const uint32_t* source, int32_t count);
void colour_composite_over_paint(uint32_t* destination, const uint32_t* source, int32_t count);
void colour_composite_normal(uint32_t* destination, const uint32_t* source, int32_t count);
void colour_composite_behind_opacity(uint32_t* destination, const uint32_t* source, int32_t count);
void colour_composite_over_paint_opacity(uint32_t* destination, const uint32_t* source,
                                         int32_t count);

// Entry 65: the pad's bristle colours and then its patch are no longer
// valid; the current brush model hears of each change.
void forget_mixer_brush_colours();

// Registers the colour code's provider of entries 8-13 and 65 with the
// engine host (filled at once when the tables are installed already).
void register_color_set_engine_callbacks();
