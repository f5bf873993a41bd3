#include "app/effects/image/CameraMotionBlur.h"

#include <omp.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/document/compositing/PointCompositing.h"
#include "app/document/compositing/SelectionRows.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/effects/classic/ColourEffectDialog.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/FieldDescriptions.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "app/tools/DocEventContext.h"
#include "app/views/EventDelegate.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "platform/os/threads.h"
#include "platform/toolbox/events.h"
#include "rip/FixedMath.h"
#include "rip/PicDB.h"
#include "rip/SubpixelSampling.h"
#include "rip/TilePictureRef.h"

namespace fximage {
namespace path_blur_detail {

using bw::effectsclassic::ChannelMode;
using bw::effectsclassic::EffectTarget;
using namespace bw::scriptcore;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

constexpr int16_t kUndoPathBlur = 259;  // the record type, as the undo kind
constexpr int32_t kRecordFixedBytes = 24;
constexpr int16_t kDialogId = 402;
constexpr int16_t kBiasSliderItem = 4;
constexpr int16_t kPreviewItem = 3;

PathBlurSettings& settings() {
  static PathBlurSettings s;
  return s;
}

// One pass over a target: how it is sampled and what each output pixel is.
struct Pass {
  SampleLayer source;
  bool weighted = false;
  bool inverted = false;  // the top byte holds opacity, not transparency
  bool channel = false;
  // Channel mode: the channel's samples in memory, as the target sees them.
  std::vector<uint8_t> samples;
  int32_t width = 0, height = 0;
  // B - P for every path point, in path order.
  std::vector<PathPoint> offsets;
};

// A channel sample between pixel centres on the 0..4080 scale, clamped at
// the edges as the colour samplers clamp.
int32_t channel_sample12(const Pass& p, int32_t x, int32_t y) {
  const int32_t sx = x - 0x8000, sy = y - 0x8000;
  int32_t ix = sx >> 16, iy = sy >> 16;
  int64_t fx = sx & 0xFFFF, fy = sy & 0xFFFF;
  if (ix < 0) ix = 0, fx = 0;
  if (iy < 0) iy = 0, fy = 0;
  if (ix >= p.width - 1) ix = std::max(p.width - 1, 0), fx = 0;
  if (iy >= p.height - 1) iy = std::max(p.height - 1, 0), fy = 0;
  const int32_t ix1 = std::min(ix + 1, p.width - 1), iy1 = std::min(iy + 1, p.height - 1);
  const auto at = [&p](int32_t cx, int32_t cy) {
    return int64_t(p.samples[size_t(cy) * size_t(p.width) + size_t(cx)]) * 16;
  };
  const int64_t top = at(ix, iy) * (65536 - fx) + at(ix1, iy) * fx;
  const int64_t bottom = at(ix, iy1) * (65536 - fx) + at(ix1, iy1) * fx;
  return int32_t((top * (65536 - fy) + bottom * fy + (int64_t(1) << 31)) >> 32);
}

// The output pixel from the sums of `count` 8.4 samples.
uint32_t colour_result(uint32_t own, int64_t r, int64_t g, int64_t b, int32_t count) {
  const auto channel = [count](int64_t sum) {
    return uint32_t(std::clamp<int64_t>(((sum + count / 2) / count + 8) >> 4, 0, 255));
  };
  return (own & 0xFF000000u) | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// Weighted mode: the colour sums are weighted by opacity, `w` sums it.
uint32_t weighted_result(bool inverted, int64_t r, int64_t g, int64_t b, int64_t w, int32_t count) {
  if ((w >> 6) == 0) return inverted ? 0u : 0xFF000000u;
  const int64_t d = w >> 6;
  const auto channel = [d](int64_t sum) {
    return uint32_t(std::clamp<int64_t>(((sum * 64 + d / 2) / d + 8) >> 4, 0, 255));
  };
  const auto a = uint32_t(std::clamp<int64_t>(((count / 2 + w) / count + 8) >> 4, 0, 255));
  const uint32_t top = inverted ? a : 255 - a;
  return top << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// The output pixel at (x, y) of the target; `own` is the pixel as the row
// holds it (its top byte, or its colour beside a channel's lane 0).
uint32_t blur_pixel(const Pass& p, int32_t x, int32_t y, uint32_t own) {
  const int32_t cx = (x << 16) + 0x8000, cy = (y << 16) + 0x8000;
  const auto count = int32_t(p.offsets.size());
  if (p.channel) {
    int64_t sum = 0;
    for (const PathPoint& o : p.offsets) sum += channel_sample12(p, cx + o.x, cy + o.y);
    const auto value = uint32_t(std::clamp<int64_t>(((sum + count / 2) / count + 8) >> 4, 0, 255));
    return (own & 0xFF000000u) | value;
  }
  if (p.weighted) {
    int64_t r = 0, g = 0, b = 0, w = 0;
    for (const PathPoint& o : p.offsets) {
      int16_t s[4] = {};
      sample_layer_argb12(&p.source, cx + o.x, cy + o.y, s);
      const int64_t weight = p.inverted ? s[3] : 4080 - s[3];
      r += (s[0] * weight + 2048) >> 12;
      g += (s[1] * weight + 2048) >> 12;
      b += (s[2] * weight + 2048) >> 12;
      w += weight;
    }
    return weighted_result(p.inverted, r, g, b, w, count);
  }
  int64_t r = 0, g = 0, b = 0;
  for (const PathPoint& o : p.offsets) {
    int16_t s[3] = {};
    sample_layer_rgb12(&p.source, cx + o.x, cy + o.y, s);
    r += s[0];
    g += s[1];
    b += s[2];
  }
  return colour_result(own, r, g, b, count);
}

bool weighted_mode(const EffectTarget& t, const SampleLayer& source) {
  return t.as_layer != nullptr && source.carries_transparency != 0 &&
         t.mode != ChannelMode::kChannel && layer_switches().preserve_transparency == 0;
}

// The pass for the current path and bias over target `t`; false without
// memory for the channel's samples.
bool make_pass(const EffectTarget& t, Pass* p) {
  const PathBlurSettings& s = settings();
  p->source = sample_layer_of(t.target);
  p->channel = t.mode == ChannelMode::kChannel && t.channel_plane != nullptr;
  p->weighted = weighted_mode(t, p->source);
  p->inverted = p->source.inverted_transparency != 0;
  const auto count = int32_t(s.path.size());
  const PathPoint bias = s.path[size_t(path_blur_bias_index(count, s.bias))];
  p->offsets.clear();
  for (const PathPoint& point : s.path) p->offsets.push_back({bias.x - point.x, bias.y - point.y});
  if (!p->channel) return true;
  p->width = t.target->width;
  p->height = t.target->height;
  try {
    p->samples.assign(size_t(p->width) * size_t(p->height), 0);
    std::vector<uint32_t> row(size_t(std::max(p->width, 1)));
    for (int32_t y = 0; y < p->height; ++y) {
      std::fill(row.begin(), row.end(), 0u);
      ReadByteRowIntoChannel(t.channel_plane, int16_t(y - t.channel_v), int16_t(-t.channel_h),
                             int16_t(p->width), row.data(), 0, false);
      for (int32_t x = 0; x < p->width; ++x)
        p->samples[size_t(y) * size_t(p->width) + size_t(x)] = uint8_t(row[size_t(x)]);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The colour and weighted passes read whole source rows once into a window
// in memory instead of sampling the tiles sample by sample. Along one
// output row every path point samples one pair of source rows at one
// fraction, and its columns at one fraction too, so the bilinear weights
// are the point's, not the pixel's; only the columns whose samples clamp at
// the plane's edge take the clamped position. The arithmetic is the colour
// samplers' own, so the bytes are the same as sample by sample.
class RowKernel {
 public:
  static constexpr int32_t kChunk = 256;  // columns per work item

  // False when the pass cannot run this way (channel mode, a pattern that
  // repeats, a plane under two pixels, positions beyond 32 bits, no memory
  // for the window): the per-pixel samplers run instead.
  bool prepare(const Pass& p, const QDRect& r) {
    const SampleLayer& s = p.source;
    const bool repeats =
        s.repeat_on != 0 && s.repeat_mode >= kRepeatPlain && s.repeat_mode <= kRepeatColumnsShifted;
    if (p.channel || repeats || s.colour == nullptr || s.width < 2 || s.height < 2 ||
        p.offsets.empty())
      return false;
    plane_ = s.colour;
    width_ = s.width;
    height_ = s.height;
    weighted_ = p.weighted;
    inverted_ = p.inverted;
    max_x_ = int64_t(width_) * 65536 - 0x10001;
    max_y_ = int64_t(height_) * 65536 - 0x10001;
    int64_t min_oy = p.offsets[0].y, max_oy = min_oy;
    points_.clear();
    for (const PathPoint& o : p.offsets) {
      // The per-pixel position is a 32-bit sum: keep to where it cannot wrap.
      const auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
      if (!fits((int64_t(r.left) << 16) + 0x8000 + o.x) ||
          !fits((int64_t(r.right) << 16) + 0x8000 + o.x) ||
          !fits((int64_t(r.top) << 16) + 0x8000 + o.y) ||
          !fits((int64_t(r.bottom) << 16) + 0x8000 + o.y))
        return false;
      Point q;
      q.ox = o.x;
      q.oy = o.y;
      q.dx = o.x >> 16;
      q.wx = (uint32_t(o.x) & 0xFFFF) >> 1;
      // Columns whose samples need no clamp: 0 <= x 65536 + ox <= max_x_.
      q.lo = int32_t(std::clamp<int64_t>(floor_div(int64_t(0xFFFF) - o.x, int64_t(65536)),
                                         INT16_MIN, INT16_MAX));
      q.hi = int32_t(
          std::clamp<int64_t>(floor_div(max_x_ - o.x, int64_t(65536)) + 1, INT16_MIN, INT16_MAX));
      points_.push_back(q);
      min_oy = std::min<int64_t>(min_oy, o.y);
      max_oy = std::max<int64_t>(max_oy, o.y);
    }
    // One output row reads at most this many source rows.
    capacity_ = int32_t(std::min<int64_t>(height_, ((max_oy - min_oy) >> 16) + 3));
    try {
      window_.assign(size_t(capacity_) * size_t(width_), 0);
      held_.assign(size_t(capacity_), -1);
      rows_.resize(points_.size());
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  // Reads the source rows output row y samples; false when one cannot be
  // read.
  bool load(int32_t y) {
    for (size_t k = 0; k < points_.size(); ++k) {
      const int64_t sy = std::clamp<int64_t>(int64_t(y) * 65536 + points_[k].oy, 0, max_y_);
      const auto top = int32_t(sy >> 16);
      const uint32_t* t = held(top);
      const uint32_t* b = held(top + 1);
      if (t == nullptr || b == nullptr) return false;
      rows_[k] = Rows{t, b, (uint32_t(sy) & 0xFFFF) >> 1};
    }
    return true;
  }

  // Columns [a, b) of the output row last loaded (b - a at most kChunk);
  // `out` holds the pixels as the row holds them and gets the results.
  void run(int32_t a, int32_t b, uint32_t* out) const {
    if (weighted_)
      run_as<true>(a, b, out);
    else
      run_as<false>(a, b, out);
  }

 private:
  struct Point {
    int32_t ox, oy;
    int32_t dx;   // whole columns
    uint32_t wx;  // 15-bit fraction
    int32_t lo, hi;
  };
  struct Rows {
    const uint32_t* top;
    const uint32_t* bottom;
    uint32_t wy;
  };

  const uint32_t* held(int32_t y) {
    uint32_t* slot = &window_[size_t(y % capacity_) * size_t(width_)];
    if (held_[size_t(y % capacity_)] != y) {
      if (!ReadPictureRow(plane_, y, 0, width_, slot)) return nullptr;
      held_[size_t(y % capacity_)] = y;
    }
    return slot;
  }

  template <bool Weighted>
  static void sample(uint32_t t0, uint32_t t1, uint32_t b0, uint32_t b1, uint32_t wx, uint32_t wy,
                     bool inverted, int32_t* acc, int32_t i) {
    const auto ch = [](uint32_t v, int s) { return int32_t((v >> s) & 0xFF); };
    const int32_t wx_ = int32_t(wx), wy_ = int32_t(wy);
    if constexpr (Weighted) {
      const auto lerp = [&](int s) {
        const int32_t l = ch(t0, s) * 16 + (((ch(b0, s) - ch(t0, s)) * wy_ + 1024) >> 11);
        const int32_t r = ch(t1, s) * 16 + (((ch(b1, s) - ch(t1, s)) * wy_ + 1024) >> 11);
        return l + (((r - l) * wx_ + 16384) >> 15);
      };
      const int32_t a = lerp(24);
      const int32_t weight = inverted ? a : 4080 - a;
      acc[i] += (lerp(16) * weight + 2048) >> 12;
      acc[kChunk + i] += (lerp(8) * weight + 2048) >> 12;
      acc[2 * kChunk + i] += (lerp(0) * weight + 2048) >> 12;
      acc[3 * kChunk + i] += weight;
    } else {
      const auto lerp = [&](int s) {
        const int32_t l = ch(t0, s) * 16 + (((ch(b0, s) - ch(t0, s)) * wy_) >> 11);
        const int32_t r = ch(t1, s) * 16 + (((ch(b1, s) - ch(t1, s)) * wy_) >> 11);
        return l + (((r - l) * wx_) >> 15);
      };
      acc[i] += lerp(16);
      acc[kChunk + i] += lerp(8);
      acc[2 * kChunk + i] += lerp(0);
    }
  }

  template <bool Weighted>
  void run_as(int32_t a, int32_t b, uint32_t* out) const {
    int32_t acc[4 * kChunk] = {};
    const bool inverted = inverted_;
    for (size_t k = 0; k < points_.size(); ++k) {
      const Point& q = points_[k];
      const Rows& rows = rows_[k];
      const int32_t e1 = std::clamp(q.lo, a, b), e2 = std::clamp(q.hi, e1, b);
      const auto clamped = [&](int32_t x) {
        const int64_t sx = std::clamp<int64_t>(int64_t(x) * 65536 + q.ox, 0, max_x_);
        const auto X = int32_t(sx >> 16);
        sample<Weighted>(rows.top[X], rows.top[X + 1], rows.bottom[X], rows.bottom[X + 1],
                         (uint32_t(sx) & 0xFFFF) >> 1, rows.wy, inverted, acc, x - a);
      };
      for (int32_t x = a; x < e1; ++x) clamped(x);
      const uint32_t* top = rows.top + q.dx;
      const uint32_t* bottom = rows.bottom + q.dx;
      for (int32_t x = e1; x < e2; ++x)
        sample<Weighted>(top[x], top[x + 1], bottom[x], bottom[x + 1], q.wx, rows.wy, inverted, acc,
                         x - a);
      for (int32_t x = e2; x < b; ++x) clamped(x);
    }
    const auto count = int32_t(points_.size());
    for (int32_t i = 0; i < b - a; ++i) {
      out[i] = Weighted
                   ? weighted_result(inverted, acc[i], acc[kChunk + i], acc[2 * kChunk + i],
                                     acc[3 * kChunk + i], count)
                   : colour_result(out[i], acc[i], acc[kChunk + i], acc[2 * kChunk + i], count);
    }
  }

  TilePicture* plane_ = nullptr;
  int32_t width_ = 0, height_ = 0, capacity_ = 0;
  bool weighted_ = false, inverted_ = false;
  int64_t max_x_ = 0, max_y_ = 0;
  std::vector<Point> points_;
  std::vector<Rows> rows_;
  std::vector<uint32_t> window_;
  std::vector<int32_t> held_;
};

// Weighted mode: a row outside the base rectangle reads the nearest row
// inside it, and every pixel outside it counts as empty.
void read_weighted_row(TilePicture* plane, const QDRect& r, const QDRect& o, int32_t y,
                       bool inverted, uint32_t* row) {
  const int32_t n = r.right - r.left;
  const int32_t from = std::clamp<int32_t>(y, o.top, o.bottom - 1);
  ReadPictureRow(plane, from, r.left, n, row);
  const uint32_t empty = inverted ? 0x00000000u : 0xFF000000u;
  const bool outside_row = y < o.top || y >= o.bottom;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = r.left + i;
    if (outside_row || x < o.left || x >= o.right) row[i] = (row[i] & 0x00FFFFFFu) | empty;
  }
}

// The pixel pass over `r` (its rows before any growth are `o`); the
// result goes to a scratch picture and is copied back after the last row.
Status path_blur_rect(const EffectTarget& t, const Pass& p, const QDRect& r, const QDRect& o) {
  const int32_t n = r.right - r.left, rows = r.bottom - r.top;
  if (n <= 0 || rows <= 0) return Status::success();
  TilePicture* plane = colour_plane_of(t.target);
  TilePictureRef scratch;
  scratch.Create(nullptr, t.target->width, t.target->height, int32_t(kTransparentFill), kPixelARGB,
                 0, 0.0, 0.0);
  std::vector<uint32_t> row, old;
  try {
    row.resize(size_t(n));
    old.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  if (plane == nullptr || !scratch.IsValid())
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  const auto cx = int16_t(r.left - t.channel_h);
  const int threads =
      omp_in_parallel() ? 1 : std::clamp(omp_get_max_threads(), 1, bw::platform::kMaxTeamThreads);
  const int team = std::max(1, std::min(threads, n / 64));
  RowKernel kernel;
  const bool fast = kernel.prepare(p, r);
  begin_progress(localized_string_or(400, 7, "Camera Motion Blur").UTF8CString());
  bool cancelled = false;
  for (int32_t y = r.top; y < r.bottom && !cancelled; ++y) {
    if (p.weighted)
      read_weighted_row(plane, r, o, y, p.inverted, row.data());
    else
      ReadPictureRow(plane, y, r.left, n, row.data());
    if (p.channel)
      ReadByteRowIntoChannel(t.channel_plane, int16_t(y - t.channel_v), cx, int16_t(n), row.data(),
                             0, false);
    if (!t.whole) old = row;
    // Each pixel reads only the unchanged source and its own slot, so the
    // row comes out the same at any thread count.
    if (fast && kernel.load(y)) {
      const int32_t chunks = (n + RowKernel::kChunk - 1) / RowKernel::kChunk;
      const int chunk_team = std::max(1, std::min(threads, chunks));
#pragma omp parallel for schedule(static) num_threads(chunk_team)
      for (int32_t c = 0; c < chunks; ++c) {
        const int32_t a = c * RowKernel::kChunk;
        const int32_t b = std::min(n, a + RowKernel::kChunk);
        kernel.run(r.left + a, r.left + b, row.data() + a);
      }
    } else {
#pragma omp parallel for schedule(static) num_threads(team)
      for (int32_t i = 0; i < n; ++i) row[size_t(i)] = blur_pixel(p, r.left + i, y, row[size_t(i)]);
    }
    if (!t.whole)
      blend_row_in_selection(t.target, int16_t(y), r.left, int16_t(n), row.data(), old.data(),
                             p.weighted);
    WritePictureRow(scratch.GetPicture(), y, r.left, n, row.data());
    if (update_progress(float(y - r.top + 1) / float(rows), true)) cancelled = true;
  }
  end_progress();
  if (cancelled) return Status::from_code(kVXErrUserCancelled);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    ReadPictureRow(scratch.GetPicture(), y, r.left, n, row.data());
    if (p.channel)
      WriteByteRowFromChannel(t.channel_plane, int16_t(y - t.channel_v), cx, int16_t(n), row.data(),
                              0, false);
    else
      WritePictureRow(plane, y, r.left, n, row.data());
  }
  return Status::success();
}

// Weighted mode spreads colour into empty pixels, so the rectangles grow by
// how far the path leaves its bias point.
void grow_by_path_extent(EffectTarget& t, const Pass& p, QDRect* work) {
  int32_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  bool first = true;
  for (const PathPoint& point : p.offsets) {
    // The sample lies at pixel + (B - P): the content moves by P - B.
    const int32_t x = -point.x, y = -point.y;
    if (first) {
      min_x = max_x = x;
      min_y = max_y = y;
      first = false;
    }
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  const auto ceil16 = [](int32_t v) { return std::max(0, (v + 0xFFFF) >> 16); };
  const int32_t top = ceil16(-min_y), left = ceil16(-min_x);
  const int32_t bottom = ceil16(max_y), right = ceil16(max_x);
  const auto outset = [&](QDRect q, int32_t h, int32_t w, int32_t dv, int32_t dh) {
    return QDRect{int16_t(std::max(dv, q.top - top)), int16_t(std::max(dh, q.left - left)),
                  int16_t(std::min(dv + h, q.bottom + bottom)),
                  int16_t(std::min(dh + w, q.right + right))};
  };
  layer* l = t.as_layer;
  if (!has_active_selection(t.document, nullptr))
    *work = outset(*work, t.target->height, t.target->width, 0, 0);
  l->bounds = outset(l->bounds, l->height, l->width, l->origin_v, l->origin_h);
}

Status apply(EffectTarget& t) {
  Pass p;
  if (!make_pass(t, &p)) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  const QDRect base = t.rect;
  QDRect r = t.rect;
  if (p.weighted) grow_by_path_extent(t, p, &r);
  if (r.bottom <= r.top || r.right <= r.left) return Status::success();
  const bool opened = t.as_layer != nullptr
                          ? save_floater_rect_for_undo(t.document, &r, kUndoPathBlur)
                          : save_rect_for_undo_ex(t.document, r, p.channel, kUndoPathBlur);
  if (!opened && t.document->undo_disabled == 0)
    return Status::alert(kAlertUndoFailed, kVXErrGeneral);
  Status done = path_blur_rect(t, p, r, base);
  if (!done.ok()) {
    if (opened) undo_command(true);
    inval_picture_rect(t.document, QDRect{0, 0, t.document->height, t.document->width});
    return done;
  }
  if (opened) finish_undo_entry();
  inval_picture_rect(t.document, QDRect{0, 0, t.document->height, t.document->width});
  MarkDocumentChanged(t.document, true);
  return Status::success();
}

void record_path_blur() {
  const PathBlurSettings& s = settings();
  const std::vector<uint8_t> data = pack_blur_path(s.path);
  std::vector<uint8_t> record(size_t(kRecordFixedBytes), 0);
  StoreBE16(record.data(), uint16_t(kRecordPathBlur));
  StoreBE32(record.data() + 4, uint32_t(kRecordFixedBytes + int32_t(data.size())));
  bw::platform::double_to_extended(s.bias, record.data() + 8);
  StoreBE32(record.data() + 20, uint32_t(data.size()));
  record.insert(record.end(), data.begin(), data.end());
  WriteScriptField(record.data(), int32_t(record.size()), kSwapRaw);
}

// --- The dialog --------------------------------------------------------------------

// A press on the document while the dialog is up draws a new path: the
// pointer is followed until the button goes up.
class VarBlurEventDelegate : public IEventDelegate {
 public:
  void HandleEvent(const DocEventContext& context) override {
    canvas* document = context.document != nullptr ? context.document : get_current_picture();
    if (document == nullptr) return;
    // The view's origin on the screen, so that later global positions map
    // into the picture as the press did.
    const int32_t origin_h = context.global_where.h - context.where.h;
    const int32_t origin_v = context.global_where.v - context.where.v;
    const auto to_picture = [document](int32_t h, int32_t v) {
      const LongPoint p = canvas_view_to_picture_fixed(document, QDPoint{int16_t(v), int16_t(h)});
      return PathPoint{p.x, p.y};
    };
    BlurPathTracker tracker(&settings().path);
    tracker.press(to_picture(context.where.h, context.where.v), context.where.h, context.where.v,
                  TickCount());
    bw::platform::MouseTrack track;
    track.h = context.global_where.h;
    track.v = context.global_where.v;
    while (bw::platform::track_mouse_location(&track)) {
      const int32_t h = track.h - origin_h, v = track.v - origin_v;
      tracker.offer(to_picture(h, v), h, v, TickCount());
      if (track.released) break;
    }
    tracker.release();
    bw::effectsclassic::colour_effect_dialog_changed();
  }
};

// The preview's rows through the blur as it stands.
struct PreviewState {
  int32_t bias_value = 0;
  EffectTarget target;
  Pass pass;
  bool ready = false;
};
PreviewState& preview() {
  static PreviewState p;
  return p;
}

void preview_changed() {
  PreviewState& p = preview();
  settings().bias = double(p.bias_value) / 65536.0;
  p.ready = make_pass(p.target, &p.pass);
}

void preview_row(uint32_t* row, int32_t count, int16_t y, int16_t x) {
  PreviewState& p = preview();
  if (!p.ready) preview_changed();
  if (!p.ready) return;
  if (p.pass.channel)
    ReadByteRowIntoChannel(p.target.channel_plane, int16_t(y - p.target.channel_v),
                           int16_t(x - p.target.channel_h), int16_t(count), row, 0, false);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t v = blur_pixel(p.pass, x + i, y, row[i]);
    if (p.pass.channel) v = (v & 0xFFu) * 0x010101u;
    row[i] = v;
  }
}

// The bias from the dialog (the path from presses on the document while it
// is up); false on Cancel, with the bias and the path as they were.
bool run_dialog(const EffectTarget& t, Status* status) {
  PathBlurSettings& s = settings();
  const PathBlurSettings kept = s;
  PreviewState& p = preview();
  p = PreviewState{};
  p.target = t;
  p.bias_value = int32_t(s.bias * 65536.0 + 0.5);
  static const bw::effectsclassic::ColourDialogSlider kSliders[] = {{.item = kBiasSliderItem,
                                                                     .value = &preview().bias_value,
                                                                     .minimum = 0,
                                                                     .maximum = 65536,
                                                                     .step = 655,
                                                                     .fallback = "Bias"}};
  VarBlurEventDelegate delegate;
  bw::effectsclassic::ColourDialogSpec spec;
  spec.resource_id = kDialogId;
  spec.title = localized_string_or(400, 5, "Camera Motion Blur").ToStdString();
  spec.sliders = kSliders;
  spec.preview_item = kPreviewItem;
  spec.changed = &preview_changed;
  spec.preview_row = &preview_row;
  spec.delegate = &delegate;
  const bool ok = bw::effectsclassic::run_colour_effect_dialog(spec, status);
  const int32_t bias_value = p.bias_value;
  p = PreviewState{};
  if (!ok) {
    s = kept;
    return false;
  }
  s.bias = double(bias_value) / 65536.0;
  return true;
}

// --- The script command ------------------------------------------------------------

bool fail_with_parse_error(ScriptLineContext* line, ScriptTextError fallback) {
  const int16_t code = script_parse_state().error;
  line->error = code != 0 ? code : int16_t(fallback);
  return false;
}

bool sound_size(int32_t size) {
  return size > 0 && size <= kMaxBlurPathBytes && size % 8 == 0;
}

bool parse_path_blur(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  const std::string text = line->line + '\r';
  const char* c = text.c_str() + line->cursor;
  double bias = 0;
  int32_t size = 0;
  script_parse_state().error = 0;
  if (!read_double_arg(&c, "bias", &bias, 0.0, 1.0) ||
      !read_int32_arg(&c, "size", &size, 0, 100000000) || !expect_end_of_line(&c))
    return fail_with_parse_error(line, ScriptTextError::kTextLeft);
  // The path holds 500 points: a larger or broken size reads as no path.
  if (!sound_size(size)) {
    line->detail = "size";
    return fail_script_line(line, ScriptTextError::kOutOfRange);
  }
  std::vector<uint8_t> data;
  if (!read_hex_data_lines(line, size_t(size), &data)) return false;
  if (records == nullptr) return true;
  std::vector<uint8_t> r(size_t(kRecordFixedBytes), 0);
  StoreBE16(r.data(), uint16_t(kRecordPathBlur));
  StoreBE32(r.data() + 4, uint32_t(kRecordFixedBytes + size));
  bw::platform::double_to_extended(bias, r.data() + 8);
  StoreBE32(r.data() + 20, uint32_t(size));
  r.insert(r.end(), data.begin(), data.end());
  records->insert(records->end(), r.begin(), r.end());
  return true;
}

// The record's bias and path; false for a record that is not one.
bool read_record(const uint8_t* bytes, size_t size, double* bias, int32_t* data_size) {
  if (bytes == nullptr || size < size_t(kRecordFixedBytes)) return false;
  *data_size = int32_t(LoadBE32(bytes + 20));
  if (*data_size < 0 || size_t(*data_size) != size - size_t(kRecordFixedBytes)) return false;
  *bias = bw::platform::extended_to_double(bytes + 8);
  return *bias >= 0.0 && *bias <= 1.0;
}

bool print_path_blur(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  double bias = 0;
  int32_t data_size = 0;
  if (!read_record(bytes, size, &bias, &data_size)) return false;
  char text[96];
  std::snprintf(text, sizeof text, "path_blur bias %8.5f size %" PRId32, bias, data_size);
  lines->push_back(text);
  write_hex_data_lines(bytes + kRecordFixedBytes, size_t(data_size), lines, 64);
  return true;
}

bool play_path_blur(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  double bias = 0;
  int32_t data_size = 0;
  if (!read_record(bytes, size, &bias, &data_size)) return false;
  PathBlurSettings& s = settings();
  if (!unpack_blur_path(bytes + kRecordFixedBytes, data_size, &s.path)) return false;
  s.bias = bias;
  // The run records itself once; the record is not written here as well.
  return played_ok(run_path_blur(false));
}

// The bias alone: the path's bytes are not the editor's.
bool describe_path_blur(const uint8_t* bytes, size_t size, int32_t base) {
  double bias = 0;
  int32_t data_size = 0;
  if (!read_record(bytes, size, &bias, &data_size)) return false;
  bw::scriptcore::describe_extended(134, base + 8, 0.0, 1.0);
  return true;
}

constexpr ScriptCommandDecl kPathBlurDecl = script_command(kRecordPathBlur, {},
                                                           {.parse = &parse_path_blur,
                                                            .print = &print_path_blur,
                                                            .describe = &describe_path_blur,
                                                            .play = &play_path_blur});

}  // namespace path_blur_detail

PathBlurSettings& path_blur_settings() {
  return path_blur_detail::settings();
}

int32_t path_blur_bias_index(int32_t count, double bias) {
  if (count <= 1) return 0;
  return std::clamp<int32_t>(int32_t(double(count - 1) * bias + 0.5), 0, count - 1);
}

// --- The tracker -------------------------------------------------------------------

void BlurPathTracker::append(PathPoint p) {
  if (int32_t(path_->size()) < kMaxBlurPathPoints) path_->push_back(p);
}

void BlurPathTracker::press(PathPoint at, int32_t pixel_h, int32_t pixel_v, uint32_t ticks) {
  ring_[0] = at;
  write_ = 1;
  count_ = 1;
  last_h_ = pixel_h;
  last_v_ = pixel_v;
  last_ticks_ = ticks;
}

void BlurPathTracker::offer(PathPoint at, int32_t pixel_h, int32_t pixel_v, uint32_t ticks) {
  if (count_ == 0) return;
  const auto dt = int16_t(ticks - last_ticks_);
  const int32_t dh = pixel_h - last_h_, dv = pixel_v - last_v_;
  const auto d2 = int16_t(dh * dh + dv * dv);
  if (!((dt >= 3 && d2 >= 2) || (dt < 3 && d2 >= 10))) return;
  last_ticks_ = ticks;
  last_h_ = pixel_h;
  last_v_ = pixel_v;
  ring_[write_] = at;
  write_ = (write_ + 1) & 3;
  ++count_;
  if (count_ == 2) {
    // The first sample after the press: the path restarts at the press.
    path_->assign(1, ring_[0]);
    return;
  }
  const PathPoint e2 = ring_[(write_ + 3) & 3];
  const PathPoint e1 = ring_[(write_ + 2) & 3];
  const PathPoint e0 = ring_[(write_ + 1) & 3];
  PathPoint copy = e1;
  const int32_t dx = e2.x - e0.x, dy = e2.y - e0.y;
  const int32_t length = int_distance(dx, dy);
  // E0 and E2 at one place give no chord: E1 is kept as it is.
  if (length != 0) {
    const auto ux = double(int32_t(65536.0 * double(dx) / double(length)));
    const auto uy = double(int32_t(65536.0 * double(dy) / double(length)));
    const auto across =
        int64_t(ux / 65536.0 * double(e1.y - e0.y)) - int64_t(uy / 65536.0 * double(e1.x - e0.x));
    if ((across < 0 ? -across : across) < 0x50000) {
      copy.x = int32_t((int64_t(e0.x) + 2 * int64_t(e1.x) + e2.x) >> 2);
      copy.y = int32_t((int64_t(e0.y) + 2 * int64_t(e1.y) + e2.y) >> 2);
    }
  }
  append(copy);
}

void BlurPathTracker::release() {
  if (count_ == 1) {
    // A click without a drag: the path is the press point alone.
    path_->assign(1, ring_[0]);
  } else if (count_ > 1) {
    append(ring_[(write_ + 3) & 3]);
  }
  count_ = 0;
}

// --- Packing -----------------------------------------------------------------------

std::vector<uint8_t> pack_blur_path(const std::vector<PathPoint>& path) {
  std::vector<uint8_t> out(path.size() * 8);
  for (size_t i = 0; i < path.size(); ++i) {
    bw::platform::StoreBE32(out.data() + 8 * i, uint32_t(path[i].x));
    bw::platform::StoreBE32(out.data() + 8 * i + 4, uint32_t(path[i].y));
  }
  return out;
}

bool unpack_blur_path(const uint8_t* bytes, int32_t size, std::vector<PathPoint>* path) {
  if (!path_blur_detail::sound_size(size) || bytes == nullptr) return false;
  path->clear();
  for (int32_t at = 0; at < size; at += 8)
    path->push_back(PathPoint{int32_t(bw::platform::LoadBE32(bytes + at)),
                              int32_t(bw::platform::LoadBE32(bytes + at + 4))});
  return true;
}

// --- The command -------------------------------------------------------------------

Status run_path_blur(bool interactive) {
  using namespace path_blur_detail;
  EffectTarget t;
  Status status;
  if (!bw::effectsclassic::resolve_effect_target(interactive, &t, &status))
    return status.ok() ? Status::from_code(kVXErrUserCancelled) : status;
  PathBlurSettings& s = settings();
  if (s.path.empty()) s.path.assign(1, PathPoint{});
  if (interactive) {
    Status dialog_status;
    if (!run_dialog(t, &dialog_status))
      return dialog_status.ok() ? Status::from_code(kVXErrUserCancelled) : dialog_status;
  }
  clear_user_cancelled();
  const bool recording = suspend_script_recording();
  Status done = apply(t);
  restore_script_recording(recording);
  clear_user_cancelled();
  if (done.ok()) record_path_blur();
  Quarn::Brushwerk::Menus::update_menus();
  return done;
}

void register_camera_motion_blur() {
  using namespace path_blur_detail;
  using Quarn::Brushwerk::Menus::EffectArguments;
  using Quarn::Brushwerk::Menus::EntryOutcome;
  register_script_command_decl(kPathBlurDecl);
  Quarn::Brushwerk::Menus::register_effect_entry_point(
      "camera_motion_blur_command", [](const EffectArguments& a) {
        const bool replay = a.count > 0 && a.values[0] != 0;
        const Status done = run_path_blur(!replay);
        if (done.cancelled()) return EntryOutcome::kCancelled;
        if (!done.ok()) show_status(done);
        return EntryOutcome::kDone;
      });
}

void reset_camera_motion_blur_for_tests() {
  path_blur_detail::settings() = {};
  path_blur_detail::preview() = {};
}

}  // namespace fximage
