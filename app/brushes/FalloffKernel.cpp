#include "app/brushes/FalloffKernel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "rip/PicDB.h"
#include "rip/Tiles.h"

void init_falloff_kernel(FalloffKernel* kernel, int32_t radius) {
  // (0x8000 - r) with its fraction cleared, shifted down arithmetically:
  // -floor(r - 0.5) rounded towards minus infinity, so a half rounds down.
  const int32_t top = int32_t(uint32_t(0x8000 - int64_t(radius)) & 0xFFFF0000u) >> 16;
  kernel->top = kernel->left = int16_t(top);
  kernel->bottom = kernel->right = int16_t(1 - top);
  kernel->radius = radius;
  kernel->weights.clear();
}

namespace {

// Each weight rounds on its own, and a large table gathers the halves into a
// sum far from 1.0, which brightens or darkens every sample. The weights
// that lost (or gained) the most by rounding take one unit back, a whole
// ring of mirror images at a time so that the table stays symmetric, until
// fewer units are left than a ring holds. No weight moves by more than one
// unit, and none outside the circle becomes one.
void balance_weight_sum(FalloffKernel* kernel, const std::vector<double>& error, int64_t left) {
  struct Ring {
    double error;
    std::vector<size_t> cells;
  };
  const int32_t w = kernel->width();
  const int32_t c = -kernel->left;
  std::vector<Ring> rings(size_t(c + 1) * size_t(c + 1));
  for (int32_t i = kernel->top; i < kernel->bottom; ++i)
    for (int32_t j = kernel->left; j < kernel->right; ++j) {
      const size_t k = size_t(i - kernel->top) * size_t(w) + size_t(j - kernel->left);
      if (kernel->weights[k] == 0 && error[k] <= 0) continue;
      const int32_t a = std::min(std::abs(i), std::abs(j)), b = std::max(std::abs(i), std::abs(j));
      Ring& ring = rings[size_t(a) * size_t(c + 1) + size_t(b)];
      ring.error = error[k];
      ring.cells.push_back(k);
    }
  const int32_t step = left > 0 ? 1 : -1;
  std::stable_sort(rings.begin(), rings.end(), [step](const Ring& x, const Ring& y) {
    return x.error * step > y.error * step;
  });
  for (const Ring& ring : rings) {
    const int64_t n = int64_t(ring.cells.size());
    if (n == 0 || n > left * step || ring.error * step <= 0) continue;
    for (size_t k : ring.cells) kernel->weights[k] += step;
    left -= n * step;
  }
}

}  // namespace

bool build_falloff_kernel_weights(FalloffKernel* kernel) {
  const int32_t w = kernel->width(), h = kernel->height();
  const int64_t bytes = int64_t(w) * h * 4;
  if (w <= 0 || h <= 0) return false;
  if (TileManager* m = GetTileManager()) EnsureTileMemory(m, bytes);
  try {
    kernel->weights.assign(size_t(w) * h, 0);
  } catch (const std::bad_alloc&) {
    kernel->weights.clear();
    return false;
  }
  if (w == 1) {
    kernel->weights[0] = 0x10000;
    return true;
  }
  std::vector<float> f(size_t(w) * h);
  const double g = 1.0 / (kernel->radius * (1.0 / 65536.0));
  double sum = 0;
  size_t k = 0;
  for (int32_t i = kernel->top; i < kernel->bottom; ++i) {
    for (int32_t j = kernel->left; j < kernel->right; ++j, ++k) {
      const double y = i * g, x = j * g;
      const double d2 = x * x + y * y;
      f[k] = d2 >= 1.0 ? 0.0f : float((2.0 * std::sqrt(d2) - 3.0) * d2 + 1.0);
      sum += f[k];
    }
  }
  if (sum != 0) {
    const double scale = 1.0 / sum;
    std::vector<double> error(f.size());
    int64_t total = 0;
    for (k = 0; k < f.size(); ++k) {
      const double exact = f[k] * scale * 65536.0;
      kernel->weights[k] = int32_t(exact + 0.5);
      error[k] = exact - kernel->weights[k];
      total += kernel->weights[k];
    }
    balance_weight_sum(kernel, error, 0x10000 - total);
  }
  return true;
}

void free_falloff_kernel(FalloffKernel* kernel) {
  kernel->weights.clear();
  kernel->weights.shrink_to_fit();
}

namespace {

int32_t wrap(int32_t v, int32_t n) {
  const int32_t r = v % n;
  return r < 0 ? r + n : r;
}

// Reads `count` pixels of picture row `row` from `x` (all inside).
bool read_span(const FalloffSource& src, TilePicture* mask, int32_t row, int32_t x, int32_t count,
               uint32_t* out) {
  if (count <= 0) return true;
  if (mask)
    return ReadByteRowIntoChannel(mask, int16_t(row), int16_t(x), int16_t(count), out, 0, false);
  return ReadPictureRow(src.picture, row, x, count, out);
}

}  // namespace

bool fetch_kernel_source_row(const FalloffSource& src, TilePicture* mask, int32_t row,
                             int32_t first_column, int32_t count, uint32_t* buffer) {
  const int32_t W = src.width, H = src.height;
  if (W <= 0 || H <= 0 || count <= 0 || (!src.picture && !mask)) return false;
  // The row: a modulo rather than one step of H, so that a kernel larger
  // than the picture still reads inside it.
  if (row < 0 || row >= H) row = src.wraps ? wrap(row, H) : (row < 0 ? 0 : H - 1);
  if (src.wraps) {
    // Each pixel from its wrapped column, in runs that stay inside the row.
    bool ok = true;
    int32_t done = 0;
    while (done < count) {
      const int32_t col = wrap(first_column + done, W);
      const int32_t n = std::min(count - done, W - col);
      ok &= read_span(src, mask, row, col, n, buffer + done);
      done += n;
    }
    return ok;
  }
  const int32_t inside_from = std::max(first_column, 0);
  const int32_t inside_to = std::min(first_column + count, W);  // one past
  if (inside_to <= inside_from) {
    // The span misses the picture: extend the nearer edge pixel.
    const int32_t edge = first_column + count <= 0 ? 0 : W - 1;
    uint32_t px = 0;
    const bool ok = read_span(src, mask, row, edge, 1, &px);
    for (int32_t i = 0; i < count; ++i) buffer[i] = px | 0xFF000000u;
    return ok;
  }
  const bool ok = read_span(src, mask, row, inside_from, inside_to - inside_from,
                            buffer + (inside_from - first_column));
  for (int32_t i = 0; i < inside_from - first_column; ++i)
    buffer[i] = buffer[inside_from - first_column] | 0xFF000000u;
  const int32_t last = inside_to - 1 - first_column;
  for (int32_t i = last + 1; i < count; ++i) buffer[i] = buffer[last] | 0xFF000000u;
  return ok;
}

bool fetch_kernel_source_rows(const FalloffKernel& kernel, const FalloffSource& src,
                              TilePicture* mask, int32_t y, int32_t x, uint32_t* buffer) {
  bool ok = true;
  const int32_t w = kernel.width();
  for (int32_t i = kernel.top; i < kernel.bottom; ++i, buffer += w)
    ok &= fetch_kernel_source_row(src, mask, y + i, x + kernel.left, w, buffer);
  return ok;
}

uint32_t falloff_weighted_pixel(const FalloffWeightedSums& s, bool opacity_convention) {
  // Nothing to weigh is a fully transparent pixel in either convention
  // (0xff000000 read as opacity would be opaque black).
  if (s.total == 0) return opacity_convention ? 0u : 0xFF000000u;
  uint32_t top = uint32_t((((s.total * 255) >> 6) + 0x8000) >> 16);
  if (!opacity_convention) top = 255 - top;
  auto channel = [&](int64_t sum) -> uint32_t {
    if (s.partial) {
      // Scale the sums back to full weight: k is 2^22 / total in 16.16.
      const int64_t k = int64_t(std::floor(4194304.0 / double(s.total) * 65536.0));
      sum = int64_t(std::floor(double(sum) * (1.0 / 65536.0) * double(k)));
    }
    return uint32_t((((sum >> 6) + 0x8000) >> 16) & 0xFF);
  };
  return (top & 0xFF) << 24 | channel(s.r) << 16 | channel(s.g) << 8 | channel(s.b);
}

uint32_t falloff_kernel_sample(const FalloffKernel& kernel, const uint32_t* buffer,
                               FalloffSampleMode mode) {
  const size_t n = kernel.weights.size();
  const int32_t* w = kernel.weights.data();
  if (mode.with_transparency) {
    FalloffWeightedSums s;
    for (size_t k = 0; k < n; ++k) {
      if (w[k] == 0) continue;
      const uint32_t px = buffer[k];
      uint32_t t = px >> 24;
      if (!mode.opacity_convention) t = 255 - t;
      if (t == 0) {
        s.partial = true;
        continue;
      }
      int64_t m;
      if (t == 255) {
        m = int64_t(w[k]) * 64;
      } else {
        m = (int64_t(w[k]) * t * 257) >> 10;
        s.partial = true;
      }
      s.b += int64_t(px & 0xFF) * m;
      s.g += int64_t((px >> 8) & 0xFF) * m;
      s.r += int64_t((px >> 16) & 0xFF) * m;
      s.total += m;
    }
    return falloff_weighted_pixel(s, mode.opacity_convention);
  }
  if (mode.lane0_only) {
    int64_t sum = 0;
    for (size_t k = 0; k < n; ++k) sum += int64_t(w[k]) * (buffer[k] & 0xFF);
    return uint32_t((sum + 0x8000) >> 16);
  }
  if (mode.top_byte_only) {
    int64_t sum = 0;
    for (size_t k = 0; k < n; ++k) sum += int64_t(w[k]) * (buffer[k] >> 24);
    return uint32_t(((sum + 0x8000) >> 16) & 0xFF) << 24;
  }
  int64_t r = 0, g = 0, b = 0;
  for (size_t k = 0; k < n; ++k) {
    const uint32_t px = buffer[k];
    r += int64_t(w[k]) * ((px >> 16) & 0xFF);
    g += int64_t(w[k]) * ((px >> 8) & 0xFF);
    b += int64_t(w[k]) * (px & 0xFF);
  }
  auto round = [](int64_t s) { return uint32_t(((s + 0x8000) >> 16) & 0xFF); };
  return round(r) << 16 | round(g) << 8 | round(b);
}
