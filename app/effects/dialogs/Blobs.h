// Blobs ("MenuEsoterica|Blobs", command 30; effect entry point
// "blobs_command"): circular blobs of random place and size scattered over
// the paint target, each bending the image around it like a lens. A point
// outside a blob is pulled toward its centre by r² / d² of its distance,
// blob after blob, and the target is sampled where it lands; a point inside
// a blob shows the blob's content stretched over it: the current colour
// (method 2), the clipboard's image layer (1) or the clone source (3). Where
// neighbouring pixels land in different blobs the pixel is the average of
// s x s samples, which smooths the edges.
//
// The blobs come from generator A seeded with the effect's seed, so a seed
// and the values give the same blobs every time; an interactive run starts
// from a fresh seed. The target is read from a copy of its rows taken
// before the first one is written, so every pixel sees the image as it was.
//
// Record "blobs" (type 60): n (int16), minimum and maximum size (floats),
// subsample (int16), method (int16), seed (int32), 26 bytes; 22 without the
// seed, and the oldest 20 without the method, are read too. The settings
// live for the run. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"

namespace bw::effectsdialogs {

inline constexpr int16_t kBlobsClipboard = 1;
inline constexpr int16_t kBlobsOwnColour = 2;
inline constexpr int16_t kBlobsCloneSource = 3;

struct BlobsSettings {
  int16_t count = 40;
  float minimum = 50.0f;
  float maximum = 70.0f;
  int16_t subsample = 4;
  int16_t method = kBlobsOwnColour;
  int32_t seed = 0;
};
BlobsSettings& blobs_settings();

// One blob: its centre (canvas pixels), 0.5 / r, r² and its colour.
struct Blob {
  float x = 0, y = 0;
  float half_inverse = 0, radius_squared = 0;
  uint32_t colour = 0;
};
// The blobs of the settings over a target of `width` x `height` whose
// top-left lies at (left, top) on the canvas, drawn from generator A
// seeded with the settings' seed; `colour` for each.
std::vector<Blob> make_blobs(const BlobsSettings& s, int32_t width, int32_t height, int32_t left,
                             int32_t top, uint32_t colour);

// Where a canvas point lands: the blob it falls in (its index, and the
// point of the blob's content in 16.16 of a source `source_w` x `source_h`
// pixels) or, outside every blob, -1 and the pulled point (16.16).
struct BlobHit {
  int32_t index = -1;
  int32_t x = 0, y = 0;
};
BlobHit map_through_blobs(const std::vector<Blob>& blobs, float source_w, float source_h, float x,
                          float y);

// The menu runs it with `replaying` false (the dialog first); a script's
// replay with true. Cancelled when the dialog or the progress is
// cancelled; nothing changes and nothing is recorded then.
Status blobs_command(bool replaying);

void register_blobs();
void reset_blobs_for_tests();

}  // namespace bw::effectsdialogs
