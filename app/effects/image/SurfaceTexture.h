// The surface texture engine: a lit, embossed relief over a rectangle of a
// picture. A height field is taken from a source (the paper grain, the
// clone source, a luminance or a mask channel: the table below), optionally
// softened by box passes, its mean
// slope measured, and every pixel's local slope turned into a surface normal
// (4.12) that the surface light set shades through
// Renderer::CEmap::xrender_shade.
//
// Heights are signed 16-bit values. The softened run keeps them times 64 in
// 32-bit words of a scratch buffer of the extended rectangle (the rectangle
// widened by softening_margin and clipped to the picture); the direct run
// computes them row by row. Because the slope scale is divided by the
// measured mean gradient, the factor 64 cancels except where a stored slope
// normaliser of the other run is reused. While softening, a channel source
// of a picture that does not wrap reads 255 beyond the picture's edges (a
// mask's "nothing selected" there), every other source its nearest edge
// value. Stored heights are held to the
// 16-bit range when they are read back, so a sum source of up to 765 x 64
// never wraps into a negative height.
//
// Progress and cancel: a run is given a progress procedure or none. A cancel
// stops the run with result 0 and the picture's rows as far as they were
// written; undoing them is the caller's business (the command undoes its
// own entry), so a run without progress, as the applied-texture swatches
// use, can never undo a step of the user's.
//
// Main thread only: the settings, the light set and the slope scale are
// process-wide (reset_surface_texture_for_tests).
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"
#include "rip/Renderer.h"

class canvas;
class picture;

namespace fximage {

struct EffectPreview;

// Height sources ("using"), each read at the pixel's canvas position (its
// picture row and column plus the picture's origin):
//   1 the paper grain: 255 - grain (inverted, grain - 255);
//   2 the clone source against the picture: |dR| + |dG| + |dB|, 0..765
//     (inverted, 255 - sum / 3);
//   3 the picture's luminance (30 R + 59 G + 11 B) / 100 (inverted,
//     255 - Y);
//   4 the clone source's luminance, likewise;
//   5 + n mask channel n of the current document (1-based): a mask's byte,
//     or bits 24-31 of the picture's own pixels for the layer's
//     transparency entry (inverted, 255 - byte).
// 5 names no source, and the engine refuses it and a channel that does not
// exist; surface_corrected_source makes the paper of them before a run.
// Where the clone source has no pixel, the picture's own pixel stands in.
inline constexpr int16_t kSurfaceFromPaper = 1;
inline constexpr int16_t kSurfaceFromCloneDifference = 2;
inline constexpr int16_t kSurfaceFromLuminance = 3;
inline constexpr int16_t kSurfaceFromCloneLuminance = 4;
inline constexpr int16_t kSurfaceFirstChannel = 6;

struct SurfaceTextureSettings {
  int16_t source = kSurfaceFromPaper;  // "using"
  int16_t amount = 100;                // relief in percent
  int16_t picture = 1638;              // 4.12: the picture's own colour kept
  int16_t shine = 4096;                // 4.12: specular strength
  int16_t reflection = 0;              // 4.12: kept and recorded; see shade_surface_row
  int32_t softness = 0;                // 16.16 pixels
  uint8_t inverse = 0;
  float slope_normaliser = 0.0f;  // 0: measure the mean gradient
  uint8_t blend_through_selection = 0;
};
SurfaceTextureSettings& surface_texture_settings();

// The effect's own light set (not the document's impasto lighting): made on
// first use with one white light (brightness 1.15, concentration 5, towards
// (0.5, 0.5, 0.70710677)), its shading map computed.
Renderer::CEmap& surface_light_set();

// Margin a softening of `softness` (16.16) reaches beyond the rectangle:
// k = floor(softness / 65536); 2k for k <= 2, else k + 2 x floor(71k / 100).
int16_t softening_margin(int32_t softness);
// The box radii of the softening: one pass of radius k below 3, else two
// passes of floor(71k / 100) each (about k / sqrt 2).
struct SofteningPasses {
  int32_t first = 0;
  int32_t second = 0;
};
SofteningPasses softening_passes(int32_t softness);

// Softens heights (times 64) held row by row over `area` (width
// area.right - area.left) for the rectangle `rect` inside it, by the passes
// of softening_passes; lines past the area repeat its edge, or wrap with
// `wrap`, or read as `outside` where it is given. Glass Distortion softens
// its displacement map with the same passes.
void soften_height_words(int32_t* words, const QDRect& area, const QDRect& rect, int32_t softness,
                         bool wrap, const int32_t* outside = nullptr);

// Moving average of window n over `length` inputs: out(i) = trunc(sum / n)
// for i in [n / 2, length - n / 2); outputs outside that range are not
// written.
void box_average_line(const int32_t* in, int32_t* out, int32_t length, int32_t window);

// sum += sqrt((h(x+1) - h(x))^2 + (p(x) - h(x))^2) for x < count, the squares
// as 32-bit integers, the root in double, the sum in single precision. h has
// count + 1 entries.
void sum_gradient_row(const int16_t* h, const int16_t* p, int32_t count, float* sum);

// The normal of one pixel (4.12) from its forward differences and the slope
// scale. 1 / sqrt(L) is computed in double and rounded to float rather than
// from a hardware estimate, so every machine gives the same normal.
void surface_normal(int16_t dx, int16_t dy, float scale, int16_t normal[2]);

// Shades `count` colours in place by the heights h (count + 1 entries, the
// row) and p (the row above); the top byte of each pixel stays. The light
// record carries the picture share as its ambient weight, a fixed diffuse
// weight of 0.6 and the shine setting (x 0.25) as its shine weight; the
// reflection setting has no term in the light set's row shading.
void shade_surface_row(const Renderer::CEmap& lights, const int16_t* h, const int16_t* p,
                       uint32_t* colour, float scale, int32_t count);

// One row of heights (count + 1 entries written) from column x of row y of
// the picture, with the edge rules: a row above the picture is its last row
// when it wraps around, else row 0; the entry past the right edge is column 0
// when it wraps, else a copy of the entry before it. False for source 5, a
// channel the document does not have, or when the picture's row cannot be
// read.
bool surface_height_row(picture* p, int32_t y, int32_t x, int32_t count, int16_t source,
                        int16_t* out, bool inverse);

// `source` as a run takes it: 5, a channel the document does not have, and
// the clone sources without a clone source give the paper.
int16_t surface_corrected_source(canvas* document, int16_t source);

// Answers true when the user cancelled; called with 0..1 of the run.
using SurfaceProgressProc = bool (*)(float fraction);

// What a run does besides shading the picture's rows.
struct SurfaceRunOptions {
  // Every shaded row is mixed with the row as it was through the
  // selection mask.
  bool blend_through_selection = false;
  // The shaded rectangle goes here (0x00RRGGBB, rows of its width) and the
  // picture is left alone: the dialog's preview.
  EffectPreview* preview = nullptr;
};

// Shades `rect` (picture coordinates, clipped to the picture) and returns the
// mean gradient used; 0 after a cancel, for an empty rectangle, a refused
// source, or a memory failure (alert 11, nothing changed). A non-zero
// *normaliser is used as the mean gradient; otherwise the measured one is
// used (a flat field measures 1e-10, so every normal is (0, 0)).
//
// The shading pass reads 64 rows' heights and colours at a time, shades
// them with a team of OpenMP threads (a row a thread, nothing shared but
// the read-only light set) and writes them in order; a pixel depends only on
// its own heights and colour, so the result is the same at any thread
// count.
float apply_surface_texture_softened(picture* p, const QDRect& rect, int16_t amount, int16_t source,
                                     const float* normaliser, int32_t softness, bool inverse,
                                     SurfaceProgressProc progress,
                                     const SurfaceRunOptions& options = {});
float apply_surface_texture_direct(picture* p, const QDRect& rect, int16_t amount, int16_t source,
                                   const float* normaliser, bool inverse,
                                   SurfaceProgressProc progress,
                                   const SurfaceRunOptions& options = {});

// The current settings over the picture's whole plane, with no dialog, no
// undo entry, no progress and no cancel; the picture's views are invalidated
// and its document marked changed when it is a canvas. A source the picture
// cannot give (surface_corrected_source) becomes paper, stored back into
// the settings. False when nothing was shaded.
bool apply_surface_texture_to_picture(picture* p);

void reset_surface_texture_for_tests();

}  // namespace fximage
