// Small walks over a rectangle of one or two tile pictures, row by row:
// copy, swap and multiply, and the per-pixel stages of the multi-stage
// effects, several of which keep floats in a scratch picture ("float
// plane": an ordinary 32-bit picture whose words hold IEEE single-precision
// values). The rectangle {top, left, bottom, right} is in the pictures' own
// pixels and lies inside each; an empty one (top >= bottom) touches
// nothing and reports no progress. Pixel words carry blue in bits 0-7,
// green 8-15, red 16-23 and the transparency or mask in 24-31.
//
// A progress procedure, when given, is called after each row with
// (y - top) / height, y the row just finished; what it answers is not
// consulted (a cancel never stops a walk half way: the effect checks
// between stages). Each walk takes its row buffers before it touches a
// picture; without them it leaves the pictures as they were.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"
#include "rip/TilePictureRef.h"

namespace fximage {

using RectProgressProc = bool (*)(float fraction);

// One progress bar over several stages: each stage sets its share of the
// bar (scale) and where it begins (offset) before it runs.
struct StageProgress {
  float scale = 1.0f;
  float offset = 0.0f;
};
StageProgress& progress_stage();
// update_progress of fraction x scale + offset, cancelling allowed; true
// when the user cancelled.
bool StageProgressProc(float fraction);

// byte_mode: both pictures hold 8-bit samples (masks, channels), moved in
// byte lane 0; otherwise 32-bit words.
void CopyPictureRect(const TilePictureRef& source, const TilePictureRef& destination,
                     const QDRect& rect, RectProgressProc progress, bool byte_mode);
void SwapPictureRect(const TilePictureRef& a, const TilePictureRef& b, const QDRect& rect,
                     RectProgressProc progress);
// A's red, green and blue become (A x B) >> 8; A's top byte stays.
void MultiplyPictureRect(const TilePictureRef& a, const TilePictureRef& b, const QDRect& rect,
                         RectProgressProc progress);
// In place: the float (0.30 R + 0.59 G + 0.11 B) / 255.
void PictureRectToLuminance(const TilePictureRef& p, const QDRect& rect, RectProgressProc progress);
// In place: the squared distance from the colour (0x00RRGGBB) over 65025,
// 0 to 3.
void ColorDistanceFloatRect(const TilePictureRef& p, const QDRect& rect, uint32_t colour,
                            RectProgressProc progress);
// In place: (v - low) / (high - low) held to 0..1.
void StretchFloatRect(const TilePictureRef& p, const QDRect& rect, float low, float high,
                      RectProgressProc progress);
// In place: a grey pixel of v x 255 rounded half away from zero, top byte 0.
void FloatRectToGrey(const TilePictureRef& p, const QDRect& rect, RectProgressProc progress);
// In place: the share of each cell between a value and its right and lower
// neighbours (the last row and column their own neighbours) that lies above
// the threshold, by linear interpolation along the cell's edges, as 0..255:
// a grey pixel with top byte 0, or (ToMask) in the top byte over the
// colour's red, green and blue. A value equal to the threshold is outside.
void ThresholdFloatRectToGrey(const TilePictureRef& p, const QDRect& rect, float threshold,
                              RectProgressProc progress);
void ThresholdFloatRectToMask(const TilePictureRef& p, const QDRect& rect, float threshold,
                              uint32_t colour, RectProgressProc progress);
// n (at least 1) representative colours of the rectangle (0x00RRGGBB) by a
// median cut of its 5-bit colour histogram. Without memory for its row
// alert 11 is shown and nothing written; without its histogram or table
// nothing is written either.
void MedianCutPaletteFromRect(const TilePictureRef& p, const QDRect& rect, int16_t n,
                              uint32_t* colours, RectProgressProc progress);

void reset_picture_rects_for_tests();

}  // namespace fximage
