#include "app/effects/image/DepthOfField.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/brushes/FalloffKernel.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/effects/classic/HlsShift.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace fximage {
namespace variable_blur_detail {

using bw::effectsclassic::WeightKind;
using bw::effectsclassic::WeightSource;

VariableBlurSettings& settings() {
  static VariableBlurSettings s;
  return s;
}

// A falloff kernel as the pass walks it: its rows of weights, and in each
// row the span of cells whose weight is not 0 (the others add nothing).
struct Kernel {
  int32_t extent = 0;  // cells -extent..extent from the centre
  int32_t side = 1;
  std::vector<int32_t> weights;
  // The same weights in 16 bits when every one fits (all kernels but the
  // smallest): the sums then take twice as many cells a step.
  std::vector<int16_t> weights16;
  std::vector<int32_t> first, last;  // per row, [first, last)
};

bool make_kernel(const FalloffKernel& k, Kernel* out) {
  out->extent = -k.top;
  out->side = k.width();
  try {
    out->weights = k.weights;
    out->first.assign(size_t(out->side), 0);
    out->last.assign(size_t(out->side), 0);
    if (*std::max_element(k.weights.begin(), k.weights.end()) <= INT16_MAX)
      out->weights16.assign(k.weights.begin(), k.weights.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t i = 0; i < out->side; ++i) {
    const int32_t* row = &out->weights[size_t(i) * size_t(out->side)];
    int32_t a = 0, b = out->side;
    while (a < b && row[a] == 0) ++a;
    while (b > a && row[b - 1] == 0) --b;
    out->first[size_t(i)] = a;
    out->last[size_t(i)] = b;
  }
  return true;
}

int64_t kernel_weight_bytes(const FalloffKernel& k) {
  return int64_t(k.width()) * k.height() * 4;
}

}  // namespace variable_blur_detail

// One pass's kernels, control source and source planes.
class variable_blur_detail::Engine {
 public:
  bool prepare(const FocusTarget& f, int32_t minimum, int32_t maximum, int16_t using_source,
               Status* status) {
    f_ = &f;
    *status = Status::success();
    if (!prepare_control(f, using_source)) {
      *status = Status::from_code(kVXErrNotSupported,
                                  "the control source names no channel of this document that "
                                  "gives values");
      return false;
    }
    *status = Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
    // Kernels of one radius are built once: several of the 256 share it.
    std::vector<FalloffKernel> built;
    std::map<int32_t, size_t> by_radius;
    int64_t bytes = 0;
    for (int32_t i = 0; i < 256; ++i) {
      const int32_t radius = variable_blur_radius(minimum, maximum, i);
      if (by_radius.count(radius) != 0) continue;
      FalloffKernel k;
      init_falloff_kernel(&k, radius);
      bytes += kernel_weight_bytes(k);
      by_radius[radius] = built.size();
      built.push_back(std::move(k));
    }
    if (TileManager* m = GetTileManager()) EnsureTileMemory(m, bytes);
    try {
      kernels_.resize(built.size());
      for (size_t k = 0; k < built.size(); ++k)
        if (!build_falloff_kernel_weights(&built[k]) || !make_kernel(built[k], &kernels_[k]))
          return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
    extent_ = 0;
    for (int32_t i = 0; i < 256; ++i) {
      const Kernel* k = &kernels_[by_radius[variable_blur_radius(minimum, maximum, i)]];
      by_index_[size_t(i)] = k;
      extent_ = std::max(extent_, k->extent);
    }
    *status = Status::success();
    return true;
  }

  // Rows [y0, y1) of the work rectangle into `rows` (the target's own
  // pixels on entry).
  bool run(int32_t y0, int32_t y1, uint32_t* rows) {
    const FocusTarget& f = *f_;
    const QDRect& r = f.work;
    const int32_t n = r.right - r.left, count = y1 - y0;
    const int32_t K = extent_;
    width_ = n + 2 * K;
    const int32_t band_height = count + 2 * K;
    const size_t cells = size_t(width_) * size_t(band_height);
    std::vector<uint32_t> line;
    try {
      for (auto& p : planes_) p.resize(cells);
      control_.resize(size_t(count) * size_t(n));
      line.resize(size_t(width_));
    } catch (const std::bad_alloc&) {
      return false;
    }
    const int planes = plane_count();
    bool ok = true;
    for (int32_t j = 0; j < band_height && ok; ++j) {
      ok = read_focus_source_row(f, y0 - K + j, r.left - K, width_, line.data());
      unpack(line.data(), size_t(j) * size_t(width_), planes);
      const int32_t y = y0 - K + j;
      if (y >= y0 && y < y1)
        fill_control(y, r.left, n, line.data() + K, &control_[size_t(y - y0) * size_t(n)]);
    }
    if (!ok) return false;
    const int team = focus_team_size(count, n);
#pragma omp parallel for schedule(dynamic, 1) num_threads(team)
    for (int32_t j = 0; j < count; ++j) {
      uint32_t* out = rows + size_t(j) * size_t(n);
      const uint8_t* control = &control_[size_t(j) * size_t(n)];
      switch (f.mode) {
        case FocusMode::kColour:
          colour_row(j, n, control, out);
          break;
        case FocusMode::kWeighted:
          weighted_row(j, n, control, out);
          break;
        case FocusMode::kChannel:
          single_row(j, n, control, out, false);
          break;
        case FocusMode::kTransparency:
          single_row(j, n, control, out, true);
          break;
      }
    }
    return true;
  }

  int32_t extent() const {
    return extent_;
  }

 private:
  int plane_count() const {
    switch (f_->mode) {
      case FocusMode::kColour:
        return 3;
      case FocusMode::kWeighted:
        return 4;
      default:
        return 1;
    }
  }

  // Planes 0..2 blue, green, red, 3 the top byte; one plane holds lane 0 (a
  // channel) or the top byte (the transparency entry). The bytes are kept
  // in 16 bits so that the sums multiply 16-bit pairs, which the vector
  // units do a pair at a time.
  void unpack(const uint32_t* line, size_t at, int planes) {
    const int32_t w = width_;
    if (planes == 1) {
      const int shift = f_->mode == FocusMode::kTransparency ? 24 : 0;
      int16_t* p = planes_[0].data() + at;
      for (int32_t i = 0; i < w; ++i) p[i] = int16_t((line[i] >> shift) & 0xFF);
      return;
    }
    int16_t* b = planes_[0].data() + at;
    int16_t* g = planes_[1].data() + at;
    int16_t* rr = planes_[2].data() + at;
    for (int32_t i = 0; i < w; ++i) {
      b[i] = int16_t(line[i] & 0xFF);
      g[i] = int16_t((line[i] >> 8) & 0xFF);
      rr[i] = int16_t((line[i] >> 16) & 0xFF);
    }
    if (planes == 4) {
      int16_t* t = planes_[3].data() + at;
      for (int32_t i = 0; i < w; ++i) t[i] = int16_t(line[i] >> 24);
    }
  }

  bool prepare_control(const FocusTarget& f, int16_t using_source) {
    using namespace bw::effectsclassic;
    canvas* document = f.t.document;
    if (using_source < kUsingUniform) return false;
    if (using_source >= kUsingFirstChannel && !using_names_channel(document, using_source))
      return false;
    const int32_t h = f.t.canvas_rect.left - f.t.rect.left;
    const int32_t v = f.t.canvas_rect.top - f.t.rect.top;
    source_ = resolve_weight_source(document, using_source, h, v);
    if (source_.kind == WeightKind::kUnusable) return false;
    document_channel_ = false;
    if (source_.kind == WeightKind::kChannelBytes) {
      const channel_entry* e =
          get_channel_by_index(document, using_source - (kUsingFirstChannel - 1), false);
      document_channel_ = e != nullptr && e->kind == kChannelMask;
      doc_width_ = document->width;
      doc_height_ = document->height;
      doc_wraps_ = document->wrap_on != 0;
    }
    return true;
  }

  // The control values of `count` pixels of row y from column x; `pixels`
  // the source row there.
  void fill_control(int32_t y, int32_t x, int32_t count, const uint32_t* pixels, uint8_t* out) {
    if (!document_channel_) {
      bw::effectsclassic::fill_weight_row(source_, int16_t(y), int16_t(x), count, pixels, out);
      return;
    }
    // A document channel is read at the canvas position, held to the
    // document's edges (or wrapped around a pattern).
    const auto place = [this](int32_t v, int32_t n) {
      if (doc_wraps_) return ((v % n) + n) % n;
      return std::clamp(v, 0, n - 1);
    };
    std::vector<uint8_t> row(size_t(std::max(doc_width_, 1)), 0);
    const int32_t cy = place(y + source_.plane_v, doc_height_);
    if (!GetPictureRowBytes(source_.plane, int16_t(cy), 0, int16_t(doc_width_), row.data(), false))
      std::fill(row.begin(), row.end(), uint8_t(0));
    for (int32_t i = 0; i < count; ++i)
      out[i] = row[size_t(place(x + i + source_.plane_h, doc_width_))];
  }

  // The first plane cell under kernel k's top-left for output pixel (j, i).
  size_t origin(const Kernel& k, int32_t j, int32_t i) const {
    return size_t(j + extent_ - k.extent) * size_t(width_) + size_t(i + extent_ - k.extent);
  }

  // The weighted sums of three planes over kernel k at plane cell `at`.
  // Weights and bytes are at most 2^16 and 255 and the weights sum to about
  // 2^16: 32-bit sums hold, in any order.
  template <typename Weight>
  void colour_sums(const Kernel& k, const Weight* weights, size_t at, int32_t* sums) const {
    const int16_t* pb = planes_[0].data() + at;
    const int16_t* pg = planes_[1].data() + at;
    const int16_t* pr = planes_[2].data() + at;
    int32_t sb = 0, sg = 0, sr = 0;
    for (int32_t row = 0; row < k.side; ++row) {
      const Weight* w = weights + size_t(row) * size_t(k.side);
      const size_t base = size_t(row) * size_t(width_);
      const int16_t *b = pb + base, *g = pg + base, *r = pr + base;
      const int32_t a = k.first[size_t(row)], e = k.last[size_t(row)];
#pragma omp simd reduction(+ : sb, sg, sr)
      for (int32_t c = a; c < e; ++c) {
        sb += int32_t(w[c]) * int32_t(b[c]);
        sg += int32_t(w[c]) * int32_t(g[c]);
        sr += int32_t(w[c]) * int32_t(r[c]);
      }
    }
    sums[0] = sb;
    sums[1] = sg;
    sums[2] = sr;
  }

  void colour_row(int32_t j, int32_t n, const uint8_t* control, uint32_t* out) const {
    for (int32_t i = 0; i < n; ++i) {
      const Kernel& k = *by_index_[size_t(255 - control[i])];
      const size_t at = origin(k, j, i);
      int32_t s[3];
      if (!k.weights16.empty())
        colour_sums(k, k.weights16.data(), at, s);
      else
        colour_sums(k, k.weights.data(), at, s);
      const auto round = [](int32_t v) { return uint32_t(((v + 0x8000) >> 16) & 0xFF); };
      out[i] = (out[i] & 0xFF000000u) | round(s[2]) << 16 | round(s[1]) << 8 | round(s[0]);
    }
  }

  void weighted_row(int32_t j, int32_t n, const uint8_t* control, uint32_t* out) const {
    const int16_t* pb = planes_[0].data();
    const int16_t* pg = planes_[1].data();
    const int16_t* pr = planes_[2].data();
    const int16_t* pt = planes_[3].data();
    const bool opacity = f_->opacity;
    for (int32_t i = 0; i < n; ++i) {
      const Kernel& k = *by_index_[size_t(255 - control[i])];
      const size_t at = origin(k, j, i);
      // A cell's share is at most 2^22 and the shares sum to about 2^22:
      // the products of 255 stay below 2^31.
      uint32_t sb = 0, sg = 0, sr = 0, total = 0, partial = 0;
      for (int32_t row = 0; row < k.side; ++row) {
        const int32_t* w = &k.weights[size_t(row) * size_t(k.side)];
        const size_t base = at + size_t(row) * size_t(width_);
        const int16_t *b = pb + base, *g = pg + base, *r = pr + base, *t = pt + base;
        const int32_t a = k.first[size_t(row)], e = k.last[size_t(row)];
        for (int32_t c = a; c < e; ++c) {
          const auto wc = uint32_t(w[c]);
          const uint32_t o = opacity ? t[c] : 255u - t[c];
          const uint32_t m = o == 255 ? wc << 6 : (wc * o * 257u) >> 10;
          partial |= uint32_t(wc != 0 && o != 255);
          sb += b[c] * m;
          sg += g[c] * m;
          sr += r[c] * m;
          total += m;
        }
      }
      FalloffWeightedSums s;
      s.r = sr;
      s.g = sg;
      s.b = sb;
      s.total = total;
      s.partial = partial != 0;
      out[i] = falloff_weighted_pixel(s, opacity);
    }
  }

  // One plane: a channel's samples into lane 0, or the transparency into
  // bits 24-31; the pixel's other bytes are kept.
  template <typename Weight>
  int32_t plane_sum(const Kernel& k, const Weight* weights, size_t at) const {
    const int16_t* p = planes_[0].data() + at;
    int32_t s = 0;
    for (int32_t row = 0; row < k.side; ++row) {
      const Weight* w = weights + size_t(row) * size_t(k.side);
      const int16_t* v = p + size_t(row) * size_t(width_);
      const int32_t a = k.first[size_t(row)], e = k.last[size_t(row)];
#pragma omp simd reduction(+ : s)
      for (int32_t c = a; c < e; ++c) s += int32_t(w[c]) * int32_t(v[c]);
    }
    return s;
  }

  void single_row(int32_t j, int32_t n, const uint8_t* control, uint32_t* out, bool top) const {
    for (int32_t i = 0; i < n; ++i) {
      const Kernel& k = *by_index_[size_t(255 - control[i])];
      const size_t at = origin(k, j, i);
      const int32_t s = !k.weights16.empty() ? plane_sum(k, k.weights16.data(), at)
                                             : plane_sum(k, k.weights.data(), at);
      const auto value = uint32_t(((s + 0x8000) >> 16) & 0xFF);
      out[i] = top ? (out[i] & 0x00FFFFFFu) | value << 24 : (out[i] & 0xFFFFFF00u) | value;
    }
  }

  const FocusTarget* f_ = nullptr;
  std::vector<Kernel> kernels_;
  const Kernel* by_index_[256] = {};
  int32_t extent_ = 0;
  int32_t width_ = 0;
  std::vector<int16_t> planes_[4];
  std::vector<uint8_t> control_;
  WeightSource source_;
  bool document_channel_ = false;
  int32_t doc_width_ = 0, doc_height_ = 0;
  bool doc_wraps_ = false;
};

VariableBlurSettings& variable_blur_settings() {
  return variable_blur_detail::settings();
}

int32_t variable_blur_radius(int32_t minimum, int32_t maximum, int32_t i) {
  return int32_t(int64_t(minimum) + ((int64_t(maximum - minimum) * i + 128) >> 8));
}

int64_t variable_blur_memory_estimate(int32_t width, int32_t limit) {
  int64_t largest = 0, sum = 0;
  for (int32_t i = 0; i < 256; ++i) {
    FalloffKernel k;
    init_falloff_kernel(&k, variable_blur_radius(65536, limit, i));
    const int64_t area = int64_t(k.width()) * k.height();
    largest = std::max(largest, area);
    sum += area;
  }
  return 9 * int64_t(width) + 4 * largest + 4 * sum;
}

int32_t variable_blur_slider_limit(int32_t width) {
  double limit = kVariableBlurMaxRadius;
  TileManager* m = GetTileManager();
  while (limit > 20.0 && m != nullptr &&
         !EnsureTileMemory(m, variable_blur_memory_estimate(width, int32_t(limit * 65536.0))))
    limit *= 0.9;
  return int32_t(limit * 65536.0);
}

VariableBlurPass::VariableBlurPass() : engine_(std::make_unique<variable_blur_detail::Engine>()) {}
VariableBlurPass::~VariableBlurPass() = default;

bool VariableBlurPass::prepare(const FocusTarget& f, int32_t minimum, int32_t maximum,
                               int16_t using_source, Status* status) {
  return engine_->prepare(f, minimum, maximum, using_source, status);
}

int32_t VariableBlurPass::extent() const {
  return engine_->extent();
}

bool VariableBlurPass::run(int32_t y0, int32_t y1, uint32_t* rows) {
  return engine_->run(y0, y1, rows);
}

}  // namespace fximage
