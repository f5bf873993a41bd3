// Smoothing the selection's outlines: every active frisket is resampled so
// that no edge is longer than a quarter of the smoothing radius (10 pixels)
// near its ends, each point is replaced by the average of its neighbours
// within the radius weighted by a raised cosine of their distance, and the
// points that no longer add a turn are dropped. Holes are smoothed with
// their outline. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "rip/GeometryTypes.h"

struct EditArea;
struct frisket;

// The smoothing radius, 16.16 pixels.
inline constexpr int32_t kSmoothingRadius = 10 << 16;

// The points the averaging works on: every edge's start followed by up to
// eight points that split it (an edge longer than twice the radius gets
// four at quarter-radius steps from each end), then the closing point.
std::vector<LongPoint> smoothing_samples(const frisket* f);

// Smooths one frisket and its holes in place; a frisket whose working
// storage cannot be had stays as it was (alert 11 shown). Always null (no
// replacement): a routine for for_each_frisket.
frisket* smooth_frisket(frisket* f, void* context = nullptr);
// The command: smooths the active friskets of the view's document, shows
// the new selection and records it. Nothing without an active frisket.
void smooth_friskets(EditArea* view);
// The Select menu's Smooth: the selection is saved for undo (232) and the
// current view's friskets are smoothed.
void smooth_selection();
