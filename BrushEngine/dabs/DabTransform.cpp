#include "BrushEngine/dabs/DabTransform.h"

#include <algorithm>
#include <cmath>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "foundation/FixedPoint.h"

namespace {

constexpr float kDtSmallestThinness = 0.01f;

struct DtDabTransforms {
  int32_t pen_space[4] = {0x10000, 0, 0, 0x10000};
  int32_t dab[4] = {0x10000, 0, 0, 0x10000};
};
DtDabTransforms g_dt_transforms;

}  // namespace

void update_dab_transform() {
  const brush_variant* v = engine_current_variant();
  if (v == nullptr) return;
  const double t = v->base_angle;
  const float s = float(std::sin(t)), c = float(std::cos(t));
  // A NaN thinness (a corrupt variant) is held like a zero one.
  const float h =
      std::isnan(v->thinness) ? kDtSmallestThinness : std::max(v->thinness, kDtSmallestThinness);
  const float pen[4] = {c, -s, s / h, c / h};
  const float dab[4] = {c, h * s, -s, h * c};
  for (int i = 0; i < 4; ++i) {
    g_dt_transforms.pen_space[i] = truncating_float_to_fixed(pen[i]);
    g_dt_transforms.dab[i] = truncating_float_to_fixed(dab[i]);
  }
}

const int32_t* pen_space_transform() {
  return g_dt_transforms.pen_space;
}

const int32_t* dab_transform() {
  return g_dt_transforms.dab;
}

void reset_dab_transform_for_tests() {
  g_dt_transforms = DtDabTransforms{};
}
