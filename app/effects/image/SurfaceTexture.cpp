#include "app/effects/image/SurfaceTexture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include <omp.h>

#include "BrushEngine/dabs/ColourVariability.h"
#include "app/document/compositing/SelectionRows.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/effects/classic/HlsShift.h"
#include "app/effects/image/StylisePasses.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/services/Alerts.h"
#include "platform/os/threads.h"
#include "rip/PicDB.h"

namespace fximage {
namespace surface_texture_detail {

struct State {
  SurfaceTextureSettings settings;
  std::optional<Renderer::CEmap> lights;
  float slope_scale = 0.0f;
};
State& state() {
  static State s;
  return s;
}

constexpr float kFlatMean = 1e-10f;
constexpr int32_t kStoredScale = 64;
// The shading's band of rows, and the pixels of a band each thread of a
// team gets at least: a team of threads that each have less waits longer
// for its slowest member than it saves, most of all on a busy machine, so
// the dialog's preview and small pictures are shaded by one thread.
constexpr int32_t kShadeBandRows = 64;
constexpr int64_t kShadePixelsPerThread = 65536;

int16_t clamp16(int32_t v) {
  return int16_t(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(),
                                     std::numeric_limits<int16_t>::max()));
}

int32_t luminance(uint32_t px) {
  const int32_t r = int32_t((px >> 16) & 0xFF), g = int32_t((px >> 8) & 0xFF),
                b = int32_t(px & 0xFF);
  return (30 * r + 59 * g + 11 * b) / 100;
}

// Source 5 names nothing; a channel is looked for row by row.
bool reads_source(int16_t source) {
  return source >= kSurfaceFromPaper && source != kSurfaceFirstChannel - 1;
}

// The extended rectangle and the heights over it (times 64), one run's work.
struct HeightPlane {
  QDRect area{0, 0, 0, 0};
  int32_t width = 0;
  std::vector<int32_t> words;
  int32_t& at(int32_t y, int32_t x) {
    return words[size_t(y - area.top) * size_t(width) + size_t(x - area.left)];
  }
};

QDRect clip_to_picture(const QDRect& r, const picture* p) {
  return QDRect{int16_t(std::max<int32_t>(r.top, 0)), int16_t(std::max<int32_t>(r.left, 0)),
                int16_t(std::min<int32_t>(r.bottom, p->height)),
                int16_t(std::min<int32_t>(r.right, p->width))};
}
bool empty(const QDRect& r) {
  return r.top >= r.bottom || r.left >= r.right;
}
QDRect widen(const QDRect& r, int32_t by) {
  return QDRect{int16_t(r.top - by), int16_t(r.left - by), int16_t(r.bottom + by),
                int16_t(r.right + by)};
}

// One line of stored heights over [start, start + length) of line t, with
// the softening's edge rules: outside lines and ends wrap when the picture
// wraps, else take `outside` when it is given, else repeat the nearest
// value.
void read_line(HeightPlane& plane, bool rows, int32_t t, int32_t start, int32_t length, bool wrap,
               const int32_t* outside, int32_t* out) {
  const QDRect& a = plane.area;
  const int32_t lo_t = rows ? a.top : a.left, hi_t = rows ? a.bottom : a.right;
  const int32_t lo = rows ? a.left : a.top, hi = rows ? a.right : a.bottom;
  const int32_t span_t = hi_t - lo_t, span = hi - lo;
  if (!wrap && outside != nullptr && (t < lo_t || t >= hi_t)) {
    std::fill(out, out + length, *outside);
    return;
  }
  if (t < lo_t) t = wrap ? t + span_t : lo_t;
  if (t >= hi_t) t = wrap ? t - span_t : hi_t - 1;
  t = std::clamp(t, lo_t, hi_t - 1);
  for (int32_t i = 0; i < length; ++i) {
    int32_t s = start + i;
    if (wrap) {
      s = lo + ((s - lo) % span + span) % span;
    } else if (outside != nullptr && (s < lo || s >= hi)) {
      out[i] = *outside;
      continue;
    } else {
      s = std::clamp(s, lo, hi - 1);
    }
    out[i] = rows ? plane.at(t, s) : plane.at(s, t);
  }
}
void write_line(HeightPlane& plane, bool rows, int32_t t, int32_t start, int32_t length,
                const int32_t* in) {
  const QDRect& a = plane.area;
  const int32_t lo_t = rows ? a.top : a.left, hi_t = rows ? a.bottom : a.right;
  const int32_t lo = rows ? a.left : a.top, hi = rows ? a.right : a.bottom;
  if (t < lo_t || t >= hi_t) return;
  for (int32_t i = 0; i < length; ++i) {
    const int32_t s = start + i;
    if (s < lo || s >= hi) continue;
    (rows ? plane.at(t, s) : plane.at(s, t)) = in[i];
  }
}

// One box pass of radius d over the lines [first, last) of one direction,
// each read over [from, to) of the other.
void box_pass(HeightPlane& plane, bool rows, int32_t first, int32_t last, int32_t from, int32_t to,
              int32_t d, bool wrap, const int32_t* outside, std::vector<int32_t>& a,
              std::vector<int32_t>& b) {
  const int32_t length = to - from;
  if (length <= 0) return;
  a.resize(size_t(length));
  b.resize(size_t(length));
  for (int32_t t = first; t < last; ++t) {
    read_line(plane, rows, t, from, length, wrap, outside, a.data());
    std::copy(a.begin(), a.end(), b.begin());
    box_average_line(a.data(), b.data(), length, 2 * d + 1);
    write_line(plane, rows, t, from, length, b.data());
  }
}

void soften_height_plane(HeightPlane& plane, const QDRect& rect, int32_t softness, bool wrap,
                         const int32_t* outside) {
  const int32_t k = softness >> 16;
  const SofteningPasses passes = softening_passes(softness);
  if (passes.first <= 0) return;
  const QDRect r1 = widen(rect, k), r2 = widen(r1, passes.first), r3 = widen(r2, passes.second);
  std::vector<int32_t> a, b;
  box_pass(plane, true, r1.top, r1.bottom, r2.left, r2.right, passes.first, wrap, outside, a, b);
  box_pass(plane, false, r2.left, r2.right, r2.top, r2.bottom, passes.first, wrap, outside, a, b);
  if (passes.second > 0) {
    box_pass(plane, true, r2.top, r2.bottom, r3.left, r3.right, passes.second, wrap, outside, a, b);
    box_pass(plane, false, r3.left, r3.right, r3.top, r3.bottom, passes.second, wrap, outside, a,
             b);
  }
}

// The heights of row y over [x, x + count + 1) from the stored plane (still
// times 64: the slope scale follows the measured mean), with
// surface_height_row's edge rules.
void stored_heights(HeightPlane& plane, const picture* p, int32_t y, int32_t x, int32_t count,
                    int16_t* out) {
  const bool wrap = p->wrap_on != 0;
  if (y < 0) y = wrap ? p->height - 1 : 0;
  y = std::clamp<int32_t>(y, plane.area.top, plane.area.bottom - 1);
  for (int32_t i = 0; i <= count; ++i) {
    int32_t c = x + i;
    if (c >= p->width) {
      c = wrap ? 0 : c - 1;
    }
    c = std::clamp<int32_t>(c, plane.area.left, plane.area.right - 1);
    out[i] = clamp16(plane.at(y, c));
  }
}

bool progress_cancelled(SurfaceProgressProc progress, float fraction) {
  return progress != nullptr && progress(fraction);
}

// Steps 6 to 9 of both runs: measure, then shade. `heights` fills a row of
// count + 1 heights for row y (y may be rect.top - 1).
template <typename Heights>
float measure_and_shade(picture* p, const QDRect& rect, int16_t amount, const float* normaliser,
                        SurfaceProgressProc progress, float progress_base,
                        const SurfaceRunOptions& options, Heights&& heights) {
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  std::vector<int16_t> cur, prev;
  try {
    cur.resize(size_t(w) + 1);
    prev.resize(size_t(w) + 1);
    if (options.preview != nullptr) {
      options.preview->width = w;
      options.preview->height = h;
      options.preview->pixels.assign(size_t(w) * size_t(h), 0);
    }
  } catch (const std::bad_alloc&) {
    show_alert(kAlertOutOfMemory);
    return 0.0f;
  }
  const float share = (1.0f - progress_base) / 2.0f;
  float mean = 0.0f;
  if (normaliser != nullptr && *normaliser != 0.0f) {
    mean = *normaliser;
  } else {
    float sum = 0.0f;
    if (!heights(rect.top - 1, prev.data())) return 0.0f;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
      if (!heights(y, cur.data())) return 0.0f;
      sum_gradient_row(cur.data(), prev.data(), w, &sum);
      std::swap(cur, prev);
      if (progress_cancelled(progress, progress_base + share * float(y - rect.top) / float(h)))
        return 0.0f;
    }
    mean = sum / (float(w) * float(h));
    if (mean == 0.0f) mean = kFlatMean;
  }
  const float scale = (float(amount) / 100.0f) * (0.25f / mean);
  state().slope_scale = scale;
  const Renderer::CEmap& lights = surface_light_set();
  TilePicture* plane = colour_plane_of(p);
  // A band of rows at a time: its heights and colours read in order, its
  // rows shaded by a team (each reads only its own band rows), then written
  // in order. Row 0 of the heights is the row above the band.
  const int32_t band = std::min(kShadeBandRows, h);
  const size_t stride = size_t(w) + 1;
  std::vector<int16_t> heights_band;
  std::vector<uint32_t> colours, kept;
  try {
    heights_band.resize(stride * size_t(band + 1));
    colours.resize(size_t(w) * size_t(band));
    if (options.blend_through_selection) kept.resize(colours.size());
  } catch (const std::bad_alloc&) {
    show_alert(kAlertOutOfMemory);
    return 0.0f;
  }
  if (!heights(rect.top - 1, heights_band.data())) return 0.0f;
  for (int32_t y0 = rect.top; y0 < rect.bottom; y0 += band) {
    const int32_t n = std::min(band, rect.bottom - y0);
    for (int32_t i = 0; i < n; ++i) {
      if (!heights(y0 + i, heights_band.data() + stride * size_t(i + 1))) return 0.0f;
      if (!ReadPictureRow(plane, y0 + i, rect.left, w, colours.data() + size_t(w) * size_t(i)))
        return 0.0f;
    }
    if (options.blend_through_selection) kept = colours;
    const int team =
        omp_in_parallel()
            ? 1
            : int(std::clamp<int64_t>(std::min<int64_t>({omp_get_max_threads(), n,
                                                         int64_t(n) * w / kShadePixelsPerThread}),
                                      1, bw::platform::kMaxTeamThreads));
#pragma omp parallel for schedule(static) num_threads(team)
    for (int32_t i = 0; i < n; ++i)
      shade_surface_row(lights, heights_band.data() + stride * size_t(i + 1),
                        heights_band.data() + stride * size_t(i),
                        colours.data() + size_t(w) * size_t(i), scale, w);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t y = y0 + i;
      uint32_t* row = colours.data() + size_t(w) * size_t(i);
      if (options.blend_through_selection &&
          !blend_row_in_selection(p, int16_t(y), rect.left, int16_t(w), row,
                                  kept.data() + size_t(w) * size_t(i), false))
        return 0.0f;
      if (options.preview != nullptr) {
        uint32_t* out = options.preview->pixels.data() + size_t(y - rect.top) * size_t(w);
        for (int32_t x = 0; x < w; ++x) out[x] = row[x] & 0x00FFFFFFu;
      } else if (!WritePictureRow(plane, y, rect.left, w, row)) {
        return 0.0f;
      }
      if (progress_cancelled(progress,
                             progress_base + share * (1.0f + float(y - rect.top) / float(h))))
        return 0.0f;
    }
    std::copy_n(heights_band.data() + stride * size_t(n), stride, heights_band.data());
  }
  return mean;
}

}  // namespace surface_texture_detail

using namespace surface_texture_detail;

SurfaceTextureSettings& surface_texture_settings() {
  return state().settings;
}

Renderer::CEmap& surface_light_set() {
  State& s = state();
  if (!s.lights) {
    s.lights.emplace();
    s.lights->init_lightvec();
    const float direction[3] = {0.5f, 0.5f, 0.70710677f};
    const float white[3] = {1.0f, 1.0f, 1.0f};
    s.lights->add_light(1.15f, direction, white, 5);
    s.lights->compute_map();
  }
  return *s.lights;
}

int16_t softening_margin(int32_t softness) {
  const int32_t k = softness >> 16;  // floor, also for negative values
  if (k <= 0) return 0;
  return int16_t(k <= 2 ? 2 * k : k + 2 * ((71 * k) / 100));
}

SofteningPasses softening_passes(int32_t softness) {
  const int32_t k = std::max<int32_t>(softness >> 16, 0);
  if (k < 3) return SofteningPasses{k, 0};
  const int32_t d = (71 * k) / 100;
  return SofteningPasses{d, d};
}

void soften_height_words(int32_t* words, const QDRect& area, const QDRect& rect, int32_t softness,
                         bool wrap) {
  HeightPlane plane;
  plane.area = area;
  plane.width = area.right - area.left;
  const size_t n = size_t(std::max(plane.width, 0)) * size_t(std::max(area.bottom - area.top, 0));
  if (n == 0) return;
  plane.words.assign(words, words + n);
  soften_height_plane(plane, rect, softness, wrap, nullptr);
  std::copy(plane.words.begin(), plane.words.end(), words);
}

void box_average_line(const int32_t* in, int32_t* out, int32_t length, int32_t window) {
  if (window <= 0 || length < window) return;
  const int32_t half = window / 2;
  int64_t sum = 0;
  for (int32_t i = 0; i < window; ++i) sum += in[i];
  for (int32_t i = half; i < length - half; ++i) {
    out[i] = int32_t(sum / window);
    if (i + window - half < length) sum += in[i + window - half] - in[i - half];
  }
}

void sum_gradient_row(const int16_t* h, const int16_t* p, int32_t count, float* sum) {
  float s = *sum;
  for (int32_t x = 0; x < count; ++x) {
    const int32_t dx = int32_t(h[x + 1]) - h[x], dy = int32_t(p[x]) - h[x];
    s += float(std::sqrt(double(dx * dx + dy * dy)));
  }
  *sum = s;
}

void surface_normal(int16_t dx, int16_t dy, float scale, int16_t normal[2]) {
  const float gx = scale * float(dx), gy = scale * float(dy);
  const float length = gx * gx + 1.0f + gy * gy;
  const auto r = float(1.0 / std::sqrt(double(length)));
  normal[0] = int16_t(std::trunc(gx * r * 4096.0f));
  normal[1] = int16_t(std::trunc(gy * r * 4096.0f));
}

void shade_surface_row(const Renderer::CEmap& lights, const int16_t* h, const int16_t* p,
                       uint32_t* colour, float scale, int32_t count) {
  const SurfaceTextureSettings& s = state().settings;
  uint8_t record[Renderer::kPhotvecentBytes];
  Renderer::make_photvecent(float(s.picture) / 4096.0f, 0.6f, float(s.shine) / 4096.0f * 0.25f,
                            record);
  for (int32_t x = 0; x < count; ++x) {
    int16_t normal[2];
    surface_normal(int16_t(h[x + 1] - h[x]), int16_t(p[x] - h[x]), scale, normal);
    const uint32_t px = colour[x];
    const uint16_t rgb[3] = {uint16_t(((px >> 16) & 0xFF) << 4), uint16_t(((px >> 8) & 0xFF) << 4),
                             uint16_t((px & 0xFF) << 4)};
    colour[x] = (px & 0xFF000000u) | (lights.xrender_shade(normal, record, rgb) & 0x00FFFFFFu);
  }
}

bool surface_height_row(picture* p, int32_t y, int32_t x, int32_t count, int16_t source,
                        int16_t* out, bool inverse) {
  TilePicture* plane = colour_plane_of(p);
  if (plane == nullptr || count < 0 || source < kSurfaceFromPaper ||
      source == kSurfaceFirstChannel - 1)
    return false;
  const bool wrap = p->wrap_on != 0;
  if (y < 0) y = wrap ? p->height - 1 : 0;
  if (y >= p->height) y = wrap ? y - p->height : p->height - 1;
  const int32_t n = count + 1;
  // Entries past the right edge: column 0 when wrapping, else the entry
  // before.
  const int32_t inside = std::clamp<int32_t>(p->width - x, 0, n);
  std::vector<uint32_t> pixels(size_t(n), 0);
  if (inside > 0 && !ReadPictureRow(plane, y, x, inside, pixels.data())) return false;
  // Every source but the picture's own pixels lies on the canvas.
  const int32_t cy = y + p->origin_v, cx = x + p->origin_h;
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> clone;
  if (source == kSurfaceFromPaper) {
    bytes.assign(size_t(n), 0);
    get_grain_row(int16_t(cy), int16_t(cx), int16_t(n), bytes.data());
  } else if (source == kSurfaceFromCloneDifference || source == kSurfaceFromCloneLuminance) {
    // Where the clone source writes nothing the picture's pixel stands in.
    clone = pixels;
    if (inside > 0) FetchCanvasSourceRow(int16_t(cy), int16_t(cx), int16_t(inside), clone.data());
  } else if (source >= kSurfaceFirstChannel) {
    canvas* document = dynamic_cast<canvas*>(p);
    if (document == nullptr) document = get_current_picture();
    const bw::effectsclassic::WeightSource channel =
        bw::effectsclassic::resolve_weight_source(document, source, p->origin_h, p->origin_v);
    if (channel.kind != bw::effectsclassic::WeightKind::kChannelBytes &&
        channel.kind != bw::effectsclassic::WeightKind::kTransparency)
      return false;
    bytes.assign(size_t(n), 0);
    if (inside > 0)
      bw::effectsclassic::fill_weight_row(channel, int16_t(y), int16_t(x), inside, pixels.data(),
                                          bytes.data());
  }
  for (int32_t i = 0; i < inside; ++i) {
    const uint32_t px = pixels[size_t(i)];
    int32_t v = 0;
    switch (source) {
      case kSurfaceFromPaper:
        v = inverse ? int32_t(bytes[size_t(i)]) - 255 : 255 - int32_t(bytes[size_t(i)]);
        break;
      case kSurfaceFromCloneDifference: {
        const uint32_t c = clone[size_t(i)];
        int32_t sum = 0;
        for (int shift = 0; shift < 24; shift += 8)
          sum += std::abs(int32_t((px >> shift) & 0xFF) - int32_t((c >> shift) & 0xFF));
        v = inverse ? 255 - sum / 3 : sum;
        break;
      }
      case kSurfaceFromLuminance:
      case kSurfaceFromCloneLuminance: {
        const int32_t lum = luminance(source == kSurfaceFromLuminance ? px : clone[size_t(i)]);
        v = inverse ? 255 - lum : lum;
        break;
      }
      default:
        v = inverse ? 255 - int32_t(bytes[size_t(i)]) : int32_t(bytes[size_t(i)]);
        break;
    }
    out[i] = int16_t(v);
  }
  for (int32_t i = std::max<int32_t>(inside, 0); i < n; ++i) {
    if (wrap) {
      int16_t first[2];
      if (x == 0 || !surface_height_row(p, y, 0, 0, source, first, inverse)) {
        out[i] = out[0];
      } else {
        out[i] = first[0];
      }
    } else {
      out[i] = i > 0 ? out[i - 1] : out[0];
    }
  }
  return true;
}

int16_t surface_corrected_source(canvas* document, int16_t source) {
  if (source == kSurfaceFromCloneDifference || source == kSurfaceFromCloneLuminance)
    return bw::effectsclassic::clone_source_available() ? source : kSurfaceFromPaper;
  if (source >= kSurfaceFirstChannel)
    return bw::effectsclassic::using_names_channel(document, source) ? source : kSurfaceFromPaper;
  if (source < kSurfaceFromPaper || source == kSurfaceFirstChannel - 1) return kSurfaceFromPaper;
  return source;
}

float apply_surface_texture_softened(picture* p, const QDRect& rect, int16_t amount, int16_t source,
                                     const float* normaliser, int32_t softness, bool inverse,
                                     SurfaceProgressProc progress,
                                     const SurfaceRunOptions& options) {
  if (p == nullptr || colour_plane_of(p) == nullptr || !reads_source(source)) return 0.0f;
  const QDRect r = clip_to_picture(rect, p);
  // An empty rectangle would divide the gradient sum by zero.
  if (empty(r)) return 0.0f;
  HeightPlane plane;
  // One row above and one column right of the extended rectangle as well:
  // the shading's differences reach them.
  QDRect extended = widen(r, softening_margin(softness));
  extended.top = int16_t(extended.top - 1);
  extended.right = int16_t(extended.right + 1);
  plane.area = clip_to_picture(extended, p);
  plane.width = plane.area.right - plane.area.left;
  const int32_t rows = plane.area.bottom - plane.area.top;
  std::vector<int16_t> line;
  try {
    plane.words.assign(size_t(plane.width) * size_t(rows), 0);
    line.resize(size_t(plane.width) + 1);
  } catch (const std::bad_alloc&) {
    show_alert(kAlertOutOfMemory);
    return 0.0f;
  }
  for (int32_t y = plane.area.top; y < plane.area.bottom; ++y) {
    if (!surface_height_row(p, y, plane.area.left, plane.width, source, line.data(), inverse))
      return 0.0f;
    for (int32_t i = 0; i < plane.width; ++i)
      plane.at(y, plane.area.left + i) = int32_t(line[size_t(i)]) * kStoredScale;
    if (progress_cancelled(progress, 0.25f * float(y - plane.area.top) / float(rows))) return 0.0f;
  }
  const bool whole = r.top == 0 && r.left == 0 && r.bottom == p->height && r.right == p->width;
  // A mask reads as unselected beyond the picture.
  const int32_t unselected = 255 * kStoredScale;
  soften_height_plane(plane, r, softness, whole && p->wrap_on != 0,
                      source >= kSurfaceFirstChannel ? &unselected : nullptr);
  const int32_t count = r.right - r.left;
  return measure_and_shade(p, r, amount, normaliser, progress, 0.25f, options,
                           [&](int32_t y, int16_t* out) {
                             stored_heights(plane, p, y, r.left, count, out);
                             return true;
                           });
}

float apply_surface_texture_direct(picture* p, const QDRect& rect, int16_t amount, int16_t source,
                                   const float* normaliser, bool inverse,
                                   SurfaceProgressProc progress, const SurfaceRunOptions& options) {
  if (p == nullptr || colour_plane_of(p) == nullptr || !reads_source(source)) return 0.0f;
  const QDRect r = clip_to_picture(rect, p);
  if (empty(r)) return 0.0f;
  const int32_t count = r.right - r.left;
  return measure_and_shade(p, r, amount, normaliser, progress, 0.0f, options,
                           [&](int32_t y, int16_t* out) {
                             return surface_height_row(p, y, r.left, count, source, out, inverse);
                           });
}

bool apply_surface_texture_to_picture(picture* p) {
  if (p == nullptr || colour_plane_of(p) == nullptr) return false;
  SurfaceTextureSettings& s = state().settings;
  canvas* document = dynamic_cast<canvas*>(p);
  s.source =
      surface_corrected_source(document != nullptr ? document : get_current_picture(), s.source);
  (void)surface_light_set();
  const QDRect bounds{0, 0, p->height, p->width};
  const float mean =
      s.softness > 0
          ? apply_surface_texture_softened(p, bounds, s.amount, s.source, &s.slope_normaliser,
                                           s.softness, s.inverse != 0, nullptr)
          : apply_surface_texture_direct(p, bounds, s.amount, s.source, &s.slope_normaliser,
                                         s.inverse != 0, nullptr);
  if (mean == 0.0f) return false;
  if (auto* doc = dynamic_cast<canvas*>(p)) {
    inval_view_rect(doc, bounds);
    MarkDocumentChanged(doc, true);
  }
  return true;
}

void reset_surface_texture_for_tests() {
  state() = State{};
}

}  // namespace fximage
