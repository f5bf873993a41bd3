// The affine transform of a reference layer: twelve 16.16 words (source
// origin, forward matrix, inverse matrix, destination origin), its parameter
// form {h_scale, v_scale, angle, slant} and the point and rectangle mapping.
//
// The inverse is recomputed whenever the forward matrix changes. A matrix
// whose determinant is 0 (or a slant at +-90 degrees, which has no finite
// matrix) is refused: the functions answer false and change nothing.
#pragma once

#include <cstdint>

#include "app/document/model/Picture.h"
#include "rip/GeometryTypes.h"

// Word indices of layer_transform.
enum LayerTransformWord : int {
  kSourceX = 0,
  kSourceY,
  kForwardsXX,
  kForwardsXY,
  kForwardsYX,
  kForwardsYY,
  kBackwardsXX,
  kBackwardsXY,
  kBackwardsYX,
  kBackwardsYY,
  kDestX,
  kDestY,
};

// The script keywords of the twelve words, in order.
extern const char* const kLayerTransformWordNames[12];

struct transform_params {
  int32_t h_scale = 0x10000;  // 16.16, 1.0 = 100 %
  int32_t v_scale = 0x10000;
  int32_t angle = 0;  // 16.16 radians
  int32_t slant = 0;
};

constexpr int32_t kHalfPiFixed = 102944;
constexpr int32_t kPiFixed = 205888;

// The identity with source and destination at (x, y) (16.16).
layer_transform identity_transform(int32_t x, int32_t y);
// Recomputes the inverse from the forward matrix; false (inverse unchanged)
// when the determinant is 0 or the inverse does not fit 16.16.
bool compute_inverse(layer_transform* t);
// Points are 16.16 (x, y).
void transform_point(const layer_transform& t, LongPoint* p);
void untransform_point(const layer_transform& t, LongPoint* p);
// The forward image of the 16-bit rectangle: 16.16 {min x, min y, max x,
// max y} as IntRect {left, top, right, bottom}.
IntRect transformed_bounds(const QDRect& r, const layer_transform& t);
// The whole-pixel rectangle covering transformed_bounds.
QDRect transformed_pixel_rect(const QDRect& r, const layer_transform& t);
// Sets the forward and inverse matrices from the parameters; false, with the
// transform unchanged, for a degenerate matrix.
bool params_to_transform(const transform_params& params, layer_transform* t);
void transform_to_params(const layer_transform& t, transform_params* params);
