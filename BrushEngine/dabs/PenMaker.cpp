#include "BrushEngine/dabs/PenMaker.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <numbers>
#include <vector>

#include "BrushEngine/dabs/CloneGeometry.h"
#include "BrushEngine/dabs/EngineScratch.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "foundation/Saturate.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/memory.h"
#include "platform/os/threads.h"
#include "platform/os/trig.h"
#include "rip/FixedMath.h"
#include "rip/Random.h"
#include "rip/Tiles.h"

namespace pen_maker_detail {
std::atomic<uint32_t> g_images_made{0};
}  // namespace pen_maker_detail

uint32_t pen_images_made() {
  return pen_maker_detail::g_images_made.load(std::memory_order_relaxed);
}

namespace {

const pen_maker_host_services& HostServices() {
  return bw::seams::current<pen_maker_host_services>();
}

constexpr int32_t kOne = 0x10000;
constexpr int32_t kMinAngleStep = 2288;       // 2 degrees in 16.16 radians
constexpr int32_t kPrivateRimBelow = 334233;  // 5.1 pixels
constexpr double kBuildRimParameter = 6.0;
constexpr int32_t kRandomSeedPerPhase = 0x1234567;

// value x 65536 + 0.5, truncated.
int32_t To16(double x) {
  return truncate_to_int32(x * 65536.0 + 0.5);
}

// The quotient a / b in 16.16, rounded to a whole number (+0x8000, fraction cut).
int32_t RoundQuotient(int32_t a, int32_t b) {
  if (b == 0) return 0;
  const int64_t q = fix_div(a, b);
  return static_cast<int32_t>((q + 0x8000) >> 16);
}

int32_t Mul16(int32_t a, int32_t b) {
  return static_cast<int32_t>((int64_t(a) * b) >> 16);
}

int32_t Div16(int32_t a, int32_t b) {
  if (b == 0) return 0;
  return static_cast<int32_t>((int64_t(a) * 65536) / b);
}

// ---- Lookup tables ---------------------------------------------------------

struct DistanceProfileTable {
  uint16_t distance[129][129];
  uint8_t curve[4][4097];
};

DistanceProfileTable* g_tables = nullptr;
std::once_flag g_tables_once;

uint8_t CurveEntry(int profile, double a) {
  double v = 0;
  switch (profile) {
    case kProfileCusp:
      v = (1 - a) * (1 - a);
      break;
    case kProfileCubic:
      v = 1 - 3 * a * a + 2 * a * a * a;
      break;
    case kProfileLinear:
      v = 1 - a;
      break;
    case kProfileRounded:
      v = 1 - a * a;
      break;
    default:
      break;
  }
  const double scaled = 255.0 * v;
  const double r = scaled >= 0 ? std::floor(scaled + 0.5) : std::ceil(scaled - 0.5);
  return static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
}

void BuildTables() {
  static DistanceProfileTable tables;
  fixed_distance_init_tables();
  for (int i = 0; i <= 128; ++i)
    for (int j = 0; j <= 128; ++j)
      tables.distance[i][j] = static_cast<uint16_t>(fixed_distance(int16_t(i), int16_t(j)) / 512);
  for (int p = 1; p <= 4; ++p)
    for (int k = 0; k <= 4096; ++k) tables.curve[p - 1][k] = CurveEntry(p, k / 4096.0);
  g_tables = &tables;
}

const DistanceProfileTable& Tables() {
  std::call_once(g_tables_once, BuildTables);
  return *g_tables;
}

// ---- Process state ---------------------------------------------------------

BristlePattern g_pattern;
// Moves on whenever the pattern may have changed: a table built under
// another pattern is not this pattern's.
uint32_t g_pattern_epoch = 0;
int32_t g_ghost_inverse[4] = {kOne, 0, 0, kOne};
std::atomic<bool> g_build_running{false};

// ---- Phase layout ----------------------------------------------------------

struct PhaseSize {
  int16_t rows, columns, origin_row, origin_column;
};

// R' of a round pen: the radius times the larger squeeze once a squeeze
// differs from 1.0, so that a squeezed or stretched dab stays inside its image.
int32_t RoundExtent(const PenSteps& steps, int32_t radius, int32_t sx, int32_t sy) {
  if (steps.squeeze_flag && (sx != kOne || sy != kOne)) return Mul16(radius, std::max(sx, sy));
  return radius;
}

PhaseSize PhaseLayout(const PenShape& shape, const PenSteps& steps, int32_t radius, int32_t sx,
                      int32_t sy, int p, int q, int n) {
  PhaseSize s{};
  switch (shape.dab_type) {
    case kDabSinglePixel:
      s = {1, 1, 0, 0};
      break;
    case kDabStaticBristle: {
      const double r = radius / 65536.0;
      const double ox = double(p) / n, oy = double(q) / n;
      const int32_t left = int32_t(std::floor(ox - r)) - 2, right = int32_t(std::ceil(ox + r)) + 2;
      const int32_t top = int32_t(std::floor(oy - r)) - 2, bottom = int32_t(std::ceil(oy + r)) + 2;
      s = {int16_t(bottom - top), int16_t(right - left), int16_t(-top), int16_t(-left)};
      break;
    }
    default: {
      const int32_t whole = RoundExtent(steps, radius, sx, sy) >> 16;
      const int16_t side = int16_t(2 * whole + 4);
      s = {side, side, int16_t(whole + 2), int16_t(whole + 2)};
      break;
    }
  }
  return s;
}

size_t ImageBytes(const PhaseSize& s) {
  return (sizeof(pen_image) + size_t(s.rows) * size_t(s.columns) + 7) & ~size_t(7);
}

// The largest pen the 16-bit header words can describe.
bool PhaseSizeFits(const PenShape& shape, const PenSteps& steps, int32_t radius, int32_t sx,
                   int32_t sy) {
  const int64_t extent = shape.dab_type == kDabSinglePixel     ? 0
                         : shape.dab_type == kDabStaticBristle ? radius
                                                               : RoundExtent(steps, radius, sx, sy);
  return extent >= 0 && (extent >> 16) < 16000;
}

// ---- Rendering -------------------------------------------------------------

struct PairState {
  int32_t sx, sy;
  int32_t theta;
  PenTransform transform;
};

struct BuildContext {
  const PenShape* shape;
  const PenSteps* steps;
  const CapturedDab* captured;
  const BristlePattern* pattern;
  const uint8_t* build_rim;  // null when no profile uses it
  PenTable* table;
  std::atomic<bool>* cancel;
};

struct RoundPenSetup {
  int32_t radius;  // 16.16 pixels
  int32_t profile;
  int mapping;  // 0 none, 1 matrix, 2 vertical / thinness
  int32_t m[4];
  int32_t thinness;
  const uint8_t* rim;
  double pencil_tip;
  bool captured;
};

uint8_t RoundValue(const BuildContext& ctx, const RoundPenSetup& s, int32_t u, int32_t v) {
  if (s.captured) {
    if (u > kOne || u < -kOne || v > kOne || v < -kOne) return 0;
    const CapturedDab& dab = *ctx.captured;
    const int32_t x = static_cast<int32_t>((int64_t(u + kOne) * dab.width) >> 1);
    const int32_t y = static_cast<int32_t>((int64_t(v + kOne) * dab.height) >> 1);
    return static_cast<uint8_t>(sample_captured_image(dab, x, y));
  }
  const int32_t d = pen_unit_distance(u, v);
  if (d >= 16384) return 0;
  switch (s.profile) {
    case kProfileCusp:
    case kProfileCubic:
    case kProfileLinear:
    case kProfileRounded:
      return Tables().curve[s.profile - 1][d >> 2];
    case kProfileWaterColor: {
      const int64_t c = int64_t(s.radius) - ((int64_t(4 * d) * s.radius) >> 16);
      if (c < 0) return 0;
      if (c > 0x1fffff) return 65;
      return s.rim[c >> 12];
    }
    case kProfileTrapezoid: {
      const double r = s.radius / 65536.0;
      const double m = 1.0 - 1.0 / r;
      const double e = 4.0 * d / 65536.0;
      if (e < m) return 255;
      const double value = 255.0 - std::floor((e - m) * r * 255.0);
      return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
    }
    case kProfilePencil: {
      const double x = u / 65536.0, y = std::fabs(v / 65536.0);
      const double t = s.pencil_tip;
      const double a = 1.0 / (1.0 - t), b = 1.0 / (-1.0 - t);
      const double m = 255.0 * (1.0 - (x < t ? (x - t) * b : x > t ? std::sqrt((x - t) * a) : 0.0));
      const double h = std::sqrt(std::max(0.0, 1.0 - x * x)) / 2.0;
      const double value = y <= h ? m : h > 0 ? m * (1.0 - (y - h) / h) : 0.0;
      // Inside the unit disc the value stays within 0..255; the clamp keeps
      // the table's interpolation error at the very rim from wrapping around.
      return static_cast<uint8_t>(std::clamp(double_to_int_rounded(value), 0, 255));
    }
    default:
      return 0;
  }
}

void RenderRoundPhase(const BuildContext& ctx, const RoundPenSetup& s, pen_image* image, int p,
                      int q, int n, std::vector<int32_t>& us, std::vector<int32_t>& vs) {
  const int cols = image->columns, rows = image->rows;
  const int32_t ox = (p << 16) / n, oy = (q << 16) / n;
  us.resize(size_t(cols));
  vs.resize(size_t(rows));
  for (int x = 0; x < cols; ++x)
    us[size_t(x)] =
        saturate_to_int32(((int64_t(x - image->origin_column) * 65536 - ox) * 65536) / s.radius);
  for (int y = 0; y < rows; ++y)
    vs[size_t(y)] =
        saturate_to_int32(((int64_t(y - image->origin_row) * 65536 - oy) * 65536) / s.radius);
  uint8_t* out = image->Coverage();
  for (int y = 0; y < rows; ++y) {
    const int32_t v = vs[size_t(y)];
    const int32_t v_thin =
        s.mapping == 2 ? saturate_to_int32((int64_t(v) * 65536) / s.thinness) : v;
    for (int x = 0; x < cols; ++x) {
      int32_t u = us[size_t(x)], vv = v_thin;
      if (s.mapping == 1) {
        const int64_t uu = (int64_t(s.m[0]) * u + int64_t(s.m[1]) * v) >> 16;
        const int64_t vm = (int64_t(s.m[2]) * u + int64_t(s.m[3]) * v) >> 16;
        u = saturate_to_int32(uu);
        vv = saturate_to_int32(vm);
      }
      *out++ = RoundValue(ctx, s, u, vv);
    }
  }
}

void RenderStaticBristlePhase(const BuildContext& ctx, int32_t radius, pen_image* image, int p,
                              int q, int n) {
  const PenShape& shape = *ctx.shape;
  const BristlePattern& pattern = *ctx.pattern;
  uint8_t* pixels = image->Coverage();
  const int rows = image->rows, cols = image->columns;
  std::memset(pixels, 0, size_t(rows) * size_t(cols));
  const double r = radius / 65536.0;
  const double relative = shape.radius > 0 ? r / double(shape.radius) : 0.0;
  const double scale = double(shape.speckle_scale) * pattern.count_root *
                       std::pow(relative, double(shape.scale_size));
  if (pattern.count > 0 && scale > 0 && std::isfinite(scale) && r > 0) {
    const double ox = double(p) / n, oy = double(q) / n;
    const double dab = r / scale;  // dab radius in pattern units
    const double uc = -ox / scale + 0.5, vc = -oy / scale + 0.5;
    int32_t state = kRandomSeedPerPhase;
    const int64_t cx0 = int64_t(std::floor(uc - dab)), cx1 = int64_t(std::floor(uc + dab));
    const int64_t cy0 = int64_t(std::floor(vc - dab)), cy1 = int64_t(std::floor(vc + dab));
    for (int64_t cy = cy0; cy <= cy1; ++cy) {
      for (int64_t cx = cx0; cx <= cx1; ++cx) {
        for (int32_t e = 0; e < pattern.count; ++e) {
          const double du = double(cx) + pattern.entries[size_t(e)].x - uc;
          const double dv = double(cy) + pattern.entries[size_t(e)].y - vc;
          const double d2 = du * du + dv * dv;
          if (!(d2 < dab * dab)) continue;
          const double dist = std::sqrt(d2);
          state = park_miller_step(state);
          const double rho = state / 2147483647.0;
          const double b = std::min(1.0, 5.0 * (1.0 - dist / dab)) *
                           (1.0 + (rho - 0.5) * double(shape.rand_rad)) * double(shape.factor) *
                           pattern.mean_size;
          double disc = b * scale, strength = 1.0;
          if (disc < 1.0) {
            strength = disc;
            disc = 1.0;
          }
          // The bristle's centre in image pixels (the dab centre lies ox, oy
          // from the origin pixel).
          const double bx = image->origin_column + ox + du * scale;
          const double by = image->origin_row + oy + dv * scale;
          const int x0 = std::max(0, int(std::ceil(bx - disc)));
          const int x1 = std::min(cols - 1, int(std::floor(bx + disc)));
          const int y0 = std::max(0, int(std::ceil(by - disc)));
          const int y1 = std::min(rows - 1, int(std::floor(by + disc)));
          for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
              const double dp = std::sqrt((x - bx) * (x - bx) + (y - by) * (y - by));
              if (dp > disc) continue;
              const double value = std::min(1.0, disc - dp) * strength * 255.0;
              const int32_t iv = truncate_to_int32(value);
              uint8_t& px = pixels[size_t(y) * size_t(cols) + size_t(x)];
              if (iv > px) px = static_cast<uint8_t>(std::min(iv, 255));
            }
          }
        }
      }
    }
  }
  if (is_wet_or_marker_pen_type(shape.pen_type)) {
    for (size_t i = 0, end = size_t(rows) * size_t(cols); i < end; ++i)
      pixels[i] = pixels[i] < 10 ? 0 : 65;
  }
}

// The extents of one pen's phase images, gathered before they are merged
// into the table's shared extents (three named sections, once per pen).
struct PenExtent {
  int16_t height = 0, width = 0;
  QDRect bounds{};
  void Add(const pen_image* image) {
    height = std::max(height, image->rows);
    width = std::max(width, image->columns);
    bounds.top = std::min<int16_t>(bounds.top, int16_t(-image->origin_row));
    bounds.left = std::min<int16_t>(bounds.left, int16_t(-image->origin_column));
    bounds.bottom = std::max<int16_t>(bounds.bottom, int16_t(image->rows - image->origin_row));
    bounds.right = std::max<int16_t>(bounds.right, int16_t(image->columns - image->origin_column));
  }
};

void RecordExtent(PenTable* table, const PenExtent& e) {
#pragma omp critical(pen_height_extent)
  table->pen_height = std::max(table->pen_height, e.height);
#pragma omp critical(pen_width_extent)
  table->pen_width = std::max(table->pen_width, e.width);
#pragma omp critical(pen_bounds_union)
  {
    QDRect& b = table->bounds;
    b.top = std::min(b.top, e.bounds.top);
    b.left = std::min(b.left, e.bounds.left);
    b.bottom = std::max(b.bottom, e.bounds.bottom);
    b.right = std::max(b.right, e.bounds.right);
  }
}

// Radius, profile, thinness, captured image and rim of a round pen; a private
// rim table (filled into `private_rim`) for the digital-wet and marker types
// and for small watercolour pens.
void PrepareRoundSetup(const BuildContext& ctx, int32_t radius, int32_t profile, RoundPenSetup* s,
                       uint8_t private_rim[512]) {
  const PenShape& shape = *ctx.shape;
  s->radius = radius;
  s->profile = profile;
  s->thinness = ctx.steps->thinness;
  s->captured = shape.dab_type == kDabCaptured && ctx.captured->pixels != nullptr;
  s->rim = ctx.build_rim;
  s->pencil_tip = -0.8;
  const bool private_rim_wanted =
      (is_digital_wet_pen_type(shape.pen_type) && shape.pen_type != kPenDigitalWetRemoveDensity) ||
      (profile == kProfileWaterColor && radius < kPrivateRimBelow);
  if (private_rim_wanted) {
    fill_watercolour_rim_table(private_rim, radius / 65536.0);
    s->rim = private_rim;
  }
}

// Renders every phase of pen (i, j, k).
void DoRadialStep(const BuildContext& ctx, const PairState& pair, int i, int j, int k) {
  const PenShape& shape = *ctx.shape;
  const PenSteps& steps = *ctx.steps;
  PenTable* table = ctx.table;
  pen_record* pen = table->PenAt(k, j, i);
  const int32_t radius = steps.SizeRadius(k);
  const int32_t smaller = std::min(pair.sx, pair.sy);
  pen->radius = smaller == kOne ? radius : Mul16(radius, smaller);
  pen->profile = static_cast<int16_t>(shape.profile);
  if (steps.angle_count >= 2)
    std::memcpy(pen->forward, pair.transform.forward, sizeof(pen->forward));
  const int n = pen->phase_count;
  PenExtent extent;

  if (shape.dab_type == kDabSinglePixel) {
    for (int ph = 0; ph < n * n; ++ph) {
      pen->phases[ph]->Coverage()[0] = 255;
      extent.Add(pen->phases[ph]);
    }
    RecordExtent(table, extent);
    return;
  }
  if (shape.dab_type == kDabStaticBristle) {
    for (int ph = 0; ph < n * n; ++ph) {
      RenderStaticBristlePhase(ctx, radius, pen->phases[ph], ph % n, ph / n, n);
      extent.Add(pen->phases[ph]);
    }
    RecordExtent(table, extent);
    return;
  }

  RoundPenSetup s{};
  uint8_t private_rim[512];
  PrepareRoundSetup(ctx, radius, round_pen_profile(shape), &s, private_rim);
  if (steps.squeeze_flag) {
    s.mapping = 1;
  } else if (steps.thinness != kOne || s.profile == kProfilePencil) {
    s.mapping = pair.theta != 0 ? 1 : 2;
  }
  std::memcpy(s.m, pair.transform.inverse, sizeof(s.m));
  if (s.profile == kProfilePencil && steps.squeeze_flag) {
    const double max_x = shape.max_x_squeeze, min_x = shape.min_x_squeeze;
    const double half = (min_x - max_x) / 2.0;
    const double mid = max_x + half;
    const double sx = pair.sx / 65536.0;
    if (std::fabs(half) > 0.00001 && ((half > 0 && sx < mid) || (half < 0 && sx > mid)))
      s.pencil_tip = -0.8 * (sx - max_x) / half;
  }
  static thread_local std::vector<int32_t> us, vs;  // reused by each thread
  for (int ph = 0; ph < n * n; ++ph) {
    RenderRoundPhase(ctx, s, pen->phases[ph], ph % n, ph / n, n, us, vs);
    extent.Add(pen->phases[ph]);
  }
  RecordExtent(table, extent);
}

PairState MakePair(const PenSteps& steps, int i, int j) {
  PairState pair{};
  steps.Squeeze(i, &pair.sx, &pair.sy);
  pair.theta = steps.Angle(j);
  pair.transform = pen_angle_transform(steps, pair.theta, pair.sx, pair.sy);
  return pair;
}

}  // namespace

// ---- PenTable ----------------------------------------------------------------

struct PenTableStorage {
  std::unique_ptr<pen_record[]> pen_records;
  std::unique_ptr<pen_record*[]> pointers;
  std::unique_ptr<uint8_t[]> images;
};

PenTable::PenTable() = default;
PenTable::~PenTable() = default;

// ---- Small queries -----------------------------------------------------------

bool is_wet_or_marker_pen_type(int32_t pen_type) {
  return is_digital_wet_pen_type(pen_type);
}

int32_t round_pen_profile(const PenShape& shape) {
  return (shape.pen_type == kPenGrainDigitalWetSubtractive ||
          shape.pen_type == kPenDigitalWetDiffuseSubtractive)
             ? kProfileWaterColor
             : shape.profile;
}

bool shape_needs_no_pen(const PenShape& shape) {
  return shape.dab_type > kDabEraser || shape.stroke_type == kStrokeImageHose;
}

const int32_t* ghost_inverse_matrix() {
  return g_ghost_inverse;
}

bool pen_build_in_progress() {
  return g_build_running.load();
}

// ---- Steps -------------------------------------------------------------------

int32_t PenSteps::SizeRadius(int k) const {
  const int32_t e = fixed_exp(saturate_to_int32(int64_t(k) * log_ratio));
  return from_one_pixel ? e : fixed_mul(min_radius, e);
}

void PenSteps::Squeeze(int i, int32_t* sx, int32_t* sy) const {
  int32_t x = saturate_to_int32(int64_t(max_x) + int64_t(i) * delta_x);
  int32_t y = saturate_to_int32(int64_t(max_y) + int64_t(i) * delta_y);
  if (squeeze_flag) {
    const int32_t floor_value = saturate_to_int32(int64_t(fix_div(kOne, clamp_radius)) + 1);
    if (fixed_mul(x, clamp_radius) < kOne) x = floor_value;
    if (fixed_mul(y, clamp_radius) < kOne) y = floor_value;
  }
  *sx = x;
  *sy = y;
}

PenSteps compute_pen_steps(const PenShape& shape) {
  PenSteps st;
  // Sizes.
  const int32_t r = To16(shape.radius);
  const int32_t f = To16(shape.min_radius_fraction);
  if (f == kOne) {
    st.min_radius = r;
  } else {
    const int32_t min_radius = fixed_mul(r, f);
    const int32_t log_q = To16(std::log(double(shape.radius_log)));
    int32_t l = 0;
    if (min_radius < kOne) {
      st.from_one_pixel = true;
      st.min_radius = kOne;
      l = shape.radius > 0 ? To16(std::log(double(shape.radius))) : 0;
    } else {
      st.min_radius = min_radius;
      l = -To16(std::log(double(shape.min_radius_fraction)));
    }
    // A step ratio of 1 or below, or a range below one step, gives one size.
    const int32_t n = (log_q > 0 && l > 0) ? std::max(0, RoundQuotient(l, log_q)) : 0;
    if (n > 0) st.log_ratio = fixed_log(fixed_exp(l / n));
    st.size_count = n + 1;
  }
  // Angles.
  const int32_t a = To16(shape.delta_angle);
  st.base_angle = To16(shape.base_angle);
  if (a != 0) {
    const int32_t s = std::max(To16(shape.min_angle), kMinAngleStep);
    const int32_t n = RoundQuotient(a, s);
    if (n >= 1) {
      st.angle_step = a / n;
      st.angle_count = n + 1;
    }
  }
  // Squeezes.
  st.max_x = To16(shape.max_x_squeeze);
  st.max_y = To16(shape.max_y_squeeze);
  st.min_x = To16(shape.min_x_squeeze);
  st.min_y = To16(shape.min_y_squeeze);
  if (st.max_x == st.min_x && st.max_y == st.min_y) {
    st.squeeze_flag = st.max_x < kOne || st.max_y < kOne;
  } else {
    st.squeeze_flag = true;
    const bool use_x =
        std::abs(int64_t(st.max_x) - st.min_x) >= std::abs(int64_t(st.max_y) - st.min_y);
    const float p = use_x ? shape.max_x_squeeze : shape.max_y_squeeze;
    const float q = use_x ? shape.min_x_squeeze : shape.min_y_squeeze;
    const double hi = std::max(double(std::max(p, q)), 1.0 / 65536.0);
    const double lo = std::max(double(std::min(p, q)), 1.0 / 65536.0);
    const int32_t k = To16(std::log(double(shape.squeeze_log)));
    int32_t n = 0;
    if (k > 0) n = RoundQuotient(-To16(std::log(lo)), k) - RoundQuotient(-To16(std::log(hi)), k);
    n = std::max(n, 1);
    st.delta_x = static_cast<int32_t>(std::llround(double(int64_t(st.min_x) - st.max_x) / n));
    st.delta_y = static_cast<int32_t>(std::llround(double(int64_t(st.min_y) - st.max_y) / n));
    st.squeeze_count = n + 1;
  }
  st.clamp_radius = st.from_one_pixel ? kOne : std::max(st.min_radius, 1);
  // A zero thinness would make every dab infinitely thin; it is raised to
  // the one-pixel value, as squeezes are.
  st.thinness = To16(shape.thinness);
  if (st.thinness == 0)
    st.thinness = saturate_to_int32(int64_t(fix_div(kOne, st.clamp_radius)) + 1);
  return st;
}

int16_t pen_phase_count(const PenShape& shape, const PenSteps& steps, int32_t radius, int32_t sx,
                        int32_t sy) {
  if (shape.dab_type == kDabStaticBristle) return 4;
  if (steps.squeeze_flag) {
    const int32_t e = Mul16(radius, std::max(sx, sy));
    if (e < 2 * kOne) return 4;
    if (e < 10 * kOne) return 2;
    return 1;
  }
  if (radius < 2 * kOne) return 8;
  if (radius < 10 * kOne) return 4;
  if (radius < 30 * kOne) return 2;
  return 1;
}

PenTransform pen_angle_transform(const PenSteps& steps, int32_t theta, int32_t sx, int32_t sy) {
  const int32_t c = FracCos(theta) >> 14;
  const int32_t s = FracSin(theta) >> 14;
  PenTransform t{};
  if (steps.squeeze_flag) {
    t.inverse[0] = Div16(c, sx);
    t.inverse[1] = Div16(-s, sx);
    t.inverse[2] = Div16(s, sy);
    t.inverse[3] = Div16(c, sy);
    // The exact inverse of the inverse, so that shapes placed with the
    // forward matrix line up with the rendered pen also when sx != sy.
    t.forward[0] = Mul16(c, sx);
    t.forward[1] = Mul16(s, sy);
    t.forward[2] = Mul16(-s, sx);
    t.forward[3] = Mul16(c, sy);
  } else {
    const int32_t th = steps.thinness;
    t.inverse[0] = c;
    t.inverse[1] = -s;
    t.inverse[2] = Div16(s, th);
    t.inverse[3] = Div16(c, th);
    t.forward[0] = c;
    t.forward[1] = Mul16(s, th);
    t.forward[2] = -s;
    t.forward[3] = Mul16(c, th);
  }
  return t;
}

// ---- Lookup tables -------------------------------------------------------

int32_t pen_unit_distance(int32_t u, int32_t v) {
  const int64_t au = std::llabs(int64_t(u)), av = std::llabs(int64_t(v));
  if (au >= kOne || av >= kOne) return 16384;
  const DistanceProfileTable& t = Tables();
  const int i = int(au >> 9), j = int(av >> 9);
  const int32_t fi = int32_t(au & 511), fj = int32_t(av & 511);
  const int64_t top = int64_t(t.distance[i][j]) * (512 - fi) + int64_t(t.distance[i + 1][j]) * fi;
  const int64_t bottom =
      int64_t(t.distance[i][j + 1]) * (512 - fi) + int64_t(t.distance[i + 1][j + 1]) * fi;
  return static_cast<int32_t>((top * (512 - fj) + bottom * fj) >> 18);
}

uint8_t pen_profile_curve(int32_t profile, int32_t k) {
  if (profile < 1 || profile > 4 || k < 0 || k > 4096) return 0;
  return Tables().curve[profile - 1][k];
}

uint8_t watercolour_rim_value(double r, double p) {
  const double outer = std::min(p - 1.0, 4.0);
  const double inner = std::min(outer, 2.0);
  double e = 0;
  int low_bit = 1;
  if (r >= 0 && r <= 1.3) {
    e = (1.0 + std::sin(std::numbers::pi * r / 1.3 - std::numbers::pi / 2.0)) / 2.0;
    low_bit = 0;
  } else if (r > 1.3 && r < inner) {
    e = 1.0;
  } else if (r >= inner && r < outer) {
    const double w = std::pow((r - inner) / (outer - inner), 0.6);
    e = 0.375 * (1.0 + std::cos(std::numbers::pi * w)) + 0.25;
  } else {
    return 65;
  }
  int32_t value = static_cast<int32_t>(std::clamp(std::floor(e * 255.0 + 0.5), 0.0, 255.0));
  value = low_bit ? (value | 1) : (value & ~1);
  return static_cast<uint8_t>(value);
}

void fill_watercolour_rim_table(uint8_t table[512], double p) {
  for (int i = 0; i < 512; ++i) table[i] = watercolour_rim_value(i * 0.0625, p);
}

// ---- Static bristle pattern -------------------------------------------------

const BristlePattern& static_bristle_pattern() {
  return g_pattern;
}

void reset_static_bristle_pattern() {
  g_pattern = BristlePattern{};
  ++g_pattern_epoch;
}

bool parse_static_bristle_pattern(const uint8_t* data, size_t size, BristlePattern* out) {
  *out = BristlePattern{};
  if (data == nullptr || size < 2) return false;
  int16_t count;
  std::memcpy(&count, data, 2);
  if (count <= 0 || size < 2 + size_t(count) * 12) return false;
  auto entries =
      std::unique_ptr<BristlePatternEntry[]>(new (std::nothrow) BristlePatternEntry[size_t(count)]);
  if (!entries) return false;
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t w[3];
    std::memcpy(w, data + 2 + size_t(i) * 12, 12);
    entries[size_t(i)] = {w[0] / 4294967296.0, w[1] / 4294967296.0};
    sum += std::sqrt(w[2] / 4294967296.0);
  }
  out->count = count;
  out->entries = std::move(entries);
  out->mean_size = sum / count;
  out->count_root = std::sqrt(double(count));
  return true;
}

int32_t load_static_bristle_pattern(int16_t app_resource_file) {
  reset_static_bristle_pattern();
  const ResFileRefNum saved = CurResFile();
  UseResFile(app_resource_file);
  // A reference that names no open file must not read another file's pattern.
  bw::platform::Handle h = CurResFile() == app_resource_file && app_resource_file > 0
                               ? Get1Resource(0x50535432 /* 'PST2' */, 1)
                               : nullptr;
  UseResFile(saved);
  if (h == nullptr) return 0;
  const size_t size = size_t(bw::platform::GetHandleSize(h));
  const bool ok =
      parse_static_bristle_pattern(reinterpret_cast<const uint8_t*>(*h), size, &g_pattern);
  ReleaseResource(h);
  return ok ? 1 : 0;
}

// ---- Captured dab --------------------------------------------------------

int32_t sample_captured_image(const CapturedDab& dab, int32_t x, int32_t y) {
  return bilinear_byte_sample(dab.pixels, dab.width, dab.height, x, y);
}

// ---- Building --------------------------------------------------------------

int64_t estimate_pen_table_bytes(const PenShape& shape, const PenSteps& steps,
                                 const BristlePattern&) {
  int64_t bytes = 4 * steps.Count();
  for (int i = 0; i < steps.squeeze_count; ++i) {
    for (int j = 0; j < steps.angle_count; ++j) {
      const PairState pair = MakePair(steps, i, j);
      std::memcpy(g_ghost_inverse, pair.transform.inverse, sizeof(g_ghost_inverse));
      for (int k = 0; k < steps.size_count; ++k) {
        const int32_t radius = steps.SizeRadius(k);
        if (!PhaseSizeFits(shape, steps, radius, pair.sx, pair.sy)) return INT64_MAX;
        const int n = pen_phase_count(shape, steps, radius, pair.sx, pair.sy);
        for (int ph = 0; ph < n * n; ++ph) {
          const PhaseSize s =
              PhaseLayout(shape, steps, radius, pair.sx, pair.sy, ph % n, ph / n, n);
          bytes += int64_t(s.rows) * s.columns + 8;
        }
      }
    }
  }
  return bytes;
}

int16_t build_pen_table(const PenShape& shape, const CapturedDab& captured,
                        const BristlePattern& pattern, const PenBuildOptions& options,
                        std::unique_ptr<PenTable>* out) {
  out->reset();
  const PenSteps steps = compute_pen_steps(shape);
  if (steps.Count() > kMaxPenCount) return kPenOutOfMemory;
  if (To16(shape.radius) <= 0) return kPenOutOfMemory;  // no pen can be made

  bool expected = false;
  if (!g_build_running.compare_exchange_strong(expected, true)) return kPenCancelled;
  struct Running {
    ~Running() { g_build_running.store(false); }
  } running;

  Tables();  // built once, before any thread reads them
  auto table = std::make_unique<PenTable>();
  auto storage = std::make_unique<PenTableStorage>();
  const int32_t count = static_cast<int32_t>(steps.Count());
  storage->pen_records.reset(new (std::nothrow) pen_record[size_t(count)]);
  storage->pointers.reset(new (std::nothrow) pen_record*[size_t(count)]);
  if (!storage->pen_records || !storage->pointers) return kPenOutOfMemory;
  table->size_count = int16_t(steps.size_count);
  table->angle_count = int16_t(steps.angle_count);
  table->squeeze_count = int16_t(steps.squeeze_count);
  table->pen_count = int16_t(count);
  table->pens = storage->pointers.get();

  // Allocation pass (serial): lay every phase image out in one block.
  std::vector<PhaseSize> layout;
  size_t total = 0;
  for (int i = 0; i < steps.squeeze_count; ++i) {
    for (int j = 0; j < steps.angle_count; ++j) {
      const PairState pair = MakePair(steps, i, j);
      for (int k = 0; k < steps.size_count; ++k) {
        const int32_t radius = steps.SizeRadius(k);
        if (!PhaseSizeFits(shape, steps, radius, pair.sx, pair.sy)) return kPenOutOfMemory;
        pen_record* pen =
            &storage->pen_records[size_t(k + steps.size_count * (j + steps.angle_count * i))];
        table->pens[k + steps.size_count * (j + steps.angle_count * i)] = pen;
        const int n = pen_phase_count(shape, steps, radius, pair.sx, pair.sy);
        pen->phase_count = int16_t(n);
        for (int ph = 0; ph < n * n; ++ph) {
          const PhaseSize s =
              PhaseLayout(shape, steps, radius, pair.sx, pair.sy, ph % n, ph / n, n);
          layout.push_back(s);
          total += ImageBytes(s);
        }
      }
    }
  }
  storage->images.reset(new (std::nothrow) uint8_t[std::max<size_t>(total, 8)]);
  if (!storage->images) return kPenOutOfMemory;
  pen_maker_detail::g_images_made.fetch_add(1, std::memory_order_relaxed);
  {
    size_t offset = 0, next = 0;
    for (int32_t p = 0; p < count; ++p) {
      pen_record* pen = &storage->pen_records[size_t(p)];
      for (int ph = 0; ph < pen->phase_count * pen->phase_count; ++ph) {
        const PhaseSize& s = layout[next++];
        auto* image = reinterpret_cast<pen_image*>(storage->images.get() + offset);
        image->rows = s.rows;
        image->columns = s.columns;
        image->origin_row = s.origin_row;
        image->origin_column = s.origin_column;
        pen->phases[ph] = image;
        offset += ImageBytes(s);
      }
    }
  }
  table->storage = std::move(storage);

  // The build's rim table.
  uint8_t build_rim[512];
  fill_watercolour_rim_table(build_rim, kBuildRimParameter);

  std::atomic<bool> cancel{false};
  BuildContext ctx{&shape, &steps, &captured, &pattern, build_rim, table.get(), &cancel};
  const double increment = 1.0 / (double(steps.squeeze_count) * steps.angle_count);
  double progress_sum = 0.0;
  // Within the slot bound, like every team of the engine.
  int threads = std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
  if (options.thread_limit > 0) threads = std::min(threads, options.thread_limit);

  // After a (squeeze, angle) pair: progress, asked on the main thread only.
  auto after_pair = [&](bool main_thread) {
    if (options.progress == nullptr) return;
    double sum;
#pragma omp atomic capture
    {
      progress_sum += increment;
      sum = progress_sum;
    }
    if (main_thread && options.progress(std::min(sum, 1.0), options.progress_context))
      cancel.store(true);
  };
  // Thread 0 may get no pair at all under dynamic scheduling: the main
  // thread reports once more after every region.
  auto report_after_region = [&]() {
    if (options.progress != nullptr && !cancel.load() &&
        options.progress(std::min(progress_sum, 1.0), options.progress_context))
      cancel.store(true);
  };
  auto run_pair_sizes = [&](int i, int j) {
    const PairState pair = MakePair(steps, i, j);
    for (int k = 0; k < steps.size_count; ++k) DoRadialStep(ctx, pair, i, j, k);
  };

  const int32_t sq = steps.squeeze_count, an = steps.angle_count, sz = steps.size_count;
  if (sq > an && sq > sz) {
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int i = 0; i < sq; ++i) {
      for (int j = 0; j < an; ++j) {
        if (cancel.load()) break;
        run_pair_sizes(i, j);
        after_pair(omp_get_thread_num() == 0);
      }
    }
    report_after_region();
  } else if (an > sq && an > sz) {
    for (int i = 0; i < sq && !cancel.load(); ++i) {
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
      for (int j = 0; j < an; ++j) {
        if (cancel.load()) continue;
        run_pair_sizes(i, j);
        after_pair(omp_get_thread_num() == 0);
      }
      report_after_region();
    }
  } else if (sz > sq && sz > an) {
    for (int i = 0; i < sq && !cancel.load(); ++i) {
      for (int j = 0; j < an && !cancel.load(); ++j) {
        const PairState pair = MakePair(steps, i, j);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
        for (int k = 0; k < sz; ++k) DoRadialStep(ctx, pair, i, j, k);
        after_pair(true);
      }
    }
  } else {
    for (int i = 0; i < sq && !cancel.load(); ++i) {
      for (int j = 0; j < an && !cancel.load(); ++j) {
        run_pair_sizes(i, j);
        after_pair(true);
      }
    }
  }
  if (cancel.load()) return kPenCancelled;
  *out = std::move(table);
  return kPenBuilt;
}

// ---- Single pens -------------------------------------------------------------

owned_pen_image owned_pen_image::allocate(int16_t rows, int16_t columns, int16_t origin_row,
                                          int16_t origin_column) {
  owned_pen_image out;
  if (rows <= 0 || columns <= 0) return out;
  const size_t bytes = sizeof(pen_image) + size_t(rows) * size_t(columns);
  out.block_.reset(new (std::nothrow) uint8_t[bytes]());
  if (out.block_ == nullptr) return out;
  pen_maker_detail::g_images_made.fetch_add(1, std::memory_order_relaxed);
  const pen_image header{rows, columns, origin_row, origin_column};
  std::memcpy(out.block_.get(), &header, sizeof header);
  return out;
}

owned_pen_image render_single_round_pen(const PenShape& shape, const single_pen_request& request,
                                        const CapturedDab& captured) {
  if (request.radius <= 0 || request.extent <= 0 || (request.extent >> 16) >= 16000 ||
      (request.mapping == pen_mapping::thinness && request.thinness == 0))
    return {};
  const int32_t whole = request.extent >> 16;
  const int16_t side = int16_t(2 * whole + 4);
  owned_pen_image image =
      owned_pen_image::allocate(side, side, int16_t(whole + 2), int16_t(whole + 2));
  if (!image) return image;
  PenSteps steps;
  steps.thinness = request.thinness;
  uint8_t build_rim[512];
  fill_watercolour_rim_table(build_rim, kBuildRimParameter);
  BuildContext ctx{&shape, &steps, &captured, &g_pattern, build_rim, nullptr, nullptr};
  RoundPenSetup s{};
  uint8_t private_rim[512];
  PrepareRoundSetup(ctx, request.radius, request.profile, &s, private_rim);
  s.mapping = static_cast<int>(request.mapping);
  std::memcpy(s.m, request.inverse, sizeof(s.m));
  std::vector<int32_t> us, vs;
  RenderRoundPhase(ctx, s, image.get(), 0, 0, 1, us, vs);
  return image;
}

owned_pen_image render_single_static_bristle_pen(const PenShape& shape, int32_t radius,
                                                 const BristlePattern& pattern) {
  if (radius <= 0 || (radius >> 16) >= 16000) return {};
  PenShape at_ratio_one = shape;
  at_ratio_one.radius = float(radius / 65536.0);  // the size ratio is 1.0
  PenSteps steps;
  const PhaseSize size = PhaseLayout(at_ratio_one, steps, radius, kOne, kOne, 0, 0, 1);
  owned_pen_image image =
      owned_pen_image::allocate(size.rows, size.columns, size.origin_row, size.origin_column);
  if (!image) return image;
  const CapturedDab none;
  BuildContext ctx{&at_ratio_one, &steps, &none, &pattern, nullptr, nullptr, nullptr};
  RenderStaticBristlePhase(ctx, radius, image.get(), 0, 0, 1);
  return image;
}

void set_ghost_inverse_matrix(const int32_t inverse[4]) {
  if (inverse != nullptr) std::memcpy(g_ghost_inverse, inverse, sizeof(g_ghost_inverse));
}

CapturedDab captured_dab_of(bw::platform::Handle captured) {
  CapturedDab dab;
  if (captured == nullptr || *captured == nullptr) return dab;
  const engine_painting_state& e = engine_state();
  dab.pixels = reinterpret_cast<const uint8_t*>(*captured);
  dab.width = e.globals.captured_dab_width ? *e.globals.captured_dab_width : 0;
  dab.height = e.globals.captured_dab_height ? *e.globals.captured_dab_height : 0;
  // A handle shorter than the size the globals give is not read past.
  const int64_t have = bw::platform::GetHandleSize(captured);
  if (dab.width <= 0 || dab.height <= 0 || int64_t(dab.width) * dab.height > have)
    dab = CapturedDab{};
  return dab;
}

// ---- The engine's pen table --------------------------------------------------

namespace {

std::unique_ptr<PenTable> g_pen_table;

// What a table is rendered from when the shape and the static pattern are
// all it reads (no captured dab). The shape is compared by its bits: a
// value that differs only in them (-0 and 0) merely builds anew.
using PenShapeBits = std::array<uint32_t, sizeof(PenShape) / 4>;
struct PenTableKey {
  PenShapeBits shape{};
  uint32_t pattern_epoch = 0;
  bool operator==(const PenTableKey&) const = default;
};
static_assert(sizeof(PenShape) == 4 * 4 + 16 * 4, "PenShape has no padding");

// The tables of the shapes used lately that another table replaced: going
// back to a brush (a script moves among a dozen, a user between two)
// publishes its table again instead of rendering it anew. A kept table is
// never written and never freed while kept, so whatever is known about
// its images by their addresses stays true (pen_images_made only moves
// when images are made). Bounded in count and bytes; the tables are the
// heap's, outside the tile store's memory, and go first when the tile
// store wants room for a build.
constexpr size_t kMostKeptTables = 16;
constexpr int64_t kMostKeptTableBytes = int64_t{8} << 20;

struct KeptPenTable {
  PenTableKey key;
  int64_t bytes = 0;
  std::unique_ptr<PenTable> table;
};

struct KeptPenTables {
  std::vector<KeptPenTable> tables;  // the one kept last at the back
  int64_t bytes = 0;
  // The current table's key and bytes while it may be kept.
  bool current_keyed = false;
  KeptPenTable current;
};

KeptPenTables& Kept() {
  static KeptPenTables kept;
  return kept;
}

void ForgetKeptTables() {
  KeptPenTables& k = Kept();
  k.tables.clear();
  k.bytes = 0;
}

void KeepTable(KeptPenTable entry) {
  KeptPenTables& k = Kept();
  if (!entry.table || entry.bytes > kMostKeptTableBytes / 4) return;
  k.bytes += entry.bytes;
  k.tables.push_back(std::move(entry));
  while (k.tables.size() > kMostKeptTables || k.bytes > kMostKeptTableBytes) {
    k.bytes -= k.tables.front().bytes;
    k.tables.erase(k.tables.begin());
  }
}

// The kept table of `key`, taken out of the list; null when none is kept.
std::unique_ptr<PenTable> TakeKeptTable(const PenTableKey& key) {
  KeptPenTables& k = Kept();
  for (auto it = k.tables.begin(); it != k.tables.end(); ++it) {
    if (!(it->key == key)) continue;
    std::unique_ptr<PenTable> table = std::move(it->table);
    k.bytes -= it->bytes;
    k.tables.erase(it);
    return table;
  }
  return nullptr;
}

void ShowAlert(int16_t alert) {
  if (auto show = engine_state().callbacks.show_alert) show(alert);
}

void MarkBuiltVariantStale() {
  if (brush_variant* built = engine_state().globals.built_variant) {
    built->radius = 0.0f;
    built->min_radius_fraction = 0.0f;
  }
}

template <typename T>
void Publish(T* slot, T value) {
  if (slot != nullptr) *slot = value;
}

void PublishTable(const PenTable* table) {
  engine_host_globals& g = engine_state().globals;
  Publish<int16_t>(g.pen_size_count, table ? table->size_count : 0);
  Publish<int16_t>(g.pen_angle_count, table ? table->angle_count : 0);
  Publish<int16_t>(g.pen_squeeze_count, table ? table->squeeze_count : 0);
  Publish<int16_t>(g.pen_count, table ? table->pen_count : 0);
  Publish<int16_t>(g.pen_height, table ? table->pen_height : 0);
  Publish<int16_t>(g.pen_width, table ? table->pen_width : 0);
  Publish<QDRect>(g.pen_bounds, table ? table->bounds : QDRect{});
  Publish<void**>(g.pen_table, table ? reinterpret_cast<void**>(table->pens) : nullptr);
}

struct ProgressContext {
  int16_t prefs_resource_file;
  bool (*update)(double);
};

bool ReportProgress(double fraction, void* context) {
  auto* c = static_cast<ProgressContext*>(context);
  UseResFile(c->prefs_resource_file);
  return c->update != nullptr && c->update(fraction);
}

}  // namespace

PenShape pen_shape_of(const brush_variant& v) {
  PenShape s;
  s.dab_type = v.dab_type;
  s.stroke_type = v.stroke_type;
  s.pen_type = v.pen_type;
  s.profile = v.profile;
  s.radius = v.radius;
  s.min_radius_fraction = v.min_radius_fraction;
  s.radius_log = v.radius_log;
  s.base_angle = v.base_angle;
  s.delta_angle = v.delta_angle;
  s.min_angle = v.min_angle;
  s.thinness = v.thinness;
  s.min_x_squeeze = v.min_x_squeeze;
  s.min_y_squeeze = v.min_y_squeeze;
  s.max_x_squeeze = v.max_x_squeeze;
  s.max_y_squeeze = v.max_y_squeeze;
  s.squeeze_log = v.squeeze_log;
  s.factor = v.factor;
  s.rand_rad = v.rand_rad;
  s.speckle_scale = v.speckle_scale;
  s.scale_size = v.scale_size;
  return s;
}

const PenTable* current_pen_table() {
  return g_pen_table.get();
}

void free_pen_table() {
  // A run painting behind still reads the table's pens.
  finish_painting_behind();
  g_pen_table.reset();
  Kept().current_keyed = false;
  ForgetKeptTables();
  PublishTable(nullptr);
}

std::unique_ptr<PenTable> take_pen_table() {
  finish_painting_behind();
  std::unique_ptr<PenTable> table = std::move(g_pen_table);
  Kept().current_keyed = false;
  PublishTable(nullptr);
  return table;
}

void restore_pen_table(std::unique_ptr<PenTable> table) {
  finish_painting_behind();
  g_pen_table = std::move(table);
  Kept().current_keyed = false;
  PublishTable(g_pen_table.get());
}

void reset_pen_maker_for_tests() {
  g_pen_table.reset();
  Kept().current_keyed = false;
  ForgetKeptTables();
  bw::seams::clear<pen_maker_host_services>();
  reset_static_bristle_pattern();
  const int32_t identity[4] = {kOne, 0, 0, kOne};
  set_ghost_inverse_matrix(identity);
}

int16_t MakePen(bw::platform::Handle captured, const TVXStringUTF8* progress_message) {
  // A progress callback that pumps events may ask for another build while
  // this one runs; the nested request builds nothing.
  if (pen_build_in_progress()) return kPenCancelled;
  engine_painting_state& e = engine_state();
  brush_variant* const* current = e.globals.current_variant;
  if (current == nullptr || *current == nullptr) return kPenOutOfMemory;
  // The table is built for this snapshot; a variant changed meanwhile leaves
  // built_variant different from the current one, so the next stroke rebuilds.
  const brush_variant variant = **current;
  const PenShape shape = pen_shape_of(variant);

  // 1. A captured dab is loaded on demand and used at once.
  const bool wants_capture = shape.dab_type == kDabCaptured && !shape_needs_no_pen(shape);
  if (wants_capture && captured == nullptr) {
    if (e.callbacks.load_captured_dab) e.callbacks.load_captured_dab();
    if (HostServices().current_captured_dab) captured = HostServices().current_captured_dab();
  }
  const CapturedDab dab = captured_dab_of(captured);
  if (wants_capture && dab.pixels == nullptr) {
    ShowAlert(kPenCapturedDabMissing);
    return kPenCapturedDabMissing;
  }
  pen_brush_changed();
  if (shape_needs_no_pen(shape)) {
    copy_brush_variant(e.globals.built_variant, &variant);
    return kPenBuilt;
  }

  // 6. Memory check.
  const PenSteps steps = compute_pen_steps(shape);
  if (steps.Count() > kMaxPenCount) {
    ShowAlert(kPenOutOfMemory);
    return kPenOutOfMemory;
  }
  const int64_t estimate = estimate_pen_table_bytes(shape, steps, static_bristle_pattern());
  if (estimate == INT64_MAX || estimate >= GetTileMemoryLimit() / 10 * 8) {
    ShowAlert(kPenOutOfMemory);
    return kPenOutOfMemory;
  }
  if (!EnsureTileMemory(GetTileManager(), estimate)) {
    // Memory is short: the kept tables give theirs back too.
    ForgetKeptTables();
    MarkBuiltVariantStale();
    ShowAlert(kPenOutOfMemory);
    return kPenOutOfMemory;
  }

  // 7. The old table goes.
  const bool with_progress = progress_message != nullptr;
  if (with_progress && e.callbacks.set_wait_cursor) e.callbacks.set_wait_cursor();
  // The table of a shape without a captured dab goes among the kept ones,
  // and one kept for this shape (the old one too) is taken back.
  const PenTableKey key{std::bit_cast<PenShapeBits>(shape), g_pattern_epoch};
  const bool keyed = !wants_capture;
  std::unique_ptr<PenTable> kept;
  {
    // A run painting behind still reads the table's pens.
    finish_painting_behind();
    KeptPenTables& k = Kept();
    std::unique_ptr<PenTable> old = std::move(g_pen_table);
    PublishTable(nullptr);
    if (k.current_keyed) KeepTable({k.current.key, k.current.bytes, std::move(old)});
    old.reset();
    k.current_keyed = false;
    if (keyed) kept = TakeKeptTable(key);
  }
  const ResFileRefNum saved_resource_file = CurResFile();
  if (with_progress) {
    unsigned char text[256] = {};
    progress_message->ToPascalString(text);
    if (e.callbacks.set_wait_cursor) e.callbacks.set_wait_cursor();
    const std::string message(reinterpret_cast<const char*>(text + 1), text[0]);
    if (e.callbacks.begin_progress) e.callbacks.begin_progress(message.c_str());
  }

  ProgressContext progress{
      e.globals.prefs_resource_file ? *e.globals.prefs_resource_file : saved_resource_file,
      e.callbacks.update_progress};
  PenBuildOptions options;
  if (with_progress) {
    options.progress = ReportProgress;
    options.progress_context = &progress;
  }
  std::unique_ptr<PenTable> table = std::move(kept);
  const int16_t status =
      table ? kPenBuilt : build_pen_table(shape, dab, static_bristle_pattern(), options, &table);

  if (with_progress) {
    if (e.callbacks.end_progress) e.callbacks.end_progress();
    if (e.callbacks.after_progress_end) e.callbacks.after_progress_end();
  }
  UseResFile(saved_resource_file);
  if (status != kPenBuilt) {
    MarkBuiltVariantStale();
    if (status == kPenOutOfMemory) ShowAlert(kPenOutOfMemory);
    return status;
  }
  finish_painting_behind();
  g_pen_table = std::move(table);
  KeptPenTables& k = Kept();
  k.current_keyed = keyed;
  k.current.key = key;
  k.current.bytes = estimate;
  PublishTable(g_pen_table.get());
  alloc_engine_scratch();
  copy_brush_variant(e.globals.built_variant, &variant);
  return kPenBuilt;
}
