#include "app/effects/image/FloatFilters.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

#include "rip/FixedMath.h"
#include "rip/PicDB.h"

namespace fximage {
namespace float_filters_detail {

// Its own relay, apart from the pixel kernels': an effect may run both in
// turn.
struct Relay {
  FilterProgressProc proc = nullptr;
  float weight = 1.0f;
  float base = 0.0f;
};
Relay& relay() {
  static Relay r;
  return r;
}
void report(float f) {
  const Relay& r = relay();
  if (r.proc != nullptr) r.proc(f * r.weight + r.base);
}

// --- Moving floats through the tile store ----------------------------------

bool read_row(FloatFilterState* st, TilePicture* p, int32_t y, int32_t x, int32_t n, float* out) {
  uint32_t* words = st->words.get();
  if (!ReadPictureRow(p, y, x, n, words)) return false;
  for (int32_t i = 0; i < n; ++i) out[i] = std::bit_cast<float>(words[i]);
  return true;
}
bool write_row(FloatFilterState* st, TilePicture* p, int32_t y, int32_t x, int32_t n,
               const float* in) {
  uint32_t* words = st->words.get();
  for (int32_t i = 0; i < n; ++i) words[i] = std::bit_cast<uint32_t>(in[i]);
  return WritePictureRow(p, y, x, n, words);
}
bool read_column(FloatFilterState* st, TilePicture* p, int32_t y, int32_t x, int32_t n,
                 float* out) {
  uint32_t* words = st->words.get();
  if (!ReadPictureColumn(p, int16_t(y), int16_t(x), int16_t(n), words)) return false;
  for (int32_t i = 0; i < n; ++i) out[i] = std::bit_cast<float>(words[i]);
  return true;
}
bool write_column(FloatFilterState* st, TilePicture* p, int32_t y, int32_t x, int32_t n,
                  const float* in) {
  uint32_t* words = st->words.get();
  for (int32_t i = 0; i < n; ++i) words[i] = std::bit_cast<uint32_t>(in[i]);
  return WritePictureColumn(p, int16_t(y), int16_t(x), int16_t(n), words);
}

// q[i] = (l + 2 p[i] + r) x 0.25, the line's end values repeated outward.
void filter_line(const float* p, int32_t n, int32_t s, float* q) {
  const float left_edge = p[0], right_edge = p[n - 1];
  for (int32_t i = 0; i < n; ++i) {
    const float l = i >= s ? p[i - s] : left_edge;
    const float r = i + s < n ? p[i + s] : right_edge;
    q[i] = (l + 2.0f * p[i] + r) * 0.25f;
  }
}

struct Run {
  FloatFilterState* state;
  TilePicture* plane;
  TilePicture* scratch;
  TilePicture* keep;
  int32_t top, left, bottom, right, w, h;
};

bool octave_step(const Run& r, int32_t s, bool final_step, float f) {
  FloatFilterState* st = r.state;
  float* in = st->line0.get();
  float* out = st->line1.get();
  float fraction = 0;
  const float grow = 1.0f / float(r.w + r.h);
  for (int32_t x = r.left; x < r.right; ++x) {
    if (!read_column(st, r.plane, r.top, x, r.h, in)) return false;
    filter_line(in, r.h, s, out);
    if (!write_column(st, r.scratch, r.top, x, r.h, out)) return false;
    report(fraction);
    fraction += grow;
  }
  for (int32_t y = r.top; y < r.bottom; ++y) {
    if (!read_row(st, r.scratch, y, r.left, r.w, in)) return false;
    filter_line(in, r.w, s, out);
    const float* result = out;
    if (final_step) {
      if (!read_row(st, r.plane, y, r.left, r.w, in)) return false;
      for (int32_t i = 0; i < r.w; ++i) in[i] = in[i] + (out[i] - in[i]) * f;
      result = in;
    }
    if (!write_row(st, r.plane, y, r.left, r.w, result)) return false;
    report(fraction);
    fraction += grow;
  }
  return true;
}

// The pyramid over the rectangle; with `keep`, the high-pass blend around
// it (the copy before, the combine after).
bool run_pyramid(FloatFilterState* state, TilePicture* plane, TilePicture* scratch,
                 TilePicture* keep, const QDRect& rect, float radius, float k,
                 FilterProgressProc progress) {
  if (plane == nullptr || scratch == nullptr) return false;
  if (radius == 0.0f) return true;
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  // Too small a rectangle has no spacing to filter with.
  if (w < 2 || h < 2 || !(radius > 0.0f)) return true;
  if (!float_filter_state_setup(state, plane, scratch, rect)) return false;
  const double ln2 = std::log(2.0);
  const float half = std::min(0.5f * float(w), 0.5f * float(h));
  const int16_t m = floor_double_to_short(double(std::log(half)) / ln2);
  const float t = std::max(0.0f, float(double(std::log(radius)) / ln2));
  const int16_t v = floor_float_to_short(t);
  const auto n = int16_t(std::max<int16_t>(0, std::min(m, v)));
  const float f = std::clamp(t - float(n), 0.0f, 1.0f);
  const bool blend = keep != nullptr;
  Relay& rl = relay();
  rl.proc = progress;
  rl.base = 0;
  rl.weight = 1.0f / float(int16_t(n + (blend ? 3 : 1)));
  Run run{state, plane, scratch, keep, rect.top, rect.left, rect.bottom, rect.right, w, h};
  float* line0 = state->line0.get();
  float* line1 = state->line1.get();
  if (blend) {
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      if (!read_row(state, plane, y, rect.left, w, line0)) return false;
      if (!write_row(state, keep, y, rect.left, w, line0)) return false;
      report(float(y - rect.top) / float(h));
    }
    rl.base += rl.weight;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (!octave_step(run, int32_t(1) << i, false, 0.0f)) return false;
    rl.base += rl.weight;
  }
  if (!octave_step(run, int32_t(1) << n, true, f)) return false;
  if (blend) {
    rl.base += rl.weight;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      if (!read_row(state, plane, y, rect.left, w, line0)) return false;
      if (!read_row(state, keep, y, rect.left, w, line1)) return false;
      for (int32_t i = 0; i < w; ++i) line0[i] = (0.5f - line0[i]) * k + line1[i];
      if (!write_row(state, plane, y, rect.left, w, line0)) return false;
      report(float(y - rect.top) / float(h));
    }
  }
  return true;
}

// --- The 3 x 3 kernels -------------------------------------------------------

// The eight neighbours of column i of `cur`, with column -1 taken as 0 and
// column w as w - 1.
struct Window {
  const float* prev;
  const float* cur;
  const float* next;
  int32_t w;
  template <typename Fn>
  void each_neighbour(int32_t i, Fn&& fn) const {
    const int32_t l = std::max(i - 1, 0), r = std::min(i + 1, w - 1);
    fn(prev[l]);
    fn(prev[i]);
    fn(prev[r]);
    fn(cur[l]);
    fn(cur[r]);
    fn(next[l]);
    fn(next[i]);
    fn(next[r]);
  }
};

float edge_response(const Window& win, int32_t i, float gain) {
  float n[8];
  int k = 0;
  win.each_neighbour(i, [&](float v) { n[k++] = v; });
  // Added as a balanced tree: on a uniform area each partial sum is an
  // exact power-of-two multiple of the value, so the response there is
  // exactly 0 and the output exactly 1.0 (a running sum drifts below).
  const float sum = ((n[0] + n[1]) + (n[2] + n[3])) + ((n[4] + n[5]) + (n[6] + n[7]));
  const float v = gain * (8.0f * win.cur[i] - sum);
  if (v <= -1.0f) return 0.0f;
  if (v <= 0.62f) return std::min(1.0f, v + 1.0f);
  if (v < 1.0f) return v;
  return 1.0f;
}

float whitened(const Window& win, int32_t i, float centre_threshold, float neighbour_threshold) {
  if (!(win.cur[i] > centre_threshold)) return win.cur[i];
  bool all = true;
  win.each_neighbour(i, [&](float n) { all = all && n > neighbour_threshold; });
  return all ? 1.0f : win.cur[i];
}

// Slides a three-row window down the rectangle; every row is read one
// iteration before the row above it is written back, so the window holds
// unfiltered values only and working in place is as working into a copy.
template <typename Fn>
bool run_window(FloatFilterState* state, TilePicture* plane, const QDRect& rect,
                FilterProgressProc progress, Fn&& output) {
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return true;
  if (!float_filter_state_setup(state, plane, nullptr, rect)) return false;
  std::unique_ptr<float[]> extra0(new (std::nothrow) float[size_t(w)]);
  std::unique_ptr<float[]> extra1(new (std::nothrow) float[size_t(w)]);
  if (extra0 == nullptr || extra1 == nullptr) return false;
  Relay& rl = relay();
  rl.proc = progress;
  rl.base = 0;
  rl.weight = 1.0f;
  float* prev = state->line0.get();
  float* cur = extra0.get();
  float* next = extra1.get();
  float* out = state->line1.get();
  if (!read_row(state, plane, rect.top, rect.left, w, next)) return false;
  std::copy(next, next + w, cur);
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    float* oldest = prev;
    prev = cur;
    cur = next;
    next = oldest;
    if (y + 1 < rect.bottom) {
      if (!read_row(state, plane, y + 1, rect.left, w, next)) return false;
    } else {
      std::copy(cur, cur + w, next);
    }
    const Window win{prev, cur, next, w};
    for (int32_t i = 0; i < w; ++i) out[i] = output(win, i);
    if (!write_row(state, plane, y, rect.left, w, out)) return false;
    report(float(y - rect.top) / float(h));
  }
  return true;
}

}  // namespace float_filters_detail

bool float_filter_state_setup(FloatFilterState* state, TilePicture* source, TilePicture* scratch,
                              const QDRect& rect) {
  if (state == nullptr) return false;
  state->line0.reset();
  state->line1.reset();
  state->words.reset();
  state->capacity = 0;
  state->source = source;
  state->scratch = scratch;
  state->rect = rect;
  const auto n = size_t(std::max({rect.right - rect.left, rect.bottom - rect.top, 1}));
  state->line0.reset(new (std::nothrow) float[n]);
  state->line1.reset(new (std::nothrow) float[n]);
  state->words.reset(new (std::nothrow) uint32_t[n]);
  if (state->line0 == nullptr || state->line1 == nullptr || state->words == nullptr) {
    state->line0.reset();
    state->line1.reset();
    state->words.reset();
    return false;
  }
  state->capacity = int32_t(n);
  return true;
}

bool float_pyramid_blur(FloatFilterState* state, TilePicture* plane, TilePicture* scratch,
                        const QDRect& rect, float radius, FilterProgressProc progress) {
  return float_filters_detail::run_pyramid(state, plane, scratch, nullptr, rect, radius, 0.0f,
                                           progress);
}

bool float_highpass_blend(FloatFilterState* state, TilePicture* plane, TilePicture* scratch,
                          TilePicture* keep, const QDRect& rect, float radius, float k,
                          FilterProgressProc progress) {
  if (keep == nullptr) return false;
  return float_filters_detail::run_pyramid(state, plane, scratch, keep, rect, radius, k, progress);
}

bool float_laplacian_edges(FloatFilterState* state, TilePicture* plane, const QDRect& rect,
                           float gain, FilterProgressProc progress) {
  using namespace float_filters_detail;
  if (plane == nullptr || gain == 0.0f) return true;
  return run_window(state, plane, rect, progress,
                    [gain](const Window& win, int32_t i) { return edge_response(win, i, gain); });
}

bool float_whiten_interior(FloatFilterState* state, TilePicture* plane, const QDRect& rect,
                           float centre_threshold, float neighbour_threshold,
                           FilterProgressProc progress) {
  using namespace float_filters_detail;
  if (plane == nullptr) return true;
  return run_window(state, plane, rect, progress, [&](const Window& win, int32_t i) {
    return whitened(win, i, centre_threshold, neighbour_threshold);
  });
}

void reset_float_filters_for_tests() {
  float_filters_detail::relay() = {};
}

}  // namespace fximage
