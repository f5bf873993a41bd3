// The elliptical-kernel focus filters: a mean (soften), a high pass, an
// unsharp-mask sharpen and a motion blur over the neighbourhood of every
// pixel of a rectangle of the canvas or a layer. The neighbourhood is a disc
// of the radius for the first three and, for the motion blur, an ellipse
// whose long axis (the radius) lies at the angle and whose short axis is the
// radius times the thinness.
//
// The kernel is a list of spans, one per kernel row: the columns x0 .. x1
// relative to the output column, both ends floored in single precision, so
// the disc of radius 3 has spans of 1, 6, 6, 7, 6, 6 and 1 pixels (it leans
// one pixel to the left) and N = 33 pixels in all. The engine keeps a ring of
// K source rows (one per kernel row, each extended by the kernel's reach
// with the edge pixels repeated) and one running sum per span, so the work
// per output pixel grows with K, not with the kernel's area, and every
// source row is read once.
//
// What is filtered follows the document's current channel entry: the
// colour (R, G, B; high pass and sharpen work on the packed-HLS lightness
// alone, keeping hue and saturation), a layer's transparency (byte 3), or a
// mask channel's samples (byte lane 0). A soften or motion blur of a layer's
// colour weighs each pixel by its opacity, so transparent pixels lend no
// colour and the edge of the painted area blurs outward.
//
// The engine opens no undo entry and records nothing; its callers (the
// focus commands here, the image processor's focus aperture) do both. A
// cancel stops the rows where they are, and the caller takes them back
// through its own undo entry, so a cancel never undoes what the user did
// before.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

class picture;

namespace bw::effectsdialogs {

enum FocusMode : int16_t {
  kFocusSoften = 0,
  kFocusHighPass = 1,
  kFocusSharpen = 2,
  kFocusMotionBlur = 3,
};

// The span array holds at most 201 kernel rows: larger radii are taken as
// 100.
inline constexpr float kFocusMaxRadius = 100.0f;
inline constexpr int32_t kFocusMaxKernelRows = 201;

struct FocusSpan {
  int16_t x0 = 0;  // first column, relative to the output column
  int16_t n = 0;   // pixels (0: the row has no span)
};

struct FocusKernel {
  int32_t first_v = 0;          // the first kernel row with a span (relative)
  std::vector<FocusSpan> rows;  // first_v .. first_v + K - 1
  int32_t reach_left = 0;       // min x0
  int32_t reach_right = 0;      // max x1
  int32_t count = 0;            // N
};

// The kernel of the radius (taken within 0 .. 100), angle (radians) and
// thinness; false when it has no shape (thinness 0 across a vertical
// angle) or no span at all.
bool build_focus_kernel(float radius, float angle, float thinness, FocusKernel* out);

// What the engine works on.
enum class FocusChannel : uint8_t { kColour, kTransparency, kMask };

struct FocusRun {
  int16_t mode = kFocusSoften;
  float radius = 3.0f;
  // Sharpen: the highlight and shadow factors (0 .. 1); motion blur: the
  // angle in radians and the thinness. Soften and high pass take neither.
  float p1 = 1.0f;
  float p2 = 1.0f;
  FocusChannel channel = FocusChannel::kColour;
  // Colour soften and motion blur of a layer: each pixel weighed by its
  // opacity (255 - byte 3; byte 3 itself with `inverted_weights`), and
  // with `preserve_transparency` each pixel keeps its own byte 3.
  bool alpha_weighting = false;
  bool inverted_weights = false;
  bool preserve_transparency = false;
};

// The filter over a picture held in memory (rows of `width` pixels, top to
// bottom), every pixel of it, with its edges repeated: what the previews and
// the tests run. False when the kernel has no shape.
bool focus_filter_image(const FocusRun& run, const std::vector<uint32_t>& pixels, int32_t width,
                        int32_t height, std::vector<uint32_t>* out);

// The filter over `rect` (the target's own coordinates) of the current
// document's target (its canvas or one of its layers), in the channel the
// document's current channel entry chooses; `blend_through_selection` mixes
// each row with its old value by the selection mask. Progress with cancel.
// Success; cancelled() (the rows done stay for the caller's undo entry to
// take back); alert 11 when memory or the rows cannot be had (nothing
// written); a failure without an alert when the kernel has no shape.
Status run_focus_filter(int16_t mode, picture* target, const QDRect& rect, float radius, float p1,
                        float p2, bool blend_through_selection);

// What a dialog's preview shows: the filter over a square of at most
// `side` pixels in the middle of `rect` of the current document's target,
// computed on a copy (the document is never written); a transparency or a
// channel comes back as grey. False when there is nothing to show.
struct FocusPreview {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows of `width`
};
bool focus_filter_preview(int16_t mode, picture* target, const QDRect& rect, float radius, float p1,
                          float p2, int32_t side, FocusPreview* out);

// The image processor's focus aperture: sharpen's highlight and shadow as
// they are given (the engine makes them 8.8), the two bytes as flags.
// Preview runs are the processor's own (it filters copies).
Status apply_focus_filter(int16_t mode, picture* target, const QDRect& rect, float amount,
                          float highlight, float shadow, bool blend_through_selection);

// Faults for tests: the engine's buffers cannot be had.
struct FocusFilterFaults {
  bool fail_buffers = false;
};
FocusFilterFaults& focus_filter_faults();
void reset_focus_filter_for_tests();

}  // namespace bw::effectsdialogs
