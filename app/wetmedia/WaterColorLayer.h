// The watercolour layer (kind 4): its planes, its creation and the scratch
// every watercolour pass shares.
//
// Planes (the assignment the engine's watercolour target already uses, see
// water_color_layer in app/document/model/Picture.h):
//
//   colour plane      colour_plane     Pixel, fill 0xFFFFFFFF (white, clear)
//   deposit plane     depth_plane      packed 10-bit densities, fill 0
//   wet-pigment plane wet_plane        packed 10-bit densities, fill 0
//   water plane       wet_paint_plane  float, fill 0; above 0 means wet
//
// Shared scratch, made on first use after start-up has fixed the thread
// count: three rows a thread (two of words, one of floats) as long as the
// widest row asked for, up to 32767 pixels; a wider row, or a failed
// allocation, makes a pass refuse. A 10,000-float random buffer read with a
// cursor on the main thread, refilled from the program's generator B by
// reseed(seed) so that the same seed gives the same values again.
#pragma once

#include <cstdint>

#include "app/document/model/Picture.h"
#include "rip/Random.h"

class canvas;

// The longest row a watercolour pass works on.
inline constexpr int32_t kWaterColorMaxRow = 32767;
// The random buffer's size.
inline constexpr int32_t kWaterColorRandomCount = 10000;
// The empty wet rectangle.
inline constexpr QDRect kDryWetRect{32767, 32767, -32768, -32768};

inline TilePicture* watercolor_deposit_plane(picture* l) {
  return l != nullptr && l->depth_plane.IsValid() ? l->depth_plane.GetPicture() : nullptr;
}
inline TilePicture* watercolor_pigment_plane(picture* l) {
  return l != nullptr && l->wet_plane.IsValid() ? l->wet_plane.GetPicture() : nullptr;
}
inline TilePicture* watercolor_water_plane(picture* l) {
  return l != nullptr && l->wet_paint_plane.IsValid() ? l->wet_paint_plane.GetPicture() : nullptr;
}

// ---- Layers -----------------------------------------------------------------

// A new unlinked watercolour layer for `rect` of canvas pixels (the canvas
// bounds when null) at the rectangle's position, no margin, no name, no
// undo; dry, with the current variant's delayed-diffuse and the tick
// count. Null when it cannot be made (nothing left behind).
water_color_layer* new_watercolor_layer_object(canvas* c, const QDRect* rect);
// A new unlinked watercolour layer over the whole canvas, as New Watercolour
// Layer makes it: the canvas bounds grown by 50 pixels a side, origin at
// (-50, -50), margin (50, 50), planes of that size, width and height
// rounded up to whole tiles. Null when it cannot be made.
water_color_layer* new_watercolor_layer_for_canvas(canvas* c);
// Prepares the shared scratch for the layer: false (and nothing changed)
// when it is wider than a scratch row or memory is short.
bool init_watercolor_buffers(water_color_layer* l);
// The watercolour record of `source` onto `copy` (both watercolour layers;
// anything else is left alone).
void copy_watercolor_settings(layer* copy, const layer* source);

// ---- Scratch ----------------------------------------------------------------

// Makes the rows of `threads` threads at least `width` long; false when the
// width is beyond a scratch row or memory is short. Main thread, outside
// parallel regions.
bool ensure_watercolor_scratch(int32_t threads, int32_t width);
bool watercolor_scratch_fits(int32_t width);
// Thread `thread`'s rows (null for a thread without rows): 0 and 1 the two
// word rows, 2 the float row (its floats as stored words: water is read
// and written as plane words and taken apart with std::bit_cast), and the
// grain bytes.
uint32_t* watercolor_word_row(int32_t thread, int which);
uint8_t* watercolor_grain_row(int32_t thread);

// ---- Random buffer ----------------------------------------------------------

// Fills the buffer with n values of generator B (random_unit), in order,
// and puts the cursor at its start. Main thread.
void init_watercolor_random_buffer(int32_t n);
// The same values, taken from generator B now (it moves on as the fill
// would move it) but written only at the first draw: start-up prepares the
// buffer and a session may never paint watercolour.
void prepare_watercolor_random_buffer(int32_t n);
// Frees the buffer (at quit); the next draw refills it.
void free_watercolor_random_buffer();
// The value under the cursor, which moves on (wrapping to the start). The
// buffer is made with kWaterColorRandomCount values on first use.
float next_random_float();

// The reset of the watercolour random state.
class WaterColorRandomBufferReseter : public IRandomInitializer {
 public:
  // Generator B's state := seed; the buffer is refilled with the same
  // count (the values it would take from the generator now, written at the
  // first draw); the cursor moves seed mod count entries from the start;
  // the state stays seed.
  void reseed(int32_t seed);
};
WaterColorRandomBufferReseter& watercolor_random_reseter();

// ---- Paper grain ------------------------------------------------------------

// `count` grain bytes of the current paper under plane row `row` from column
// `column` of the layer (the host's grain row); 255 everywhere, which
// leaves the passes unchanged, when no paper is installed.
void read_watercolor_grain_row(const picture* l, int32_t row, int32_t column, int32_t count,
                               uint8_t* out);

void reset_watercolor_layer_for_tests();
