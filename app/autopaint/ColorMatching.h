// Colour-statistics matching: every pixel of a rectangle of the picture
// being changed is shifted and scaled, per channel of a studio-range YCbCr
// space, so that the means and standard deviations of its Y, Cb and Cr take
// target values: another picture's (Match Palette, the open-document
// colour schemes of the underpainting) or a stored record (the built-in
// colour schemes). Weights blend the targets with the picture's own, so
// weight 0 and spread 1 leave it as it was (up to the quantisation of the
// round trip through YCbCr, at most 4 levels a channel).
//
// The conversions fix which products are single and which double precision
// (see the .cpp); they are the reference for any faster form. The top byte
// of every pixel (transparency, selection) passes through every routine
// unchanged and is never measured.
//
// YCbCr words: Y in bits 16-23, Cb in 8-15, Cr in 0-7.
//
// Work pictures are the only full-size allocations (two per match); rows
// go through row buffers of the rectangle's width. A routine that cannot
// have its buffers changes nothing. Main thread only.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

class picture;
struct TilePicture;

namespace bw::autopaint {

// The channels of a word: 0 top byte, 1 Y, 2 Cb, 3 Cr.
inline constexpr int kChannels = 4;
// Every call here measures and maps Y, Cb and Cr, never the top byte.
inline constexpr bool kMatchedChannels[kChannels] = {false, true, true, true};

// A colour-statistics record: mean Y, deviation Y, mean Cb, deviation Cb,
// mean Cr, deviation Cr, luminance weight, luminance spread, colour weight,
// colour spread.
struct ColorStatistics {
  double values[10] = {};
};

// A channel byte as a fraction: the single-precision product of the byte
// and the single-precision constant, as both conversions take it.
inline float channel_fraction(uint32_t byte) {
  return float(byte) * 0.003921569f;
}

uint32_t rgb_to_ycbcr(uint32_t pixel);
uint32_t ycbcr_to_rgb(uint32_t pixel);

void convert_rgb_to_ycbcr(TilePicture* source, TilePicture* destination, const QDRect& rect);
// In place when both are the same picture.
void convert_ycbcr_to_rgb(TilePicture* source, TilePicture* destination, const QDRect& rect);
// Population statistics of the flagged channels; nothing written for an
// empty rectangle.
void compute_channel_statistics(TilePicture* work, const QDRect& rect, const bool flags[kChannels],
                                double mean[kChannels], double deviation[kChannels]);
void map_channel_statistics(TilePicture* work, const QDRect& rect, const bool flags[kChannels],
                            const double targetMean[kChannels],
                            const double targetDeviation[kChannels],
                            const double sourceMean[kChannels],
                            const double sourceDeviation[kChannels]);

// Where a preview's rows go: `rows` pixels a row of `width` pixels, the
// cursor advanced a row at a time.
struct PreviewCursor {
  uint32_t* at = nullptr;
  int32_t width = 0;
};

// The progress reporter of a long operation's rows (fraction of the
// pass); its answer is not consulted.
using RowProgress = bool (*)(float fraction);

// Rows of `work` (rect) into the destination's colour plane, through its
// selection when `blendInSelection`, or into the preview.
void write_back_rows(TilePicture* work, picture* destination, PreviewCursor* preview,
                     const QDRect& rect, bool blendInSelection, RowProgress progress, float step);
// The same from rows in memory, one after another, (right - left) words a
// row from the rectangle's top.
void write_back_rows(const uint32_t* rows, picture* destination, const QDRect& rect,
                     bool blendInSelection, RowProgress progress, float step);

// Match Palette's core: the weights and spreads scaled by `amount`.
void match_picture_colors(picture* source, picture* destination, const QDRect& rect,
                          bool blendInSelection, PreviewCursor* preview, double lumWeight,
                          double lumSpread, double colorWeight, double colorSpread, double amount);
void match_to_color_statistics(const ColorStatistics& record, picture* destination,
                               const QDRect& rect, bool blendInSelection);
void match_to_picture(picture* source, picture* destination, const QDRect& rect,
                      bool blendInSelection, double lumSpread, double colorSpread, double lumWeight,
                      double colorWeight);

}  // namespace bw::autopaint
