// How far a pixel lies from a reference colour, as serigraphy scores it: a
// weighted sum of the L*a*b* distance, the hue distance (a fraction of a
// turn, the short way round), the chroma distance and the lightness
// distance. The L*a*b* conversion is the one the script harness compares
// documents by (rip/LabColour.h), single precision with the cube root in
// double, so a score is the same on every host.
//
// Pixels are packed 0x..RRGGBB; bits 24-31 never count.
//
// Main thread only: the reference is one per process (a team only reads
// it).
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"
#include "rip/LabColour.h"
#include "rip/PicDB.h"

namespace fximage {

// The four weights, 0 to 1 each; a weight of exactly 0 leaves its term out.
// Serigraphy owns them and hands them in, rather than this module reading
// the effect's settings, so the score depends on nothing hidden.
struct AffinityWeights {
  float distance = 0.0f;
  float hue = 0.0f;
  float saturation = 0.0f;
  float lightness = 0.0f;
};

struct AffinityReference {
  LabColour lab;
  float hue = 0.0f;  // atan2(b, a) as a fraction of a turn, 0 to 1
  float chroma = 0.0f;
};

// The hue fraction of an L*a*b* colour, 0 to 1.
float lab_hue_fraction(const LabColour& lab);

void set_affinity_reference(uint32_t colour);
const AffinityReference& affinity_reference();

// distance x wd / 100 + hue distance x wh + chroma distance x ws / 100 +
// lightness distance x wl / 100, added in that order.
float color_affinity(uint32_t pixel, const AffinityWeights& weights);

// Every 32-bit pixel of the rectangle, in place, becomes the float of its
// affinity. Bands of rows are scored by an OpenMP team (the tile store is
// read and written on the calling thread only); the result is the same at
// any thread count. The progress procedure (may be null) hears
// (y - top) / height after each row. False without a band buffer (nothing
// changed) or when the tile store cannot serve a row (the bands before it
// are done).
bool color_affinity_plane(TilePicture* p, const QDRect& rect, const AffinityWeights& weights,
                          bool (*progress)(float fraction));

void reset_color_affinity_for_tests();

}  // namespace fximage
