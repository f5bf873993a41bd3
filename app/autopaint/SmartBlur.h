// The smart blur: an edge-preserving blur of a rectangle of a picture by
// total-variation flow. The luminance moves along the divergence of its
// normalised gradient, which flattens textures and keeps edges; the chroma
// of every pixel stays as it was.
//
// o = 32 x strength, N = max(4, ceil(o)) rounds (two gradients,
// normalisation, the derivatives, the update by o / N), between a
// conversion to luminance and back. A round is two parallel regions over
// the rectangle's rows (static schedule): the unit gradient, then the
// update, each thread reading and writing whole rows of its own; the write
// back into the picture goes a row of tiles to a thread. The work is in the
// rectangle's colours and three float planes of its size in plain memory
// (16 bytes a pixel while the blur runs): the picture is read once and
// written once, and no pass goes through the tile store. The same pixels
// come out at any thread count; strength 0 gives the input back.
//
// Progress: the bar fills in 6N + 3 equal shares (fximage::progress_stage,
// scale 1 / (6N + 3)), a half round taking three, row by row; only the
// team's first thread (the calling thread) reports. A cancel is not asked
// during the blur.
#pragma once

#include <cstdint>

#include "app/autopaint/ColorMatching.h"
#include "rip/GeometryTypes.h"

class picture;

namespace bw::autopaint {

inline constexpr int16_t kSmartBlurStrings = 400;
inline constexpr int16_t kSmartBlurProgressText = 234;

// N for a strength.
int32_t smart_blur_rounds(float strength);

// Blurs `target` inside rect (held to the picture). With `progress` the
// busy cursor and the progress dialog; `report`, when given, receives the
// pass fractions in place of the dialog's reporter (tests).
void SmartBlur(picture* target, const QDRect& rect, bool blendInSelection, bool progress,
               float strength, RowProgress report = nullptr);

}  // namespace bw::autopaint
