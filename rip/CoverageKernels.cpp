#include "rip/CoverageKernels.h"

#include <algorithm>

#include "rip/CompositeKernels.h"
#include "rip/CompositeMethods.h"

namespace coverage_kernels_detail {

constexpr int32_t kFull = 0x10000;
// Rows are drawn in pieces of this many pixels from a source row on the stack.
constexpr int32_t kPiece = 256;

constexpr CompositeRow kRows[kCoverageKernelCount] = {
    CompositeRow::normal,           CompositeRow::hls_color,
    CompositeRow::invert,           CompositeRow::lighter_luminance,
    CompositeRow::lightness_to_hue, CompositeRow::dissolve,
    CompositeRow::multiply,         CompositeRow::screen,
    CompositeRow::overlay,          CompositeRow::soft_light,
    CompositeRow::hard_light,       CompositeRow::darken,
    CompositeRow::lighten,          CompositeRow::difference,
    CompositeRow::hsv_hue,          CompositeRow::hsv_saturation,
    CompositeRow::hsv_color,        CompositeRow::hsv_value,
};

// The source's top byte carries the pixel's coverage into the kernel.
inline uint32_t CoverageByte(int32_t v) {
  return uint32_t((std::clamp(v, 0, kFull) * 255 + 0x8000) >> 16);
}

// Calls fill(source, first, n) for each piece's source row, then composites
// it; nothing is drawn for a bad index or no opacity.
template <class Fill>
void Composite(int16_t kernel, int32_t opacity, uint32_t* pixels, int32_t count, int32_t x,
               int32_t y, Fill fill) {
  if (kernel < 0 || kernel >= kCoverageKernelCount || opacity <= 0 || count <= 0) return;
  const CompositeArgsKernel draw =
      CompositeArgsKernelFor(kRows[kernel], CompositeVariant::coverage);
  CompositeArgs args;
  args.opacity = opacity >= kFull ? kFullOpacity : uint16_t(opacity);
  uint32_t source[kPiece];
  for (int32_t done = 0; done < count; done += kPiece) {
    const int32_t n = std::min(kPiece, count - done);
    fill(source, done, n);
    args.dissolve_counter = uint32_t(x + done);
    args.dissolve_seed = int16_t(y);
    draw(pixels + done, source, int16_t(n), args);
  }
}

}  // namespace coverage_kernels_detail

int16_t text_composite_kernel(int16_t method) {
  // By method, 0-25.
  static constexpr int8_t kTable[26] = {0, 6, 1,  2, 6,  3,  4,  0, 0,  5,  0,  6,  7,
                                        8, 9, 10, 0, 11, 12, 13, 0, 14, 15, 16, 17, 6};
  if (method < 0 || method > 25) return 0;
  return kTable[method];
}

void composite_colour_coverage(int16_t kernel, int32_t opacity, uint32_t* pixels, uint32_t colour,
                               const int32_t* coverage, int32_t count, int32_t x, int32_t y) {
  using namespace coverage_kernels_detail;
  const uint32_t rgb = colour & 0x00FFFFFFu;
  Composite(kernel, opacity, pixels, count, x, y, [&](uint32_t* s, int32_t first, int32_t n) {
    for (int32_t i = 0; i < n; ++i) s[i] = rgb | (CoverageByte(coverage[first + i]) << 24);
  });
}

void composite_colours_coverage(int16_t kernel, int32_t opacity, uint32_t* pixels,
                                const uint32_t* colours, const int32_t* coverage, int32_t count,
                                int32_t x, int32_t y) {
  using namespace coverage_kernels_detail;
  Composite(kernel, opacity, pixels, count, x, y, [&](uint32_t* s, int32_t first, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
      s[i] = (colours[first + i] & 0x00FFFFFFu) | (CoverageByte(coverage[first + i]) << 24);
  });
}

void composite_colour_byte_coverage(uint32_t* pixels, uint32_t colour, const uint8_t* coverage,
                                    int32_t count, int32_t opacity, int16_t kernel, int32_t x,
                                    int32_t y) {
  using namespace coverage_kernels_detail;
  const uint32_t rgb = colour & 0x00FFFFFFu;
  Composite(kernel, opacity, pixels, count, x, y, [&](uint32_t* s, int32_t first, int32_t n) {
    for (int32_t i = 0; i < n; ++i) s[i] = rgb | (uint32_t(coverage[first + i]) << 24);
  });
}

void composite_colour_array_coverage(uint32_t* pixels, const uint32_t* colours,
                                     const uint8_t* coverage, int32_t count, int32_t opacity,
                                     int16_t kernel, int32_t x, int32_t y) {
  using namespace coverage_kernels_detail;
  Composite(kernel, opacity, pixels, count, x, y, [&](uint32_t* s, int32_t first, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
      s[i] = (colours[first + i] & 0x00FFFFFFu) | (uint32_t(coverage[first + i]) << 24);
  });
}

void composite_colour_uniform(int16_t kernel, int32_t opacity, uint32_t* pixels, uint32_t colour,
                              int32_t count, int32_t x, int32_t y) {
  using namespace coverage_kernels_detail;
  const uint32_t full = (colour & 0x00FFFFFFu) | 0xFF000000u;
  Composite(kernel, opacity, pixels, count, x, y,
            [&](uint32_t* s, int32_t, int32_t n) { std::fill(s, s + n, full); });
}
