#include "app/effects/image/PictureRects.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "app/document/model/DocumentAlerts.h"
#include "app/formats/quantize/ColorQuantizer.h"
#include "app/services/Alerts.h"
#include "app/services/PixelMaps.h"
#include "app/services/Progress.h"
#include "rip/PicDB.h"

namespace fximage {
namespace picture_rects_detail {

constexpr int16_t kHistogramBits = 5;

StageProgress& stage() {
  static StageProgress s;
  return s;
}

// The rows of a rectangle and the progress after each one.
struct Walk {
  const QDRect& rect;
  RectProgressProc progress;
  int32_t width() const { return int16_t(rect.right - rect.left); }
  int32_t height() const { return int16_t(rect.bottom - rect.top); }
  bool empty() const { return height() <= 0 || width() <= 0; }
  template <typename Row>
  void each(Row row) const {
    const float inverse = 1.0f / float(height());
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      row(y);
      if (progress != nullptr) progress(float(y - rect.top) * inverse);
    }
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

bool read(const TilePictureRef& p, int32_t y, const QDRect& r, uint32_t* row) {
  return ReadPictureRow(p.GetPicture(), y, r.left, r.right - r.left, row);
}
bool write(const TilePictureRef& p, int32_t y, const QDRect& r, const uint32_t* row) {
  return WritePictureRow(p.GetPicture(), y, r.left, r.right - r.left, row);
}

inline float as_float(uint32_t w) {
  return std::bit_cast<float>(w);
}
inline uint32_t as_word(float f) {
  return std::bit_cast<uint32_t>(f);
}
inline uint32_t grey(int32_t g) {
  return uint32_t(g) << 16 | uint32_t(g) << 8 | uint32_t(g);
}
inline float channel(uint32_t w, int shift) {
  return float((w >> shift) & 0xFF);
}

// A value row of the threshold walk: the row, its last value again, each
// less the threshold.
void value_row(const TilePictureRef& p, int32_t y, const QDRect& r, float threshold,
               std::vector<float>& out, std::vector<uint32_t>& words) {
  const size_t w = size_t(r.right - r.left);
  read(p, y, r, words.data());
  for (size_t i = 0; i < w; ++i) out[i] = as_float(words[i]) - threshold;
  out[w] = out[w - 1];
}

// The corner's share of the cell along its two edges: the triangle it
// cuts off when alone.
inline float corner(float v, float across, float down) {
  return 0.5f * (v / (v - across)) * (v / (v - down));
}

// The covered share of the unit cell with corners a (top-left), b
// (top-right), c (bottom-left) and d (bottom-right), as 0..255.
int32_t coverage(float a, float b, float c, float d) {
  const int index = (a > 0 ? 1 : 0) | (b > 0 ? 2 : 0) | (c > 0 ? 4 : 0) | (d > 0 ? 8 : 0);
  float area = 0;
  switch (index) {
    case 0b0000:
      return 0;
    case 0b1111:
      return 255;
    case 0b0001:
      area = corner(a, b, c);
      break;
    case 0b0010:
      area = corner(b, a, d);
      break;
    case 0b0100:
      area = corner(c, a, d);
      break;
    case 0b1000:
      area = corner(d, b, c);
      break;
    case 0b0111:
      area = 1.0f - corner(d, b, c);
      break;
    case 0b1011:
      area = 1.0f - corner(c, a, d);
      break;
    case 0b1101:
      area = 1.0f - corner(b, a, d);
      break;
    case 0b1110:
      area = 1.0f - corner(a, b, c);
      break;
    case 0b0011:
      area = 0.5f * (a / (a - c) + b / (b - d));
      break;
    case 0b1100:
      area = 0.5f * (c / (c - a) + d / (d - b));
      break;
    case 0b0101:
      area = 0.5f * (a / (a - b) + c / (c - d));
      break;
    case 0b1010:
      area = 0.5f * (b / (b - a) + d / (d - c));
      break;
    case 0b0110:
      area = corner(b, a, d) + corner(c, a, d);
      break;
    default:  // a and d: the other diagonal
      area = corner(a, b, c) + corner(d, b, c);
      break;
  }
  return int32_t(std::clamp(std::round(area * 255.0f), 0.0f, 255.0f));
}

template <typename Store>
void threshold_rect(const TilePictureRef& p, const QDRect& rect, float threshold,
                    RectProgressProc progress, Store store) {
  const Walk walk{rect, progress};
  if (!p.IsValid() || walk.empty()) return;
  const size_t w = size_t(walk.width());
  std::vector<uint32_t> out;
  std::vector<float> current, next;
  if (!allocate(out, w) || !allocate(current, w + 1) || !allocate(next, w + 1)) return;
  value_row(p, rect.top, rect, threshold, current, out);
  walk.each([&](int32_t y) {
    if (y + 1 < rect.bottom)
      value_row(p, y + 1, rect, threshold, next, out);
    else
      next = current;  // the last row is its own lower neighbour
    for (size_t i = 0; i < w; ++i)
      out[i] = store(coverage(current[i], current[i + 1], next[i], next[i + 1]));
    write(p, y, rect, out.data());
    std::swap(current, next);
  });
}

// Rewrites each word of the rectangle in place.
template <typename Map>
void map_rect(const TilePictureRef& p, const QDRect& rect, RectProgressProc progress, Map map) {
  const Walk walk{rect, progress};
  if (!p.IsValid() || walk.empty()) return;
  std::vector<uint32_t> row;
  if (!allocate(row, size_t(walk.width()))) return;
  walk.each([&](int32_t y) {
    read(p, y, rect, row.data());
    for (uint32_t& w : row) w = map(w);
    write(p, y, rect, row.data());
  });
}

}  // namespace picture_rects_detail

using namespace picture_rects_detail;

StageProgress& progress_stage() {
  return stage();
}

bool StageProgressProc(float fraction) {
  return update_progress(fraction * stage().scale + stage().offset, true);
}

void CopyPictureRect(const TilePictureRef& source, const TilePictureRef& destination,
                     const QDRect& rect, RectProgressProc progress, bool byte_mode) {
  const Walk walk{rect, progress};
  if (!source.IsValid() || !destination.IsValid() || walk.empty()) return;
  std::vector<uint32_t> row;
  if (!allocate(row, size_t(walk.width()))) return;
  walk.each([&](int32_t y) {
    if (byte_mode) {
      ReadByteRowIntoChannel(source.GetPicture(), int16_t(y), rect.left, int16_t(walk.width()),
                             row.data(), 0, false);
      WriteByteRowFromChannel(destination.GetPicture(), int16_t(y), rect.left,
                              int16_t(walk.width()), row.data(), 0, false);
    } else {
      read(source, y, rect, row.data());
      write(destination, y, rect, row.data());
    }
  });
}

void SwapPictureRect(const TilePictureRef& a, const TilePictureRef& b, const QDRect& rect,
                     RectProgressProc progress) {
  const Walk walk{rect, progress};
  if (!a.IsValid() || !b.IsValid() || walk.empty()) return;
  std::vector<uint32_t> row_a, row_b;
  if (!allocate(row_a, size_t(walk.width())) || !allocate(row_b, size_t(walk.width()))) return;
  walk.each([&](int32_t y) {
    read(a, y, rect, row_a.data());
    read(b, y, rect, row_b.data());
    write(a, y, rect, row_b.data());
    write(b, y, rect, row_a.data());
  });
}

void MultiplyPictureRect(const TilePictureRef& a, const TilePictureRef& b, const QDRect& rect,
                         RectProgressProc progress) {
  const Walk walk{rect, progress};
  if (!a.IsValid() || !b.IsValid() || walk.empty()) return;
  std::vector<uint32_t> row_a, row_b;
  if (!allocate(row_a, size_t(walk.width())) || !allocate(row_b, size_t(walk.width()))) return;
  walk.each([&](int32_t y) {
    read(a, y, rect, row_a.data());
    read(b, y, rect, row_b.data());
    for (size_t i = 0; i < row_a.size(); ++i) {
      uint32_t w = row_a[i] & 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8)
        w |= ((((row_a[i] >> shift) & 0xFF) * ((row_b[i] >> shift) & 0xFF)) >> 8) << shift;
      row_a[i] = w;
    }
    write(a, y, rect, row_a.data());
  });
}

void PictureRectToLuminance(const TilePictureRef& p, const QDRect& rect,
                            RectProgressProc progress) {
  map_rect(p, rect, progress, [](uint32_t w) {
    const float l = channel(w, 16) * 0.0011764706f + channel(w, 8) * 0.0023137254f +
                    channel(w, 0) * 0.00043137255f;
    return as_word(l);
  });
}

void ColorDistanceFloatRect(const TilePictureRef& p, const QDRect& rect, uint32_t colour,
                            RectProgressProc progress) {
  const float r = channel(colour, 16), g = channel(colour, 8), b = channel(colour, 0);
  map_rect(p, rect, progress, [=](uint32_t w) {
    const float dr = channel(w, 16) - r, dg = channel(w, 8) - g, db = channel(w, 0) - b;
    return as_word((dr * dr + dg * dg + db * db) * 1.5378700e-5f);
  });
}

void StretchFloatRect(const TilePictureRef& p, const QDRect& rect, float low, float high,
                      RectProgressProc progress) {
  map_rect(p, rect, progress, [=](uint32_t w) {
    const float v = (as_float(w) - low) / (high - low);
    // A span of nothing gives no number: every value then counts as below.
    return as_word(v > 1.0f ? 1.0f : v > 0.0f ? v : 0.0f);
  });
}

void FloatRectToGrey(const TilePictureRef& p, const QDRect& rect, RectProgressProc progress) {
  map_rect(p, rect, progress, [](uint32_t w) {
    const float g = std::round(as_float(w) * 255.0f);
    // Values outside 0..1 (or no number) are held to the grey scale.
    return grey(int32_t(g > 255.0f ? 255.0f : g > 0.0f ? g : 0.0f));
  });
}

void ThresholdFloatRectToGrey(const TilePictureRef& p, const QDRect& rect, float threshold,
                              RectProgressProc progress) {
  threshold_rect(p, rect, threshold, progress, [](int32_t c) { return grey(c); });
}

void ThresholdFloatRectToMask(const TilePictureRef& p, const QDRect& rect, float threshold,
                              uint32_t colour, RectProgressProc progress) {
  const uint32_t rgb = colour & 0x00FFFFFFu;
  threshold_rect(p, rect, threshold, progress,
                 [rgb](int32_t c) { return uint32_t(c) << 24 | rgb; });
}

void MedianCutPaletteFromRect(const TilePictureRef& p, const QDRect& rect, int16_t n,
                              uint32_t* colours, RectProgressProc progress) {
  const Walk walk{rect, progress};
  if (!p.IsValid() || colours == nullptr || n < 1 || walk.empty()) return;
  // The colour table holds 256 entries at most.
  const int16_t count = std::min<int16_t>(n, 256);
  std::vector<uint32_t> row;
  if (!allocate(row, size_t(walk.width()))) {
    show_alert(kAlertOutOfMemory);
    return;
  }
  if (!alloc_color_histogram(kHistogramBits)) return;
  walk.each([&](int32_t y) {
    read(p, y, rect, row.data());
    add_to_color_histogram(row.data(), int32_t(row.size()), kHistogramBits);
  });
  row = {};
  auto table = std::unique_ptr<ColorTable>(new (std::nothrow) ColorTable);
  if (table == nullptr) {
    free_color_histogram();
    return;
  }
  table->size = int16_t(count - 1);
  for (int16_t i = 0; i < count; ++i) table->table[i].value = i;
  const bool made = median_cut_palette(table.get(), 0, count, kHistogramBits);
  free_color_histogram();
  if (!made) return;
  for (int16_t i = 0; i < count; ++i) {
    const bw::platform::RGBColor16& c = table->table[i].rgb;
    colours[i] = uint32_t(c.red >> 8) << 16 | (uint32_t(c.green) & 0xFF00u) | uint32_t(c.blue >> 8);
  }
}

void reset_picture_rects_for_tests() {
  stage() = StageProgress{};
}

}  // namespace fximage
