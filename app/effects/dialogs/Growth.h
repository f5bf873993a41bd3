// Growth: branching, plant- or crystal-like figures in the current colour.
// While the dialog is up each press-and-drag on the document grows one
// figure from the press with the dragged distance as its radius; OK keeps
// them all as one undoable change, Cancel takes them back. Figures are not
// recorded as script commands.
//
// A figure comes from one of two recursive generators (a tree that splits
// in two at every level, or radial fans) driven by the shared generator's
// random16, and is drawn by a small renderer of tapered round-ended strokes
// into a coverage plane, which is then laid onto the canvas or the current
// layer with the current colour. A bounds pass measures the figure first
// with the same random numbers (the state is saved and put back), so only
// the tiles under it are saved for undo.
//
// Values are 16.16 unless noted; angles are 16.16 radians with a full turn
// of 411776. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

class canvas;

namespace bw::effectsdialogs {

inline constexpr int16_t kGrowthDialog = 41;
inline constexpr int16_t kGrowthUndoKind = 147;
inline constexpr int16_t kGrowthProgressEntry = 415;
inline constexpr int32_t kGrowthFullTurn = 411776;
inline constexpr int32_t kGrowthPreviewSide = 128;
inline constexpr int16_t kGrowthMaxLevels = 11;

struct GrowthSettings {
  int32_t size = 200 << 16;
  int32_t length_ratio = 0xC000;  // 0.75
  int32_t width_ratio = 0xC000;
  int32_t randomness = 0x8000;
  int32_t thickness = 0x1000;  // 1/16 of the size
  int32_t main_branches = 3 << 16;
  int32_t levels = 8 << 16;
  int32_t spread = 1 << 16;
  int32_t spread_ratio = 1 << 16;
  uint8_t tree_style = 1;
  uint8_t hard_edges = 1;
};
GrowthSettings& growth_settings();

struct GrowthDerived {
  int16_t level_count = 0;
  int16_t branches[kGrowthMaxLevels + 1] = {};
  int32_t length_sum = 0;    // S, 16.16
  int32_t first_length = 0;  // size / S
  int32_t first_half_width = 0;
};
// The derived values of the settings (levels and main branches rounded).
GrowthDerived growth_derive(const GrowthSettings& s);

struct GrowthPoint {
  int32_t x = 0;  // 16.16 pixels
  int32_t y = 0;
};

// The destination of the stroke renderer: coverage bytes over a rectangle
// of the target (or of the preview), combined by maximum.
struct GrowthCoverage {
  QDRect bounds{0, 0, 0, 0};  // in the destination's pixels
  std::vector<uint8_t> values;
  // A 4097-byte ramp table of the brush's profile; empty: the straight ramp.
  std::vector<uint8_t> profile;
  void reset(const QDRect& r);
  uint8_t at(int32_t y, int32_t x) const {
    return values[size_t(y - bounds.top) * size_t(bounds.right - bounds.left) +
                  size_t(x - bounds.left)];
  }
};

// The brush profile kinds that shape the ramp; the others keep it straight.
inline constexpr int16_t kGrowthProfileSquare = 1;      // x^2
inline constexpr int16_t kGrowthProfileSmoothStep = 2;  // 3x^2 - 2x^3
inline constexpr int16_t kGrowthProfileEaseOut = 4;     // 1 - (1 - x)^2
// The 4097-byte ramp table of a profile kind; empty for the other kinds.
std::vector<uint8_t> growth_profile_table(int16_t kind);

// One tapered capsule from `from` to `to` with half-widths w0 and w1 into
// the coverage (clipped to its bounds).
void growth_stroke_segment(GrowthCoverage* c, GrowthPoint from, GrowthPoint to, int32_t w0,
                           int32_t w1, bool hard);
// The pixels the capsule can touch: floor(min - r) .. ceil(max + r) over
// both ends, clipped to `clip`; empty when outside.
QDRect growth_segment_bounds(GrowthPoint from, GrowthPoint to, int32_t w0, int32_t w1, bool hard,
                             const QDRect& clip);

// Runs the figure's generator from `centre` at the settings' size: with a
// coverage it draws, without it only measures. Answers the union of the
// segments' rectangles (clipped to `clip`); empty when nothing was drawn.
QDRect growth_figure(const GrowthSettings& s, GrowthPoint centre, GrowthCoverage* coverage,
                     const QDRect& clip);

// The dialog's preview: the figure centred in a side x side white picture of
// the colour, its size half the side, from the fixed seed (the same picture
// every time); the generator's state is left as it was.
std::vector<uint32_t> growth_preview(const GrowthSettings& s, int32_t side, uint32_t colour);

// The size of a figure dragged `distance` view pixels at the edit area's
// inverse zoom `z` (16.16): the radius is cut to `max_radius` pixels.
int32_t growth_drag_size(double distance, int32_t z, double max_radius);

// Draws one figure on the current document's paint target at `centre`
// (canvas pixels, 16.16) of radius `size`. The first figure of a dialog
// session opens the undo entry (`*opened`), the later ones save their
// tiles into it. Failure: alert 11 or 249.
Status growth_apply(canvas* document, GrowthPoint centre, int32_t size, bool* opened);

// The menu command: the dialog over the current document.
Status growth_command();

void register_growth();
void reset_growth_for_tests();

}  // namespace bw::effectsdialogs
