#include "app/effects/image/ResampleRows.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "app/services/InterfaceState.h"

namespace resample_rows_detail {

constexpr int16_t kDone = 0;
constexpr int16_t kNotAvailable = 1;
constexpr int16_t kStopped = 2;
constexpr int16_t kCancelled = -32768;

// The 16.16 quotient of two 16-bit numbers; a zero divisor only happens
// for a size of 1, whose single position 0 never uses the step.
int32_t fix_ratio(int32_t a, int32_t b) {
  if (b == 0) return 0x7FFFFFFF;
  return int32_t((int64_t(a) << 16) / b);
}

inline int32_t lane(uint32_t word, int shift) {
  return int32_t((word >> shift) & 0xFF);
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

template <typename T>
bool allocate(std::vector<T>& v, size_t n) {
  try {
    v.assign(n, T{});
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int16_t copy_rows(int32_t rows, int32_t cols, resample_row_reader reader, void* reader_data,
                  const Output& out) {
  std::vector<uint32_t> row;
  if (!allocate(row, size_t(cols))) return kNotAvailable;
  for (int32_t y = 0; y < rows; ++y) {
    reader(reader_data, row.data());
    if (const int16_t r = out.put(row.data()); r != kDone) return r;
  }
  return kDone;
}

int16_t enlarge_bilinear(int32_t sr, int32_t sc, int32_t dr, int32_t dc, resample_row_reader reader,
                         void* reader_data, const Output& out) {
  std::vector<uint32_t> prev, cur, row;
  if (!allocate(prev, size_t(sc)) || !allocate(cur, size_t(sc)) || !allocate(row, size_t(dc)))
    return kNotAvailable;
  const int32_t hstep = fix_ratio(sc - 1, dc - 1);
  const int32_t vstep = fix_ratio(sr - 1, dr - 1);
  int32_t last = -1;  // the source row in `cur`; `prev` holds the one before
  int64_t y = 0;
  for (int32_t j = 0; j < dr; ++j, y += vstep) {
    const int32_t upper = std::min<int32_t>(int32_t(y >> 16), sr - 1);
    const int32_t lower = std::min(upper + 1, sr - 1);
    while (last < lower) {
      std::swap(prev, cur);
      reader(reader_data, cur.data());
      ++last;
    }
    const uint32_t* u = upper == last ? cur.data() : prev.data();
    const uint32_t* l = cur.data();
    const int32_t fy = int32_t(y & 0xFFFF);
    int64_t p = 0;
    for (int32_t x = 0; x < dc; ++x, p += hstep) {
      const int32_t s = std::min<int32_t>(int32_t(p >> 16), sc - 1);
      const int32_t s1 = std::min(s + 1, sc - 1);
      const int32_t f = int32_t(p & 0xFFFF);
      uint32_t word = 0;
      for (int shift = 0; shift <= 24; shift += 8) {
        const int32_t top =
            lane(u[s], shift) + (((lane(u[s1], shift) - lane(u[s], shift)) * f) >> 16);
        const int32_t bottom =
            lane(l[s], shift) + (((lane(l[s1], shift) - lane(l[s], shift)) * f) >> 16);
        const int32_t v = top + ((int64_t(bottom - top) * fy) >> 16);
        word |= uint32_t(std::clamp(v, 0, 255)) << shift;
      }
      row[size_t(x)] = word;
    }
    if (const int16_t r = out.put(row.data()); r != kDone) return r;
  }
  return kDone;
}

// The lanes of one source row averaged over each output pixel's span.
// Accumulators are 32-bit, so no reduction factor overflows them.
void box_row_h(const uint32_t* src, int32_t sc, int32_t dc, int32_t step, int32_t inverse,
               int shift, int32_t* out) {
  if (sc == dc) {
    for (int32_t x = 0; x < dc; ++x) out[x] = lane(src[x], shift);
    return;
  }
  int64_t start = 0;
  for (int32_t x = 0; x < dc; ++x, start += step) {
    const int64_t end = start + step;
    const int32_t first = int32_t(start >> 16), stop = int32_t(end >> 16);
    if (first == stop) {
      out[x] = lane(src[first], shift);
      continue;
    }
    int64_t sum = int64_t(0xFFFF - (start & 0xFFFF)) * lane(src[first], shift);
    for (int32_t i = first + 1; i < stop; ++i) sum += int64_t(0x10000) * lane(src[i], shift);
    sum += int64_t(end & 0xFFFF) * lane(src[std::min(stop, sc)], shift);
    out[x] = int32_t(((((sum + 0x8000) >> 16) * inverse) + 0x8000) >> 16);
  }
}

int16_t reduce_box(int32_t sr, int32_t sc, int32_t dr, int32_t dc, resample_row_reader reader,
                   void* reader_data, const Output& out) {
  std::vector<uint32_t> src, row;
  std::vector<int32_t> acc, scratch, filtered;
  if (!allocate(src, size_t(sc) + 1) || !allocate(row, size_t(dc)) ||
      !allocate(acc, size_t(dc) * 4) || !allocate(scratch, size_t(dc) * 4) ||
      !allocate(filtered, size_t(dc)))
    return kNotAvailable;
  const int32_t hstep = fix_ratio(sc, dc), hinverse = fix_ratio(dc, sc) & 0xFFFF;
  const int32_t vstep = fix_ratio(sr, dr), vinverse = fix_ratio(dr, sr) & 0xFFFF;
  // The next source row filtered into `into` (four lanes of dc values);
  // past the last row the buffer keeps the last one.
  const auto take = [&](int32_t index, std::vector<int32_t>& into) {
    if (index < sr) {
      reader(reader_data, src.data());
      src[size_t(sc)] = src[size_t(sc) - 1];
    }
    for (int l = 0; l < 4; ++l)
      box_row_h(src.data(), sc, dc, hstep, hinverse, l * 8, into.data() + size_t(l) * size_t(dc));
  };
  take(0, acc);
  int32_t taken = 0;
  int64_t e = 0;
  for (int32_t j = 0; j < dr; ++j) {
    e += vstep;
    const int32_t last = int32_t(e >> 16);
    const int32_t frac = int32_t(e & 0xFFFF);
    for (int32_t index = taken + 1; index <= last; ++index) {
      take(index, scratch);
      if (index < last)
        for (size_t i = 0; i < acc.size(); ++i) acc[i] += scratch[i];
    }
    if (last > taken) {
      taken = last;
      for (size_t i = 0; i < acc.size(); ++i) {
        const int32_t part = int32_t((int64_t(frac) * scratch[i]) >> 16);
        acc[i] += part;
        scratch[i] -= part;
      }
    }
    for (int32_t x = 0; x < dc; ++x) {
      uint32_t word = 0;
      for (int l = 0; l < 4; ++l) {
        const int64_t v =
            (int64_t(acc[size_t(l) * size_t(dc) + size_t(x)]) * vinverse + 32768) >> 16;
        word |= uint32_t(std::clamp<int64_t>(v, 0, 255)) << (l * 8);
      }
      row[size_t(x)] = word;
    }
    if (const int16_t r = out.put(row.data()); r != kDone) return r;
    std::swap(acc, scratch);
  }
  return kDone;
}

}  // namespace resample_rows_detail

int16_t resample_rows(bool smooth, int32_t src_rows, int32_t src_cols, int32_t dst_rows,
                      int32_t dst_cols, resample_row_reader reader, void* reader_data,
                      resample_row_writer writer, void* writer_data, bool check_cancel,
                      int8_t method, double, double) {
  using namespace resample_rows_detail;
  const auto usable = [](int32_t n) { return n >= 1 && n <= 32767; };
  if (!usable(src_rows) || !usable(src_cols) || !usable(dst_rows) || !usable(dst_cols) ||
      reader == nullptr || writer == nullptr)
    return kNotAvailable;
  const Output out{writer, writer_data, check_cancel};
  if (src_rows == dst_rows && src_cols == dst_cols)
    return copy_rows(src_rows, src_cols, reader, reader_data, out);
  if (method != 0) return kNotAvailable;
  if (src_rows > dst_rows && src_cols >= dst_cols)
    return reduce_box(src_rows, src_cols, dst_rows, dst_cols, reader, reader_data, out);
  if (smooth) return kNotAvailable;
  return enlarge_bilinear(src_rows, src_cols, dst_rows, dst_cols, reader, reader_data, out);
}
