#include "app/colour/ColourHistogram.h"

#include <algorithm>
#include <array>
#include <new>

namespace colour_histogram_detail {

struct Box {
  std::array<int, 3> low{}, high{};  // inclusive cell ranges: red, green, blue
  uint64_t pixels = 0;
};

size_t cell_index(int bits, int r, int g, int b) {
  return (size_t(r) << (2 * bits)) | (size_t(g) << bits) | size_t(b);
}

// Shrinks the box to the cells that hold pixels and counts them; false for
// a box without any.
bool shrink(const ColorHistogram& h, Box& box) {
  const int side = 1 << h.bits;
  std::array<int, 3> low{side, side, side}, high{-1, -1, -1};
  uint64_t pixels = 0;
  for (int r = box.low[0]; r <= box.high[0]; ++r)
    for (int g = box.low[1]; g <= box.high[1]; ++g)
      for (int b = box.low[2]; b <= box.high[2]; ++b) {
        const uint32_t n = h.counts[cell_index(h.bits, r, g, b)];
        if (n == 0) continue;
        pixels += n;
        const std::array<int, 3> at{r, g, b};
        for (int i = 0; i < 3; ++i) {
          low[size_t(i)] = std::min(low[size_t(i)], at[size_t(i)]);
          high[size_t(i)] = std::max(high[size_t(i)], at[size_t(i)]);
        }
      }
  if (pixels == 0) return false;
  box.low = low;
  box.high = high;
  box.pixels = pixels;
  return true;
}

int longest_side(const Box& box) {
  int axis = 0;
  for (int i = 1; i < 3; ++i)
    if (box.high[size_t(i)] - box.low[size_t(i)] > box.high[size_t(axis)] - box.low[size_t(axis)])
      axis = i;
  return axis;
}

bool splittable(const Box& box) {
  const int axis = longest_side(box);
  return box.high[size_t(axis)] > box.low[size_t(axis)];
}

// Pixels of the box in the slice at `value` of `axis`.
uint64_t slice_pixels(const ColorHistogram& h, const Box& box, int axis, int value) {
  Box slice = box;
  slice.low[size_t(axis)] = slice.high[size_t(axis)] = value;
  uint64_t pixels = 0;
  for (int r = slice.low[0]; r <= slice.high[0]; ++r)
    for (int g = slice.low[1]; g <= slice.high[1]; ++g)
      for (int b = slice.low[2]; b <= slice.high[2]; ++b)
        pixels += h.counts[cell_index(h.bits, r, g, b)];
  return pixels;
}

// Splits at the first slice where half the box's pixels are reached, so
// both halves keep at least one occupied slice.
void split(const ColorHistogram& h, Box& box, Box& other) {
  const int axis = longest_side(box);
  const int from = box.low[size_t(axis)], to = box.high[size_t(axis)];
  uint64_t seen = 0;
  int cut = from;
  for (int v = from; v < to; ++v) {
    seen += slice_pixels(h, box, axis, v);
    cut = v;
    if (seen * 2 >= box.pixels) break;
  }
  other = box;
  box.high[size_t(axis)] = cut;
  other.low[size_t(axis)] = cut + 1;
  shrink(h, box);
  shrink(h, other);
}

// A cell value widened to 8 bits by repeating its bits (31 at 5 bits: 255).
double widen(int value, int bits) {
  int v = value << (8 - bits), filled = bits;
  while (filled < 8) {
    v |= value << (8 - bits) >> filled;
    filled += bits;
  }
  return double(v & 0xFF);
}

ColorTableEntry mean_colour(const ColorHistogram& h, const Box& box) {
  double sum[3] = {0, 0, 0};
  uint64_t pixels = 0;
  for (int r = box.low[0]; r <= box.high[0]; ++r)
    for (int g = box.low[1]; g <= box.high[1]; ++g)
      for (int b = box.low[2]; b <= box.high[2]; ++b) {
        const uint32_t n = h.counts[cell_index(h.bits, r, g, b)];
        if (n == 0) continue;
        pixels += n;
        sum[0] += double(n) * widen(r, h.bits);
        sum[1] += double(n) * widen(g, h.bits);
        sum[2] += double(n) * widen(b, h.bits);
      }
  const auto channel = [pixels](double s) {
    const double mean8 = pixels != 0 ? s / double(pixels) : 0.0;
    return static_cast<uint16_t>(std::min(65535.0, mean8 * 257.0 + 0.5));
  };
  return {channel(sum[0]), channel(sum[1]), channel(sum[2])};
}

}  // namespace colour_histogram_detail

std::unique_ptr<ColorHistogram> alloc_color_histogram(int bits) {
  auto histogram = std::unique_ptr<ColorHistogram>(new (std::nothrow) ColorHistogram);
  if (!histogram) return nullptr;
  histogram->bits = std::clamp(bits, 1, 6);
  try {
    histogram->counts.assign(size_t(1) << (3 * histogram->bits), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return histogram;
}

void add_to_color_histogram(ColorHistogram* histogram, const uint32_t* row, size_t count) {
  if (histogram == nullptr || row == nullptr) return;
  const int shift = 8 - histogram->bits;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = row[i];
    const size_t cell =
        colour_histogram_detail::cell_index(histogram->bits, int((p >> 16) & 0xFF) >> shift,
                                            int((p >> 8) & 0xFF) >> shift, int(p & 0xFF) >> shift);
    uint32_t& n = histogram->counts[cell];
    if (n != UINT32_MAX) ++n;
  }
}

int median_cut_palette(const ColorHistogram& histogram, ColorTableEntry* table, int first,
                       int count) {
  namespace d = colour_histogram_detail;
  if (table == nullptr || count <= 0) return 0;
  std::vector<d::Box> boxes;
  d::Box all;
  const int side = 1 << histogram.bits;
  all.high = {side - 1, side - 1, side - 1};
  if (d::shrink(histogram, all)) boxes.push_back(all);
  while (!boxes.empty() && int(boxes.size()) < count) {
    // The most populous box that can still be split; the first on a tie.
    int chosen = -1;
    for (size_t i = 0; i < boxes.size(); ++i)
      if (d::splittable(boxes[i]) && (chosen < 0 || boxes[i].pixels > boxes[size_t(chosen)].pixels))
        chosen = int(i);
    if (chosen < 0) break;
    d::Box other;
    d::split(histogram, boxes[size_t(chosen)], other);
    boxes.push_back(other);
  }
  const ColorTableEntry fill =
      boxes.empty() ? ColorTableEntry{} : d::mean_colour(histogram, boxes[0]);
  for (int i = 0; i < count; ++i)
    table[first + i] =
        size_t(i) < boxes.size() ? d::mean_colour(histogram, boxes[size_t(i)]) : fill;
  return int(boxes.size());
}
