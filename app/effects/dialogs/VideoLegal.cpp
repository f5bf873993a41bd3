#include "app/effects/dialogs/VideoLegal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "rip/FixedMath.h"

namespace bw::effectsdialogs {
namespace video_legal_detail {

constexpr int kTables = 9;
constexpr int kEntries = 256;
constexpr double kFullScale = 8192.0;  // 100 IRE

struct System {
  double coefficients[kTables];  // Y, C1, C2 rows, each red, green, blue
  double setup;                  // IRE
  double gamma;
};

constexpr System kNtsc = {
    {0.2989, 0.5866, 0.1144, 0.5959, -0.2741, -0.3218, 0.2113, -0.5227, 0.3113}, 7.5, 2.2};
constexpr System kPal = {
    {0.2989, 0.5866, 0.1144, -0.1473, -0.2891, 0.4364, 0.6149, -0.5145, -0.1004}, 0.0, 2.8};

struct State {
  std::unique_ptr<int16_t[]> block;
  int16_t y_max = 0;
  int16_t c_max = 0;
  int32_t c_max_squared = 0;
  int32_t gamma16 = 0;
};

State& state() {
  static State s;
  return s;
}

const int16_t* table(int which) {
  return state().block.get() + size_t(which) * kEntries;
}

}  // namespace video_legal_detail

namespace vld = video_legal_detail;

bool alloc_video_legal_tables() {
  vld::State& s = vld::state();
  s.block.reset();
  s.block.reset(new (std::nothrow) int16_t[size_t(vld::kTables) * vld::kEntries]());
  return s.block != nullptr;
}

void build_video_legal_tables(int16_t mode) {
  vld::State& s = vld::state();
  if (s.block == nullptr) return;
  const vld::System& system = mode == kVideoLegalPal ? vld::kPal : vld::kNtsc;
  for (int t = 0; t < vld::kTables; ++t)
    for (int i = 0; i < vld::kEntries; ++i)
      s.block[size_t(t) * vld::kEntries + size_t(i)] = int16_t(
          int(std::pow(i / 255.0, 1.0 / system.gamma) * vld::kFullScale * system.coefficients[t]));
  s.gamma16 = int32_t(system.gamma * 65536.0 + 0.5);
  s.c_max = int16_t(int(409600.0 / (100.0 - system.setup)));
  s.c_max_squared = int32_t(s.c_max) * s.c_max;
  s.y_max = int16_t(int((120.0 - system.setup) * vld::kFullScale / (100.0 - system.setup)));
}

void limit_video_legal_row(const uint32_t* source, uint32_t* destination, int16_t count) {
  const vld::State& s = vld::state();
  if (s.block == nullptr || count <= 0) return;
  // One base with fixed offsets, and the limits held locally: nine table
  // pointers would not stay in registers through the loop.
  const int16_t* t = vld::table(0);
  constexpr int kE = vld::kEntries;
  const int32_t y_max = s.y_max, c_max = s.c_max, c_max_squared = s.c_max_squared;
  for (int16_t i = 0; i < count; ++i) {
    const uint32_t p = source[i];
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    const auto y = int16_t(t[r] + t[kE + g] + t[2 * kE + b]);
    const auto c1 = int16_t(t[3 * kE + r] + t[4 * kE + g] + t[5 * kE + b]);
    const auto c2 = int16_t(t[6 * kE + r] + t[7 * kE + g] + t[8 * kE + b]);
    const int32_t c_squared = int32_t(c1) * c1 + int32_t(c2) * c2;
    const int32_t headroom = y_max - y;
    const int32_t d = headroom * headroom;
    // Near the top (d below the chroma limit) the composite amplitude is the
    // limit, else the chroma: either way nothing changes unless the chroma
    // exceeds the smaller bound. Both comparisons are made and joined bit by
    // bit, so legal pixels take one branch that is seldom taken; a branch on
    // which case applies is a coin toss over a varied picture.
    const bool over = (c_squared > d) | (c_squared > c_max_squared);
    if (!over) {
      destination[i] = p;
      continue;
    }
    const int16_t c = table_isqrt(c_squared);
    int32_t ratio = 0;
    if (d < c_max_squared) {
      const auto peak = int16_t(y + c);
      if (peak > y_max) ratio = fix_ratio(s.y_max, peak);
    } else if (c > c_max) {
      ratio = fix_ratio(s.c_max, c);
    }
    if (ratio == 0) {
      destination[i] = p;
      continue;
    }
    // The factor acts on the gamma-encoded bytes: the signal's gamma
    // turns a factor on the signal into one on the bytes.
    const auto f = int64_t(fixed_pow(ratio, s.gamma16));
    const auto scale = [f](uint32_t v) { return uint32_t((int64_t(v) * f + 32768) >> 16); };
    destination[i] = (p & 0xFF000000u) | scale(r) << 16 | scale(g) << 8 | scale(b);
  }
}

void free_video_legal_tables() {
  vld::state().block.reset();
}

bool video_legal_tables_exist() {
  return vld::state().block != nullptr;
}

int16_t table_isqrt(int32_t x) {
  if (x <= 0) return 0;
  auto r = int64_t(std::sqrt(double(x)));
  while (r * r > x) --r;
  while ((r + 1) * (r + 1) <= x) ++r;
  return int16_t(std::min<int64_t>(r, INT16_MAX));
}

void reset_video_legal_for_tests() {
  vld::state() = vld::State{};
}

}  // namespace bw::effectsdialogs
