#include "BrushEngine/models/knife/KnifeBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "BrushEngine/dabs/TextureFetch.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineContext.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "rip/Random.h"

namespace {

constexpr uint32_t kKnifeAngleInvert = 0x800;
constexpr uint8_t kKnifeChannelAngle = 3;
constexpr int8_t kKnifeAnimatorNone = 1;
constexpr int8_t kKnifeAnimatorRotation = 8;
constexpr double kKnifePi = 3.14159265358979323846;

// The spacing of the row: the feature size, 0.1 pixel for 0 (and for a
// negative or undefined one).
double KnifeSpacing(const brush_variant& v) {
  return v.feature_size > 0.0f ? double(v.feature_size) : 0.1;
}

}  // namespace

void CKnifeBrush::SetupRandom() {
  const brush_variant* v = engine_current_variant();
  if (v == nullptr) return;
  BristleSet& set = mutable_set();
  CRandom* random = context() != nullptr ? context()->random : nullptr;
  std::optional<CRandom> saved_engine;
  if (random != nullptr) saved_engine = *random;
  const RandomStateA saved_a = random_state_a;
  auto next_float = [&] { return random != nullptr ? random->NextFloat() : 0.0f; };

  const double T = KnifeSpacing(*v);
  const double wanted = double(v->radius) * 2.0 / T;
  int32_t count = wanted >= double(kKnifeMaxBristles) ? kKnifeMaxBristles
                  : wanted > 0.0                      ? int32_t(wanted)
                                                      : 0;
  if (count == 0) count = 1;

  engine_painting_state& e = engine_state();
  if (e.callbacks.ensure_tile_memory)
    e.callbacks.ensure_tile_memory(int64_t(count) * kBristleHostBytesPerBristle);
  set.bristles.reset();
  set.ink_states.reset();
  set.bristle_count = count;
  set.bristles.reset(new (std::nothrow) Bristle[size_t(count)]);
  set.ink_states.reset(new (std::nothrow) liquid_ink_bristle_state[size_t(count)]);
  if (set.bristles) {
    const double rv = v->bristle_random_volume, rs = v->bristle_random_size;
    for (int32_t i = 0; i < count; ++i) {
      Bristle& b = set.bristles[size_t(i)];
      b = Bristle{};
      b.opacity_factor = std::max(0.0f, 1.0f - 0.5f * next_float());
      b.loaded_color = b.paint_color = apply_colour_variability(context()->colour);
      b.volume_factor = float((1.0 - rv) + rv * double(random_unit()));
      b.size_factor = float(std::max(0.1, (1.0 - rs) + rs * double(random_unit())));
    }
  }
  if (random != nullptr) *random = *saved_engine;
  random_state_a = saved_a;
  BeginSegment(nullptr, nullptr, 0);
}

void CKnifeBrush::BeginSegment(const stroke_point* from, const stroke_point* to, uint8_t) {
  const brush_variant* v = engine_current_variant();
  BristleSet& set = mutable_set();
  if (!set.bristles || v == nullptr) return;
  double theta = 0.0;
  float qx = 0.0f, qy = 0.0f;
  if (to != nullptr) {
    if (v->angle_animator != kKnifeAnimatorNone) {
      const stroke_segment segment = bristle_segment_at(from, to);
      const int32_t a = bristle_animate(*v, v->angle_animator, kKnifeAngleInvert,
                                        v->direction_angle, &segment, kKnifeChannelAngle);
      theta = double(a) / 65536.0 * 2.0 * kKnifePi;
      if (v->angle_animator == kKnifeAnimatorRotation) theta -= kKnifePi / 2.0;
    }
    int32_t values[kStrokePointValues];
    std::memcpy(values, to, sizeof(values));
    model_point q{};
    point_to_model_input(values, &q);
    qx = q.x;
    qy = q.y;
  }
  const double T = KnifeSpacing(*v);
  Placing placing;
  placing.row = true;
  placing.row_x = double(qx);
  placing.row_y = double(qy);
  placing.step_x = T * std::cos(theta);
  placing.step_y = T * std::sin(theta);
  // With the deformable media the row itself is the bristles' offsets;
  // otherwise the row waits for the point's set-up.
  if (!uses_deformable_model()) {
    LeavePlacing(placing);
    return;
  }
  for (int32_t i = 0; i < set.bristle_count; ++i) {
    Bristle& b = set.bristles[size_t(i)];
    placing.Place(b, i);
    b.offset_x = b.x;
    b.offset_y = b.y;
  }
}

CBrush* new_knife_brush(int8_t type_code, engine_context* context) {
  return new (std::nothrow) CKnifeBrush(type_code, context);
}

// The knife model's brush types (dab-type, type code).
constexpr BrushType kKnifeTypes[] = {
    {kDabPaletteKnife, 6}, {kDabLiquidInkPaletteKnife, 11}, {kDabWaterColorPaletteKnife, 16}};

void register_knife_brush_model() {
  register_brush_model({"knife", &new_knife_brush, kKnifeTypes});
}
