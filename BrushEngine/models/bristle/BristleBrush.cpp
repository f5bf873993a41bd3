#include "BrushEngine/models/bristle/BristleBrush.h"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/TextureFetch.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineAlerts.h"
#include "BrushEngine/host/EngineContext.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "foundation/FastSqrt.h"
#include "foundation/FixedPoint.h"
#include "foundation/Saturate.h"
#include "platform/os/threads.h"
#include "rip/PackedColour.h"
#include "rip/Random.h"

namespace {

// Behaviour flags of the variant that invert an animator.
constexpr uint32_t kBristleSizeInvert = 0x8;
constexpr uint32_t kBristleJitterInvert = 0x80;
constexpr uint32_t kBristleOpacityInvert = 0x100;
constexpr uint32_t kBristleAngleInvert = 0x800;
constexpr uint32_t kBristleResatInvert = 0x1000;
constexpr uint32_t kBristleBleedInvert = 0x2000;

// Animator channels of the bristle controls.
constexpr uint8_t kBristleChannelSize = 2;
constexpr uint8_t kBristleChannelAngle = 3;
constexpr uint8_t kBristleChannelJitter = 6;
constexpr uint8_t kBristleChannelOpacity = 7;
constexpr uint8_t kBristleChannelBleed = 10;
constexpr uint8_t kBristleChannelResat = 11;

constexpr int8_t kBristleAnimatorNone = 1;

// Host room asked for per bristle (its record, its ink state and the
// renderer's share).
constexpr int64_t kBristleHostBytes = kBristleHostBytesPerBristle;
// The layout stops near this many bristles.
constexpr double kBristleCountCap = 10000.0;

constexpr double kBristlePi = 3.14159265358979323846;

// The 16.16 factor of an animated control.
int32_t BristleAnimate(const brush_variant& v, int8_t kind, uint32_t invert_flag, float direction,
                       const stroke_segment* segment, uint8_t channel) {
  return evaluate_animator(kind, (v.behavior_flags & invert_flag) != 0 ? 1 : 0, direction, 0,
                           segment, channel);
}

// A position in pixels as 16.16, truncated; 2^31 and beyond saturate.
int32_t BristlePositionFixed(float v) {
  return truncate_saturated_to_int32(double(v) * 65536.0);
}

// The segment handed to the animators at `to`: the distance from `from`
// and the unit direction, so that "Velocity" and "Angle" see the pen move.
stroke_segment BristleSegmentAt(const stroke_point* from, const stroke_point* to) {
  stroke_segment s{to, 0, 0, 0};
  if (from == nullptr || to == nullptr) return s;
  const double dx = (double(to->x) - double(from->x)) / 65536.0;
  const double dy = (double(to->y) - double(from->y)) / 65536.0;
  const double length = std::sqrt(dx * dx + dy * dy);
  s.length = truncate_saturated_to_int32(length * 65536.0);
  if (length > 0.0) {
    s.dx = truncate_saturated_to_int32(dx / length * 65536.0);
    s.dy = truncate_saturated_to_int32(dy / length * 65536.0);
  }
  return s;
}

// An animated control at one stroke point, for each bristle in turn. Most
// kinds give every bristle the same value and move nothing: those are
// evaluated once, which takes the bulk of a point's set-up off the main
// thread's serial share. Kinds that move state per evaluation are still
// evaluated per bristle, at the same place in bristle order, so the state
// moves exactly as before. "None" gives 1.0 (0 inverted) whatever the
// point: it is not evaluated at all.
class BristleFactor {
 public:
  BristleFactor(const brush_variant& v, int8_t kind, uint32_t invert_flag, float direction,
                const stroke_segment* segment, uint8_t channel)
      : v_(v),
        segment_(segment),
        invert_flag_(invert_flag),
        direction_(direction),
        kind_(kind),
        channel_(channel),
        pure_(kind == kBristleAnimatorNone || animator_is_pure(kind)) {
    if (kind == kBristleAnimatorNone)
      value_ = (v.behavior_flags & invert_flag) != 0 ? 0 : 0x10000;
    else if (pure_)
      value_ = BristleAnimate(v, kind, invert_flag, direction, segment, channel);
  }
  int32_t next() const {
    return pure_ ? value_ : BristleAnimate(v_, kind_, invert_flag_, direction_, segment_, channel_);
  }
  bool pure() const { return pure_; }

 private:
  const brush_variant& v_;
  const stroke_segment* segment_;
  uint32_t invert_flag_;
  float direction_;
  int8_t kind_;
  uint8_t channel_;
  bool pure_;
  int32_t value_ = 0;
};

void BristlePointValues(const stroke_point* p, int32_t out[kStrokePointValues]) {
  std::memcpy(out, p, sizeof(stroke_point));
}

float BristleSizeScale(const brush_variant& v, int32_t f) {
  return v.min_radius_fraction + float(f) / 65536.0f * (1.0f - v.min_radius_fraction);
}

// Whether a stroke's step between two points may read a picture before the
// next point paints (and finishes the last): a clone source, or an
// animator that samples one.
bool ReadsPictureBetweenPoints(const brush_variant& v) {
  const int8_t clone = int8_t(AnimatorKind::Clone);
  return v.clone_sample != 0 || v.angle_animator == clone || v.radius_animator == clone ||
         v.jitter_animator == clone || v.opacity_animator == clone || v.resat_animator == clone ||
         v.bleed_animator == clone;
}

void BristleGrowRect(IntRect* r, const QDRect& q) {
  if (r == nullptr || q.bottom <= q.top || q.right <= q.left) return;
  union_int_rect(r, IntRect{q.left, q.top, q.right, q.bottom});
}

}  // namespace

bool is_flat_brush_type(int type_code) {
  return type_code == 1 || type_code == 10 || type_code == 15 || type_code == 20;
}
bool is_spray_brush_type(int type_code) {
  return type_code == 7 || type_code == 12 || type_code == 17;
}
bool is_liquid_ink_bristle_type(int type_code) {
  return type_code >= 9 && type_code <= 12;
}

CBristleBrush::CBristleBrush(int8_t type_code, engine_context* context)
    : CBrush(type_code, context) {}

CBristleBrush::~CBristleBrush() {
  DeleteRenderers();
  Release();
}

deformable_bristle_fields CBristleBrush::BristleFields() {
  FinishLayout();
  return bristle_fields_of(set_.bristles.get(), set_.bristle_count);
}

bool CBristleBrush::deformable_media_on() const {
  return media() != nullptr && uses_deformable_model();
}

bool CBristleBrush::LoadBristlePattern() {
  placing_ = Placing{};
  waiting_ = WaitingRecords{};
  set_ = BristleSet{};
  laid_ = {};
  const BristlePattern& p = static_bristle_pattern();
  if (p.count <= 0 || p.count > INT16_MAX || !p.entries) return false;
  std::unique_ptr<BristlePatternPoint[]> points(new (std::nothrow)
                                                    BristlePatternPoint[size_t(p.count)]);
  if (!points) return false;
  for (int32_t i = 0; i < p.count; ++i)
    points[size_t(i)] = {float(p.entries[size_t(i)].x), float(p.entries[size_t(i)].y)};
  set_.pattern = std::move(points);
  set_.pattern_count = int16_t(p.count);
  set_.mean_pattern_radius = float(p.mean_size);
  set_.pattern_count_root = float(p.count_root);
  return true;
}

void CBristleBrush::DeleteRenderers() {
  // (a point painting behind paints through them)
  finish_bristles_behind();
  renderer_pointers_.clear();
  renderers_.clear();
}

void CBristleBrush::Reset() {
  SetupRandom();
  const brush_variant* v = engine_current_variant();
  if (v == nullptr || !uses_deformable_model()) return;
  FinishLayout();
  if (set_.bristles) Configure(BristleFields(), deformable_settings_of(*v));
}

void CBristleBrush::Attach(PaintTarget* target, PaintTarget* source, stroke_settings* settings) {
  FinishLayout();
  StoreAttachment(target, source, settings);
  DeleteRenderers();
  // One renderer per thread the runtime may give a region; sized here, after
  // start-up has fixed the thread count, never at static initialisation. A
  // team raised later paints with this many threads (the painting is the
  // same at any count); past the slot bound a thread would have no write
  // list.
  const int32_t threads = std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
  renderers_.resize(size_t(threads));
  for (bristle_paint_context& r : renderers_) {
    init_bristle_paint_context(&r);
    r.target = target;
    r.canvas = engine_stroke_canvas();
    if (target != nullptr)
      r.bounds = {0, 0, target->target_facts().width, target->target_facts().height};
    renderer_pointers_.push_back(&r);
  }
  ink_layer_ = is_liquid_ink_bristle_type(type_code()) && target != nullptr &&
                       target->target_facts().kind == TargetKind::liquid_ink_layer
                   ? target
                   : nullptr;
  engine_painting_state& e = engine_state();
  if ((!set_.bristles || !set_.ink_states) && e.callbacks.show_alert)
    e.callbacks.show_alert(kEngineAlertOutOfMemory);
  if (const brush_variant* v = engine_current_variant())
    set_dab_opacity(truncating_float_to_fixed(v->opacity));
}

void CBristleBrush::PaintSegment(const stroke_point* from, const stroke_point* to, uint8_t first,
                                 uint8_t next_flag, uint8_t begin_flag) {
  FinishLayout();
  if (!set_.bristles || !set_.ink_states) return;
  if (!deformable_media_on()) {
    PaintSegmentInOrder(
        from, to, first, next_flag, begin_flag, false, nullptr,
        [](const IntRect* rect, bool final_rect) { report_brush_rect(nullptr, rect, final_rect); });
    return;
  }
  // The media move the bristles and call back into PaintFirstPoint and
  // PaintNextPoint when the bent bristles are ready to paint.
  IntRect affected = empty_brush_rect();
  BeginSegment(from, to, begin_flag);
  if (first)
    BeginStroke(BristleFields(), to);
  else
    StrokeTo(BristleFields(), from, to, next_flag, &affected);
  report_brush_rect(nullptr, &affected, false);
}

void CBristleBrush::EndStroke(IntRect* affected) {
  FinishLayout();
  if (deformable_media_on() && set_.bristles) {
    IntRect rect = empty_brush_rect();
    FinishStroke(BristleFields(), &rect);
    report_brush_rect(nullptr, &rect, false);
    Relax(BristleFields());
  }
  Reset();
  if (affected != nullptr) *affected = empty_brush_rect();
  DeleteRenderers();
  ink_layer_ = nullptr;
}

EnginePixel CBristleBrush::GetPaintColor() {
  FinishLayout();
  if (!set_.bristles || set_.bristle_count <= 0) return 0;
  float weight = 0, red = 0, green = 0, blue = 0;
  for (int32_t i = 0; i < set_.bristle_count; ++i) {
    const Bristle& b = set_.bristles[size_t(i)];
    weight += b.opacity_factor;
    red += float((b.paint_color >> 16) & 0xFF) * b.opacity_factor;
    green += float((b.paint_color >> 8) & 0xFF) * b.opacity_factor;
    blue += float(b.paint_color & 0xFF) * b.opacity_factor;
  }
  if (weight == 0.0f) return 0;
  auto channel = [&](float sum) {
    const float v = std::floor(sum / weight + 0.5f);  // all sums are >= 0
    return uint32_t(std::clamp(v, 0.0f, 255.0f));
  };
  return (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

void CBristleBrush::ReloadColor() {
  FinishLayout();
  if (!set_.bristles) return;
  for (int32_t i = 0; i < set_.bristle_count; ++i) {
    Bristle& b = set_.bristles[size_t(i)];
    b.loaded_color = b.paint_color = apply_colour_variability(context()->colour);
  }
}

namespace bristle_brush_detail {

void advance_generator_b(int64_t steps) {
  // The generator's own jump, which takes at most INT32_MAX steps a call.
  while (steps > 0) {
    const auto n = int32_t(std::min<int64_t>(steps, INT32_MAX));
    skip_random_b(n);
    steps -= n;
  }
}

namespace {

// The layout's own test of one point, in its own arithmetic: inside the
// disc, and a positive weight.
bool accepted_point(float dx, float dy, float R2, LayoutPoint* out) {
  const float d2 = dx * dx + dy * dy;
  if (!(d2 < R2)) return false;
  const float fraction = float(fast_sqrt(double(d2 / R2)));
  const float w = std::min(1.0f, 5.0f * (1.0f - fraction));
  if (!(w > 0.0f)) return false;
  *out = {dx, dy, fraction, w};
  return true;
}

// Below this share of the radius² a point's weight is positive: its
// fraction, the square root of the share, stays far from 1 (the weight is
// positive exactly when the fraction is below 1).
constexpr float kSurelyInside = 0.98f;

// The interval of |v| over v in [low, high].
void magnitude_bounds(float low, float high, float* least, float* most) {
  *least = low <= 0.0f && high >= 0.0f ? 0.0f : std::min(std::fabs(low), std::fabs(high));
  *most = std::max(std::fabs(low), std::fabs(high));
}

}  // namespace

std::vector<LayoutPoint> layout_points(const BristlePatternPoint* pattern, size_t count, float R2,
                                       int16_t k) {
  std::vector<LayoutPoint> points;
  // At most every point of the (2k + 1)² cells, and about the bristle cap
  // (the radius is held to it): one allocation instead of a regrowth.
  const size_t side = size_t(2 * std::max<int32_t>(k, 0) + 1);
  points.reserve(std::min(side * side * count, size_t(2 * kBristleCountCap)));
  // Rows, columns, pattern: the layout order.
  for (int16_t r = int16_t(-k); r <= k; ++r)
    for (int16_t c = int16_t(-k); c <= k; ++c)
      for (size_t i = 0; i < count; ++i) {
        const BristlePatternPoint& p = pattern[i];
        LayoutPoint point;
        if (accepted_point(p.x - 0.5f + float(c), p.y - 0.5f + float(r), R2, &point))
          points.push_back(point);
      }
  return points;
}

int32_t count_layout_points(const BristlePatternPoint* pattern, size_t count, float R2, int16_t k) {
  // The pattern's offsets as the layout computes them (p.x - 0.5f, then the
  // cell added), and their ranges. Rounding is monotonic: every offset of a
  // cell lies within its range moved by the cell, and every radius² within
  // the radii² of the range's nearest and farthest corners, each computed
  // in the same float steps. The same holds for any group of the offsets
  // with its own range: the offsets are grouped by where they lie in the
  // pattern's range, so that in a cell the disc's edge crosses only the
  // points of the groups it crosses are tested one by one.
  struct Group {
    float low_x = 0, high_x = 0, low_y = 0, high_y = 0;
    size_t first = 0, end = 0;
  };
  constexpr size_t kSide = 4;  // groups along each axis
  std::vector<float> xs(count), ys(count);
  bool finite = count > 0;
  float low_x = 0, high_x = 0, low_y = 0, high_y = 0;
  for (size_t i = 0; i < count; ++i) {
    xs[i] = pattern[i].x - 0.5f;
    ys[i] = pattern[i].y - 0.5f;
    finite = finite && std::isfinite(xs[i]) && std::isfinite(ys[i]);
    low_x = i == 0 ? xs[i] : std::min(low_x, xs[i]);
    high_x = i == 0 ? xs[i] : std::max(high_x, xs[i]);
    low_y = i == 0 ? ys[i] : std::min(low_y, ys[i]);
    high_y = i == 0 ? ys[i] : std::max(high_y, ys[i]);
  }
  std::vector<Group> groups;
  if (finite) {
    // Which group each offset falls in (any split is exact; this one only
    // keeps the groups small), then the offsets in group order.
    auto slot = [](float v, float low, float high) {
      const double t = high > low ? (double(v) - low) / (double(high) - low) : 0.0;
      return std::min(size_t(t * double(kSide)), kSide - 1);
    };
    std::vector<size_t> of(count);
    std::vector<size_t> sizes(kSide * kSide, 0);
    for (size_t i = 0; i < count; ++i) {
      of[i] = slot(ys[i], low_y, high_y) * kSide + slot(xs[i], low_x, high_x);
      ++sizes[of[i]];
    }
    groups.resize(kSide * kSide);
    size_t at = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
      groups[g].first = groups[g].end = at;
      at += sizes[g];
    }
    std::vector<float> gx(count), gy(count);
    for (size_t i = 0; i < count; ++i) {
      Group& g = groups[of[i]];
      const bool first = g.end == g.first;
      gx[g.end] = xs[i];
      gy[g.end] = ys[i];
      ++g.end;
      g.low_x = first ? xs[i] : std::min(g.low_x, xs[i]);
      g.high_x = first ? xs[i] : std::max(g.high_x, xs[i]);
      g.low_y = first ? ys[i] : std::min(g.low_y, ys[i]);
      g.high_y = first ? ys[i] : std::max(g.high_y, ys[i]);
    }
    std::erase_if(groups, [](const Group& g) { return g.end == g.first; });
    xs = std::move(gx);
    ys = std::move(gy);
  }
  // Where the offsets range over [low, high] in the cell (c, r): 0 when no
  // point of it is inside, 1 when every one is, 2 when each must be tested.
  auto bounded = [&](float lx, float hx, float ly, float hy, int16_t c, int16_t r) {
    float near_x = 0, far_x = 0, near_y = 0, far_y = 0;
    magnitude_bounds(lx + float(c), hx + float(c), &near_x, &far_x);
    magnitude_bounds(ly + float(r), hy + float(r), &near_y, &far_y);
    const float nearest = near_x * near_x + near_y * near_y;
    const float farthest = far_x * far_x + far_y * far_y;
    if (!(nearest < R2)) return 0;
    if (farthest < R2 && farthest / R2 < kSurelyInside) return 1;
    return 2;
  };
  auto tested = [&](size_t first, size_t end, int16_t c, int16_t r) {
    int32_t n = 0;
    for (size_t i = first; i < end; ++i) {
      const float dx = xs[i] + float(c), dy = ys[i] + float(r);
      const float d2 = dx * dx + dy * dy;
      if (!(d2 < R2)) continue;
      LayoutPoint point;
      if (d2 / R2 < kSurelyInside || accepted_point(dx, dy, R2, &point)) ++n;
    }
    return n;
  };
  int32_t accepted = 0;
  for (int16_t r = int16_t(-k); r <= k; ++r)
    for (int16_t c = int16_t(-k); c <= k; ++c) {
      if (!finite) {
        accepted += tested(0, count, c, r);
        continue;
      }
      const int cell = bounded(low_x, high_x, low_y, high_y, c, r);
      if (cell == 0) continue;  // no point of the cell is inside
      if (cell == 1) {
        accepted += int32_t(count);  // every one is
        continue;
      }
      for (const Group& g : groups) {
        const int group = bounded(g.low_x, g.high_x, g.low_y, g.high_y, c, r);
        if (group == 1)
          accepted += int32_t(g.end - g.first);
        else if (group == 2)
          accepted += tested(g.first, g.end, c, r);
      }
    }
  return accepted;
}

}  // namespace bristle_brush_detail

int32_t CBristleBrush::LayoutCount(float R2, int16_t k) {
  LayoutMemo& memo = layout_memo_;
  const size_t count = size_t(std::max<int16_t>(set_.pattern_count, 0));
  const BristlePatternPoint* pattern = set_.pattern.get();
  // The pattern is compared by value: a caller may put another one in
  // place (mutable_set), even at the same address. By its bits, as a whole:
  // a point is its two floats and nothing between them.
  static_assert(sizeof(BristlePatternPoint) == 2 * sizeof(float));
  auto same_pattern = [&] {
    return memo.pattern.size() == count &&
           (count == 0 ||
            std::memcmp(memo.pattern.data(), pattern, count * sizeof(BristlePatternPoint)) == 0);
  };
  const uint32_t r2_bits = std::bit_cast<uint32_t>(R2);
  if (memo.valid && memo.k == k && memo.r2_bits == r2_bits && same_pattern()) return memo.count;
  memo.valid = false;
  ++memo.generation;
  memo.points.clear();
  memo.points_made = false;
  memo.pattern.assign(pattern, pattern + count);
  memo.k = k;
  memo.r2_bits = r2_bits;
  memo.count = bristle_brush_detail::count_layout_points(memo.pattern.data(), count, R2, k);
  memo.valid = true;
  return memo.count;
}

const std::vector<CBristleBrush::LayoutPoint>& CBristleBrush::LayoutPoints() {
  LayoutMemo& memo = layout_memo_;
  if (memo.valid && !memo.points_made) {
    memo.points = bristle_brush_detail::layout_points(memo.pattern.data(), memo.pattern.size(),
                                                      std::bit_cast<float>(memo.r2_bits), memo.k);
    memo.points_made = true;
  }
  return memo.points;
}

void CBristleBrush::SetupRandom() {
  FinishPlacing();
  if (!set_.pattern) return;
  const brush_variant* v = engine_current_variant();
  if (v == nullptr) return;
  // The layout consumes neither the engine's sequence nor generator A: a
  // stroke's random numbers do not depend on how often it was laid out.
  CRandom* random = context() != nullptr ? context()->random : nullptr;
  std::optional<CRandom> saved_engine;
  if (random != nullptr) saved_engine = *random;
  const RandomStateA saved_a = random_state_a;

  const double S = v->radius;
  double T = v->feature_size;
  if (v->use_feature_map) {
    const double t = v->max_feature_rad > v->min_feature_rad
                         ? (S - v->min_feature_rad) / (v->max_feature_rad - v->min_feature_rad)
                         : 0.0;
    T = std::max<double>(v->min_feature_map,
                         v->min_feature_map + (v->max_feature_map - v->min_feature_map) * t);
  }
  // A spacing of 0 means the finest; a negative or undefined one (a damaged
  // variant) is taken the same way rather than flipping the layout.
  if (!(T > 0.0)) T = 0.1;
  RecordInputs in;
  in.cell = float(T / double(set_.mean_pattern_radius));
  float R =
      (S > 0.0 && std::isfinite(in.cell) && in.cell > 0.0f) ? float(S / double(in.cell)) : 0.0f;
  if (!std::isfinite(R)) R = 0.0f;
  float inverse_size = S > 0.0 ? float(1.0 / S) : 0.0f;
  const double count = set_.pattern_count;
  if (int64_t(double(R) * R * kBristlePi * count + 0.5) > int64_t(kBristleCountCap)) {
    const float r2 = float(kBristleCountCap / (kBristlePi * count));
    R = std::sqrt(r2);
    // Fewer bristles, spaced wider: the footprint keeps the variant's
    // radius. With the spacing kept, every brush past the cap (any size at
    // the finest spacing) painted one width, whatever its size said.
    in.cell = float(S / double(R));
    inverse_size = float(1.0 / (double(in.cell) * R));
  }
  in.R = R;
  in.inverse_size = inverse_size;
  const float R2 = R * R;
  const int16_t k = int16_t(std::ceil(R - 0.5f));
  in.spray = is_spray_brush_type(type_code());

  in.accepted = LayoutCount(R2, k);
  in.bristle_count = std::max<int32_t>(in.accepted, 1);
  engine_painting_state& e = engine_state();
  if (e.callbacks.ensure_tile_memory)
    e.callbacks.ensure_tile_memory(int64_t(in.bristle_count) * kBristleHostBytes);
  // Whether every record value follows from the inputs: the colour goes
  // through no procedure (none is installed, or the installed one, asked as
  // apply_colour_variability asks it, is not active), and the volume and
  // size factors are 1 whatever generator B draws.
  colour_proc_t* colour_slot = e.globals.colour_variability_proc;
  const colour_proc_t colour_proc = colour_slot != nullptr ? *colour_slot : nullptr;
  in.plain = context() != nullptr &&
             (colour_proc == nullptr || colour_proc(2, nullptr, nullptr) == 0) &&
             v->bristle_random_volume == 0.0f && v->bristle_random_size == 0.0f;
  in.colour = context() != nullptr ? context()->colour : 0;
  in.random_volume = v->bristle_random_volume;
  in.random_size = v->bristle_random_size;
  if (in.plain) {
    // Such records are written when something first reads them, from the
    // engine generator as it is now; a brush laid out again before that (as
    // every start-up and control sync does) never writes the earlier ones.
    // Generator B moves now as the two draws of each record (volume, then
    // size) would have moved it.
    waiting_ = WaitingRecords{true, in, std::move(saved_engine)};
    bristle_brush_detail::advance_generator_b(2 * int64_t(in.bristle_count));
    return;  // neither the engine generator nor generator A was drawn from
  }
  waiting_ = WaitingRecords{};
  LayRecords(in, random);
  if (random != nullptr) *random = *saved_engine;
  random_state_a = saved_a;
}

void CBristleBrush::FinishPlacing() {
  if (!placing_.waiting) return;
  placing_.waiting = false;
  if (!set_.bristles) return;
  struct Job {
    Bristle* bristles;
    const Placing* placing;
  } job{set_.bristles.get(), &placing_};
  run_bristle_slices(
      set_.bristle_count,
      [](void* user, int32_t begin, int32_t end, int32_t) {
        const Job& j = *static_cast<const Job*>(user);
        for (int32_t i = begin; i < end; ++i) j.placing->Place(j.bristles[size_t(i)], i);
      },
      &job);
}

void CBristleBrush::FinishLayout() {
  FinishPlacing();
  if (!waiting_.waiting) return;
  waiting_.waiting = false;
  // A copy: the engine generator itself has moved on since.
  std::optional<CRandom> engine = waiting_.engine;
  LayRecords(waiting_.inputs, engine ? &*engine : nullptr);
}

void CBristleBrush::LayRecords(const RecordInputs& in, CRandom* random) {
  auto next_float = [&] { return random != nullptr ? random->NextFloat() : 0.0f; };
  const std::vector<LayoutPoint>& points = LayoutPoints();
  const int32_t bristle_count = in.bristle_count;
  // The records of the last layout serve again when there are as many:
  // every one is written afresh below, and fresh memory of this size costs
  // more than the layout itself.
  const bool reuse = set_.bristles && set_.ink_states && set_.bristles.get() == laid_.bristles &&
                     set_.ink_states.get() == laid_.ink_states && laid_.count == bristle_count &&
                     set_.bristle_count == bristle_count;
  // Point n of the layout; without any, the one bristle at the centre. The
  // count comes from a walk of its own: an index past the points made (the
  // two walks disagreeing) reads the centre, not past the end.
  auto point_at = [&](int32_t n) {
    return size_t(n) < points.size() ? points[size_t(n)] : LayoutPoint{0.0f, 0.0f, 0.0f, 1.0f};
  };
  // A record at its point, every other value as a fresh record has it.
  auto place = [&](Bristle& b, const LayoutPoint& p) {
    b = Bristle{};
    b.offset_x = p.dx * in.cell;
    b.offset_y = p.dy * in.cell;
    if (in.spray) {
      b.offset_x *= in.inverse_size;
      b.offset_y *= in.inverse_size;
    }
    if (in.R > 0.000001f) {
      b.radial_x = p.dx / in.R;
      b.radial_y = p.dy / in.R;
    }
    b.radius_fraction = p.fraction;
  };
  RecordsMemo& kept = records_memo_;
  auto same_engine_state = [&] {
    if (kept.has_engine_random != (random != nullptr)) return false;
    if (random == nullptr) return true;
    if (kept.engine_seed != random->GetSeed() || kept.engine_position != random->TablePosition())
      return false;
    for (int i = 0; i < CRandom::kTableSize; ++i)
      if (std::bit_cast<uint32_t>(kept.engine_table[size_t(i)]) !=
          std::bit_cast<uint32_t>(random->TableEntry(i)))
        return false;
    return true;
  };
  if (reuse && in.plain && kept.valid && kept.points_generation == layout_memo_.generation &&
      kept.opacity.size() == size_t(bristle_count) &&
      kept.cell_bits == std::bit_cast<uint32_t>(in.cell) &&
      kept.r_bits == std::bit_cast<uint32_t>(in.R) &&
      kept.inverse_bits == std::bit_cast<uint32_t>(in.inverse_size) && kept.spray == in.spray &&
      kept.colour == in.colour && same_engine_state()) {
    std::fill_n(set_.ink_states.get(), size_t(bristle_count), liquid_ink_bristle_state{});
    // The records as the layout below writes them, with the opacities it
    // drew; the colour went through no procedure, and the volume and size
    // factors stay 1.
    for (int32_t n = 0; n < bristle_count; ++n) {
      Bristle& b = set_.bristles[size_t(n)];
      place(b, point_at(n));
      b.opacity_factor = kept.opacity[size_t(n)];
      b.loaded_color = b.paint_color = kept.colour;
    }
    return;
  }
  kept.valid = false;
  std::optional<CRandom> before;
  if (random != nullptr) before = *random;
  if (reuse) {
    std::fill_n(set_.ink_states.get(), size_t(bristle_count), liquid_ink_bristle_state{});
  } else {
    set_.bristles.reset();
    set_.ink_states.reset();
    set_.bristle_count = bristle_count;
    set_.bristles.reset(new (std::nothrow) Bristle[size_t(bristle_count)]);
    set_.ink_states.reset(new (std::nothrow) liquid_ink_bristle_state[size_t(bristle_count)]);
    laid_ = {set_.bristles.get(), set_.ink_states.get(), bristle_count};
  }

  if (set_.bristles) {
    for (int32_t n = 0; n < bristle_count; ++n) {
      Bristle& b = set_.bristles[size_t(n)];
      const LayoutPoint p = point_at(n);
      place(b, p);
      b.opacity_factor = std::max(0.0f, p.w - 0.5f * next_float());
      if (in.plain) {
        // The volume and size factors are 1 whatever generator B would
        // give, and the caller has moved it on already.
        b.loaded_color = b.paint_color = in.colour;
        continue;
      }
      b.loaded_color = b.paint_color = apply_colour_variability(in.colour);
      const double rv = in.random_volume, rs = in.random_size;
      b.volume_factor = float((1.0 - rv) + rv * double(random_unit()));
      b.size_factor = float(std::max(0.1, (1.0 - rs) + rs * double(random_unit())));
    }
  }
  if (in.plain && set_.bristles) {
    kept.points_generation = layout_memo_.generation;
    kept.cell_bits = std::bit_cast<uint32_t>(in.cell);
    kept.r_bits = std::bit_cast<uint32_t>(in.R);
    kept.inverse_bits = std::bit_cast<uint32_t>(in.inverse_size);
    kept.spray = in.spray;
    kept.colour = in.colour;
    kept.has_engine_random = random != nullptr;
    if (random != nullptr) {
      kept.engine_seed = before->GetSeed();
      kept.engine_position = before->TablePosition();
      kept.engine_table.resize(size_t(CRandom::kTableSize));
      for (int i = 0; i < CRandom::kTableSize; ++i)
        kept.engine_table[size_t(i)] = before->TableEntry(i);
    }
    kept.opacity.resize(size_t(bristle_count));
    for (int32_t n = 0; n < bristle_count; ++n)
      kept.opacity[size_t(n)] = set_.bristles[size_t(n)].opacity_factor;
    kept.valid = true;
  }
}

void CBristleBrush::BeginSegment(const stroke_point* from, const stroke_point* to, uint8_t) {
  FinishLayout();
  const brush_variant* v = engine_current_variant();
  if (!set_.bristles || to == nullptr || v == nullptr) return;
  int32_t values[kStrokePointValues];
  BristlePointValues(to, values);
  model_point q{};
  point_to_model_input(values, &q);
  const stroke_segment segment = BristleSegmentAt(from, to);
  double cosine = -1.0, sine = 0.0;  // "None": fixed at half a turn
  if (v->angle_animator != kBristleAnimatorNone) {
    const int32_t a = BristleAnimate(*v, v->angle_animator, kBristleAngleInvert, v->direction_angle,
                                     &segment, kBristleChannelAngle);
    const double theta = double(a) / 65536.0 * 2.0 * kBristlePi + kBristlePi;
    cosine = std::cos(theta);
    sine = std::sin(theta);
  }
  const BristleFactor size(*v, v->radius_animator, kBristleSizeInvert, v->direction_size, &segment,
                           kBristleChannelSize);
  Placing placing;
  placing.flat = is_flat_brush_type(type_code());
  placing.flat_scale = v->min_radius_fraction;
  placing.c = float(cosine);
  placing.s = float(sine);
  placing.qx = q.x;
  placing.qy = q.y;
  // An animated size draws its factors in bristle order; a fixed one leaves
  // every bristle to itself, and its placing waits for the point's set-up.
  if (size.pure()) {
    placing.scale = BristleSizeScale(*v, size.next());
    LeavePlacing(placing);
    return;
  }
  for (int32_t i = 0; i < set_.bristle_count; ++i) {
    placing.scale = BristleSizeScale(*v, size.next());
    placing.Place(set_.bristles[size_t(i)], i);
  }
}

void CBristleBrush::PaintFirstPoint(const stroke_point* from, const stroke_point* to) {
  FinishLayout();
  // The first colours are sampled from the picture.
  finish_bristles_behind();
  const brush_variant* v = engine_current_variant();
  if (!set_.bristles || !set_.ink_states || to == nullptr || v == nullptr) return;
  engine_painting_state& e = engine_state();
  const bool ink = is_liquid_ink_bristle_type(type_code());
  const bool clone = v->clone_sample != 0;
  const stroke_segment segment = BristleSegmentAt(from, to);
  const bool grid = !ink && LoadsFromMixerGrid() && e.callbacks.mixer_has_brush_grid &&
                    e.callbacks.mixer_sample_brush_grid && e.callbacks.mixer_has_brush_grid();
  CRandom* random = context() != nullptr ? context()->random : nullptr;
  const BristleFactor size(*v, v->radius_animator, kBristleSizeInvert, v->direction_size, &segment,
                           kBristleChannelSize);
  for (int32_t i = 0; i < set_.bristle_count; ++i) {
    Bristle& b = set_.bristles[size_t(i)];
    if (!ink) {
      int32_t point[kStrokePointValues];
      BristlePointValues(to, point);
      point[0] = BristlePositionFixed(b.x);
      point[1] = BristlePositionFixed(b.y);
      if (grid) {
        const EnginePixel c = e.callbacks.mixer_sample_brush_grid(b.radial_x, b.radial_y);
        b.loaded_color = c & 0xFFFFFFu;
        b.opacity_factor *= float(c >> 24) / 255.0f;
      }
      const EnginePixel start = sample_bristle_colour(this, point, b.loaded_color, clone, false);
      if (clone)
        b.loaded_color = b.carried_color = apply_colour_variability(start);
      else
        b.carried_color = start;
      b.paint_color = b.carried_color;
      b.has_last_segment = 0;
    } else {
      liquid_ink_bristle_state& s = set_.ink_states[size_t(i)];
      const int32_t f = size.next();
      s.x = b.x;
      s.y = b.y;
      s.fourth = float(double(to->pressure) / 65536.0);
      s.carry = b.size_factor * v->radius * BristleSizeScale(*v, f) * v->advance;
      // Each bristle draws its own numbers, seeded in bristle order, so its
      // dabs do not depend on the other bristles or on threads.
      s.random_state = random != nullptr ? random->NextInt() : kRandomFallbackSeed;
    }
    b.prev_x = b.x;
    b.prev_y = b.y;
  }
}

void CBristleBrush::PaintNextPoint(const stroke_point* from, const stroke_point* to, uint8_t sample,
                                   IntRect* affected) {
  // The placing BeginSegment left, made below with each bristle's set-up
  // (no layout waits behind it: BeginSegment wrote the records first).
  const Placing placing = placing_;
  placing_.waiting = false;
  FinishLayout();
  const brush_variant* v = engine_current_variant();
  if (!set_.bristles || !set_.ink_states || to == nullptr || v == nullptr) {
    placing_ = placing;
    FinishPlacing();
    return;
  }
  engine_painting_state& e = engine_state();
  const int32_t count = set_.bristle_count;
  const stroke_segment at_to = BristleSegmentAt(from, to);
  stroke_segment at_from = at_to;
  at_from.point = from;
  const bool draw_style = e.callbacks.brush_draw_style_flag && e.callbacks.brush_draw_style_flag();
  const float damping = v->damping == 1.0f ? 0.99f : v->damping;
  const bool ink = is_liquid_ink_bristle_type(type_code());
  const bool clone = v->clone_sample != 0;
  PaintTarget* clone_source = clone ? engine_clone_source() : nullptr;
  CRandom* random = context() != nullptr ? context()->random : nullptr;
  const bool media_on = deformable_media_on();
  const BristleFactor size(*v, v->radius_animator, kBristleSizeInvert, v->direction_size, &at_to,
                           kBristleChannelSize);
  const BristleFactor jitter(*v, v->jitter_animator, kBristleJitterInvert, v->direction_jitter,
                             &at_to, kBristleChannelJitter);
  const BristleFactor opacity_from(*v, v->opacity_animator, kBristleOpacityInvert,
                                   v->direction_opacity, &at_from, kBristleChannelOpacity);
  const BristleFactor opacity_to(*v, v->opacity_animator, kBristleOpacityInvert,
                                 v->direction_opacity, &at_to, kBristleChannelOpacity);
  const BristleFactor resat(*v, v->resat_animator, kBristleResatInvert, v->direction_resaturation,
                            &at_to, kBristleChannelResat);
  const BristleFactor bleed(*v, v->bleed_animator, kBristleBleedInvert, v->direction_bleed, &at_to,
                            kBristleChannelBleed);

  struct Preparing {
    CBristleBrush* self;
    const brush_variant* v;
    const BristleFactor *size, *jitter, *opacity_from, *opacity_to, *resat, *bleed;
    CRandom* random;
    PaintTarget* clone_source;
    float damping;
    bool draw_style, media_on, ink;
    const Placing* placing;  // null: the bristles are placed
  };
  Preparing preparing{
      this,        v,          &size,    &jitter, &opacity_from,
      &opacity_to, &resat,     &bleed,   random,  clone_source,
      damping,     draw_style, media_on, ink,     placing.waiting ? &placing : nullptr};
  // Per bristle, what its painting reads: its new place and the inputs of
  // its segment.
  auto prepare = [](void* user, const int32_t* bristles, int32_t begin, int32_t end, int32_t) {
    const Preparing& p = *static_cast<const Preparing*>(user);
    const brush_variant* v = p.v;
    for (int32_t at = begin; at < end; ++at) {
      const int32_t i = bristles != nullptr ? bristles[at] : at;
      Bristle& b = p.self->set_.bristles[size_t(i)];
      BristlePointInputs& in = b.in;
      if (p.placing != nullptr) p.placing->Place(b, i);
      if (!p.draw_style) {
        b.x += (b.prev_x - b.x) * p.damping;
        b.y += (b.prev_y - b.y) * p.damping;
      }
      if (v->jitter > 0.0f) {
        const int32_t size_f = p.size->next();
        const float radius = BristleSizeScale(*v, size_f) * v->radius;
        const int32_t j = p.jitter->next();
        const float amount = radius * v->jitter * float(j) / 65536.0f;
        const float u1 = p.random != nullptr ? p.random->NextFloat() : 0.5f;
        b.x += (u1 - 0.5f) * amount;
        const float u2 = p.random != nullptr ? p.random->NextFloat() : 0.5f;
        b.y += (u2 - 0.5f) * amount;
      }
      const float w = v->opacity * b.opacity_factor;
      in.w_from = float(p.opacity_from->next()) / 65536.0f * w;
      in.w_to = float(p.opacity_to->next()) / 65536.0f * w;
      if (p.media_on) {
        in.w_from *= b.deformable_opacity;
        in.w_to *= b.deformable_opacity;
      }
      if (p.ink) continue;
      in.base = b.loaded_color;
      if (p.clone_source != nullptr) {
        in.base = bristle_clone_colour(p.self, p.clone_source, b.x, b.y);
        in.base = apply_colour_variability(in.base);
      }
      in.resat = 1.0f;
      if (v->resat != 1.0f) {
        const float t = float(p.resat->next()) / 65536.0f * v->resat;
        in.resat = std::clamp(t, 0.0f, 1.0f);
      }
      in.bleed = 0.0f;
      if (v->bleed != 0.0f) in.bleed = float(p.bleed->next()) / 65536.0f * v->bleed;
    }
  };
  // Random numbers (the jitter's), animator state and the clone colours'
  // variability are drawn in bristle order, on the main thread; without
  // them every bristle's set-up is its own, and the team shares it out
  // with the point's segment boxes.
  const bool in_order = (v->jitter > 0.0f && random != nullptr) || clone_source != nullptr ||
                        !(size.pure() && jitter.pure() && opacity_from.pure() &&
                          opacity_to.pure() && resat.pure() && bleed.pure());
  const bool painted = !ink && !renderers_.empty();
  if (in_order || !painted) prepare(&preparing, nullptr, 0, count, 0);

  if (ink) {
    if (ink_layer_ != nullptr) PaintLiquidInk(to, affected);
  } else if (painted) {
    painting_to_ = to;
    painting_sample_ = sample;
    bristle_paint_context* main = renderer_pointers_[0];
    // Each bristle reads what lies under its path and moves its own start
    // to its end (ReadOneBristle); its painting reads nothing. The stripes
    // may paint on behind the return while the stroke steps to the next
    // point, unless that reads a picture before its own painting (a clone
    // source, or an animator sampling one).
    if (ReadsPictureBetweenPoints(*v)) {
      lock_and_paint_bristles_reading_first(
          renderer_pointers_.data(), int32_t(renderer_pointers_.size()), set_.bristles.get(), count,
          sizeof(Bristle), in_order ? nullptr : +prepare, &preparing,
          &CBristleBrush::ReadOneBristle, this, affected);
      unlock_bristle_tiles(main);
    } else {
      paint_bristle_point_behind(renderer_pointers_.data(), int32_t(renderer_pointers_.size()),
                                 set_.bristles.get(), count, sizeof(Bristle),
                                 in_order ? nullptr : +prepare, &preparing,
                                 &CBristleBrush::ReadOneBristle, this, affected);
    }
    painting_to_ = nullptr;
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    Bristle& b = set_.bristles[size_t(i)];
    b.prev_x = b.x;
    b.prev_y = b.y;
  }
}

// One bristle of the colour path, on any thread of the team: reads the
// picture as it stood before the point and writes only its own record and
// the segment it paints.
void CBristleBrush::ReadOneBristle(void* user, bristle_paint_context* ctx, int32_t index,
                                   bristle_segment* out) {
  auto* self = static_cast<CBristleBrush*>(user);
  Bristle& b = self->set_.bristles[size_t(index)];
  const BristlePointInputs& in = b.in;
  const EnginePixel old = b.paint_color;
  EnginePixel pickup = 0;
  ctx->result = &pickup;
  ctx->previous_segment = nullptr;
  const bool found = paint_bristle_segment(ctx, b.prev_x, b.prev_y, in.w_from, 0, b.x, b.y, in.w_to,
                                           0, nullptr, true, false, true);
  if (!found) {
    // Nothing under the path: the pixel under the bristle itself.
    engine_painting_state& e = engine_state();
    PaintTarget* target = self->target();
    const int32_t px = BristlePositionFixed(b.x), py = BristlePositionFixed(b.y);
    if (e.callbacks.sample_layer_pixel && target != nullptr)
      pickup = e.callbacks.sample_layer_pixel(target, px, py);
    const dab_state* d = e.dab;
    if (d != nullptr && d->sample_layers_below && (pickup >> 24) != 0 &&
        e.callbacks.colour_below_layer_at && e.callbacks.composite_pixel_over) {
      EnginePixel below = e.callbacks.colour_below_layer_at(
          engine_stroke_canvas(), target, clamp_to_int16(px >> 16), clamp_to_int16(py >> 16));
      e.callbacks.composite_pixel_over(target, &below, &pickup);
      pickup = below;
    } else if (d != nullptr && d->write_layer_transparency) {
      uint16_t w, r, g, bl;
      unpack_color_white_amount(pickup, &w, &r, &g, &bl);
      pickup = (uint32_t(r) << 16) | (uint32_t(g) << 8) | bl;
    }
  }
  b.paint_color = lerp_rgb_float(b.carried_color, in.base, in.resat);
  if (self->painting_sample_ != 0) {
    // A sampling point's second pass picks up again, along the joined
    // segment, what the bleed then takes; it paints nothing.
    ctx->previous_segment = b.has_last_segment ? b.last_segment : nullptr;
    paint_bristle_segment(ctx, b.prev_x, b.prev_y, in.w_from, old, b.x, b.y, in.w_to, b.paint_color,
                          nullptr, true, false, true);
    ctx->previous_segment = nullptr;
  } else {
    *out = bristle_segment{b.prev_x, b.prev_y, in.w_from, b.x, b.y, in.w_to, old, b.paint_color};
    if (b.has_last_segment)
      std::copy(std::begin(b.last_segment), std::end(b.last_segment), out->previous);
    out->has_previous = b.has_last_segment != 0;
    out->paints = true;
  }
  ctx->result = nullptr;
  b.last_segment[0] = b.prev_x;
  b.last_segment[1] = b.prev_y;
  b.last_segment[2] = b.x;
  b.last_segment[3] = b.y;
  b.has_last_segment = 1;
  b.prev_x = b.x;
  b.prev_y = b.y;
  if (in.bleed > 0.0f)
    b.carried_color = lerp_rgb_float(b.paint_color, pickup, std::min(in.bleed, 1.0f));
  else
    b.carried_color = b.paint_color;
}

void CBristleBrush::PaintLiquidInk(const stroke_point* to, IntRect* affected) {
  FinishLayout();
  const brush_variant* v = engine_current_variant();
  const int32_t count = set_.bristle_count;
  // 0 for no feature size: the dabs take the finest size that paints.
  const float spacing = v != nullptr && v->feature_size > 0.0f ? v->feature_size : 0.0f;
  // A clone source is read between dabs: those are painted as they come.
  const bool keep = v != nullptr && !(v->clone_sample != 0 && engine_clone_source() != nullptr);
  // (the point's last bands may paint on behind it: the next point's
  // set-up reads none of the layer's pixels, and its undo is prepared
  // while they paint; the batch makes the copies' pixels before it paints)
  const float radius = v != nullptr ? v->radius : 0.0f;
  if (keep) {
    prepare_liquid_ink_undo_ahead(ink_layer_, set_.bristles.get(), count, sizeof(Bristle), radius);
    begin_liquid_ink_batch(ink_layer_, true);
  } else {
    prepare_liquid_ink_undo_for_bristles(ink_layer_, set_.bristles.get(), count, sizeof(Bristle),
                                         radius);
  }
  // Each bristle's step reads its own bristle and inputs and moves its own
  // path state only: the bristles may be stepped apart.
  struct Step {
    CBristleBrush* self;
    const stroke_point* to;
    float spacing;
    int32_t count;
  } step{this, to, spacing, count};
  const QDRect painted = step_liquid_ink_bristles(
      count,
      [](void* user, int32_t i) {
        const Step& s = *static_cast<const Step*>(user);
        const Bristle& b = s.self->set_.bristles[size_t(i)];
        // (the next bristle's record, its inputs written by the calling
        // thread's set-up, asked for while this one steps)
        if (i + 1 < s.count) {
          const Bristle& next = s.self->set_.bristles[size_t(i) + 1];
          __builtin_prefetch(&next);
          __builtin_prefetch(reinterpret_cast<const char*>(&next) + sizeof(Bristle) - 1);
        }
        int32_t point[kStrokePointValues];
        BristlePointValues(s.to, point);
        point[0] = BristlePositionFixed(b.x);
        point[1] = BristlePositionFixed(b.y);
        const liquid_ink_bristle scale{b.size_factor, b.volume_factor};
        const BristlePointInputs& in = b.in;
        QDRect r = kEmptyInkRect;
        step_liquid_ink_segment(s.self->ink_layer_, &s.self->set_.ink_states[size_t(i)], point,
                                s.to, &scale, in.w_from, in.w_to, s.spacing, b.loaded_color, &r);
        return r;
      },
      &step);
  BristleGrowRect(affected, painted);
  if (keep) paint_liquid_ink_batch();
}

int32_t bristle_animate(const brush_variant& v, int8_t kind, uint32_t invert_flag, float direction,
                        const stroke_segment* segment, uint8_t channel) {
  return BristleAnimate(v, kind, invert_flag, direction, segment, channel);
}

float bristle_size_scale(const brush_variant& v, int32_t factor) {
  return BristleSizeScale(v, factor);
}

stroke_segment bristle_segment_at(const stroke_point* from, const stroke_point* to) {
  return BristleSegmentAt(from, to);
}

EnginePixel bristle_clone_colour(const CBrush* brush, PaintTarget* clone_source, float x, float y) {
  engine_painting_state& e = engine_state();
  PaintTarget* target = brush->target();
  EnginePixel colour = 0;
  LongPoint p{BristlePositionFixed(x), BristlePositionFixed(y)};
  if (target != nullptr && target != engine_stroke_canvas()) {
    const int64_t left =
        e.callbacks.picture_left_in_canvas ? e.callbacks.picture_left_in_canvas(target) : 0;
    const int64_t top =
        e.callbacks.picture_top_in_canvas ? e.callbacks.picture_top_in_canvas(target) : 0;
    p.x = truncate_saturated_to_int32(double(int64_t(p.x) + left * 65536));
    p.y = truncate_saturated_to_int32(double(int64_t(p.y) + top * 65536));
  }
  LongPoint mapped{0, 0};
  map_clone_point(&p, &mapped);
  if (e.callbacks.sample_layer_bilinear)
    colour = e.callbacks.sample_layer_bilinear(clone_source, mapped.x, mapped.y);
  return colour;
}

int32_t bristle_position_fixed(float v) {
  return BristlePositionFixed(v);
}

CBrush* new_bristle_brush(int8_t type_code, engine_context* context) {
  auto* brush = new (std::nothrow) CBristleBrush(type_code, context);
  if (brush == nullptr) return nullptr;
  if (!brush->LoadBristlePattern()) {
    delete brush;
    return nullptr;
  }
  return brush;
}

// The bristle model's brush types (dab-type, type code); the type codes
// tell its flat, spray and liquid-ink bristles apart (is_flat_brush_type
// and the others).
constexpr BrushType kBristleTypes[] = {{kDabCamelHair, 0},
                                       {kDabFlat, 1},
                                       {kDabLiquidInkCamelHair, 9},
                                       {kDabLiquidInkFlat, 10},
                                       {kDabWaterColorCamelHair, 14},
                                       {kDabWaterColorFlat, 15}};

void register_bristle_brush_model() {
  register_brush_model({"bristle", &new_bristle_brush, kBristleTypes});
}
