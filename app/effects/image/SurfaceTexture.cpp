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

// Heights (times 64) held row by row over `area`, in memory someone else
// owns.
struct HeightView {
  QDRect area{0, 0, 0, 0};
  int32_t width = 0;
  int32_t* words = nullptr;
  int32_t* row(int32_t y) const { return words + size_t(y - area.top) * size_t(width); }
};

// The extended rectangle and the heights over it (times 64), one run's work.
struct HeightPlane {
  QDRect area{0, 0, 0, 0};
  int32_t width = 0;
  std::vector<int32_t> words;
  int32_t& at(int32_t y, int32_t x) {
    return words[size_t(y - area.top) * size_t(width) + size_t(x - area.left)];
  }
  HeightView view() { return HeightView{area, width, words.data()}; }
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

// Where position s of a line spanning [lo, hi) reads from, by the
// softening's edge rules: wrapped when the picture wraps, else -1 (take
// `outside`) when it is given, else the nearest position.
int32_t edge_position(int32_t s, int32_t lo, int32_t hi, bool wrap, bool has_outside) {
  if (s >= lo && s < hi) return s;
  const int32_t span = hi - lo;
  if (wrap) return lo + ((s - lo) % span + span) % span;
  if (has_outside) return -1;
  return std::clamp(s, lo, hi - 1);
}

// Box passes read whole lines before writing any of them back: a row pass
// one row at a time, a column pass a block of columns at a time (rows of
// the block lie in one or two cache lines where a single column strides
// over the whole plane). The division of the window sums is exact in
// doubles (see box_average_line), which is what lets a block's columns run
// side by side.
constexpr int32_t kColumnBlock = 32;

// One box pass of radius d along the rows [first, last), each read over
// [from, to) of the columns.
void box_rows(const HeightView& plane, int32_t first, int32_t last, int32_t from, int32_t to,
              int32_t d, bool wrap, const int32_t* outside, std::vector<int32_t>& a,
              std::vector<int32_t>& b) {
  const QDRect& area = plane.area;
  const int32_t length = to - from;
  if (length <= 0) return;
  a.resize(size_t(length));
  b.resize(size_t(length));
  // The written columns: the full windows that lie inside the area.
  const int32_t out_lo = std::max<int32_t>(from + d, area.left);
  const int32_t out_hi = std::min<int32_t>(to - d, area.right);
  if (out_lo >= out_hi) return;
  const int32_t in_lo = std::max<int32_t>(from, area.left),
                in_hi = std::min<int32_t>(to, area.right);
  for (int32_t t = std::max<int32_t>(first, area.top); t < std::min<int32_t>(last, area.bottom);
       ++t) {
    int32_t* line = plane.row(t);
    const auto extend = [&](int32_t s) {
      const int32_t at = edge_position(s, area.left, area.right, wrap, outside != nullptr);
      a[size_t(s - from)] = at < 0 ? *outside : line[at - area.left];
    };
    for (int32_t s = from; s < in_lo; ++s) extend(s);
    std::copy(line + (in_lo - area.left), line + (in_hi - area.left), a.data() + (in_lo - from));
    for (int32_t s = in_hi; s < to; ++s) extend(s);
    box_average_line(a.data(), b.data(), length, 2 * d + 1);
    std::copy(b.data() + (out_lo - from), b.data() + (out_hi - from), line + (out_lo - area.left));
  }
}

// One box pass of radius d along the columns [first, last), each read over
// [from, to) of the rows.
void box_columns(const HeightView& plane, int32_t first, int32_t last, int32_t from, int32_t to,
                 int32_t d, bool wrap, const int32_t* outside, std::vector<int32_t>& block) {
  const QDRect& area = plane.area;
  const int32_t length = to - from, window = 2 * d + 1;
  if (length < window) return;
  const int32_t out_lo = std::max<int32_t>(from + d, area.top);
  const int32_t out_hi = std::min<int32_t>(to - d, area.bottom);
  const int32_t c0 = std::max<int32_t>(first, area.left), c1 = std::min<int32_t>(last, area.right);
  if (out_lo >= out_hi || c0 >= c1) return;
  block.resize(size_t(length) * kColumnBlock);
  const double divisor = window;
  for (int32_t c = c0; c < c1; c += kColumnBlock) {
    const int32_t n = std::min(kColumnBlock, c1 - c);
    const int32_t x = c - area.left;
    for (int32_t j = 0; j < length; ++j) {
      int32_t* cells = block.data() + size_t(j) * kColumnBlock;
      const int32_t at = edge_position(from + j, area.top, area.bottom, wrap, outside != nullptr);
      if (at < 0)
        std::fill(cells, cells + n, *outside);
      else
        std::copy(plane.row(at) + x, plane.row(at) + x + n, cells);
    }
    // Window sums of whole numbers below 2^53: exact in doubles.
    double sum[kColumnBlock] = {};
    for (int32_t j = 0; j < window; ++j) {
      const int32_t* cells = block.data() + size_t(j) * kColumnBlock;
      for (int32_t k = 0; k < kColumnBlock; ++k) sum[k] += double(cells[k]);
    }
    for (int32_t i = d; i < length - d; ++i) {
      const int32_t y = from + i;
      if (y >= out_lo && y < out_hi) {
        int32_t* out = plane.row(y) + x;
        for (int32_t k = 0; k < n; ++k) out[k] = int32_t(sum[k] / divisor);
      }
      if (i + d + 1 < length) {
        const int32_t* in = block.data() + size_t(i + d + 1) * kColumnBlock;
        const int32_t* gone = block.data() + size_t(i - d) * kColumnBlock;
        for (int32_t k = 0; k < kColumnBlock; ++k) sum[k] += double(in[k]) - double(gone[k]);
      }
    }
  }
}

void soften_height_plane(const HeightView& plane, const QDRect& rect, int32_t softness, bool wrap,
                         const int32_t* outside) {
  const int32_t k = softness >> 16;
  const SofteningPasses passes = softening_passes(softness);
  if (passes.first <= 0) return;
  const QDRect r1 = widen(rect, k), r2 = widen(r1, passes.first), r3 = widen(r2, passes.second);
  std::vector<int32_t> a, b;
  box_rows(plane, r1.top, r1.bottom, r2.left, r2.right, passes.first, wrap, outside, a, b);
  box_columns(plane, r2.left, r2.right, r2.top, r2.bottom, passes.first, wrap, outside, a);
  if (passes.second > 0) {
    box_rows(plane, r2.top, r2.bottom, r3.left, r3.right, passes.second, wrap, outside, a, b);
    box_columns(plane, r3.left, r3.right, r3.top, r3.bottom, passes.second, wrap, outside, a);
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
                         bool wrap, const int32_t* outside) {
  if (area.right <= area.left || area.bottom <= area.top) return;
  soften_height_plane(HeightView{area, area.right - area.left, words}, rect, softness, wrap,
                      outside);
}

void box_average_line(const int32_t* in, int32_t* out, int32_t length, int32_t window) {
  if (window <= 0 || length < window) return;
  const int32_t half = window / 2;
  // |sum| < 2^47 and window < 2^16: the double quotient lies within 2^-22 of
  // the exact one, nearer than any whole number it is not (1 / window), so
  // truncating it truncates the exact quotient; a double division runs
  // several times faster than a 64-bit one.
  const double divisor = window;
  int64_t sum = 0;
  for (int32_t i = 0; i < window; ++i) sum += in[i];
  for (int32_t i = half; i < length - half; ++i) {
    out[i] = int32_t(double(sum) / divisor);
    if (i + window - half < length) sum += int64_t(in[i + window - half]) - in[i - half];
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
  soften_height_plane(plane.view(), r, softness, whole && p->wrap_on != 0,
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
