// The current gradient: its colour ramp (a colour list, the two-colour ramp
// from the background colour to the current colour, or control points with
// eased or HLS segments), the options it is drawn with, and the table of
// 8192 packed colours every gradient fill and preview reads.
//
// Positions on the ramp are 16-bit fractions (0 the start, 0x10000 the end);
// colours are packed 0x00RRGGBB. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum GradientType : int16_t {
  kLinearGradient = 0,
  kCircularGradient = 1,
  kRadialGradient = 2,
  kSpiralGradient = 3,
};

// How the ramp is run through (the ramp's order field).
enum GradientOrder : int16_t {
  kOrderForward = 0,
  kOrderMirrored = 1,
  kOrderRepeated = 2,
  kOrderReversed = 3,
  kOrderReversedMirrored = 4,
  kOrderReversedRepeated = 5,
};

// A segment's blend.
enum RampBlend : int16_t {
  kBlendRgb = 1,
  kBlendHueIncreasing = 2,
  kBlendHueDecreasing = 3,
};

inline constexpr int16_t kControlPointRamp = 3;  // the ramp's kind
inline constexpr int16_t kTwoColourRamp = -1;    // the ramp's count
inline constexpr uint16_t kRampSelected = 0x0001;
inline constexpr uint16_t kSegmentLinear = 0x0002;
inline constexpr int32_t kGradientTableEntries = 8192;
inline constexpr int32_t kHalfPi = 102944;  // pi / 2 in 16.16

struct RampPoint {
  uint16_t flags = 0;
  int32_t position = 0;  // 16.16, 0 to 1.0, never decreasing
  uint32_t colour = 0;
  int32_t bias = 0;  // 16.16 slope of the ease curve here, 0 to 3.0
};

struct RampSegment {
  uint16_t flags = kSegmentLinear;
  int16_t blend = kBlendRgb;
  int32_t midpoint = 0x8000;  // where the editor draws the marker
};

struct GradientRamp {
  int16_t kind = 0;
  int16_t type = kLinearGradient;
  int16_t count = kTwoColourRamp;
  int16_t order = kOrderForward;
  int32_t angle = kHalfPi;
  int32_t spirality = 0x10000;
  // A colour list's colours; the two-colour ramp's background and current
  // colours as last set (drawing reads the live ones).
  std::vector<uint32_t> colours;
  // A control-point ramp: its points, and one segment between each two.
  std::vector<RampPoint> points;
  std::vector<RampSegment> segments;
};

struct GradientOptions {
  int32_t angle = kHalfPi;
  int32_t spirality = 0x10000;
  int16_t library_reference = -1;
  int16_t type = kCircularGradient;
  uint8_t ramp_dirty = 1;
};

GradientOptions& gradient_options();

// The current ramp; null when there is none.
const GradientRamp* current_gradient_ramp();
// Makes `ramp` current: its type (a negative one as linear) becomes the
// options' type and the table is marked stale.
void set_current_gradient_ramp(GradientRamp ramp);
void clear_current_gradient_ramp();
// The angle (16.16 radians) of the options and of the current ramp; marks
// the table stale.
void set_gradient_angle(int32_t angle);

// A 16-bit position folded by an order (an order above 5 counts as 0).
int32_t fold_ramp_position(int32_t position, int16_t order);
// The colour of the current colour-list or two-colour ramp at a folded
// position; 0 without a ramp or colours.
uint32_t ramp_color_at(int32_t position);
// The colour of the current control-point ramp at a folded position; 0
// without points.
uint32_t point_ramp_color_at(int32_t position);

// Rebuilds the table when it is stale (the two-colour ramp: when the live
// colours or the order differ from those it was built from). Nothing
// without a current ramp.
void build_gradient_ramp_table();
// Refills the existing table from the control points, stale or not.
void rebuild_point_ramp_table();
// The table, or null until it is first built.
const uint32_t* gradient_ramp_table();
// Set by every rebuild; the previews that follow the table clear it.
bool gradient_table_rebuilt();
void clear_gradient_table_rebuilt();
// Where the engine's host slot for the gradient lookup points: the table's
// own pointer, so a table allocated later is seen through it.
uint32_t** gradient_ramp_table_handle();

// The stored 'QZRA' resource (big-endian, each field in its own width) and
// back. Reading takes the number of control points from the size, refuses
// a count the body does not hold, and answers why in `why`.
std::optional<GradientRamp> read_gradient_resource(const uint8_t* bytes, size_t size,
                                                   std::string* why);
std::vector<uint8_t> write_gradient_resource(const GradientRamp& ramp);

// The ramp, the options and the table back as they are at start.
void reset_gradient_ramp_for_tests();
