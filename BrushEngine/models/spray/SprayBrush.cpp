#include "BrushEngine/models/spray/SprayBrush.h"

#include <cmath>
#include <cstring>
#include <new>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineContext.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/TexturedTriangles.h"

namespace {

constexpr uint32_t kSpraySizeInvert = 0x8;
constexpr uint8_t kSprayChannelSize = 2;

// Tilts from a quarter turn over two on are held just above it, so the rays
// never run parallel to the canvas.
constexpr float kSprayTiltLimit = 0.78539818f;
constexpr float kSprayTiltHeld = 0.78549814f;

}  // namespace

void CSprayBrush::BeginSegment(const stroke_point* from, const stroke_point* to, uint8_t flag) {
  const brush_variant* v = engine_current_variant();
  BristleSet& set = mutable_set();
  if (!set.bristles || to == nullptr || v == nullptr) return;
  int32_t values[kStrokePointValues];
  std::memcpy(values, to, sizeof(values));
  model_point q{};
  point_to_model_input(values, &q);

  const float t = q.tilt >= kSprayTiltLimit ? kSprayTiltHeld : q.tilt;
  const float sin_t = std::sin(t), cos_t = std::cos(t);
  float D[3] = {-std::cos(q.bearing) * sin_t, std::sin(q.bearing) * sin_t, -cos_t};
  if (flag != 0) {
    D[0] = -D[0];
    D[1] = -D[1];
  }
  const float k = float(std::sin(double(v->spread)) / double(std::cos(v->spread)));
  const stroke_segment segment = bristle_segment_at(from, to);
  const int32_t f = bristle_animate(*v, v->radius_animator, kSpraySizeInvert, v->direction_size,
                                    &segment, kSprayChannelSize);
  const float size = v->radius * bristle_size_scale(*v, f);
  if (!(k > 0.0f) || !std::isfinite(k)) {
    // No cone (a spread of 0, or a damaged one): the nozzle height would be
    // unbounded, so the rays are taken as parallel and the bristles sit on
    // the disc a vertical pen gives, whatever the tilt.
    for (int32_t i = 0; i < set.bristle_count; ++i) {
      Bristle& b = set.bristles[size_t(i)];
      b.x = q.x + size * b.offset_x;
      b.y = q.y + size * b.offset_y;
    }
    return;
  }
  // U = (0, 0, 1) x D, V = D x U, both k long.
  float U[3] = {-D[1], D[0], 0.0f};
  float V[3];
  if (U[0] == 0.0f && U[1] == 0.0f) {
    U[0] = k;
    U[1] = 0.0f;
    V[0] = 0.0f;
    V[1] = k;
    V[2] = 0.0f;
  } else {
    const float length = std::sqrt(U[0] * U[0] + U[1] * U[1]);
    U[0] /= length;
    U[1] /= length;
    V[0] = D[1] * U[2] - D[2] * U[1];
    V[1] = D[2] * U[0] - D[0] * U[2];
    V[2] = D[0] * U[1] - D[1] * U[0];
    for (int i = 0; i < 3; ++i) {
      U[i] *= k;
      V[i] *= k;
    }
  }
  // A vertical pen covers a disc of the animated radius.
  const float H = size / k;
  for (int32_t i = 0; i < set.bristle_count; ++i) {
    Bristle& b = set.bristles[size_t(i)];
    const float P[3] = {D[0] + b.offset_x * U[0] + b.offset_y * V[0],
                        D[1] + b.offset_x * U[1] + b.offset_y * V[1],
                        D[2] + b.offset_x * U[2] + b.offset_y * V[2]};
    b.x = q.x - H * P[0] / P[2];
    b.y = q.y - H * P[1] / P[2];
  }
}

CBrush* new_spray_brush(int8_t type_code, engine_context* context) {
  auto* brush = new (std::nothrow) CSprayBrush(type_code, context);
  if (brush == nullptr) return nullptr;
  if (!brush->LoadBristlePattern()) {
    delete brush;
    return nullptr;
  }
  return brush;
}

// The spray model's brush types (dab-type, type code).
constexpr BrushType kSprayTypes[] = {
    {kDabBristleSpray, 7}, {kDabLiquidInkBristleSpray, 12}, {kDabWaterColorBristleSpray, 17}};

void register_spray_brush_model() {
  register_brush_model({"spray", &new_spray_brush, kSprayTypes});
}
