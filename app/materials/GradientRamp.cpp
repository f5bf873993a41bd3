#include "app/materials/GradientRamp.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "BrushEngine/EngineHost.h"
#include "platform/os/endian.h"
#include "rip/PackedColour.h"

namespace {

struct TableCache {
  uint32_t current = 0, background = 0;
  int16_t order = 0;
  bool valid = false;
};

struct GradientState {
  GradientOptions options;
  std::optional<GradientRamp> ramp;
  std::unique_ptr<uint32_t[]> table_storage;
  uint32_t* table = nullptr;  // the engine reads it through its address
  TableCache cache;
  bool rebuilt = false;
};

// The default gradient until a gradient library chooses one: from the
// background colour to the current colour, drawn circular as the options
// start.
GradientRamp default_ramp() {
  GradientRamp ramp;
  ramp.type = kCircularGradient;
  ramp.colours = {0xFFFFFF, 0x000000};
  return ramp;
}

GradientState& gradient_state() {
  static GradientState s = [] {
    GradientState g;
    g.ramp = default_ramp();
    return g;
  }();
  return s;
}

int16_t ramp_order(const GradientRamp& ramp) {
  return ramp.order < 0 || ramp.order > kOrderReversedRepeated ? int16_t(kOrderForward)
                                                               : ramp.order;
}

uint32_t live_colour(bool current) {
  uint32_t main = 0, background = 0;
  current_colours(&main, &background);
  return (current ? main : background) & 0x00FFFFFFu;
}

// Each component moves by (end - start) x 16 x t / 65536 truncated, then
// shifted down by 4 with the sign (towards minus infinity).
int32_t hls_step(int32_t start, int32_t end, int32_t t) {
  const int64_t scaled = int64_t(end - start) * 16 * t / 65536;
  return start + int32_t(scaled >> 4);
}

uint32_t hls_blend(uint32_t a, uint32_t b, int32_t t, bool increasing) {
  hls_record ha{}, hb{};
  rgb_to_hls_record(a, &ha);
  rgb_to_hls_record(b, &hb);
  int32_t hue_b = hb.hue;
  if (increasing && ha.hue > hue_b) hue_b += 4096;
  if (!increasing && ha.hue < hue_b) hue_b -= 4096;
  hls_record out{};
  out.hue = int16_t(hls_step(ha.hue, hue_b, t) & 0xFFF);
  out.saturation = int16_t(hls_step(ha.saturation, hb.saturation, t));
  out.lightness = int16_t(hls_step(ha.lightness, hb.lightness, t));
  return hls_record_to_rgb(&out);
}

uint32_t colour_at(int32_t folded) {
  const GradientRamp* ramp = current_gradient_ramp();
  if (ramp == nullptr) return 0;
  return ramp->kind == kControlPointRamp ? point_ramp_color_at(folded) : ramp_color_at(folded);
}

void fill_table(uint32_t* table, int16_t order, uint32_t (*colour)(int32_t)) {
  const uint32_t end = colour(fold_ramp_position(0x10000, order));
  for (int32_t j = 0; j <= 4096; ++j) table[j] = colour(fold_ramp_position(j * 16, order));
  std::fill(table + 4097, table + kGradientTableEntries, end);
}

bool allocate_table() {
  GradientState& s = gradient_state();
  if (s.table != nullptr) return true;
  s.table_storage.reset(new (std::nothrow) uint32_t[kGradientTableEntries]);
  s.table = s.table_storage.get();
  return s.table != nullptr;
}

// --- The stored form ---

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 2);
  bw::platform::StoreBE16(out.data() + out.size() - 2, uint16_t(v));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  bw::platform::StoreBE32(out.data() + out.size() - 4, v);
}

constexpr size_t kHeaderBytes = 32;
constexpr size_t kPointBytes = 16;
constexpr size_t kSegmentBytes = 8;

}  // namespace

GradientOptions& gradient_options() {
  return gradient_state().options;
}

const GradientRamp* current_gradient_ramp() {
  const GradientState& s = gradient_state();
  return s.ramp ? &*s.ramp : nullptr;
}

void set_current_gradient_ramp(GradientRamp ramp) {
  GradientState& s = gradient_state();
  s.options.type = ramp.type < 0 ? int16_t(kLinearGradient) : ramp.type;
  s.options.ramp_dirty = 1;
  s.cache.valid = false;
  s.ramp = std::move(ramp);
}

void clear_current_gradient_ramp() {
  gradient_state().ramp.reset();
  gradient_state().cache.valid = false;
}

void set_gradient_angle(int32_t angle) {
  GradientState& s = gradient_state();
  s.options.angle = angle;
  if (s.ramp) s.ramp->angle = angle;
  s.options.ramp_dirty = 1;
}

int32_t fold_ramp_position(int32_t a, int16_t order) {
  const auto mirrored = [](int32_t v) { return 2 * v < 0x10000 ? 2 * v : 0x20000 - 2 * v; };
  const auto repeated = [](int32_t v) { return 2 * v < 0x10000 ? 2 * v : 2 * v - 0x10000; };
  switch (static_cast<GradientOrder>(order)) {
    case kOrderMirrored:
      return mirrored(a);
    case kOrderRepeated:
      return repeated(a);
    case kOrderReversed:
      return 0xFFFF - a;
    case kOrderReversedMirrored:
      return 0xFFFF - mirrored(a);
    case kOrderReversedRepeated:
      return 0xFFFF - repeated(a);
    case kOrderForward:
    default:
      return a;
  }
}

uint32_t ramp_color_at(int32_t a) {
  const GradientRamp* ramp = current_gradient_ramp();
  if (ramp == nullptr) return 0;
  if (ramp->count == kTwoColourRamp) {
    const uint32_t background = live_colour(false), current = live_colour(true);
    if (a >= 0x10000) return current;
    if (a <= 0) return background;
    return lerp_rgb(background, current, uint16_t(a));
  }
  const int32_t n = std::min<int32_t>(ramp->count, int32_t(ramp->colours.size()));
  // A list without colours has nothing to show: it draws black.
  if (n <= 0) return 0;
  const int32_t e = n - 1;
  if (a <= 0) return ramp->colours[0] & 0x00FFFFFFu;
  const int32_t p = std::min(a, 0x10000) * e;
  const int32_t i = p >> 16, f = p & 0xFFFF;
  if (i >= e) return ramp->colours[size_t(e)] & 0x00FFFFFFu;
  return lerp_rgb(ramp->colours[size_t(i)], ramp->colours[size_t(i) + 1], uint16_t(f));
}

uint32_t point_ramp_color_at(int32_t a) {
  const GradientRamp* ramp = current_gradient_ramp();
  if (ramp == nullptr || ramp->points.empty()) return 0;
  const std::vector<RampPoint>& pts = ramp->points;
  const size_t n = pts.size();
  size_t i = 0;
  while (i + 1 < n && a >= pts[i + 1].position) ++i;
  if (a <= pts[i].position || i + 1 == n) return pts[i].colour & 0x00FFFFFFu;
  const RampPoint& p0 = pts[i];
  const RampPoint& p1 = pts[i + 1];
  int32_t t =
      int32_t(std::trunc(double(a - p0.position) / double(p1.position - p0.position) * 65536.0));
  const RampSegment seg = i < ramp->segments.size() ? ramp->segments[i] : RampSegment{};
  if ((seg.flags & kSegmentLinear) == 0) {
    const double T = t / 65536.0;
    const int64_t b0 = p0.bias, b1 = p1.bias;
    const int64_t k1 = int64_t(std::trunc(double(b0 + b1 - 0x20000) * T));
    const int64_t k2 = int64_t(std::trunc(double(0x30000 - 2 * b0 - b1 + k1) * T));
    t = int32_t(std::trunc(T * double(b0 + k2)));
  }
  if (t >= 0x10000) return p1.colour & 0x00FFFFFFu;
  t = std::max(t, 0);
  switch (static_cast<RampBlend>(seg.blend)) {
    case kBlendRgb:
      return lerp_rgb(p0.colour, p1.colour, uint16_t(t));
    case kBlendHueIncreasing:
      return hls_blend(p0.colour, p1.colour, t, true);
    case kBlendHueDecreasing:
      return hls_blend(p0.colour, p1.colour, t, false);
    default:
      return 0;
  }
}

void build_gradient_ramp_table() {
  GradientState& s = gradient_state();
  if (!s.ramp) return;
  const GradientRamp& ramp = *s.ramp;
  const int16_t order = ramp_order(ramp);
  const bool two_colour = ramp.count == kTwoColourRamp;
  if (two_colour) {
    const bool fresh = s.cache.valid && s.cache.current == live_colour(true) &&
                       s.cache.background == live_colour(false) && s.cache.order == order;
    s.options.ramp_dirty = fresh ? 0 : 1;
  }
  if (s.options.ramp_dirty == 0 && s.table != nullptr) return;
  if (!allocate_table()) return;
  fill_table(s.table, order, &colour_at);
  s.options.ramp_dirty = 0;
  if (two_colour)
    s.cache = TableCache{live_colour(true), live_colour(false), order, true};
  else
    s.cache.valid = false;
  s.rebuilt = true;
}

void rebuild_point_ramp_table() {
  GradientState& s = gradient_state();
  if (s.table == nullptr || !s.ramp) return;
  fill_table(s.table, ramp_order(*s.ramp), &point_ramp_color_at);
  s.rebuilt = true;
}

const uint32_t* gradient_ramp_table() {
  return gradient_state().table;
}

bool gradient_table_rebuilt() {
  return gradient_state().rebuilt;
}

void clear_gradient_table_rebuilt() {
  gradient_state().rebuilt = false;
}

uint32_t** gradient_ramp_table_handle() {
  return &gradient_state().table;
}

std::optional<GradientRamp> read_gradient_resource(const uint8_t* bytes, size_t size,
                                                   std::string* why) {
  const auto refuse = [&](const char* reason) -> std::optional<GradientRamp> {
    if (why != nullptr) *why = reason;
    return std::nullopt;
  };
  if (bytes == nullptr || size < kHeaderBytes) return refuse("the gradient is cut short");
  GradientRamp ramp;
  ramp.kind = int16_t(bw::platform::LoadBE16(bytes));
  ramp.type = int16_t(bw::platform::LoadBE16(bytes + 2));
  ramp.count = int16_t(bw::platform::LoadBE16(bytes + 4));
  ramp.order = int16_t(bw::platform::LoadBE16(bytes + 6));
  ramp.angle = int32_t(bw::platform::LoadBE32(bytes + 8));
  ramp.spirality = int32_t(bw::platform::LoadBE32(bytes + 12));
  const uint8_t* body = bytes + kHeaderBytes;
  if (ramp.kind == kControlPointRamp) {
    // The points are counted from the size, as the stored form is converted.
    const size_t held = (size - 24) / 24;
    if (ramp.count < 1 || size_t(ramp.count) > held)
      return refuse("the gradient's point count does not match its size");
    const size_t n = size_t(ramp.count);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* p = body + i * kPointBytes;
      ramp.points.push_back(
          RampPoint{bw::platform::LoadBE16(p), int32_t(bw::platform::LoadBE32(p + 4)),
                    bw::platform::LoadBE32(p + 8), int32_t(bw::platform::LoadBE32(p + 12))});
    }
    const uint8_t* segs = body + held * kPointBytes;
    for (size_t i = 0; i + 1 < n; ++i) {
      const uint8_t* p = segs + i * kSegmentBytes;
      ramp.segments.push_back(RampSegment{bw::platform::LoadBE16(p),
                                          int16_t(bw::platform::LoadBE16(p + 2)),
                                          int32_t(bw::platform::LoadBE32(p + 4))});
    }
    return ramp;
  }
  const size_t n = ramp.count == kTwoColourRamp ? 2 : size_t(std::max<int16_t>(ramp.count, 0));
  if (ramp.count < kTwoColourRamp) return refuse("the gradient's colour count is negative");
  if ((size - kHeaderBytes) / 4 < n) {
    if (ramp.count != kTwoColourRamp) return refuse("the gradient's colours are cut short");
    return ramp;  // the two colours are read live
  }
  for (size_t i = 0; i < n; ++i) ramp.colours.push_back(bw::platform::LoadBE32(body + 4 * i));
  return ramp;
}

std::vector<uint8_t> write_gradient_resource(const GradientRamp& ramp) {
  std::vector<uint8_t> out;
  put16(out, uint16_t(ramp.kind));
  put16(out, uint16_t(ramp.type));
  put16(out, uint16_t(ramp.count));
  put16(out, uint16_t(ramp.order));
  put32(out, uint32_t(ramp.angle));
  put32(out, uint32_t(ramp.spirality));
  for (int i = 0; i < 4; ++i) put32(out, 0);
  if (ramp.kind == kControlPointRamp) {
    for (const RampPoint& p : ramp.points) {
      put16(out, p.flags);
      put16(out, 0);
      put32(out, uint32_t(p.position));
      put32(out, p.colour);
      put32(out, uint32_t(p.bias));
    }
    for (size_t i = 0; i + 1 < ramp.points.size(); ++i) {
      const RampSegment seg = i < ramp.segments.size() ? ramp.segments[i] : RampSegment{};
      put16(out, seg.flags);
      put16(out, uint16_t(seg.blend));
      put32(out, uint32_t(seg.midpoint));
    }
    return out;
  }
  for (uint32_t c : ramp.colours) put32(out, c);
  return out;
}

void reset_gradient_ramp_for_tests() {
  GradientState& s = gradient_state();
  s.options = GradientOptions{};
  s.ramp = default_ramp();
  s.cache = TableCache{};
  s.rebuilt = false;
  // The table stays allocated, as it does for the program's life; it is
  // stale again.
}
