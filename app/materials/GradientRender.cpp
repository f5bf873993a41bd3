#include "app/materials/GradientRender.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "app/document/model/Picture.h"
#include "app/materials/GradientRamp.h"
#include "platform/os/trig.h"
#include "rip/FixedMath.h"
#include "rip/PicDB.h"

namespace {

// 411776 is eight times the 16.16 value of pi / 4: a full turn in 16.16
// radians as the fixed-point routines round it.
constexpr double kTurnRadians = 411776.0;
constexpr double kFrac = 1073741824.0;  // 2^30

struct Geometry {
  uint16_t centre_h = 0, centre_v = 0;
  int32_t angle_turns = 0;
  int32_t max_radius = 0;
  int32_t cosine = 0, neg_sine = 0;
  int32_t smallest = 0, largest = 0;
  bool extents_started = false;
  int32_t column_step = 0, row_step = 0, offset = 0;
  int16_t top = 0, left = 0;
};

Geometry& gradient_geometry() {
  static Geometry g;
  return g;
}

std::unique_ptr<uint16_t[]>& atan_table() {
  static std::unique_ptr<uint16_t[]> table;
  return table;
}

// A double truncated to 32 bits the way the fixed-point divisions answer
// an overflow: too large gives 0x7FFFFFFF, too small 0x80000001, NaN the
// large one.
int32_t saturating_trunc(double v) {
  if (!(v == v) || v >= 2147483647.0) return 0x7FFFFFFF;
  if (v <= -2147483647.0) return int32_t(0x80000001u);
  return int32_t(v);
}

int32_t angle_in_turns(int32_t angle) {
  return saturating_trunc(double(angle) / kTurnRadians * 65536.0);
}

void begin_geometry(const GradientFillRegion& region) {
  Geometry& g = gradient_geometry();
  const GradientOptions& o = gradient_options();
  g.top = region.top;
  g.left = region.left;
  switch (static_cast<GradientType>(o.type)) {
    case kLinearGradient:
      g.cosine = FracCos(o.angle);
      g.neg_sine = -FracSin(o.angle);
      g.extents_started = false;
      break;
    case kRadialGradient:
      g.centre_h = uint16_t(region.centre_h);
      g.centre_v = uint16_t(region.centre_v);
      g.max_radius = 0;
      break;
    case kSpiralGradient:
      g.centre_h = uint16_t(region.centre_h);
      g.centre_v = uint16_t(region.centre_v);
      g.angle_turns = angle_in_turns(o.angle);
      g.max_radius = 0;
      break;
    case kCircularGradient:
    default:
      g.centre_h = uint16_t(region.centre_h);
      g.centre_v = uint16_t(region.centre_v);
      g.angle_turns = angle_in_turns(o.angle);
      break;
  }
}

bool keeps_extents() {
  const int16_t type = gradient_options().type;
  return type == kLinearGradient || type == kRadialGradient || type == kSpiralGradient;
}

void track_extent(int32_t x, int32_t y) {
  Geometry& g = gradient_geometry();
  switch (static_cast<GradientType>(gradient_options().type)) {
    case kLinearGradient: {
      const int32_t d = saturating_trunc(double(int64_t(x - g.left) * 65536) * g.cosine / kFrac) +
                        saturating_trunc(double(int64_t(y - g.top) * 65536) * g.neg_sine / kFrac);
      if (!g.extents_started) {
        g.smallest = g.largest = d;
        g.extents_started = true;
      } else {
        g.smallest = std::min(g.smallest, d);
        g.largest = std::max(g.largest, d);
      }
      break;
    }
    case kRadialGradient:
    case kSpiralGradient:
      g.max_radius = std::max(g.max_radius, int_distance(int32_t(uint32_t(x - g.centre_h) << 16),
                                                         int32_t(uint32_t(y - g.centre_v) << 16)));
      break;
    case kCircularGradient:
    default:
      break;
  }
}

// The linear type's steps from its extents, with the origin at (left,
// top). An empty range (every point projects alike) has no scale: every
// step is 0 and the ramp's start covers the region.
void finish_linear_scale(Geometry& g) {
  const double range = double(g.largest) - double(g.smallest);
  if (range == 0.0) {
    g.column_step = g.row_step = g.offset = 0;
    return;
  }
  const int32_t k = saturating_trunc(65536.0 / range * kFrac);
  g.column_step = saturating_trunc(double(g.cosine) * k / kFrac);
  g.row_step = saturating_trunc(double(g.neg_sine) * k / kFrac);
  g.offset = saturating_trunc(-double(g.smallest) / range * kFrac);
  for (int32_t v : {g.column_step, g.row_step, g.offset}) {
    if (v == 0x7FFFFFFF || v == int32_t(0x80000001u)) {
      g.column_step = g.row_step = g.offset = 0;
      return;
    }
  }
}

void finish_gradient_geometry() {
  if (gradient_options().type == kLinearGradient) finish_linear_scale(gradient_geometry());
}

// The set runs of one row of a one-bit mask, from left to right.
template <typename Visit>
void mask_runs(const GradientFillRegion& r, int32_t y, Visit visit) {
  const uint8_t* row = r.mask + int64_t(y) * r.mask_stride;
  const auto set = [row](int32_t x) { return (row[x >> 3] & (0x80 >> (x & 7))) != 0; };
  int32_t x = r.left;
  while (x < r.right) {
    while (x < r.right && !set(x)) ++x;
    if (x >= r.right) break;
    const int32_t x0 = x;
    while (x < r.right && set(x)) ++x;
    visit(x0, x);
  }
}

const uint32_t* ensure_table() {
  if (gradient_ramp_table() == nullptr) build_gradient_ramp_table();
  return gradient_ramp_table();
}

uint32_t table_entry(const uint32_t* table, int32_t i) {
  return table[i & (kGradientTableEntries - 1)];
}

// The radial positions of a run of pixels: each distance over the farthest
// extent as a 16-bit fraction, truncated. A radius of 0 puts every pixel at
// the start. The distances come in one run over the distance tables.
class RadialScale {
 public:
  explicit RadialScale(int32_t max_radius) : max_(max_radius) {}
  // Each pixel's octant ratio comes too, for its turn.
  void positions(int32_t dx, int32_t dy, int32_t n, int64_t* out, int32_t* ratios) const {
    int32_t distances[kRunPixels];
    fixed_distance_run(dx, int16_t(dy), n, distances, ratios);
    if (max_ <= 0) {
      std::fill(out, out + n, 0);
      return;
    }
    const double radius = double(max_);
    for (int32_t i = 0; i < n; ++i) out[i] = int64_t(double(distances[i]) / radius * 65536.0);
  }
  // The same positions clamped to the ramp, 0 to 0x10000, as the radial
  // type reads them. Clamping the double before it becomes an integer gives
  // the same numbers (the positions are never negative) in a loop the
  // compiler can run four or eight lanes at a time.
  void clamped_positions(int32_t dx, int32_t dy, int32_t n, int32_t* out) const {
    if (max_ <= 0) {
      std::fill(out, out + n, 0);
      return;
    }
    int32_t distances[kRunPixels];
    fixed_distance_run(dx, int16_t(dy), n, distances);
    const double radius = double(max_);
    for (int32_t i = 0; i < n; ++i)
      out[i] = int32_t(std::min(double(distances[i]) / radius * 65536.0, 65536.0));
  }
  static constexpr int32_t kRunPixels = 256;

 private:
  int32_t max_;
};

// The exact floor of sqrt(v); the thumbnail's inputs stay below 2^28.
uint32_t floor_sqrt(uint32_t v) {
  auto s = uint32_t(std::sqrt(double(v)));
  while (uint64_t(s) * s > v) --s;
  while (uint64_t(s + 1) * (s + 1) <= v) ++s;
  return s;
}

const uint16_t* turn_table() {
  std::unique_ptr<uint16_t[]>& table = atan_table();
  if (!table) {
    table.reset(new (std::nothrow) uint16_t[4097]);
    if (!table) return nullptr;
    for (int32_t i = 0; i <= 4096; ++i)
      table[size_t(i)] =
          uint16_t(std::trunc(double(FixATan2(0x10000, i * 16)) / kTurnRadians * 65536.0));
  }
  return table.get();
}

// The turn of (dx, dy) from the arctangent table: the octant by the signs
// and the larger magnitude, the offset in it by the ratio of the smaller.
// `ratio` is the smaller magnitude's share of the larger, (small << 12) /
// large, which the distance run hands over for the same pixel.
inline uint16_t turn_from_ratio(const uint16_t* t, int16_t dy, int16_t dx, int32_t ratio) {
  if (dy == 0) return dx >= 0 ? 0 : 0x8000;
  if (dx == 0) return dy > 0 ? 0x4000 : 0xC000;
  const int32_t ay = dy < 0 ? -int32_t(dy) : dy, ax = dx < 0 ? -int32_t(dx) : dx;
  const uint16_t k = t[ratio];
  if (dy > 0 && dx > 0) return ax >= ay ? k : uint16_t(0x4000 - k);
  if (dy > 0) return ay > ax ? uint16_t(0x4000 + k) : uint16_t(0x8000 - k);
  if (dx < 0) return ax >= ay ? uint16_t(0x8000 + k) : uint16_t(0xC000 - k);
  return ay > ax ? uint16_t(0xC000 + k) : uint16_t(0x10000 - k);
}

inline uint16_t turn_from_table(const uint16_t* t, int16_t dy, int16_t dx) {
  if (dy == 0 || dx == 0) return turn_from_ratio(t, dy, dx, 0);
  const int32_t ay = dy < 0 ? -int32_t(dy) : dy, ax = dx < 0 ? -int32_t(dx) : dx;
  return turn_from_ratio(t, dy, dx, (std::min(ax, ay) << 12) / std::max(ax, ay));
}

}  // namespace

uint16_t turn_atan2(int16_t dy, int16_t dx) {
  const uint16_t* table = turn_table();
  return table != nullptr ? turn_from_table(table, dy, dx) : 0;
}

void setup_gradient_geometry(const GradientFillRegion& r) {
  begin_geometry(r);
  if (!keeps_extents()) return;
  track_extent(r.left, r.top);
  track_extent(r.right, r.top);
  track_extent(r.left, r.bottom);
  track_extent(r.right, r.bottom);
  finish_gradient_geometry();
}

void setup_gradient_geometry_in_mask(const GradientFillRegion& r) {
  begin_geometry(r);
  if (!keeps_extents()) return;
  if (r.mask != nullptr) {
    for (int32_t y = r.top; y < r.bottom; ++y)
      mask_runs(r, y, [y](int32_t x0, int32_t x1) {
        track_extent(x0, y);
        track_extent(x1, y);
      });
  }
  finish_gradient_geometry();
}

bool setup_gradient_geometry_in_picture(const GradientFillRegion& r) {
  begin_geometry(r);
  if (!keeps_extents()) return true;
  const int32_t w = r.right - r.left;
  std::unique_ptr<uint32_t[]> row(new (std::nothrow) uint32_t[size_t(std::max(w, 1))]);
  if (!row) return false;
  picture* source = r.target;
  int32_t dh = 0, dv = 0;
  // A layer is measured in the canvas's pixels under it.
  if (source != nullptr && source->is_document == 0) {
    dh = source->origin_h;
    dv = source->origin_v;
    source = r.document;
  }
  TilePicture* plane = source != nullptr ? colour_plane_of(source) : nullptr;
  if (plane != nullptr && w > 0) {
    for (int32_t y = r.top; y < r.bottom; ++y) {
      if (!ReadPictureRow(plane, y + dv, r.left + dh, w, row.get())) continue;
      int32_t x = 0;
      while (x < w) {
        while (x < w && (row[size_t(x)] >> 24) == 0xFF) ++x;
        if (x >= w) break;
        const int32_t x0 = x;
        while (x < w && (row[size_t(x)] >> 24) != 0xFF) ++x;
        track_extent(r.left + x0, y);
        track_extent(r.left + x, y);
      }
    }
  }
  finish_gradient_geometry();
  return true;
}

void render_gradient_row(uint32_t* out, int32_t x, int32_t y, int32_t count) {
  const uint32_t* table = ensure_table();
  if (table == nullptr || out == nullptr) return;
  const Geometry& g = gradient_geometry();
  const int32_t n = int16_t(count);
  switch (static_cast<GradientType>(gradient_options().type)) {
    case kLinearGradient: {
      // The position wraps in 32 bits as the ramp's 2.30 accumulator does.
      uint32_t v = uint32_t(int32_t(int16_t(y)) - g.top) * uint32_t(g.row_step) +
                   uint32_t(g.offset) +
                   uint32_t(int32_t(int16_t(x)) - g.left) * uint32_t(g.column_step);
      const uint32_t step = uint32_t(g.column_step);
      for (int32_t i = 0; i < n; ++i, v += step) out[i] = table[(v >> 18) & 0x1FFF];
      break;
    }
    case kRadialGradient: {
      const RadialScale radial(g.max_radius);
      const int32_t dy = int32_t(int16_t(y)) - g.centre_v;
      int32_t t[RadialScale::kRunPixels];
      for (int32_t at = 0; at < n; at += RadialScale::kRunPixels) {
        const int32_t run = std::min(n - at, RadialScale::kRunPixels);
        radial.clamped_positions(int32_t(int16_t(x)) + at - g.centre_h, dy, run, t);
        for (int32_t i = 0; i < run; ++i) out[at + i] = table[t[i] >> 4];
      }
      break;
    }
    case kSpiralGradient: {
      const uint16_t* turns = turn_table();
      if (turns == nullptr) return;
      const int32_t dy = int32_t(int16_t(y)) - g.centre_v;
      // The radial position stays below 2^47 and the spirality below 2^15
      // turns: their product fits 64 bits.
      const double spirality = gradient_options().spirality / 65536.0;
      const RadialScale radial(g.max_radius);
      int64_t t[RadialScale::kRunPixels];
      int32_t ratios[RadialScale::kRunPixels];
      for (int32_t at = 0; at < n; at += RadialScale::kRunPixels) {
        const int32_t run = std::min(n - at, RadialScale::kRunPixels);
        const int32_t dx0 = int32_t(int16_t(x)) + at - g.centre_h;
        radial.positions(dx0, dy, run, t, ratios);
        for (int32_t i = 0; i < run; ++i) {
          const uint32_t a = uint32_t(g.angle_turns) +
                             turn_from_ratio(turns, int16_t(dy), int16_t(dx0 + i), ratios[i]);
          const auto turn = uint32_t(int64_t(spirality * double(t[i])));
          out[at + i] = table[((a + turn) & 0xFFFF) >> 4];
        }
      }
      break;
    }
    case kCircularGradient:
    default: {
      const uint16_t* turns = turn_table();
      if (turns == nullptr) return;
      const int32_t dy = int32_t(int16_t(y)) - g.centre_v;
      for (int32_t i = 0; i < n; ++i) {
        const int32_t dx = int32_t(int16_t(x)) + i - g.centre_h;
        out[i] =
            table[((turn_from_table(turns, int16_t(dy), int16_t(dx)) + uint32_t(g.angle_turns)) &
                   0xFFFF) >>
                  4];
      }
      break;
    }
  }
}

void draw_gradient_strip(uint32_t* pixels, int32_t columns, int32_t rows) {
  build_gradient_ramp_table();
  const uint32_t* table = gradient_ramp_table();
  if (table == nullptr || pixels == nullptr || columns <= 0) return;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t j = 0; j < columns; ++j)
      pixels[size_t(y) * size_t(columns) + size_t(j)] = table_entry(table, j * 4096 / columns);
}

void render_gradient_thumbnail(uint32_t* pixels, int32_t columns, int32_t rows) {
  if (pixels == nullptr || columns != 64 || (rows != 64 && rows != 32)) return;
  build_gradient_ramp_table();
  const uint32_t* table = gradient_ramp_table();
  if (table == nullptr) return;
  const GradientOptions& o = gradient_options();
  const int32_t turns = angle_in_turns(o.angle);
  const auto put = [&](int32_t x, int32_t y, uint32_t c) {
    pixels[size_t(y) * 64 + size_t(x)] = c;
  };
  // 256 times a pixel's distance from the block's centre.
  const auto scaled_distance = [&](int32_t dx, int32_t dy) {
    return floor_sqrt(uint32_t(dx * dx + dy * dy) << 16);
  };
  const double radial_scale =
      double(int32_t(std::trunc(65536.0 / int_distance(0x10000, 0x10000) * 65536.0)) >> 1) /
      65536.0;
  const auto radial_entry = [&](int32_t dx, int32_t dy) {
    return int32_t(std::trunc(double(scaled_distance(dx, dy)) * radial_scale));
  };
  switch (static_cast<GradientType>(o.type)) {
    case kLinearGradient: {
      Geometry g;
      g.cosine = FracCos(o.angle);
      g.neg_sine = -FracSin(o.angle);
      const int32_t column_corner = g.cosine >> 8;
      const int32_t row_corner = rows == 64 ? g.neg_sine >> 8 : g.neg_sine >> 9;
      g.smallest = std::min({0, column_corner, row_corner, column_corner + row_corner});
      g.largest = std::max({0, column_corner, row_corner, column_corner + row_corner});
      finish_linear_scale(g);
      for (int32_t y = 0; y < rows; ++y) {
        uint32_t v = uint32_t(y) * uint32_t(g.row_step) + uint32_t(g.offset);
        for (int32_t x = 0; x < 64; ++x, v += uint32_t(g.column_step)) {
          const int32_t e = int32_t(v) >> 18;
          put(x, y, table_entry(table, std::max(e, 0)));
        }
      }
      break;
    }
    case kRadialGradient:
      for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < 64; ++x)
          put(x, y, table_entry(table, radial_entry(x - 32, y - rows / 2)));
      break;
    case kSpiralGradient:
      for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < 64; ++x) {
          const int32_t dx = x - 32, dy = y - rows / 2;
          const auto term =
              int32_t(std::trunc(double(radial_entry(dx, dy)) * 16.0 * o.spirality / 65536.0));
          const uint32_t a =
              uint32_t(turn_atan2(int16_t(dy), int16_t(dx))) + uint32_t(term) + uint32_t(turns);
          put(x, y, table[(a & 0xFFFF) >> 4]);
        }
      break;
    case kCircularGradient:
    default:
      for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < 64; ++x) {
          const int32_t dx = x - 32, dy = y - rows / 2;
          const uint32_t a = uint32_t(turn_atan2(int16_t(dy), int16_t(dx))) + uint32_t(turns);
          put(x, y, table[(a & 0xFFFF) >> 4]);
        }
      break;
  }
}

void reset_gradient_render_for_tests() {
  gradient_geometry() = Geometry{};
}
