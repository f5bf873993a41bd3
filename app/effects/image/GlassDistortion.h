// The Glass Distortion engine: every pixel of a rectangle is moved by a
// displacement read from a map, as if the picture were seen through
// textured glass.
//
// The map (0..255 a pixel) comes from a source ("using"), read as the
// surface texture reads its heights (surface_height_row): 1 the paper grain
// (255 - grain; inverted, the grain), 2 the mean difference of the three
// channels from the clone source, 3 the picture's luminance, 4 the clone
// source's luminance, 6 and on mask channel using - 5 (each inverted as
// 255 - value). 5 names no source and a channel the document lacks gives
// no map: the run answers 0 and changes nothing; glass_corrected_source
// makes the paper of them, and of the clone sources without a clone
// source, as the dialog shows them.
//
// The soft engine keeps the map times 64 over the rectangle widened by
// glass_soften_margin and softens it with the surface texture's box passes;
// the plain engine keeps it as it is. The map is normalised by its mean
// strength, measured over the rectangle unless a non-zero normaliser is
// given, and turned into a displacement factor c = 65536 scale^2 /
// normalize (without the division when the plain engine measures 0; the
// soft engine measures at least 1e-10). Displacements are 16.16: type 1
// along the map's forward differences, type 2 along `direc` in proportion
// to the map value, type 3 in the direction the map value picks from a
// 256-entry table (offset by direc). nsamples samples are taken along the
// displacement and averaged channel by channel, (sum + n / 2) / n; quality 1
// takes the nearest pixel, quality 2 interpolates (16-bit fractions).
// Positions outside the picture take its nearest edge, or wrap when the
// picture wraps.
//
// Results: kColour writes the colour bytes and keeps bits 24-31 (the
// canvas's mask, a layer whose transparency is locked); kWholePixel writes
// all four bytes (a layer); kTransparency only bits 24-31; kMask a mask
// channel's bytes, displaced from the mask itself. With "behind" a layer's
// samples come from the canvas under it instead. Rows are blended through
// the selection when asked. The target (and the canvas behind) are read
// into memory first, so a displaced sample never reads a row already
// written.
//
// Main thread only; the settings are process-wide
// (reset_glass_distortion_for_tests).
#pragma once

#include <cstdint>
#include <vector>

#include "rip/GeometryTypes.h"

class canvas;
class picture;
struct TilePicture;

namespace fximage {

// Two of the map sources ("using") by name.
inline constexpr int16_t kGlassFromPaper = 1;
inline constexpr int16_t kGlassFromLuminance = 3;

// Displacement types ("map").
inline constexpr int16_t kGlassAlongGradient = 1;
inline constexpr int16_t kGlassAlongDirection = 2;
inline constexpr int16_t kGlassByAngle = 3;

// `source` as a run takes it: the paper for 5, a channel the document does
// not have, and the clone sources without a clone source.
int16_t glass_corrected_source(canvas* document, int16_t source);

struct GlassDistortionSettings {
  float scale = 1.0f;
  int16_t source = 1;        // "using"
  float normalize = 0.0f;    // 0: measure it
  int16_t nsamples = 1;      // 1..20
  uint8_t inverse = 0;       // "inv"
  int32_t direction = 0;     // "direc", 16.16 radians
  int16_t quality = 2;       // 1 nearest, 2 interpolated
  int32_t soften = 3 << 16;  // 16.16, 0..50
  int16_t map = 1;           // 1 gradient, 2 direction, 3 angle
  uint8_t behind = 0;
};
GlassDistortionSettings& glass_distortion_settings();

enum class GlassWrite : uint8_t { kColour, kWholePixel, kTransparency, kMask };

// The parts of a run its progress names: building (and softening and
// measuring) the map, then moving the pixels.
enum class GlassStage : uint8_t { kMap, kDisplace };

struct GlassRun {
  picture* target = nullptr;
  QDRect rect{0, 0, 0, 0};  // the target's own coordinates
  GlassWrite write = GlassWrite::kColour;
  bool blend_through_selection = false;
  // Without it the rows go here (rect's rows, 0x00RRGGBB; a transparency
  // target shows its bits 24-31 as grey) and the target is not written.
  std::vector<uint32_t>* preview = nullptr;
  // kMask: the mask's plane, target pixel (x, y) at (x - channel_h,
  // y - channel_v) in it.
  TilePicture* channel_plane = nullptr;
  int32_t channel_h = 0, channel_v = 0;
  // "Behind": the samples come from this picture, target pixel (x, y) at
  // (x + sample_h, y + sample_v) in it.
  picture* sample_from = nullptr;
  int32_t sample_h = 0, sample_v = 0;
  // Answers true when the user cancelled; called with 0..1 of the run.
  bool (*progress)(float fraction) = nullptr;
  // Called as each stage begins.
  void (*stage)(GlassStage stage) = nullptr;
};

// 2r for r = floor(soften) < 3, else r + 2 trunc(0.71 r).
int32_t glass_soften_margin(int32_t soften);

// The displacement factor (16.16) from scale and normalize.
int32_t glass_displacement_factor(float scale, float normalize);

// One row of `count` map values (0..255) from column x of row y.
bool build_displacement_map_row(picture* p, int32_t y, int32_t x, int32_t count, int16_t source,
                                bool inverse, int16_t* out);

// The engines: true when the run finished, *used the normalize it used
// (the plain engine's measured 0 too, which is why success is not told by
// it). False after a cancel, for an empty rectangle, a source without a
// map, or a memory failure (alert 11); a failure changes nothing, a cancel
// leaves the rows written so far for the caller's undo entry.
bool glass_distortion_soft(const GlassRun& run, const GlassDistortionSettings& s,
                           const float* normalize, float* used);
bool glass_distortion_plain(const GlassRun& run, const GlassDistortionSettings& s,
                            const float* normalize, float* used);

void reset_glass_distortion_for_tests();

}  // namespace fximage
