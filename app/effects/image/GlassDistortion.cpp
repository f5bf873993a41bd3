#include "app/effects/image/GlassDistortion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "app/document/compositing/SelectionRows.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/effects/classic/HlsShift.h"
#include "app/effects/image/SurfaceTexture.h"
#include "app/services/Alerts.h"
#include "foundation/Saturate.h"
#include "rip/PicDB.h"

namespace fximage {
namespace glass_detail {

struct State {
  GlassDistortionSettings settings;
};
State& state() {
  static State s;
  return s;
}

constexpr float kFlatMean = 1e-10f;
constexpr int32_t kSoftScale = 64;
// 2 pi in 16.16.
constexpr int32_t kTwoPiFixed = 411776;

// 5 names no source; a channel that does not exist gives no map row.
bool has_map(int16_t source) {
  return source >= kSurfaceFromPaper && source != kSurfaceFirstChannel - 1;
}

// The toolbox's fractional sine (2.30, rounded) shifted to 16.16 as the
// engine keeps it; the arithmetic shift floors negative values.
int32_t frac_sin_16(int32_t angle) {
  return int32_t(std::lround(std::sin(double(angle) / 65536.0) * 1073741824.0)) >> 14;
}
int32_t frac_cos_16(int32_t angle) {
  return int32_t(std::lround(std::cos(double(angle) / 65536.0) * 1073741824.0)) >> 14;
}

// The map over `area` (the rectangle widened by the margin, one row above
// and one column to the right, clipped to the picture), stored times `unit`.
struct MapPlane {
  QDRect area{0, 0, 0, 0};
  int32_t width = 0;
  std::vector<int32_t> words;
  int32_t at(int32_t y, int32_t x) const {
    y = std::clamp<int32_t>(y, area.top, area.bottom - 1);
    x = std::clamp<int32_t>(x, area.left, area.right - 1);
    return words[size_t(y - area.top) * size_t(width) + size_t(x - area.left)];
  }
};

// A picture, read whole before any row is written; (x, y) of the target
// is (x + dx, y + dy) here.
struct Source {
  int32_t width = 0, height = 0;
  int32_t dx = 0, dy = 0;
  bool wrap = false;
  std::vector<uint32_t> pixels;
  uint32_t at(int32_t x, int32_t y) const {
    x += dx;
    y += dy;
    if (wrap) {
      x = ((x % width) + width) % width;
      y = ((y % height) + height) % height;
    } else {
      x = std::clamp(x, 0, width - 1);
      y = std::clamp(y, 0, height - 1);
    }
    return pixels[size_t(y) * size_t(width) + size_t(x)];
  }
  uint32_t sample(int64_t fx, int64_t fy, int16_t quality) const {
    if (quality < 2) {
      return at(int32_t((fx + 0x8000) >> 16), int32_t((fy + 0x8000) >> 16));
    }
    const auto x0 = int32_t(fx >> 16), y0 = int32_t(fy >> 16);
    const auto u = uint32_t(fx & 0xFFFF), v = uint32_t(fy & 0xFFFF);
    const uint32_t a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const auto ch = [shift](uint32_t px) { return uint64_t((px >> shift) & 0xFF); };
      const uint64_t top = ch(a) * (65536 - u) + ch(b) * u;
      const uint64_t bottom = ch(c) * (65536 - u) + ch(d) * u;
      const uint64_t value = (top * (65536 - v) + bottom * v + (uint64_t(1) << 31)) >> 32;
      out |= uint32_t(std::min<uint64_t>(value, 255)) << shift;
    }
    return out;
  }
};

QDRect clip(const QDRect& r, const picture* p) {
  return QDRect{int16_t(std::max<int32_t>(r.top, 0)), int16_t(std::max<int32_t>(r.left, 0)),
                int16_t(std::min<int32_t>(r.bottom, p->height)),
                int16_t(std::min<int32_t>(r.right, p->width))};
}

// The target's own values: its pixels, or a mask's bytes in lane 0.
bool read_own(const GlassRun& run, picture* p, Source* out) {
  out->width = p->width;
  out->height = p->height;
  out->wrap = p->wrap_on != 0;
  out->pixels.assign(size_t(p->width) * size_t(p->height), 0);
  for (int32_t y = 0; y < p->height; ++y) {
    uint32_t* row = out->pixels.data() + size_t(y) * size_t(p->width);
    const bool read = run.write == GlassWrite::kMask
                          ? ReadByteRowIntoChannel(run.channel_plane, int16_t(y - run.channel_v),
                                                   int16_t(-run.channel_h), p->width, row, 0, false)
                          : ReadPictureRow(colour_plane_of(p), y, 0, p->width, row);
    if (!read) return false;
  }
  return true;
}

// What "behind" samples: the whole picture under the target.
bool read_behind(const GlassRun& run, Source* out) {
  picture* b = run.sample_from;
  TilePicture* plane = colour_plane_of(b);
  if (plane == nullptr) return false;
  out->width = b->width;
  out->height = b->height;
  out->dx = run.sample_h;
  out->dy = run.sample_v;
  out->wrap = b->wrap_on != 0;
  out->pixels.assign(size_t(b->width) * size_t(b->height), 0);
  for (int32_t y = 0; y < b->height; ++y)
    if (!ReadPictureRow(plane, y, 0, b->width, out->pixels.data() + size_t(y) * size_t(b->width)))
      return false;
  return true;
}

void enter_stage(const GlassRun& run, GlassStage stage) {
  if (run.stage != nullptr) run.stage(stage);
}

bool cancelled(const GlassRun& run, float fraction) {
  return run.progress != nullptr && run.progress(fraction);
}

float row_statistic(const MapPlane& m, int32_t y, int32_t x0, int32_t count, int16_t type,
                    int32_t unit) {
  float sum = 0.0f;
  for (int32_t x = x0; x < x0 + count; ++x) {
    const int32_t v = m.at(y, x);
    if (type == kGlassAlongGradient) {
      const int32_t dx = v - m.at(y, x + 1), dy = m.at(y - 1, x) - v;
      sum += float(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
    } else if (type == kGlassAlongDirection) {
      sum += float(v);
    } else {
      // The angle type counts in 0..255 units whatever the map's storage.
      const int32_t level = v / unit;
      sum += float(level);
    }
  }
  return sum;
}

bool run_engine(const GlassRun& run, const GlassDistortionSettings& s, const float* normalize,
                float* used, bool soft) {
  picture* p = run.target;
  TilePicture* plane = colour_plane_of(p);
  if (plane == nullptr || !has_map(s.source)) return false;
  const QDRect r = clip(run.rect, p);
  // An empty rectangle would divide the map's sum by zero.
  if (r.top >= r.bottom || r.left >= r.right) return false;
  const int32_t unit = soft ? kSoftScale : 1;
  const int32_t margin = soft ? glass_soften_margin(s.soften) : 0;
  MapPlane m;
  m.area = clip(QDRect{int16_t(r.top - margin - 1), int16_t(r.left - margin),
                       int16_t(r.bottom + margin), int16_t(r.right + margin + 1)},
                p);
  m.width = m.area.right - m.area.left;
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (run.write == GlassWrite::kMask && run.channel_plane == nullptr) return false;
  Source own, behind;
  std::vector<int16_t> line;
  std::vector<uint32_t> out, old;
  bool read = false;
  try {
    m.words.assign(size_t(m.width) * size_t(m.area.bottom - m.area.top), 0);
    line.resize(size_t(m.width) + 1);
    out.resize(size_t(w));
    old.resize(size_t(w));
    if (run.preview != nullptr) run.preview->assign(size_t(w) * size_t(h), 0);
    read = read_own(run, p, &own) && (run.sample_from == nullptr || read_behind(run, &behind));
  } catch (const std::bad_alloc&) {
    show_alert(kAlertOutOfMemory);
    return false;
  }
  if (!read) return false;
  const Source& src = run.sample_from != nullptr ? behind : own;
  enter_stage(run, GlassStage::kMap);
  for (int32_t y = m.area.top; y < m.area.bottom; ++y) {
    if (!build_displacement_map_row(p, y, m.area.left, m.width, s.source, s.inverse != 0,
                                    line.data()))
      return false;
    for (int32_t i = 0; i < m.width; ++i)
      m.words[size_t(y - m.area.top) * size_t(m.width) + size_t(i)] = line[size_t(i)] * unit;
  }
  if (soft) {
    const bool whole = r.top == 0 && r.left == 0 && r.bottom == p->height && r.right == p->width;
    soften_height_words(m.words.data(), m.area, r, s.soften, whole && own.wrap);
  }
  float mean = 0.0f;
  if (normalize != nullptr && *normalize != 0.0f) {
    mean = *normalize;
  } else {
    float sum = 0.0f;
    for (int32_t y = r.top; y < r.bottom; ++y) sum += row_statistic(m, y, r.left, w, s.map, unit);
    mean = sum / (float(w) * float(h));
    if (soft && mean == 0.0f) mean = kFlatMean;
  }
  const int32_t c = glass_displacement_factor(s.scale, mean);
  const int32_t sin16 = frac_sin_16(s.direction), cos16 = frac_cos_16(s.direction);
  int32_t sin_table[256], cos_table[256];
  for (int32_t k = 0; k < 256; ++k) {
    const int32_t a = (k * kTwoPiFixed) >> 8;
    sin_table[k] = frac_sin_16(a) * 100;
    cos_table[k] = frac_cos_16(a) * 100;
  }
  const int32_t offset =
      int32_t(int64_t(double(s.direction) / double(kTwoPiFixed) * 65536.0) >> 8) & 255;
  const int32_t n = std::clamp<int32_t>(s.nsamples, 1, 20);
  enter_stage(run, GlassStage::kDisplace);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    for (int32_t i = 0; i < w; ++i) {
      const int32_t x = r.left + i;
      const int32_t v = m.at(y, x);
      int64_t dx = 0, dy = 0;
      if (s.map == kGlassAlongGradient) {
        dx = int64_t(c) * (v - m.at(y, x + 1));
        dy = int64_t(c) * (m.at(y - 1, x) - v);
      } else if (s.map == kGlassAlongDirection) {
        dx = int64_t(double(cos16) / 65536.0 * double(c) * double(v));
        dy = int64_t(double(sin16) / 65536.0 * double(c) * double(v));
      } else {
        const int32_t k = (offset + v / unit) & 255;
        dx = int64_t(cos_table[k]) * c / 65536;
        dy = int64_t(sin_table[k]) * c / 65536;
      }
      const int64_t px = (int64_t(x) << 16) + dx, py = (int64_t(y) << 16) + dy;
      uint32_t sums[4] = {0, 0, 0, 0};
      for (int32_t k = 0; k < n; ++k) {
        const uint32_t sample = src.sample(px + k * dx, py + k * dy, s.quality);
        for (int b = 0; b < 4; ++b) sums[b] += (sample >> (8 * b)) & 0xFF;
      }
      uint32_t value = 0;
      for (int b = 0; b < 4; ++b) value |= ((sums[b] + uint32_t(n) / 2) / uint32_t(n)) << (8 * b);
      const uint32_t kept = own.pixels[size_t(y) * size_t(own.width) + size_t(x)];
      switch (run.write) {
        case GlassWrite::kColour:
          value = (kept & 0xFF000000u) | (value & 0x00FFFFFFu);
          break;
        case GlassWrite::kWholePixel:
          // Behind, the canvas's mask byte is not the layer's transparency:
          // only the colour comes from beneath.
          if (run.sample_from != nullptr) value = (kept & 0xFF000000u) | (value & 0x00FFFFFFu);
          break;
        case GlassWrite::kTransparency:
          value = (kept & 0x00FFFFFFu) | (value & 0xFF000000u);
          break;
        case GlassWrite::kMask:
          value &= 0xFFu;
          break;
      }
      out[size_t(i)] = value;
      old[size_t(i)] = kept;
    }
    if (run.blend_through_selection &&
        !blend_row_in_selection(p, int16_t(y), r.left, int16_t(w), out.data(), old.data(),
                                run.write != GlassWrite::kColour))
      return false;
    if (run.preview != nullptr) {
      uint32_t* row = run.preview->data() + size_t(y - r.top) * size_t(w);
      for (int32_t i = 0; i < w; ++i)
        row[i] = run.write == GlassWrite::kTransparency ? (out[size_t(i)] >> 24) * 0x010101u
                 : run.write == GlassWrite::kMask       ? (out[size_t(i)] & 0xFFu) * 0x010101u
                                                        : out[size_t(i)] & 0x00FFFFFFu;
    } else if (run.write == GlassWrite::kMask
                   ? !WriteByteRowFromChannel(run.channel_plane, int16_t(y - run.channel_v),
                                              int16_t(r.left - run.channel_h), int16_t(w),
                                              out.data(), 0, false)
                   : !WritePictureRow(plane, y, r.left, w, out.data())) {
      return false;
    }
    if (cancelled(run, float(y - r.top + 1) / float(h))) return false;
  }
  if (used != nullptr) *used = mean;
  return true;
}

}  // namespace glass_detail

using namespace glass_detail;

int16_t glass_corrected_source(canvas* document, int16_t source) {
  return surface_corrected_source(document, source);
}

GlassDistortionSettings& glass_distortion_settings() {
  return state().settings;
}

int32_t glass_soften_margin(int32_t soften) {
  return softening_margin(soften);
}

int32_t glass_displacement_factor(float scale, float normalize) {
  const double s2 = 65536.0 * double(scale) * double(scale);
  const double c = normalize != 0.0f ? s2 / double(normalize) + 0.5 : s2 + 0.5;
  return saturate_to_int32(int64_t(std::clamp(c, -2147483648.0, 2147483647.0)));
}

bool build_displacement_map_row(picture* p, int32_t y, int32_t x, int32_t count, int16_t source,
                                bool inverse, int16_t* out) {
  if (count <= 0) return count == 0;
  std::vector<int16_t> row(size_t(count) + 1);
  // Every source reads as 255 - value when inverted: the paper's 255 - grain
  // becomes the grain itself. The clone difference is the surface's sum of
  // three channel differences, here their mean.
  if (!has_map(source) || !surface_height_row(p, y, x, count, source, row.data(), false))
    return false;
  const int16_t divisor = source == kSurfaceFromCloneDifference ? 3 : 1;
  for (int32_t i = 0; i < count; ++i) {
    const auto v = int16_t(row[size_t(i)] / divisor);
    out[i] = inverse ? int16_t(255 - v) : v;
  }
  return true;
}

bool glass_distortion_soft(const GlassRun& run, const GlassDistortionSettings& s,
                           const float* normalize, float* used) {
  return run_engine(run, s, normalize, used, true);
}

bool glass_distortion_plain(const GlassRun& run, const GlassDistortionSettings& s,
                            const float* normalize, float* used) {
  return run_engine(run, s, normalize, used, false);
}

void reset_glass_distortion_for_tests() {
  state() = State{};
}

}  // namespace fximage
