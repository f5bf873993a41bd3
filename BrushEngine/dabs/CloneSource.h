// Clone source: the transform from destination pixels to clone-source pixels
// and the rows of source colour that the clone methods paint with.
//
// The transform is computed from the reference points whenever they change
// (main thread) and is then only read while strokes paint, so the brush
// models' threads may map points concurrently. The clone point state lives
// in the host globals (clone_mode, clone_alignment, the point arrays, the
// offsets); the computed affine map and the quadrilateral selector live here.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"
#include "rip/GeometryTypes.h"

// The clone modes of the host globals' clone_mode: no source, an offset, an
// affine map from two or three reference points, a four-point map.
inline constexpr int16_t kCloneModeNone = 0;
inline constexpr int16_t kCloneModeOffset = 1;
inline constexpr int16_t kCloneModeTwoPoint = 2;
inline constexpr int16_t kCloneModeThreePoint = 3;
inline constexpr int16_t kCloneModeFourPoint = 4;
constexpr bool is_affine_clone_mode(int32_t mode) {
  return mode == kCloneModeTwoPoint || mode == kCloneModeThreePoint;
}

// The argument of the clone-source samplers: count pixels of the current
// row, copied into the output row and then replaced by the source colour.
struct clone_row_request {
  int16_t count = 0;
  const EnginePixel* current = nullptr;
  EnginePixel* output = nullptr;
  int16_t x = 0, y = 0;  // destination pixel of the first entry
};

// A QuickDraw point: v first.
// Clone types of the variant's "clone-type" key.
enum : uint8_t {
  kCloneNoOffset = 0,
  kCloneNormal = 1,
  kCloneRotateScale = 2,
  kCloneScale = 3,
  kCloneRotate = 4,
  kCloneRotateMirror = 5,
  kCloneRotateScaleShear = 6,
  kCloneBilinear = 7,
  kClonePerspective = 8,
};
inline constexpr uint8_t kClone4PtTiling = 4;  // "clone-flags" bit

// The host's clone mode: how many reference points align the clone source
// with the destination, and so how a point is mapped.
enum CloneAlignment : int16_t {
  kCloneUnaligned = 0,      // the point itself
  kCloneByOffset = 1,       // one point: the clone offsets
  kCloneByTwoPoints = 2,    // the affine transform
  kCloneByThreePoints = 3,  // the affine transform
  kCloneByFourPoints = 4,   // the quadrilateral map
};

// The engine's share of the clone transform.
struct clone_transform_state {
  // x' = x m0 + y m2 + m4, y' = x m1 + y m3 + m5, destination to source.
  double affine[6] = {1, 0, 0, 1, 0, 0};
  int32_t quad_selector = 0;
};
const clone_transform_state& clone_transform();

// The affine map taking the destination points d[0..2] to the source points
// s[0..2] (each {h, v}); false (m left as the identity) when the destination
// points are collinear.
bool affine_from_point_pairs(const double dest[3][2], const double source[3][2], double m[6]);

void update_clone_transform();
void reset_clone_transform();

// 16.16 destination position to 16.16 source position.
void map_clone_point(const LongPoint* in, LongPoint* out);
// Whole pixels.
void map_clone_pixel(int16_t h, int16_t v, int16_t* out_h, int16_t* out_v);
void sample_source_pixel(const QDPoint* in, QDPoint* out);
void map_clone_pixel_pair(int32_t h, int32_t v, int16_t* out_h, int16_t* out_v);

// Source colour under count destination pixels of row y from column x.
void fetch_clone_row_affine(int16_t x, int16_t y, int16_t count, EnginePixel* out);
void fetch_clone_row_perspective(int16_t x, int16_t y, int16_t count, EnginePixel* out);
void fetch_clone_row_bilinear(int16_t x, int16_t y, int16_t count, EnginePixel* out);

// The clone-source samplers installed as clone_sample_proc.
void clone_row_affine(clone_row_request* request);
void clone_row_perspective(clone_row_request* request);
void clone_row_bilinear(clone_row_request* request);

// Back to the identity, services forgotten (tests).
void reset_clone_source_for_tests();
