// The smart-stroke planner: a run of strokes whose paths follow the
// contours of the clone source. The source becomes a blurred luminance
// picture (the luminance in bits 24-31 of each pixel); strokes start at the
// seed positions of 'PST2' 1 (fractions of the canvas), and each is traced a
// pixel at a time across the local luminance gradient, then handed to the
// tools' stroke playback, which paints it with the current brush.
//
// A run with the behaviour's smart-stroke style is made of its passes (each
// with its own brush, colour, size and length factors; the brush, colour,
// clone-colour flag and size are given back after every pass); without it a
// single built-in pass repeats until the behaviour reports a stop.
//
// Values from outside are held to what the buffers can take: the blur
// radius to kMaxBlurRadius (its ring of rows holds 2r + 1 rows), the seed
// count to what the resource holds, a sampling interval to at least 1 and
// the variant's thinness to a positive value.
//
// Main thread only; the behaviour is asked between strokes whether to go
// on (Tools::AutoPlaybackBehavior).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BrushEngine/host/StrokeRecords.h"
#include "app/autopaint/AutoPaintingStyle.h"
#include "rip/GeometryTypes.h"
#include "rip/TilePictureRef.h"

struct Tile;

namespace bw::autopaint {

inline constexpr int32_t kPlanPointCapacity = 1200;
inline constexpr int16_t kMaxBlurRadius = 100;
inline constexpr uint32_t kSeedResourceType = 0x50535432;  // 'PST2'
inline constexpr int16_t kSeedResourceId = 1;
inline constexpr size_t kSeedRecordBytes = 12;
inline constexpr int16_t kAlertOutOfMemory = 11;
inline constexpr int16_t kAlertNoStrokeTarget = 606;

struct SmartStrokePlan;

// Plays one traced stroke; the planner's own plays it through the tools
// (PaintPlannedStroke). A benchmark or a test may plan without painting.
using PlannedStrokePainter = bool (*)(SmartStrokePlan& plan, int32_t interval);

struct SmartStrokePlan {
  bool valid = false;
  int32_t seedCount = 0;
  int32_t pointCount = 0;
  std::vector<double> seeds;         // seedCount pairs (x, y) in [0, 1)
  std::vector<stroke_point> points;  // kPlanPointCapacity
  TilePictureRef luminance;          // the luminance in bits 24-31
  int32_t height = 0;
  int32_t width = 0;
  PlannedStrokePainter paint = nullptr;  // null: PaintPlannedStroke

  // The tiles of the luminance picture the tracing reads, kept pinned
  // while the plan uses them (a small round-robin cache).
  struct CachedTile {
    int16_t column = -1;
    int16_t row = -1;
    Tile* tile = nullptr;
    const uint32_t* pixels = nullptr;
  };
  CachedTile cache[4];
  int32_t cacheNext = 0;
};

// Parses 'PST2' bytes (big-endian: a signed 16-bit count, then 12-byte
// records whose first two words are x and y as unsigned 0.32 fractions).
// The count is held to the records the bytes hold; false (no seeds) when
// none remain.
bool parse_smart_stroke_seeds(const uint8_t* bytes, size_t size, std::vector<double>* seeds);

void InitSmartStrokePlan(SmartStrokePlan& plan);
// Reads 'PST2' 1 from the application's resource file.
bool LoadSmartStrokeSeeds(SmartStrokePlan& plan);
void FreeSmartStrokePlan(SmartStrokePlan& plan);

// The strokes painted (0 on every failure). The third argument has no
// effect.
int32_t PlanSmartStrokes(SmartStrokePlan& plan, bool useStyle, int32_t unused);

// The luminance of an 8-bit RGB pixel (0x..RRGGBB).
inline uint32_t smart_luminance(uint32_t rgb) {
  const uint32_t r = (rgb >> 16) & 0xFF;
  const uint32_t g = (rgb >> 8) & 0xFF;
  const uint32_t b = rgb & 0xFF;
  return (30 * r + 59 * g + 11 * b + 50) / 100;
}
// Makes the plan's luminance picture (width x height) from the clone
// source through the engine's source rows; false when it cannot be made.
bool BuildLuminancePicture(SmartStrokePlan& plan);
// The disc of radius r as half-widths of its 2r + 1 rows; its pixel count.
std::vector<int32_t> disc_half_widths(int16_t r);
int32_t disc_pixel_count(int16_t r);
// The disc box blur, four times, of the luminance bytes inside rect; false
// (alert 11) when its buffers cannot be had, or when the user cancels.
bool BlurLuminance(SmartStrokePlan& plan, const QDRect& rect, double radius);
// `count` luminance bytes of `row` from `left`, edges repeated.
void ReadLuminanceRowClamped(SmartStrokePlan& plan, int32_t row, int32_t left, int32_t count,
                             uint8_t* out);

struct TraceResult {
  int32_t strokes = 0;
  bool stopped = false;
};
TraceResult TraceSmartStrokes(SmartStrokePlan& plan, int32_t loops, bool limitSearch,
                              int16_t threshold, double details, double size, double avgFactor,
                              double minFactor, double maxFactor, double randFactor,
                              double sampling);
bool FindLuminanceEdge(SmartStrokePlan& plan, double& right, double& up, double x, double y,
                       int16_t distance, int16_t threshold);
bool StartPlannedStroke(SmartStrokePlan& plan, double x, double y);
bool AppendStrokeStep(SmartStrokePlan& plan, double dx, double dy);
bool PaintPlannedStroke(SmartStrokePlan& plan, int32_t interval);
// The tracing's cached tiles unpinned.
void release_luminance_tiles(SmartStrokePlan& plan);

// The target length of a stroke: the drawn value x held to the bounds as
// the planner holds it (minLen below minLen, else at most maxLen).
double smart_stroke_length(double x, double minLen, double maxLen);

// The size, and whether the edge search is limited, of each pass of a
// style: automatic sizes (0) take sqrt(area), then half of the previous,
// then 0.75 of it; a negative size is the current size.
struct PassSize {
  double size = 0.0;
  bool limitSearch = false;
};
std::vector<PassSize> smart_pass_sizes(const SmartStrokeStyle& style, double area,
                                       double currentSize);

}  // namespace bw::autopaint
