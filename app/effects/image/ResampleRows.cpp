#include "app/effects/image/ResampleRows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/effects/image/ResampleKernels.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "rip/CubicWeightTable.h"
#include "rip/FixedMath.h"
#include "rip/SubpixelSampling.h"

namespace resample_rows_detail {

constexpr int16_t kDone = 0;
constexpr int16_t kNotAvailable = 1;
constexpr int16_t kStopped = 2;
constexpr int16_t kCancelled = -32768;
// The one method that is no pixel kind of the tile store: a mask's bytes in
// the top lane.
constexpr int8_t kMethodTopByte = 4;

// The 16.16 quotient of two sizes. A zero divisor only comes from an output
// size of 1, whose single position 0 never uses the step.
inline int32_t ratio(int32_t a, int32_t b) {
  return fix_ratio(int16_t(a), int16_t(b));
}

// After each written row: the writer's stop, then the user's cancel.
struct Output {
  resample_row_writer writer;
  void* data;
  bool check_cancel;
  int16_t put(const uint32_t* row) const {
    if (writer(data, row) == 1) return kStopped;
    if (check_cancel && user_cancelled()) return kCancelled;
    return kDone;
  }
};

struct Input {
  resample_row_reader reader;
  void* data;
  void get(uint32_t* row) const { reader(data, row); }
};

template <typename T>
bool allocate(std::vector<T>& v, size_t n) {
  try {
    v.assign(n, T{});
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

struct Sizes {
  int32_t sr, sc, dr, dc;
};

int16_t copy_rows(const Sizes& z, const Input& in, const Output& out) {
  std::vector<uint32_t> row;
  if (!allocate(row, size_t(z.sc))) return kNotAvailable;
  for (int32_t y = 0; y < z.sr; ++y) {
    in.get(row.data());
    if (const int16_t r = out.put(row.data()); r != kDone) return r;
  }
  return kDone;
}

// --- The packed integer layouts: methods 0, 4 and 5 --------------------------

// A layout of independent unsigned lanes in a word.
struct LaneLayout {
  int lanes;
  int shifts[4];
  uint32_t max;           // the largest lane value; also the lane's mask
  bool fine_box_weights;  // 12-bit box weights for the wider lanes
  int32_t get(uint32_t word, int l) const { return int32_t((word >> shifts[l]) & max); }
  constexpr fximage::resample_kernels::LaneShape shape() const {
    return {lanes, {shifts[0], shifts[1], shifts[2], shifts[3]}, max};
  }
};

constexpr LaneLayout kFourBytes{4, {0, 8, 16, 24}, 0xFF, false};
constexpr LaneLayout kTopByte{1, {24, 0, 0, 0}, 0xFF, false};
constexpr LaneLayout kTenBitFields{3, {0, 10, 20, 0}, 0x3FF, true};

template <LaneLayout k>
int16_t enlarge_bilinear_lanes(const Sizes& z, const Input& in, const Output& out) {
  // Each source row is interpolated across once, when it is read; its
  // lanes stay within their range, so the row stays packed.
  std::vector<uint32_t> src, prev, cur, row;
  std::vector<int32_t> column, fraction;
  if (!allocate(src, size_t(z.sc)) || !allocate(prev, size_t(z.dc)) ||
      !allocate(cur, size_t(z.dc)) || !allocate(row, size_t(z.dc)) ||
      !allocate(column, size_t(z.dc)) || !allocate(fraction, size_t(z.dc)))
    return kNotAvailable;
  const int32_t hstep = ratio(z.sc - 1, z.dc - 1);
  const int32_t vstep = ratio(z.sr - 1, z.dr - 1);
  int64_t p = 0;
  for (int32_t x = 0; x < z.dc; ++x, p += hstep) {
    column[size_t(x)] = std::min<int32_t>(int32_t(p >> 16), z.sc - 1);
    fraction[size_t(x)] = int32_t(p & 0xFFFF);
  }
  const auto across = [&](uint32_t* into) {
    for (int32_t x = 0; x < z.dc; ++x) {
      const int32_t s = column[size_t(x)], s1 = std::min(s + 1, z.sc - 1);
      const int32_t f = fraction[size_t(x)];
      const uint32_t left = src[size_t(s)], right = src[size_t(s1)];
      uint32_t word = 0;
      for (int l = 0; l < k.lanes; ++l) {
        const int32_t a = k.get(left, l), b = k.get(right, l);
        word |= uint32_t(a + (((b - a) * f) >> 16)) << k.shifts[l];
      }
      into[x] = word;
    }
  };
  constexpr fximage::resample_kernels::LaneShape shape = k.shape();
  int32_t last = -1;  // the source row in `cur`; `prev` holds the one before
  int64_t y = 0;
  for (int32_t j = 0; j < z.dr; ++j, y += vstep) {
    const int32_t upper = std::min<int32_t>(int32_t(y >> 16), z.sr - 1);
    const int32_t lower = std::min(upper + 1, z.sr - 1);
    while (last < lower) {
      std::swap(prev, cur);
      in.get(src.data());
      across(cur.data());
      ++last;
    }
    const uint32_t* u = upper == last ? cur.data() : prev.data();
    const uint32_t* d = cur.data();
    const int32_t fy = int32_t(y & 0xFFFF);
    fximage::resample_kernels::bilinear_rows(u, d, fy, shape, 0, z.dc, row.data());
    if (const int16_t r = out.put(row.data()); r != kDone) return r;
  }
  return kDone;
}

// Source row r (r >= -1) of the cubic rings sits in slot (r + 1) & 3.
inline size_t ring_slot(int32_t r) {
  return size_t((r + 1) & 3);
}

template <LaneLayout k>
int16_t enlarge_cubic_lanes(const Sizes& z, const Input& in, const Output& out) {
  const size_t width = size_t(z.dc) + 1;
  std::vector<uint32_t> src, row;
  // Lane values times 32 with their overshoot: 16-bit for bytes (so a
  // 16,000-pixel row keeps its rings within half a megabyte), 32-bit for the
  // 10-bit fields, whose overshoot passes 16 bits.
  constexpr bool kBytes = k.max <= 0xFF;
  using Ring = std::conditional_t<kBytes, int16_t, int32_t>;
  std::vector<Ring> rings;
  // Each output column's first tap (in the padded source row) and its four
  // weights (as four rows): the same for every row.
  std::vector<int32_t> taps;
  std::vector<int16_t> column_weights;
  if (!allocate(src, size_t(z.sc) + 3) || !allocate(row, size_t(z.dc)) ||
      !allocate(rings, size_t(k.lanes) * 4 * width) || !allocate(taps, size_t(z.dc)) ||
      !allocate(column_weights, 4 * size_t(z.dc)))
    return kNotAvailable;
  const int16_t* weights = cubic_weights_fixed();
  const int32_t hstep = ratio(z.sc - 1, z.dc - 1);
  const int32_t vstep = ratio(z.sr - 1, z.dr - 1);
  int64_t p = 0;
  for (int32_t x = 0; x < z.dc; ++x, p += hstep) {
    taps[size_t(x)] = int32_t(p >> 16);  // P[s - 1] is src[s]
    const int16_t* w = weights + 4 * ((p >> 8) & 0xFF);
    for (size_t t = 0; t < 4; ++t) column_weights[t * size_t(z.dc) + size_t(x)] = w[t];
  }
  const auto weight_row = [&](size_t t) { return column_weights.data() + t * size_t(z.dc); };
  const auto ring = [&](int l, size_t slot) {
    return rings.data() + (size_t(l) * 4 + slot) * width;
  };
  const auto filter = [&](int32_t r) {
    // Padded: index 0 repeats the first pixel, the two past the end the last.
    src[0] = src[1];
    src[size_t(z.sc) + 1] = src[size_t(z.sc) + 2] = src[size_t(z.sc)];
    Ring* h[4] = {};
    for (int l = 0; l < k.lanes; ++l) h[l] = ring(l, ring_slot(r));
    if constexpr (kBytes) {
      const fximage::resample_kernels::CubicAcross pass{
          src.data(),
          taps.data(),
          {weight_row(0), weight_row(1), weight_row(2), weight_row(3)},
          {h[0], h[1], h[2], h[3]}};
      constexpr fximage::resample_kernels::LaneShape shape = k.shape();
      fximage::resample_kernels::cubic_across(pass, shape, 0, z.dc);
    } else {
      const int16_t *w0 = weight_row(0), *w1 = weight_row(1), *w2 = weight_row(2),
                    *w3 = weight_row(3);
      for (int32_t x = 0; x < z.dc; ++x) {
        const uint32_t* t = src.data() + taps[size_t(x)];
        const uint32_t t0 = t[0], t1 = t[1], t2 = t[2], t3 = t[3];
        for (int l = 0; l < k.lanes; ++l)
          h[l][x] = Ring((w0[x] * k.get(t0, l) + w1[x] * k.get(t1, l) + w2[x] * k.get(t2, l) +
                          w3[x] * k.get(t3, l)) >>
                         8);
      }
    }
    if (r == 0)
      for (int l = 0; l < k.lanes; ++l) std::copy(h[l], h[l] + z.dc, ring(l, ring_slot(-1)));
  };
  int32_t next = 0;  // the next source row to filter
  int64_t y = 0;
  for (int32_t j = 0; j < z.dr; ++j, y += vstep) {
    const int32_t r = int32_t(y >> 16);
    for (; next <= r + 2; ++next) {
      if (next < z.sr) in.get(src.data() + 1);
      filter(next);
    }
    const int16_t* w = weights + 4 * ((y >> 8) & 0xFF);
    if constexpr (kBytes) {
      fximage::resample_kernels::CubicRows taps_of_row{};
      for (int l = 0; l < k.lanes; ++l)
        for (int t = 0; t < 4; ++t) taps_of_row.rings[l][t] = ring(l, ring_slot(r - 1 + t));
      constexpr fximage::resample_kernels::LaneShape shape = k.shape();
      fximage::resample_kernels::cubic_rows(taps_of_row, w, shape, 0, z.dc, row.data());
    } else {
      std::fill(row.begin(), row.begin() + z.dc, 0u);
      for (int l = 0; l < k.lanes; ++l) {
        const Ring* r0 = ring(l, ring_slot(r - 1));
        const Ring* r1 = ring(l, ring_slot(r));
        const Ring* r2 = ring(l, ring_slot(r + 1));
        const Ring* r3 = ring(l, ring_slot(r + 2));
        for (int32_t x = 0; x < z.dc; ++x) {
          const int64_t v = (int64_t(w[0]) * r0[x] + int64_t(w[1]) * r1[x] + int64_t(w[2]) * r2[x] +
                             int64_t(w[3]) * r3[x] + 131072) >>
                            18;
          row[size_t(x)] |= uint32_t(std::clamp<int64_t>(v, 0, int64_t(k.max))) << k.shifts[l];
        }
      }
    }
    if (const int16_t res = out.put(row.data()); res != kDone) return res;
  }
  return kDone;
}

// Where each output pixel's span lies in a source row, as four rows of dc:
// its first and last source pixels with their coverage (16-bit fractions),
// or, where stop <= first, the one pixel min(first, sc). The same for every
// row.
struct BoxSpans {
  std::vector<int32_t> values;
  int32_t dc = 0;
  int32_t longest = 0;  // the largest stop - first
  const int32_t* row(int i) const { return values.data() + size_t(i) * size_t(dc); }
};

bool box_spans(int32_t sc, int32_t dc, int32_t step, BoxSpans* spans) {
  if (!allocate(spans->values, 4 * size_t(dc))) return false;
  spans->dc = dc;
  int32_t* v = spans->values.data();
  const auto n = size_t(dc);
  int64_t start = 0;
  for (size_t x = 0; x < n; ++x, start += step) {
    const int64_t end = start + step;
    v[x] = int32_t(start >> 16);
    v[n + x] = std::min(int32_t(end >> 16), sc);
    v[2 * n + x] = int32_t(0xFFFF - (start & 0xFFFF));
    v[3 * n + x] = int32_t(end & 0xFFFF);
    spans->longest = std::max(spans->longest, v[n + x] - v[x]);
  }
  return true;
}

// The lanes of a source row averaged over each output pixel's span, for the
// output columns [x0, x1); out holds a row of dc values for each lane.
// A span's sum is head x first + 2^16 x (the whole pixels) + tail x last:
// the whole pixels are summed alone (at most 32767 x 1023, so no reduction
// factor overflows 32 bits), and since their part is a multiple of 2^16,
// the rounded sum >> 16 is their sum plus the rounded ends >> 16 (the fine
// weights: 2^12 the same way). The byte layouts' spans of up to 256 pixels
// take the vector form.
template <LaneLayout k>
void box_row_h(const uint32_t* src, int32_t sc, int32_t dc, const BoxSpans& spans, int32_t inverse,
               int32_t x0, int32_t x1, int32_t* out) {
  const auto lane_out = [&](int l) { return out + size_t(l) * size_t(dc); };
  if (sc == dc) {
    for (int32_t x = x0; x < x1; ++x)
      for (int l = 0; l < k.lanes; ++l) lane_out(l)[x] = k.get(src[x], l);
    return;
  }
  if constexpr (k.max == 0xFF) {
    if (spans.longest <= fximage::resample_kernels::kLongestByteBoxSpan) {
      const fximage::resample_kernels::BoxAcross pass{
          src,
          sc,
          {spans.row(0), spans.row(1), spans.row(2), spans.row(3)},
          inverse,
          {lane_out(0), lane_out(k.lanes > 1 ? 1 : 0), lane_out(k.lanes > 2 ? 2 : 0),
           lane_out(k.lanes > 3 ? 3 : 0)}};
      constexpr fximage::resample_kernels::LaneShape shape = k.shape();
      fximage::resample_kernels::box_across_bytes(pass, shape, x0, x1);
      return;
    }
  }
  const int32_t *firsts = spans.row(0), *stops = spans.row(1);
  const int32_t *heads = spans.row(2), *tails = spans.row(3);
  for (int32_t x = x0; x < x1; ++x) {
    const int32_t first = firsts[x], stop = stops[x];
    if (first >= stop) {
      const uint32_t word = src[std::min(first, sc)];
      for (int l = 0; l < k.lanes; ++l) lane_out(l)[x] = k.get(word, l);
      continue;
    }
    const uint32_t head = src[first], tail = src[stop];
    int32_t inner[4] = {};
    for (int32_t i = first + 1; i < stop; ++i) {
      const uint32_t word = src[i];
      for (int l = 0; l < k.lanes; ++l) inner[l] += k.get(word, l);
    }
    for (int l = 0; l < k.lanes; ++l) {
      if (k.fine_box_weights) {
        const int64_t q =
            inner[l] +
            (((heads[x] >> 4) * k.get(head, l) + (tails[x] >> 4) * k.get(tail, l) + 2048) >> 12);
        lane_out(l)[x] = int32_t(((q * (inverse >> 4)) + 2048) >> 12);
      } else {
        const int64_t q =
            inner[l] + ((heads[x] * k.get(head, l) + tails[x] * k.get(tail, l) + 0x8000) >> 16);
        lane_out(l)[x] = int32_t(((q * inverse) + 0x8000) >> 16);
      }
    }
  }
}

template <LaneLayout k>
int16_t reduce_box_lanes(const Sizes& z, const Input& in, const Output& out) {
  const size_t n = size_t(k.lanes) * size_t(z.dc);
  std::vector<uint32_t> src, row;
  std::vector<int32_t> acc, scratch;
  if (!allocate(src, size_t(z.sc) + 1) || !allocate(row, size_t(z.dc)) || !allocate(acc, n) ||
      !allocate(scratch, n))
    return kNotAvailable;
  const int32_t hstep = ratio(z.sc, z.dc), hinverse = ratio(z.dc, z.sc) & 0xFFFF;
  const int32_t vstep = ratio(z.sr, z.dr), vinverse = ratio(z.dr, z.sr) & 0xFFFF;
  BoxSpans spans;
  if (!box_spans(z.sc, z.dc, hstep, &spans)) return kNotAvailable;
  // The next source row filtered into `into`; past the last row the buffer
  // keeps the last one.
  const auto take = [&](int32_t index, std::vector<int32_t>& into) {
    if (index < z.sr) {
      in.get(src.data());
      src[size_t(z.sc)] = src[size_t(z.sc) - 1];
    }
    box_row_h<k>(src.data(), z.sc, z.dc, spans, hinverse, 0, z.dc, into.data());
  };
  take(0, acc);
  int32_t taken = 0;
  int64_t e = 0;
  for (int32_t j = 0; j < z.dr; ++j) {
    e += vstep;
    const int32_t last = int32_t(e >> 16);
    const int64_t frac = e & 0xFFFF;
    for (int32_t index = taken + 1; index <= last; ++index) {
      take(index, scratch);
      if (index < last) {
        const int32_t i0 = 0, i1 = int32_t(n);

        for (int32_t i = i0; i < i1; ++i) acc[size_t(i)] += scratch[size_t(i)];
      }
    }
    if (last > taken) {
      taken = last;
      for (int32_t i = 0; i < int32_t(n); ++i) {
        // The wider lanes take their share as a fraction of 65535.
        const int32_t part = k.fine_box_weights ? int32_t(frac * scratch[size_t(i)] / 65535)
                                                : int32_t((frac * scratch[size_t(i)]) >> 16);
        acc[size_t(i)] += part;
        scratch[size_t(i)] -= part;
      }
    }
    for (int32_t x = 0; x < z.dc; ++x) {
      uint32_t word = 0;
      for (int l = 0; l < k.lanes; ++l) {
        const int64_t v =
            (int64_t(acc[size_t(l) * size_t(z.dc) + size_t(x)]) * vinverse + 32768) >> 16;
        word |= uint32_t(std::clamp<int64_t>(v, 0, k.max)) << k.shifts[l];
      }
      row[size_t(x)] = word;
    }
    if (const int16_t r = out.put(row.data()); r != kDone) return r;
    std::swap(acc, scratch);
  }
  return kDone;
}

// --- The numeric layouts: method 2 (integers) and method 3 (floats) ---------

// The value range; none when its maximum is not above its minimum.
template <typename T>
struct Range {
  T low, high;
  bool set;
  double clamp(double v) const { return set ? std::clamp(v, double(low), double(high)) : v; }
};

// Method 2 walks 16.16 positions as the packed layouts do; method 3 walks
// single-precision positions.
struct FixedWalk {
  int64_t p = 0;
  int32_t step;
  int32_t index() const { return int32_t(p >> 16); }
  int32_t fraction() const { return int32_t(p & 0xFFFF); }
  void advance() { p += step; }
};
struct FloatWalk {
  float p = 0;
  float step;
  int32_t index() const { return int32_t(std::floor(p)); }
  float fraction() const { return p - std::floor(p); }
  void advance() { p += step; }
};

float float_step(int32_t a, int32_t b) {
  return b == 0 ? 0.0f : float(a) / float(b);
}

template <bool kFloat>
struct Numeric {
  using Value = std::conditional_t<kFloat, float, int32_t>;
  using Walk = std::conditional_t<kFloat, FloatWalk, FixedWalk>;
  // Intermediate rows: floats, or integers wide enough for an overshoot.
  using Inter = std::conditional_t<kFloat, float, int64_t>;

  static Value get(uint32_t w) {
    if constexpr (kFloat)
      return std::bit_cast<float>(w);
    else
      return int32_t(w);
  }
  static uint32_t put(Value v) {
    if constexpr (kFloat)
      return std::bit_cast<uint32_t>(v);
    else
      return uint32_t(v);
  }
  static Walk walk(int32_t a, int32_t b) {
    if constexpr (kFloat)
      return Walk{0.0f, float_step(a, b)};
    else
      return Walk{0, ratio(a, b)};
  }
  static Range<Value> range(double low, double high) {
    if constexpr (kFloat)
      return {float(low), float(high), float(high) > float(low)};
    else {
      const auto t = [](double v) {
        return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
      };
      return {t(low), t(high), t(high) > t(low)};
    }
  }
  static Value narrow(const Range<Value>& r, double v) {
    v = r.clamp(v);
    if constexpr (kFloat)
      return float(v);
    else
      return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
  }

  static int16_t enlarge_bilinear(const Sizes& z, const Range<Value>& range, const Input& in,
                                  const Output& out) {
    std::vector<uint32_t> prev, cur, row;
    if (!allocate(prev, size_t(z.sc)) || !allocate(cur, size_t(z.sc)) ||
        !allocate(row, size_t(z.dc)))
      return kNotAvailable;
    int32_t last = -1;
    Walk y = walk(z.sr - 1, z.dr - 1);
    for (int32_t j = 0; j < z.dr; ++j, y.advance()) {
      const int32_t upper = std::clamp(y.index(), 0, z.sr - 1);
      const int32_t lower = std::min(upper + 1, z.sr - 1);
      while (last < lower) {
        std::swap(prev, cur);
        in.get(cur.data());
        ++last;
      }
      const uint32_t* u = upper == last ? cur.data() : prev.data();
      const uint32_t* d = cur.data();
      Walk x = walk(z.sc - 1, z.dc - 1);
      for (int32_t i = 0; i < z.dc; ++i, x.advance()) {
        const int32_t s = std::clamp(x.index(), 0, z.sc - 1);
        const int32_t s1 = std::min(s + 1, z.sc - 1);
        if constexpr (kFloat) {
          const float f = x.fraction(), fy = y.fraction();
          const float top = get(u[s]) + (get(u[s1]) - get(u[s])) * f;
          const float bottom = get(d[s]) + (get(d[s1]) - get(d[s])) * f;
          row[size_t(i)] = put(float(range.clamp(top + (bottom - top) * fy)));
        } else {
          const double f = x.fraction() / 65535.0, fy = y.fraction() / 65535.0;
          const double top =
              std::trunc(double(get(u[s])) + (double(get(u[s1])) - double(get(u[s]))) * f);
          const double bottom =
              std::trunc(double(get(d[s])) + (double(get(d[s1])) - double(get(d[s]))) * f);
          row[size_t(i)] = put(narrow(range, top + (bottom - top) * fy));
        }
      }
      if (const int16_t r = out.put(row.data()); r != kDone) return r;
    }
    return kDone;
  }

  // The four weights of a position's fraction.
  static void weights_of(const Walk& w, double out[4]) {
    if constexpr (kFloat) {
      const int i = std::clamp(int(w.fraction() * 4096.0f), 0, kCubicWeightEntries - 1);
      const float* t = cubic_weight_table() + 4 * ptrdiff_t(i);
      for (int k = 0; k < 4; ++k) out[k] = t[k];
    } else {
      const int16_t* t = cubic_weights_fixed() + 4 * ((w.p >> 8) & 0xFF);
      for (int k = 0; k < 4; ++k) out[k] = t[k];
    }
  }

  static int16_t enlarge_cubic(const Sizes& z, const Range<Value>& range, const Input& in,
                               const Output& out) {
    const size_t width = size_t(z.dc) + 1;
    std::vector<uint32_t> src, row;
    std::vector<Inter> rings;
    if (!allocate(src, size_t(z.sc) + 3) || !allocate(row, size_t(z.dc)) ||
        !allocate(rings, 4 * width))
      return kNotAvailable;
    const auto ring = [&](size_t slot) { return rings.data() + slot * width; };
    const auto filter = [&](int32_t r) {
      src[0] = src[1];
      src[size_t(z.sc) + 1] = src[size_t(z.sc) + 2] = src[size_t(z.sc)];
      Inter* h = ring(ring_slot(r));
      Walk x = walk(z.sc - 1, z.dc - 1);
      for (int32_t i = 0; i < z.dc; ++i, x.advance()) {
        double w[4];
        weights_of(x, w);
        const size_t s = size_t(std::clamp(x.index(), 0, z.sc - 1));
        if constexpr (kFloat) {
          h[i] = float(w[0]) * get(src[s]) + float(w[1]) * get(src[s + 1]) +
                 float(w[2]) * get(src[s + 2]) + float(w[3]) * get(src[s + 3]);
        } else {
          const double sum = w[0] * get(src[s]) + w[1] * get(src[s + 1]) + w[2] * get(src[s + 2]) +
                             w[3] * get(src[s + 3]);
          h[i] = int64_t(std::trunc(sum / 8192.0));
        }
      }
      if (r == 0) std::copy_n(h, width, ring(ring_slot(-1)));
    };
    int32_t next = 0;
    Walk y = walk(z.sr - 1, z.dr - 1);
    for (int32_t j = 0; j < z.dr; ++j, y.advance()) {
      const int32_t r = std::clamp(y.index(), 0, z.sr - 1);
      for (; next <= r + 2; ++next) {
        if (next < z.sr) in.get(src.data() + 1);
        filter(next);
      }
      double w[4];
      weights_of(y, w);
      const Inter* r0 = ring(ring_slot(r - 1));
      const Inter* r1 = ring(ring_slot(r));
      const Inter* r2 = ring(ring_slot(r + 1));
      const Inter* r3 = ring(ring_slot(r + 2));
      for (int32_t i = 0; i < z.dc; ++i) {
        if constexpr (kFloat) {
          const float v =
              float(w[0]) * r0[i] + float(w[1]) * r1[i] + float(w[2]) * r2[i] + float(w[3]) * r3[i];
          row[size_t(i)] = put(float(range.clamp(v)));
        } else {
          const double v = (w[0] * double(r0[i]) + w[1] * double(r1[i]) + w[2] * double(r2[i]) +
                            w[3] * double(r3[i])) /
                           8192.0;
          row[size_t(i)] = put(narrow(range, v));
        }
      }
      if (const int16_t res = out.put(row.data()); res != kDone) return res;
    }
    return kDone;
  }

  // The coverage walk along a row (padded with its last value twice), in
  // the layout's precision.
  using Real = std::conditional_t<kFloat, float, double>;
  static void box_row_h(const uint32_t* src, int32_t sc, int32_t dc, Inter* out) {
    if (sc == dc) {
      for (int32_t x = 0; x < dc; ++x) out[x] = Inter(get(src[x]));
      return;
    }
    const Real r = Real(dc) / Real(sc);
    Real need = Real(1) / r, remaining = 1, sum = 0;
    int32_t k = 0;
    for (int32_t x = 0; x < dc;) {
      const Real e = Real(get(src[k])) * remaining + (1 - remaining) * Real(get(src[k + 1]));
      if (need > remaining) {
        sum += e * remaining;
        need -= remaining;
        remaining = 1;
        if (k < sc) ++k;
      } else {
        sum += e * need;
        if constexpr (kFloat)
          out[x] = sum * r;
        else
          out[x] = int64_t(std::trunc(sum * r));
        ++x;
        remaining -= need;
        need = Real(1) / r;
        sum = 0;
      }
    }
  }

  static int16_t reduce_box(const Sizes& z, const Range<Value>& range, const Input& in,
                            const Output& out) {
    std::vector<uint32_t> src, row;
    std::vector<Inter> acc, scratch;
    if (!allocate(src, size_t(z.sc) + 2) || !allocate(row, size_t(z.dc)) ||
        !allocate(acc, size_t(z.dc)) || !allocate(scratch, size_t(z.dc)))
      return kNotAvailable;
    const auto take = [&](int32_t index, std::vector<Inter>& into) {
      if (index < z.sr) {
        in.get(src.data());
        src[size_t(z.sc)] = src[size_t(z.sc) + 1] = src[size_t(z.sc) - 1];
      }
      box_row_h(src.data(), z.sc, z.dc, into.data());
    };
    take(0, acc);
    int32_t taken = 0;
    Walk e = walk(z.sr, z.dr);
    const int32_t inverse = ratio(z.dr, z.sr) & 0xFFFF;
    for (int32_t j = 0; j < z.dr; ++j) {
      e.advance();
      const int32_t last = e.index();
      for (int32_t index = taken + 1; index <= last; ++index) {
        take(index, scratch);
        if (index < last)
          for (int32_t x = 0; x < z.dc; ++x) acc[size_t(x)] += scratch[size_t(x)];
      }
      if (last > taken) {
        taken = last;
        for (int32_t x = 0; x < z.dc; ++x) {
          Inter part;
          if constexpr (kFloat)
            part = scratch[size_t(x)] * e.fraction();
          else
            part = int64_t(std::trunc(double(scratch[size_t(x)]) * e.fraction() / 65535.0));
          acc[size_t(x)] += part;
          scratch[size_t(x)] -= part;
        }
      }
      for (int32_t x = 0; x < z.dc; ++x) {
        if constexpr (kFloat)
          row[size_t(x)] = put(float(range.clamp(acc[size_t(x)] * (float(z.dr) / float(z.sr)))));
        else
          row[size_t(x)] =
              put(narrow(range, std::trunc(double(acc[size_t(x)]) * inverse / 65535.0)));
      }
      if (const int16_t r = out.put(row.data()); r != kDone) return r;
      std::swap(acc, scratch);
    }
    return kDone;
  }

  static int16_t run(bool smooth, const Sizes& z, double low, double high, const Input& in,
                     const Output& out) {
    const Range<Value> r = range(low, high);
    if (z.sr > z.dr && z.sc >= z.dc) return reduce_box(z, r, in, out);
    return smooth ? enlarge_cubic(z, r, in, out) : enlarge_bilinear(z, r, in, out);
  }
};

// Each layout is a compile-time constant, so that its lane loops unroll.
template <LaneLayout k>
int16_t run_lanes(bool smooth, const Sizes& z, const Input& in, const Output& out) {
  if (z.sr > z.dr && z.sc >= z.dc) return reduce_box_lanes<k>(z, in, out);
  return smooth ? enlarge_cubic_lanes<k>(z, in, out) : enlarge_bilinear_lanes<k>(z, in, out);
}

// --- The pumps ------------------------------------------------------------

int16_t pump_written(picture_row_pump* p) {
  ++p->row;
  update_progress(p->progress_base + float(p->row) * p->progress_step, false);
  return 0;
}

}  // namespace resample_rows_detail

int16_t resample_rows(bool smooth, int32_t src_rows, int32_t src_cols, int32_t dst_rows,
                      int32_t dst_cols, resample_row_reader reader, void* reader_data,
                      resample_row_writer writer, void* writer_data, bool check_cancel,
                      int8_t method, double range_min, double range_max) {
  using namespace resample_rows_detail;
  const auto usable = [](int32_t n) { return n >= 1 && n <= 32767; };
  if (!usable(src_rows) || !usable(src_cols) || !usable(dst_rows) || !usable(dst_cols) ||
      reader == nullptr || writer == nullptr)
    return kNotAvailable;
  const Sizes z{src_rows, src_cols, dst_rows, dst_cols};
  const Input in{reader, reader_data};
  const Output out{writer, writer_data, check_cancel};
  if (src_rows == dst_rows && src_cols == dst_cols) return copy_rows(z, in, out);
  switch (method) {
    case kPixelARGB:
      return run_lanes<kFourBytes>(smooth, z, in, out);
    case kPixelInt32:
      return Numeric<false>::run(smooth, z, range_min, range_max, in, out);
    case kPixelFloat:
      return Numeric<true>::run(smooth, z, range_min, range_max, in, out);
    case kMethodTopByte:
      return run_lanes<kTopByte>(smooth, z, in, out);
    case kPixel10Bit:
      return run_lanes<kTenBitFields>(smooth, z, in, out);
    default:
      return kNotAvailable;
  }
}

void read_next_picture_row(void* data, uint32_t* row) {
  auto* p = static_cast<picture_row_pump*>(data);
  const int32_t y = p->top + std::min<int32_t>(p->row, p->height - 1);
  ReadPictureRow(p->picture_ref.GetPicture(), y, p->left, p->width, row);
  ++p->row;
}

int16_t write_next_picture_row(void* data, const uint32_t* row) {
  auto* p = static_cast<picture_row_pump*>(data);
  WritePictureRow(p->picture_ref.GetPicture(), p->top + p->row, p->left, p->width, row);
  return resample_rows_detail::pump_written(p);
}

void read_next_mask_row(void* data, uint32_t* row) {
  auto* p = static_cast<picture_row_pump*>(data);
  ReadByteRowIntoChannel(p->picture_ref.GetPicture(), int16_t(p->top + p->row), p->left, p->width,
                         row, 3, false);
  ++p->row;
}

int16_t write_next_mask_row(void* data, const uint32_t* row) {
  auto* p = static_cast<picture_row_pump*>(data);
  WriteByteRowFromChannel(p->picture_ref.GetPicture(), int16_t(p->top + p->row), p->left, p->width,
                          row, 3, false);
  return resample_rows_detail::pump_written(p);
}
