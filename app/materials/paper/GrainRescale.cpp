#include "app/materials/paper/GrainRescale.h"

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "app/materials/paper/GrainItemFields.h"

#include "platform/os/threads.h"
#include "rip/CubicWeightTable.h"
#include "rip/Tiles.h"

namespace {

constexpr size_t kHeaderBytes = 22;
constexpr int32_t kLargestSide = std::numeric_limits<int16_t>::max();

int team_size(int32_t rows) {
  if (omp_in_parallel()) return 1;
  const int threads = std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
  return std::max(1, std::min<int>(threads, rows));
}

// Where the horizontal taps of each output column start and which weights
// they take: the same for every row, so worked out once.
struct HorizontalTaps {
  std::vector<int32_t> start;
  std::vector<const int16_t*> weights;
};

HorizontalTaps horizontal_taps(int32_t new_width, int64_t step) {
  const int16_t* table = cubic_weights_fixed();
  HorizontalTaps taps{std::vector<int32_t>(size_t(new_width)),
                      std::vector<const int16_t*>(size_t(new_width))};
  for (int32_t x = 0; x < new_width; ++x) {
    const int64_t p = x * step;
    taps.start[size_t(x)] = int32_t(p >> 16);
    taps.weights[size_t(x)] = table + 4 * ((p >> 8) & 0xFF);
  }
  return taps;
}

// One source row through the horizontal taps. `padded` is the row preceded by
// its last value and followed by its first two, so every tap is in range.
void horizontal_pass(const uint8_t* padded, const HorizontalTaps& taps, int32_t new_width,
                     int16_t* out) {
  for (int32_t x = 0; x < new_width; ++x) {
    const int16_t* w = taps.weights[size_t(x)];
    const uint8_t* s = padded + taps.start[size_t(x)];  // s[1] is source column i
    out[x] = int16_t((w[0] * s[0] + w[1] * s[1] + w[2] * s[2] + w[3] * s[3]) >> 8);
  }
}

// One output row from the four horizontal rows its taps read.
void vertical_pass(const int16_t* __restrict r0, const int16_t* __restrict r1,
                   const int16_t* __restrict r2, const int16_t* __restrict r3, const int16_t* w,
                   int32_t new_width, uint8_t* __restrict dst) {
  const int32_t w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
  for (int32_t x = 0; x < new_width; ++x) {
    const int32_t v = (w0 * r0[x] + w1 * r1[x] + w2 * r2[x] + w3 * r3[x] + 0x20000) >> 18;
    dst[x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

}  // namespace

int32_t rescaled_grain_side(int32_t side, int32_t scale) {
  // 64-bit: a 16.16 scale times a side overflows 32 bits past scale 1.0 at
  // sides over 32,767 and well before for large scales.
  const int64_t n = (int64_t(scale) * side + 0x8000) >> 16;
  return int32_t(std::clamp<int64_t>(n, 1, int64_t(kLargestSide) + 1));
}

Result<std::vector<uint8_t>> rescale_grain(const uint8_t* item, size_t size, int32_t scale) {
  if (scale <= 0) return Status::from_code(kVXErrParameter, "grain scale");
  if (item == nullptr || size < kHeaderBytes) return Status::from_code(kVXErrNoSuchData, "grain");
  const int32_t width = grain_field16(item + 2), height = grain_field16(item + 4);
  const int32_t start = grain_field32(item + 18);
  if (width <= 0 || height <= 0 || start < 0 || size_t(start) > size ||
      size - size_t(start) < size_t(width) * size_t(height))
    return Status::from_code(kVXErrNoSuchData, "grain");
  const int32_t new_width = rescaled_grain_side(width, scale);
  const int32_t new_height = rescaled_grain_side(height, scale);
  if (new_width == width && new_height == height) return std::vector<uint8_t>{};
  if (new_width > kLargestSide || new_height > kLargestSide)
    return Status::from_code(kVXErrParameter, "grain scale");

  // The output, the padded source rows and the horizontal rows of every
  // source row the vertical taps read, beside the tile store's reserve.
  const int64_t out_bytes = int64_t(new_width) * new_height;
  const int64_t work = out_bytes + int64_t(height) * (width + 3) +
                       int64_t(height) * new_width * int64_t(sizeof(int16_t)) + 32022;
  if (!EnsureTileMemory(GetTileManager(), work)) return Status::alert(11, kVXErrNoMemory);

  std::vector<uint8_t> out(kHeaderBytes + size_t(out_bytes));
  std::copy(item, item + kHeaderBytes, out.begin());
  set_grain_field16(&out[2], int16_t(new_width));
  set_grain_field16(&out[4], int16_t(new_height));
  set_grain_field32(&out[18], int32_t(kHeaderBytes));

  const int64_t h_step = (int64_t(width) << 16) / new_width;
  const int64_t v_step = (int64_t(height) << 16) / new_height;
  const uint8_t* values = item + start;

  // Which source rows the vertical taps read: a downscaled grain skips some.
  std::vector<uint8_t> needed(size_t(height), 0);
  for (int32_t y = 0; y < new_height; ++y) {
    const int64_t j = (y * v_step) >> 16;
    for (int64_t k = j - 1; k <= j + 2; ++k) needed[size_t((k + height) % height)] = 1;
  }
  // Every cell of both buffers a pass reads is written first, so neither
  // is cleared.
  const std::unique_ptr<int16_t[]> rows(new int16_t[size_t(height) * size_t(new_width)]);
  const std::unique_ptr<uint8_t[]> padded(new uint8_t[size_t(height) * size_t(width + 3)]);
  const HorizontalTaps taps = horizontal_taps(new_width, h_step);
  int threads = team_size(height);
#pragma omp parallel for schedule(static) num_threads(threads)
  for (int32_t r = 0; r < height; ++r) {
    if (needed[size_t(r)] == 0) continue;
    uint8_t* pad = &padded[size_t(r) * size_t(width + 3)];
    const uint8_t* src = values + size_t(r) * size_t(width);
    pad[0] = src[width - 1];
    std::memcpy(pad + 1, src, size_t(width));
    for (int32_t k = 0; k < 2; ++k) pad[width + 1 + k] = src[k % width];
    horizontal_pass(pad, taps, new_width, &rows[size_t(r) * size_t(new_width)]);
  }

  const int16_t* weights = cubic_weights_fixed();
  threads = team_size(new_height);
#pragma omp parallel for schedule(static) num_threads(threads)
  for (int32_t y = 0; y < new_height; ++y) {
    const int64_t q = y * v_step;
    const int64_t j = q >> 16;
    const int16_t* r[4];
    for (int k = 0; k < 4; ++k)
      r[k] = &rows[size_t((j - 1 + k + height) % height) * size_t(new_width)];
    vertical_pass(r[0], r[1], r[2], r[3], weights + 4 * ((q >> 8) & 0xFF), new_width,
                  &out[kHeaderBytes + size_t(y) * size_t(new_width)]);
  }
  return out;
}
