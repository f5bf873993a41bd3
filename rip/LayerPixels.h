// Single pixels of a layer's planes at integer points (layer-local pixels),
// and the five-point means the dropper and the brushes read.
//
// With the layer's pattern repeat on, points wrap by its repeat mode; with
// it off they are clamped to the layer. Plane selectors are those of
// rip/SubpixelSampling.h; any other selector reads 0 and writes nothing.
//
// The reads keep no state and may run on painting threads. set_layer_pixel
// writes without a lock: two threads must not write the same pixel.
#pragma once

#include <cstdint>

#include "rip/SubpixelSampling.h"

// Repeat on: wraps by the repeat mode (1 both coordinates modulo the size,
// 2 rows shifted by the offset, 3 columns shifted); repeat off: clamps to
// [0, width - 1] x [0, height - 1]. Pixel arithmetic is 16-bit.
void wrap_layer_point(const SampleLayer* layer, int16_t* x, int16_t* y);

// wrap_layer_point, then the plane's word; a wet-plane word of 0 reads as
// 0xFFFFFFFF (no wet paint). 0 for a null layer, another selector, an empty
// plane or a tile the tile store cannot supply (`ok` false then).
uint32_t get_layer_pixel(const SampleLayer* layer, int16_t selector, int16_t x, int16_t y,
                         bool* ok = nullptr);
// The same without the wet-plane mapping.
uint32_t get_layer_plane_pixel(const SampleLayer* layer, int16_t selector, int16_t x, int16_t y,
                               bool* ok = nullptr);
uint32_t get_layer_color_pixel(const SampleLayer* layer, int16_t x, int16_t y, bool* ok = nullptr);

// wrap_layer_point, then stores the word (no undo). False when nothing was
// stored (null layer, other selector, empty plane, tile not supplied).
bool set_layer_pixel(const SampleLayer* layer, int16_t selector, int16_t x, int16_t y,
                     uint32_t value);
bool set_layer_color_pixel(const SampleLayer* layer, int16_t x, int16_t y, uint32_t value);

// Radius 16.16. Below 0x18000 the single value at (x, y) as read (with its
// top byte). Otherwise d = (radius / 2 + 0x8000) >> 16 and the points
// (x, y), (x - d, y), (x + d, y), (x, y - d), (x, y + d).
inline constexpr int32_t kFivePointRadius = 0x18000;
int16_t five_point_step(int32_t radius);

// Colour mean: (sum + 3) / 5 per channel, top byte 0.
uint32_t get_layer_color_pixel_avg(const SampleLayer* layer, int16_t x, int16_t y, int32_t radius);
// Depth mean: the low 16 bits summed, / 5 truncated. Below the threshold the
// whole word.
uint32_t get_layer_depth_avg(const SampleLayer* layer, int16_t x, int16_t y, int32_t radius);

// The mean of five colours as the colour means take it.
uint32_t five_point_colour_mean(const uint32_t colours[5]);
