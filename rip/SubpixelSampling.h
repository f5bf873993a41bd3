// Sampling a layer's planes between pixel centres.
//
// Positions are 16.16 pairs (x, then y) in the layer's own pixel
// coordinates; pixel (i, j) covers [i, i + 1) x [j, j + 1) and has its
// centre at i x 65536 + 32768. Every sampler first moves the position half a
// pixel up and left (1.5 pixels for the cubic taps), so that a position on a
// pixel centre has a zero fraction and the integer part names the first pixel
// of the neighbourhood.
//
// A layer whose pattern repeat is on is sampled as an endless tiling of
// itself (modes 1 plain, 2 rows shifted, 3 columns shifted by the repeat
// offset); any other layer is clamped at its edges, so that a position at or
// past the last pixel centre gives the next-to-last pixel blended
// 32767/32768 of the way toward the last one.
//
// The samplers read the tile store directly: inside a tile they address the
// tile's memory, across a tile border (and at pattern seams) they fall back
// to row reads. They allocate nothing and may run on several threads at
// once; the tile store serialises its own faulting. Each thread keeps a
// note of the tile it read last (rip/TileReadNote.h), so that a run of
// samples in one tile reads it in place; results do not depend on it.
//
// A tile the tile store cannot supply makes a sampler answer 0 (the 8.4
// samplers write nothing); callers that must tell that apart from a real
// black pixel pass `ok`, which is set false then.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"
#include "rip/PicDB.h"
#include "rip/PlaneCodes.h"

// Pattern repeat modes.
enum : int16_t {
  kRepeatPlain = 1,
  kRepeatRowsShifted = 2,
  kRepeatColumnsShifted = 3,
};

// What sampling reads of a layer record: its size, its planes by selector
// and its pattern and transparency fields. The document model fills one
// from a floater (app/document/LayerSampling.h); the planes are borrowed.
struct SampleLayer {
  int16_t width = 0;
  int16_t height = 0;
  TilePicture* colour = nullptr;  // selector 0
  TilePicture* second = nullptr;  // kPlaneWetLayer
  TilePicture* wet = nullptr;     // kPlaneWetPaint
  TilePicture* depth = nullptr;   // selector 4
  // How sample_layer_bilinear reads the colour plane's words: 1 two unsigned
  // 16-bit halves, 2 signed 32-bit integers, 3 floats, 5 three 10-bit fields,
  // anything else packed colour.
  int16_t value_kind = 0;
  uint8_t repeat_on = 0;
  int16_t repeat_mode = 0;
  int16_t repeat_offset = 0;  // pixels
  // Set on layer objects, clear on a document's canvas.
  uint8_t is_layer = 0;
  // The pixels carry transparency in their top byte.
  uint8_t carries_transparency = 0;
  // The top byte counts inverted: 0 is fully transparent.
  uint8_t inverted_transparency = 0;
};

// The plane of a selector; null for any other selector or a null layer.
TilePicture* sample_plane(const SampleLayer* layer, int16_t selector);

// --- Whole samplers (colour plane) -----------------------------------------

// All four bytes interpolated.
uint32_t sample_tile_store(const SampleLayer* layer, int32_t x, int32_t y, bool* ok = nullptr);
// Fully transparent pixels give no colour; the top byte is interpolated.
uint32_t sample_layer_bilinear_transparent(const SampleLayer* layer, int32_t x, int32_t y,
                                           bool* ok = nullptr);
// By value_kind: packed colour with top byte 0, two 16-bit halves, a 32-bit
// integer (rounded half up, toward zero), float bits, three 10-bit fields.
uint32_t sample_layer_bilinear(const SampleLayer* layer, int32_t x, int32_t y, bool* ok = nullptr);
// Any plane by selector, its words interpolated by the plane's pixel kind:
// packed colour all four bytes, integers rounded half up (toward zero),
// floats as floats, three 10-bit fields each. 0 (and `ok` false) for a
// selector that names no plane of the layer.
uint32_t sample_plane_bilinear(const SampleLayer* layer, int16_t selector, int32_t x, int32_t y,
                               bool* ok = nullptr);
// A plane of `width` x `height` (an undo copy of a colour plane), clamped to
// that size, never wrapped; every position is read with ReadPictureRow.
uint32_t sample_plane_clamped_bilinear(TilePicture* plane, int16_t width, int16_t height, int32_t x,
                                       int32_t y, bool* ok = nullptr);

// 8.4 channels (channel value x 16). rgb: red, green, blue, truncating.
// argb: red, green, blue, transparency, rounding. False (nothing written)
// when a tile is missing.
bool sample_layer_rgb12(const SampleLayer* layer, int32_t x, int32_t y, int16_t out[3]);
bool sample_layer_argb12(const SampleLayer* layer, int32_t x, int32_t y, int16_t out[4]);
// Transparency-aware when the record is a layer that carries transparency.
bool sample_layer_argb12_transparent(const SampleLayer* layer, int32_t x, int32_t y,
                                     int16_t out[4]);

// --- Neighbourhoods ----------------------------------------------------------

// The two top pixels, the two bottom pixels and the 15-bit fractions of a
// plane at (x, y). `bounds` (16.16 left, top, right, bottom; null: the whole
// layer) limits clamping and wrapping; `repeat_offset` (null: the layer's)
// shifts the pattern copies. False when a tile is missing, the selector names
// no plane or the bounds are empty.
bool fetch_plane_2x2(const SampleLayer* layer, int16_t selector, int32_t x, int32_t y,
                     const IntRect* bounds, const int16_t* repeat_offset, uint32_t top[2],
                     uint32_t bottom[2], uint16_t* fx, uint16_t* fy);
// Bilinear over the pair: all four bytes.
uint32_t bilinear_2x2(const uint32_t top[2], const uint32_t bottom[2], uint16_t fx, uint16_t fy);
// Red, green, blue with 7 fraction bits (>> 3 gives 8.4).
void bilinear_2x2_rgb12(const uint32_t top[2], const uint32_t bottom[2], uint16_t fx, uint16_t fy,
                        int32_t out[3]);

// Four rows of four taps and the 16-bit fractions; the first tap lies 1.5
// pixels up and left of the position.
bool fetch_plane_4x4(const SampleLayer* layer, int16_t selector, int32_t x, int32_t y,
                     const IntRect* bounds, const int16_t* repeat_offset, uint32_t taps[4][4],
                     uint16_t* fx, uint16_t* fy);

// Cubic interpolation of 4 x 4 taps by pixel kind (needs the cubic weight
// table; 0 without it). float: the sum clamped to [low, high], returned as a
// float; uint: the words as unsigned values, + 0.5, clamped, as an integer.
uint32_t bicubic_argb(const uint32_t taps[4][4], uint16_t fx, uint16_t fy);
uint32_t bicubic_rgb10(const uint32_t taps[4][4], uint16_t fx, uint16_t fy);
float bicubic_float(const uint32_t taps[4][4], uint16_t fx, uint16_t fy, double low, double high);
uint32_t bicubic_uint(const uint32_t taps[4][4], uint16_t fx, uint16_t fy, double low, double high);

// Colour plane, packed 8-bit pixels.
uint32_t sample_color_bicubic(const SampleLayer* layer, int32_t x, int32_t y, bool* ok = nullptr);
// Depth, wet or second plane by the plane's pixel kind: 0 argb, 2 uint,
// 3 float (the word holds the float's bits), 5 rgb10; 0 for other kinds.
uint32_t sample_depth_bicubic(const SampleLayer* layer, int32_t x, int32_t y, bool* ok = nullptr);
uint32_t sample_wet_bicubic(const SampleLayer* layer, int32_t x, int32_t y, bool* ok = nullptr);
uint32_t sample_plane1_bicubic(const SampleLayer* layer, int32_t x, int32_t y, bool* ok = nullptr);

// --- Wrapping ---------------------------------------------------------------

// Wraps a 16.16 point in place into [0, width) x [0, height) (x 65536) by
// the layer's repeat mode; other modes leave it unchanged.
void wrap_fixed_point_pattern(const SampleLayer* layer, LongPoint* point);
// Repeat on: the same within `bounds` (16.16; null: the layer) with the
// given offset (null: the layer's). Repeat off: clamps x to
// [left, right - 1] and y to [top, bottom - 1].
void wrap_fixed_point_in_bounds(const SampleLayer* layer, LongPoint* point, const IntRect* bounds,
                                const int16_t* repeat_offset);

// --- Cubic weights ------------------------------------------------------------

inline constexpr int kCubicWeightEntries = 4096;

// The cubic weight table: kCubicWeightEntries entries of four floats, the
// Lagrange weights of taps at -1, 0, 1, 2 for t = entry / 4096. Built and
// installed at start-up by the resampling code; until then (or when it could
// not be allocated) null, and the cubic samplers answer 0.
const float* GetCubicWeightTable();
void SetCubicWeightTable(const float* table);
