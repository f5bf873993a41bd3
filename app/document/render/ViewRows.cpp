#include "app/document/render/ViewRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "app/document/model/DocumentDataSources.h"
#include "app/document/render/ReducedTiles.h"
#include "platform/os/threads.h"
#include "rip/BoxReduce.h"
#include "rip/CompositeMethods.h"
#include "rip/FixedMath.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/RIPGlobals.h"
#include "rip/Renderer.h"

namespace {

constexpr int64_t kBig = std::numeric_limits<int64_t>::max() / 4;

int64_t ceil_div(int64_t a, int64_t b) {
  return -floor_div(-a, b);
}

// The steps i for which lo <= p + i s < hi, as [a, b); false when none.
bool axis_range(int64_t p, int64_t s, int64_t lo, int64_t hi, int64_t* a, int64_t* b) {
  if (s == 0) {
    if (p < lo || p >= hi) return false;
    *a = -kBig;
    *b = kBig;
    return true;
  }
  if (s > 0) {
    *a = ceil_div(lo - p, s);
    *b = ceil_div(hi - p, s);
  } else {
    const int64_t t = -s;
    *a = ceil_div(p - hi + 1, t);
    *b = floor_div(p - lo, t) + 1;
  }
  return *a < *b;
}

// Source indexing, plain (position >> 16) or through the prefilter's
// reduction (position x den / num, relative to the reduced block's origin).
struct Axis {
  int32_t num = 1;
  int32_t den = 1;
  uint64_t inv = 0;  // ceil(2^32 / num): exact division of values below 2^16
  int32_t x0 = 0;
  int32_t y0 = 0;
};

Axis reduced_axis(const ViewReduction& r, int32_t x0, int32_t y0) {
  Axis a;
  a.num = r.num;
  a.den = r.den;
  a.inv = ((uint64_t(1) << 32) + uint64_t(r.num) - 1) / uint64_t(r.num);
  a.x0 = x0;
  a.y0 = y0;
  return a;
}

// floor(p x den / (num << 16)) for a position p >= 0 inside a tile.
inline int32_t reduce(const Axis& a, int32_t p) {
  const uint64_t v = uint64_t((int64_t(p) * a.den) >> 16);
  return int32_t((v * a.inv) >> 32);
}

template <bool R>
inline int32_t ix(const Axis& a, int32_t p) {
  if constexpr (R) return reduce(a, p) - a.x0;
  return p >> 16;
}
template <bool R>
inline int32_t iy(const Axis& a, int32_t p) {
  if constexpr (R) return reduce(a, p) - a.y0;
  return p >> 16;
}

// Whether a step of dx (16.16 source pixels) per band pixel moves one
// source pixel, or through the prefilter one reduced pixel: 100 %, or the
// reduction's own scale, where the column of pixel i is the first one's + i.
template <bool R>
inline bool unit_step(const Axis& a, int32_t dx) {
  if constexpr (R) return int64_t(dx) * a.den == (int64_t(a.num) << 16);
  return dx == 0x10000;
}

// Calls f(i, column, row) for n samples from (x, y), one loop per case.
template <bool R, class F>
inline void walk(int16_t kase, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t n,
                 const Axis& a, F&& f) {
  if (kase == 1) {
    const int32_t row = iy<R>(a, y);
    for (int32_t i = 0; i < n; ++i, x += dx) f(i, ix<R>(a, x), row);
  } else if (kase == 2) {
    const int32_t col = ix<R>(a, x);
    for (int32_t i = 0; i < n; ++i, y += dy) f(i, col, iy<R>(a, y));
  } else {
    for (int32_t i = 0; i < n; ++i, x += dx, y += dy) f(i, ix<R>(a, x), iy<R>(a, y));
  }
}

inline uint32_t preview(const ViewRowSettings& s, uint32_t p) {
  return (p & 0xFF000000u) | (uint32_t(s.preview_red[(p >> 16) & 0xFF]) << 16) |
         (uint32_t(s.preview_green[(p >> 8) & 0xFF]) << 8) | s.preview_blue[p & 0xFF];
}

inline uint32_t grey(uint32_t m) {
  return (m << 16) | (m << 8) | m;
}

inline uint32_t checker(int32_t h, int32_t v) {
  return (((h >> 3) + (v >> 3)) & 1) ? kCheckerDark : kCheckerLight;
}

inline uint32_t clamp_normal(int32_t v) {
  return uint32_t(std::clamp(v, -2047, 2047));
}

// Mode 13's normal of a depth gradient: the unit normal's across and down
// parts at 127 x 16, held to -2047..2047.
inline void impasto_normal(int32_t gx, int32_t gy, float k, int32_t* nxi, int32_t* nyi) {
  const float nx = float(gx) * k, ny = float(gy) * k;
  const float v = nx * nx + ny * ny + 1.0f;
  float r = 1.0f / std::sqrt(v);
  r = 0.5f * r * (3.0f - v * r * r);  // one Newton step
  r *= 127.0f;
  *nxi = int32_t(clamp_normal(int32_t(std::clamp(nx * r, -1.0e6f, 1.0e6f)) * 16));
  *nyi = int32_t(clamp_normal(int32_t(std::clamp(ny * r, -1.0e6f, 1.0e6f)) * 16));
}

constexpr uint32_t kHeightBits = 0xFFFFFF;

// shade_impasto_row when each band pixel steps one source pixel and there is
// a run shading: a tight scan finds where the gradient changes, and only
// there is the normal formed and compared. The runs handed over are the
// same: each ends where the normal changes.
void shade_impasto_unit_row(const ImpastoShading& sh, float k, const uint32_t* s,
                            const uint32_t* up, int32_t n, uint32_t* dst) {
  int32_t run_start = 0, run_nx = 0, run_ny = 0;
  int32_t nxi = 0, nyi = 0, prev_gx = 0, prev_gy = 0;
  bool have_gradient = false;
  // The gradient before the last and its normal: a ridge or a step is
  // crossed and the slope goes on as before.
  int32_t other_gx = 0, other_gy = 0, other_nx = 0, other_ny = 0;
  bool have_other = false;
  for (int32_t i = 0; i < n;) {
    const int32_t z = int32_t(s[i] & kHeightBits);
    const int32_t gx = int32_t(s[i - 1] & kHeightBits) - z;
    const int32_t gy = z - int32_t(up[i] & kHeightBits);
    const int32_t j = Renderer::impasto_gradient_end(s, up, i + 1, n, gx, gy);
    if (!have_gradient || gx != prev_gx || gy != prev_gy) {
      if (have_other && gx == other_gx && gy == other_gy) {
        std::swap(other_nx, nxi);
        std::swap(other_ny, nyi);
      } else {
        other_nx = nxi;
        other_ny = nyi;
        impasto_normal(gx, gy, k, &nxi, &nyi);
      }
      if (have_gradient) {
        other_gx = prev_gx;
        other_gy = prev_gy;
        have_other = true;
      }
      have_gradient = true;
      prev_gx = gx;
      prev_gy = gy;
    }
    if (i > run_start && (nxi != run_nx || nyi != run_ny)) {
      sh.shade_run(sh.map, run_nx, run_ny, sh.light, dst + run_start, i - run_start);
      run_start = i;
    }
    run_nx = nxi;
    run_ny = nyi;
    i = j;
  }
  if (n > run_start) sh.shade_run(sh.map, run_nx, run_ny, sh.light, dst + run_start, n - run_start);
}

// Mode 13 along one source row (a straight view): the normal is formed once
// for each run of pixels with the same gradient, and the pixels that share a
// normal go to the run shading together (or, without one, each pixel is
// shaded where its normal or colour differs from the last). The bytes are
// the per-pixel walk's.
void shade_impasto_row(const ImpastoShading& sh, float k, const uint32_t* row, int32_t stride,
                       int32_t x, int32_t dx, int32_t n, uint32_t* dst) {
  if (dx == 0x10000 && sh.shade_run) {
    const uint32_t* s = row + (x >> 16);
    shade_impasto_unit_row(sh, k, s, s - stride, n, dst);
    return;
  }
  bool have_gradient = false;
  int32_t prev_gx = 0, prev_gy = 0, nxi = 0, nyi = 0;
  int32_t run_start = 0, run_nx = 0, run_ny = 0;
  bool have_previous = false;
  int32_t prev_nx = 0, prev_ny = 0;
  uint32_t prev_in = 0, prev_out = 0;
  for (int32_t i = 0; i < n; ++i, x += dx) {
    const uint32_t* s = row + (x >> 16);
    const int32_t z = int32_t(s[0] & 0xFFFFFF);
    const int32_t gx = int32_t(s[-1] & 0xFFFFFF) - z;
    const int32_t gy = z - int32_t(s[-stride] & 0xFFFFFF);
    if (!have_gradient || gx != prev_gx || gy != prev_gy) {
      impasto_normal(gx, gy, k, &nxi, &nyi);
      have_gradient = true;
      prev_gx = gx;
      prev_gy = gy;
    }
    if (sh.shade_run) {
      if (i > run_start && (nxi != run_nx || nyi != run_ny)) {
        sh.shade_run(sh.map, run_nx, run_ny, sh.light, dst + run_start, i - run_start);
        run_start = i;
      }
      run_nx = nxi;
      run_ny = nyi;
      continue;
    }
    const uint32_t in = dst[i];
    if (have_previous && nxi == prev_nx && nyi == prev_ny && in == prev_in) {
      dst[i] = prev_out;
      continue;
    }
    const int32_t colour12[3] = {int32_t((in >> 16) & 0xFF) * 16, int32_t((in >> 8) & 0xFF) * 16,
                                 int32_t(in & 0xFF) * 16};
    prev_out = sh.shade(sh.map, nxi, nyi, sh.light, colour12);
    dst[i] = prev_out;
    have_previous = true;
    prev_nx = nxi;
    prev_ny = nyi;
    prev_in = in;
  }
  if (sh.shade_run && n > run_start)
    sh.shade_run(sh.map, run_nx, run_ny, sh.light, dst + run_start, n - run_start);
}

// The per-call state shared by the row loop and the modes.
struct RowState {
  const uint32_t* px = nullptr;
  int32_t stride = 0;
  const uint8_t* mask = nullptr;
  int32_t mask_stride = 0;
  const uint32_t* second = nullptr;
  Axis axis;
  // A straight view through the prefilter: the reduced column of each band
  // pixel of the call's rows (they are the same on every row), or null.
  const int32_t* columns = nullptr;
};

// The most band pixels of one call's rows given a column table.
constexpr int32_t kColumnTable = 1024;

// Calls f(i, column, row) for n samples from (x, y) as walk does, along a
// straight row through the call's column table from entry `from` when it
// has one.
template <bool R, class F>
inline void walk_row(const RowState& st, int16_t kase, int32_t x, int32_t y, int32_t dx, int32_t dy,
                     int32_t n, int32_t from, F&& f) {
  if constexpr (R) {
    if (kase == 1 && st.columns) {
      const int32_t row = iy<R>(st.axis, y);
      const int32_t* columns = st.columns + from;
      for (int32_t i = 0; i < n; ++i) f(i, columns[i], row);
      return;
    }
  }
  walk<R>(kase, x, y, dx, dy, n, st.axis, f);
}

// The clip rectangle in 16.16, its top and left extended by 2 pixels where
// they are at least 3.
IntRect clip_bounds(const QDRect& clip) {
  const int32_t top = clip.top >= 3 ? clip.top - 2 : clip.top;
  const int32_t left = clip.left >= 3 ? clip.left - 2 : clip.left;
  return IntRect{left * 0x10000, top * 0x10000, int32_t(clip.right) * 0x10000,
                 int32_t(clip.bottom) * 0x10000};
}

// Fits the span into the band and moves the position with it; false when
// nothing is left.
bool fit_span(QDRect* span, const QDRect& band, const fixed_xform& xf, LongPoint* pos) {
  const QDRect s = qd_rect_intersect(*span, band);
  if (qd_rect_empty(s)) return false;
  const int64_t dh = s.left - span->left, dv = s.top - span->top;
  pos->x = static_cast<int32_t>(pos->x + dh * xf.a + dv * xf.c);
  pos->y = static_cast<int32_t>(pos->y + dh * xf.b + dv * xf.d);
  *span = s;
  return true;
}

// A call's span fitted into its band, and the 16.16 source position of the
// span's top-left relative to the source's origin; false when nothing of the
// span is in the band.
template <typename Call>
bool place_span(const Call& c, QDRect* span, LongPoint* pos) {
  *span = c.span;
  *pos = c.position;
  if (!fit_span(span, c.band_rect, c.to_picture, pos)) return false;
  pos->x -= int32_t(c.origin.h) * 0x10000;
  pos->y -= int32_t(c.origin.v) * 0x10000;
  return true;
}

// The composite and depth modes: the run is gathered into the scratch in
// pieces the kernels take, then composited onto the band.
template <bool R>
void draw_composite_run(const ViewRowsCall& c, const RowState& st, const ViewRowSettings& settings,
                        int16_t kase, int32_t x, int32_t y, int32_t n, uint32_t* dst,
                        int32_t band_x, int32_t band_y, const uint32_t* straight) {
  const int32_t dx = c.to_picture.a, dy = c.to_picture.b;
  const Axis& a = st.axis;
  const uint32_t* px = st.px;
  const int32_t stride = st.stride;
  RIPGlobals* g = GetRIPGlobals();
  const CompositeKernel kernel = GetCompositeKernel(g);
  const bool pair = c.mode == kViewDepthCombine && st.second;
  const int32_t room = pair ? c.scratch_pixels / 2 : c.scratch_pixels;
  uint32_t* gathered = c.scratch;
  uint32_t* colour = c.scratch + room;
  for (int32_t done = 0; done < n;) {
    const int32_t k = std::min(n - done, std::min(room, int32_t(INT16_MAX)));
    const int32_t cx = static_cast<int32_t>(x + int64_t(done) * dx);
    const int32_t cy = static_cast<int32_t>(y + int64_t(done) * dy);
    uint32_t* out = dst + done;
    if (c.mode == kViewDepthAdd) {
      const uint32_t* from = gathered;
      if (straight) {
        from = straight + done;
      } else {
        walk<R>(kase, cx, cy, dx, dy, k, a,
                [&](int32_t i, int32_t col, int32_t row) { gathered[i] = px[row * stride + col]; });
      }
      Renderer::depth_composite_add(out, from, nullptr, 0, k);
    } else if (c.mode == kViewDepthCombine) {
      walk<R>(kase, cx, cy, dx, dy, k, a, [&](int32_t i, int32_t col, int32_t row) {
        gathered[i] = px[row * stride + col];
        if (pair) colour[i] = st.second[row * stride + col];
      });
      if (c.depth_method >= 0) {
        Renderer::depth_combine(c.depth_method, out, gathered, pair ? colour : nullptr, k);
      } else {
        Renderer::call_depth_combine_proc(out, gathered, pair ? colour : nullptr,
                                          Renderer::kDepthCombineParameter, k);
      }
    } else {
      const bool pv = c.mode == kViewPreviewComposite;
      const uint8_t* mask = st.mask;
      const int32_t ms = st.mask_stride;
      const uint32_t* from = gathered;
      if (straight && !pv && !mask) {
        from = straight + done;
      } else {
        walk_row<R>(st, kase, cx, cy, dx, dy, k, done, [&](int32_t i, int32_t col, int32_t row) {
          uint32_t p = px[row * stride + col];
          if (pv) p = preview(settings, p);
          if (mask) {
            const uint32_t t = p >> 24;
            if (t < 255) {
              const uint32_t m = mask[row * ms + col];
              p = (p & 0x00FFFFFFu) | ((255u - ((m * (255u - t)) >> 8)) << 24);
            }
          }
          gathered[i] = p;
        });
      }
      if (c.composite) {
        c.composite->draw(out, from, static_cast<int16_t>(k), band_x + done, band_y);
      } else {
        CallCompositePrologue(g, band_x + done, band_y);
        kernel(out, from, static_cast<int16_t>(k));
      }
    }
    done += k;
  }
}

// Impasto shades the band's colours by the depth's slope under them.
void draw_impasto_run(const ViewRowsCall& c, const RowState& st, int16_t kase, int32_t x, int32_t y,
                      int32_t n, uint32_t* dst) {
  const int32_t dx = c.to_picture.a, dy = c.to_picture.b;
  const Axis& a = st.axis;
  const uint32_t* px = st.px;
  const int32_t stride = st.stride;
  const ImpastoShading& sh = *c.shading;
  const float k = float(sh.depth_amount) * sh.depth_scale / 100.0f;
  if (kase == 1 && !c.general_walk) {
    shade_impasto_row(sh, k, px + iy<false>(a, y) * stride, stride, x, dx, n, dst);
    return;
  }
  bool have_previous = false;
  int32_t prev_gx = 0, prev_gy = 0;
  uint32_t prev_in = 0, prev_out = 0;
  walk<false>(kase, x, y, dx, dy, n, a, [&](int32_t i, int32_t col, int32_t row) {
    const uint32_t* s = px + row * stride + col;
    const int32_t z = int32_t(s[0] & 0xFFFFFF);
    const int32_t gx = int32_t(s[-1] & 0xFFFFFF) - z;
    const int32_t gy = z - int32_t(s[-stride] & 0xFFFFFF);
    const uint32_t in = dst[i];
    if (have_previous && gx == prev_gx && gy == prev_gy && in == prev_in) {
      dst[i] = prev_out;
      return;
    }
    int32_t nxi, nyi;
    impasto_normal(gx, gy, k, &nxi, &nyi);
    const int32_t colour12[3] = {int32_t((in >> 16) & 0xFF) * 16, int32_t((in >> 8) & 0xFF) * 16,
                                 int32_t(in & 0xFF) * 16};
    const uint32_t out = sh.shade(sh.map, nxi, nyi, sh.light, colour12);
    dst[i] = out;
    have_previous = true;
    prev_gx = gx;
    prev_gy = gy;
    prev_in = in;
    prev_out = out;
  });
}

template <bool R>
void draw_run(const ViewRowsCall& c, const RowState& st, const ViewRowSettings& settings,
              int16_t kase, int32_t x, int32_t y, int32_t n, uint32_t* dst, int32_t band_x,
              int32_t band_y) {
  const int32_t dx = c.to_picture.a, dy = c.to_picture.b;
  const Axis& a = st.axis;
  const uint32_t* px = st.px;
  const int32_t stride = st.stride;
  // When each band pixel steps one (reduced) source pixel along one row -- a
  // straight view at 100 %, or at the prefilter's own reduction -- the run
  // reads consecutive source pixels: they are copied, or handed to the
  // kernel, where they lie.
  const uint32_t* straight = nullptr;
  if (kase == 1 && unit_step<R>(a, dx)) straight = px + iy<R>(a, y) * stride + ix<R>(a, x);
  switch (c.mode) {
    case kViewCopy:
      if (straight) {
        std::memcpy(dst, straight, size_t(n) * 4);
        return;
      }
      if (R && kase == 1 && st.columns) {
        const uint32_t* row = px + iy<R>(a, y) * stride;
        for (int32_t i = 0; i < n; ++i) dst[i] = row[st.columns[i]];
        return;
      }
      walk<R>(kase, x, y, dx, dy, n, a,
              [&](int32_t i, int32_t col, int32_t row) { dst[i] = px[row * stride + col]; });
      return;
    case kViewChecker:
      for (int32_t i = 0; i < n; ++i) dst[i] = checker(band_x + i, band_y);
      return;
    case kViewPreview:
      walk_row<R>(st, kase, x, y, dx, dy, n, 0, [&](int32_t i, int32_t col, int32_t row) {
        dst[i] = preview(settings, px[row * stride + col]);
      });
      return;
    case kViewComposite:
    case kViewPreviewComposite:
    case kViewDepthAdd:
    case kViewDepthCombine:
      draw_composite_run<R>(c, st, settings, kase, x, y, n, dst, band_x, band_y, straight);
      return;
    case kViewImpasto:
      draw_impasto_run(c, st, kase, x, y, n, dst);
      return;
    default:
      return;
  }
}

// Band rows ahead whose source row is prefetched in a straight view.
constexpr int32_t kRowsAhead = 6;
// Reduced rows ahead whose source rows the prefilter asks for.
constexpr int32_t kReducedRowsAhead = 4;

// Asks for the cache lines of n words from p.
inline void prefetch_words(const uint32_t* p, int64_t n) {
  if (n > 0) bw::platform::prefetch_lines(p, size_t(n) * sizeof(uint32_t));
}

template <bool R>
void draw_rows(const ViewRowsCall& c, const RowState& st, const QDRect& span, LongPoint pos,
               const IntRect& bounds) {
  const ViewRowSettings& settings = view_row_settings();
  const fixed_xform& xf = c.to_picture;
  const int32_t band_width = c.band_rect.right - c.band_rect.left;
  int32_t x = pos.x, y = pos.y;
  if (xf.b == 0 && xf.c == 0) {
    // A straight view: every row starts at the same source column and steps
    // along one source row, so the columns are clipped once for the span and
    // a row is drawn or not by its source row alone.
    const ViewSpanClip k = clip_view_span(span.left, span.right, x, bounds.top, xf.a, 0, bounds);
    if (k.count <= 0) return;
    const int32_t sx = static_cast<int32_t>(x + int64_t(k.first - span.left) * xf.a);
    uint32_t* dst =
        c.band + int64_t(span.top - c.band_rect.top) * band_width + (k.first - c.band_rect.left);
    // The source row a few band rows on is asked for while this one is
    // drawn (memory reads, not the drawing, bound a straight redraw).
    const int64_t ahead = int64_t(xf.d) * kRowsAhead;
    const int64_t first_col = int64_t(sx) >> 16;
    const int64_t last_col = (int64_t(sx) + int64_t(k.count - 1) * xf.a) >> 16;
    const int64_t col0 = std::min(first_col, last_col);
    const int64_t cols = std::max(first_col, last_col) - col0 + 1;
    // Through the prefilter, the reduced column of each pixel is found once
    // for all rows (unless each pixel steps one reduced column).
    RowState with_columns = st;
    int32_t columns[R ? kColumnTable : 1];
    if constexpr (R) {
      const Axis& a = st.axis;
      if (k.count <= kColumnTable && !unit_step<R>(a, xf.a)) {
        for (int32_t i = 0; i < k.count; ++i) {
          columns[i] = ix<R>(a, static_cast<int32_t>(sx + int64_t(i) * xf.a));
        }
        with_columns.columns = columns;
      }
    }
    // The reduced source's columns a row reads (a kept reduced tile is read
    // from memory like the tile at 100 %; the call's own is in the cache).
    int64_t read_col0 = col0, read_cols = cols;
    if constexpr (R) {
      const int32_t a0 = ix<R>(st.axis, static_cast<int32_t>(col0 << 16));
      const int32_t a1 = ix<R>(st.axis, static_cast<int32_t>((col0 + cols - 1) << 16));
      read_col0 = a0;
      read_cols = a1 - a0 + 1;
    }
    // A layer pass at 100 % (or at the reduction's own scale) with neither
    // preview nor mask: each row's source pixels go to the pass's kernel
    // where they lie (draw_run's straight composite, without its set-up on
    // every row).
    const bool direct = c.mode == kViewComposite && c.composite && !st.mask && st.px &&
                        k.kase == 1 && unit_step<R>(st.axis, xf.a) && k.count <= INT16_MAX;
    for (int32_t v = span.top; v < span.bottom; ++v, y += xf.d, dst += band_width) {
      if (y < bounds.top || y >= bounds.bottom) continue;
      const int64_t next = y + ahead;
      if (st.px && next >= bounds.top && next < bounds.bottom) {  // the checkerboard has none
        prefetch_words(st.px + iy<R>(st.axis, static_cast<int32_t>(next)) * st.stride + read_col0,
                       read_cols);
      }
      if (direct) {
        c.composite->draw(dst, st.px + iy<R>(st.axis, y) * st.stride + ix<R>(st.axis, sx),
                          static_cast<int16_t>(k.count), k.first, v);
        continue;
      }
      draw_run<R>(c, with_columns, settings, k.kase, sx, y, k.count, dst, k.first, v);
    }
    return;
  }
  for (int32_t v = span.top; v < span.bottom; ++v, x += xf.c, y += xf.d) {
    const ViewSpanClip k = clip_view_span(span.left, span.right, x, y, xf.a, xf.b, bounds);
    if (k.count <= 0) continue;
    const int64_t skip = k.first - span.left;
    const int32_t sx = static_cast<int32_t>(x + skip * xf.a);
    const int32_t sy = static_cast<int32_t>(y + skip * xf.b);
    uint32_t* dst =
        c.band + int64_t(v - c.band_rect.top) * band_width + (k.first - c.band_rect.left);
    draw_run<R>(c, st, settings, k.kase, sx, sy, k.count, dst, k.first, v);
  }
}

// One output of the prefilter, pixel by pixel: the block of n x n source
// pixels from (sx0, sy0), every read clamped to the source; the byte plane's
// mean into *mask_out when there is one.
// The sums of one block of the prefilter: each colour channel weighted by
// the pixel's opacity (every pixel counts fully when transparency is
// ignored), the transparencies and the mask bytes.
struct BlockSums {
  uint32_t w = 0, r = 0, g = 0, b = 0, t = 0, m = 0;
  void add(uint32_t p, bool ignore_transparency) {
    const uint32_t pt = p >> 24;
    const uint32_t pw = ignore_transparency ? 255u : 255u - pt;
    w += pw;
    r += pw * ((p >> 16) & 0xFF);
    g += pw * ((p >> 8) & 0xFF);
    b += pw * (p & 0xFF);
    t += pt;
  }
};

uint32_t prefilter_block(const uint32_t* source, int32_t row_length, int32_t rows, int32_t block,
                         int32_t sx0, int32_t sy0, bool ignore_transparency, const uint8_t* mask,
                         int32_t mask_row_length, uint8_t* mask_out) {
  const uint32_t cells = uint32_t(block * block);
  BlockSums sum;
  for (int32_t j = 0; j < block; ++j) {
    const int32_t sy = std::clamp(sy0 + j, 0, rows - 1);
    const uint32_t* row = source + int64_t(sy) * row_length;
    const uint8_t* mrow = mask ? mask + int64_t(sy) * mask_row_length : nullptr;
    for (int32_t i = 0; i < block; ++i) {
      const int32_t sx = std::clamp(sx0 + i, 0, row_length - 1);
      sum.add(row[sx], ignore_transparency);
      if (mrow) sum.m += mrow[sx];
    }
  }
  if (mask_out) *mask_out = uint8_t((sum.m + cells / 2) / cells);
  if (!sum.w) return 0xFFFFFFFFu;
  const uint32_t h = sum.w / 2;
  return (((sum.t + cells / 2) / cells) << 24) | (((sum.r + h) / sum.w) << 16) |
         (((sum.g + h) / sum.w) << 8) | ((sum.b + h) / sum.w);
}

// n / d truncated, through a reciprocal of d and one correction step
// (exact for the sums of the prefilter).
inline uint32_t divide(uint32_t n, uint32_t d, double inverse) {
  uint32_t q = static_cast<uint32_t>(double(n) * inverse);
  if (uint64_t(q + 1) * d <= n) {
    ++q;
  } else if (uint64_t(q) * d > n) {
    --q;
  }
  return q;
}

}  // namespace

ViewSpanClip clip_view_span(int32_t start, int32_t end, int32_t x, int32_t y, int32_t dx,
                            int32_t dy, const IntRect& b) {
  ViewSpanClip out;
  out.kase = dy == 0 ? 1 : (dx == 0 ? 2 : 0);
  const int64_t n = int64_t(end) - start;
  if (n <= 0) return out;
  int64_t ax, bx, ay, by;
  if (!axis_range(x, dx, b.left, b.right, &ax, &bx)) return out;
  if (!axis_range(y, dy, b.top, b.bottom, &ay, &by)) return out;
  const int64_t first = std::max<int64_t>({0, ax, ay});
  const int64_t last = std::min<int64_t>({n, bx, by});
  if (last <= first) return out;
  out.first = static_cast<int32_t>(start + first);
  out.count = static_cast<int32_t>(last - first);
  return out;
}

ViewReduction view_reduction_for_scale(int32_t view_scale) {
  ViewReduction r;
  if (view_scale <= 0) return r;
  const int64_t o = (int64_t(1) << 32) / view_scale;
  if (o < 0x14000) return r;
  if (o < 0x18000) return ViewReduction{5, 4};
  if (o < 0x20000) return ViewReduction{3, 2};
  static constexpr int16_t kBox[17] = {2, 2, 2, 3, 4, 5, 6, 6, 8, 8, 10, 10, 12, 12, 12, 12, 16};
  const int64_t whole = std::min<int64_t>(o >> 16, 16);
  return ViewReduction{kBox[whole], 1};
}

void prefilter_source(const uint32_t* source, int32_t row_length, int32_t rows,
                      const ViewReduction& r, int32_t rx0, int32_t ry0, int32_t rx1, int32_t ry1,
                      bool ignore_transparency, uint32_t* out, const uint8_t* mask,
                      int32_t mask_row_length, uint8_t* mask_out) {
  if (rx1 <= rx0 || ry1 <= ry0 || row_length <= 0 || rows <= 0) return;
  const bool box = r.box();
  const int32_t block = box ? r.num : 2;
  if (block > box_reduce::kMaxBlock) {
    prefilter_source_reference(source, row_length, rows, r, rx0, ry0, rx1, ry1, ignore_transparency,
                               out, mask, mask_row_length, mask_out);
    return;
  }
  const int32_t width = rx1 - rx0;
  const bool with_mask = mask && mask_out;
  auto start = [&](int32_t i) { return box ? i * r.num : (i * r.num) / r.den; };
  // The outputs [whole0, whole1) whose blocks lie inside the source's row
  // length: their rows go through the reduction rows, rows clamped to the
  // source as the pixel-by-pixel reads are (a clamp inside changes nothing).
  // Outputs outside that span, at the left and right edges, go pixel by pixel.
  const int32_t last_inside =
      box ? row_length / block
          : int32_t(ceil_div(int64_t(row_length - 1) * r.den, r.num));  // start(i) + 2 <= length
  const int32_t whole0 = std::clamp(0, rx0, rx1);
  const int32_t whole1 = std::clamp(last_inside, whole0, rx1);
  const uint32_t* rows_of_block[box_reduce::kMaxBlock];
  const uint8_t* mask_rows[box_reduce::kMaxBlock];
  for (int32_t ry = ry0; ry < ry1; ++ry) {
    const int32_t sy0 = start(ry);
    uint32_t* o = out + int64_t(ry - ry0) * width;
    uint8_t* mo = with_mask ? mask_out + int64_t(ry - ry0) * width : nullptr;
    for (int32_t j = 0; j < block; ++j) {
      const int32_t sy = std::clamp(sy0 + j, 0, rows - 1);
      rows_of_block[j] = source + int64_t(sy) * row_length;
      if (with_mask) mask_rows[j] = mask + int64_t(sy) * mask_row_length;
    }
    if (whole1 > whole0) {
      // The source rows of a reduced row a few on are asked for first.
      const int32_t next0 = start(ry + kReducedRowsAhead);
      const int32_t next1 = next0 + block;
      const int32_t c0 = start(whole0), c1 = std::min(row_length, start(whole1 - 1) + block);
      for (int32_t sy = std::max({next0, sy0 + block, 0}); sy < std::min(next1, rows); ++sy)
        prefetch_words(source + int64_t(sy) * row_length + c0, c1 - c0);
      if (box) {
        box_reduce::reduce_row(rows_of_block, block, whole0 * block, whole1 - whole0,
                               ignore_transparency, o + (whole0 - rx0));
        if (with_mask)
          box_reduce::reduce_bytes_row(mask_rows, block, whole0 * block, whole1 - whole0,
                                       mo + (whole0 - rx0));
      } else {
        box_reduce::reduce_pairs_row(rows_of_block, row_length, r.num, r.den, whole0,
                                     whole1 - whole0, ignore_transparency, o + (whole0 - rx0));
        if (with_mask)
          box_reduce::reduce_byte_pairs_row(mask_rows, row_length, r.num, r.den, whole0,
                                            whole1 - whole0, mo + (whole0 - rx0));
      }
    }
    for (int32_t rx = rx0; rx < rx1; ++rx) {
      if (rx == whole0 && whole1 > whole0) {
        rx = whole1 - 1;
        continue;
      }
      o[rx - rx0] = prefilter_block(source, row_length, rows, block, start(rx), sy0,
                                    ignore_transparency, with_mask ? mask : nullptr,
                                    mask_row_length, with_mask ? mo + (rx - rx0) : nullptr);
    }
  }
}

void prefilter_source_reference(const uint32_t* source, int32_t row_length, int32_t rows,
                                const ViewReduction& r, int32_t rx0, int32_t ry0, int32_t rx1,
                                int32_t ry1, bool ignore_transparency, uint32_t* out,
                                const uint8_t* mask, int32_t mask_row_length, uint8_t* mask_out) {
  const int32_t block = r.box() ? r.num : 2;
  const uint32_t cells = uint32_t(block * block);
  const int32_t width = rx1 - rx0;
  const double cells_inverse = 1.0 / double(cells);
  uint32_t last_w = 0;
  double w_inverse = 0.0;
  auto start = [&](int32_t i) { return r.box() ? i * r.num : (i * r.num) / r.den; };
  for (int32_t ry = ry0; ry < ry1; ++ry) {
    const int32_t sy0 = start(ry);
    for (int32_t rx = rx0; rx < rx1; ++rx) {
      const int32_t sx0 = start(rx);
      BlockSums sum;
      const bool inside = sx0 >= 0 && sy0 >= 0 && sx0 + block <= row_length && sy0 + block <= rows;
      for (int32_t j = 0; j < block; ++j) {
        const int32_t sy = inside ? sy0 + j : std::clamp(sy0 + j, 0, rows - 1);
        const uint32_t* row = source + int64_t(sy) * row_length;
        const uint8_t* mrow = mask ? mask + int64_t(sy) * mask_row_length : nullptr;
        for (int32_t i = 0; i < block; ++i) {
          const int32_t sx = inside ? sx0 + i : std::clamp(sx0 + i, 0, row_length - 1);
          sum.add(row[sx], ignore_transparency);
          if (mrow) sum.m += mrow[sx];
        }
      }
      uint32_t result = 0xFFFFFFFFu;
      if (sum.w) {
        if (sum.w != last_w) {
          last_w = sum.w;
          w_inverse = 1.0 / double(sum.w);
        }
        const uint32_t h = sum.w / 2;
        result = (divide(sum.t + cells / 2, cells, cells_inverse) << 24) |
                 (divide(sum.r + h, sum.w, w_inverse) << 16) |
                 (divide(sum.g + h, sum.w, w_inverse) << 8) | divide(sum.b + h, sum.w, w_inverse);
      }
      out[int64_t(ry - ry0) * width + (rx - rx0)] = result;
      if (mask && mask_out) {
        mask_out[int64_t(ry - ry0) * width + (rx - rx0)] =
            uint8_t(divide(sum.m + cells / 2, cells, cells_inverse));
      }
    }
  }
}

namespace {

// Whether the call can be drawn at all: a view mode, a band, the source the
// mode reads and the scratch it gathers into.
bool view_rows_call_valid(const ViewRowsCall& c) {
  const int16_t mode = c.mode;
  if (mode < 0 || mode > kViewImpasto || (mode >= kMaskGrey && mode <= kMaskTintInverse)) {
    return false;
  }
  if (!c.band) return false;
  if (mode != kViewChecker && !c.source) return false;
  if (mode == kViewImpasto && (!c.shading || !c.shading->shade)) return false;
  const bool needs_scratch = mode == kViewComposite || mode == kViewPreviewComposite ||
                             mode == kViewDepthAdd || mode == kViewDepthCombine;
  return !needs_scratch ||
         (c.scratch && c.scratch_pixels >= (mode == kViewDepthCombine && c.second ? 2 : 1));
}

// A reduced view of high quality reads a reduced copy of the source: the
// tile's kept copy, or the prefiltered pixels the clip can reach. False when
// neither is at hand, and the rows are drawn from the source itself.
bool draw_reduced_rows(const ViewRowsCall& c, RowState st, const QDRect& span, const LongPoint& pos,
                       const IntRect& bounds, const ViewReduction& red,
                       const ViewRowSettings& settings) {
  const int16_t mode = c.mode;
  const bool want_mask = st.mask != nullptr;
  const bool ignore_transparency = mode == kViewCopy || mode == kViewPreview;
  if (c.source_tile && !want_mask && c.source == c.source_tile->pixels &&
      c.row_length == kTileSize && c.source_rows == kTileSize && settings.keep_reduced_tiles) {
    if (auto copy = reduced_tile_copy(c.source_tile, 1, red, ignore_transparency)) {
      st.px = copy->pixels.get();
      st.stride = copy->width;
      st.axis = reduced_axis(red, 0, 0);
      draw_rows<true>(c, st, span, pos, bounds);
      return true;
    }
  }
  thread_scratch_entry* e = get_thread_scratch_entry(&picture_thread_scratch());
  if (!e || !e->pixels_a || (want_mask && !e->pixels_b)) return false;
  // The reduced pixels that the clipped source positions can reach.
  auto lo = [&](int32_t v) { return int32_t(floor_div(int64_t(v) * red.den, int64_t(red.num))); };
  auto hi = [&](int32_t v) { return int32_t(ceil_div(int64_t(v) * red.den, red.num)); };
  const int32_t rx0 = lo(bounds.left >> 16), rx1 = hi(bounds.right >> 16);
  const int32_t ry0 = lo(bounds.top >> 16), ry1 = hi(bounds.bottom >> 16);
  if (rx1 <= rx0 || ry1 <= ry0 || int64_t(rx1 - rx0) * (ry1 - ry0) > kTileWords) return false;
  prefilter_source(c.source, c.row_length, c.source_rows, red, rx0, ry0, rx1, ry1,
                   ignore_transparency, e->pixels_a, st.mask, st.mask_stride,
                   want_mask ? reinterpret_cast<uint8_t*>(e->pixels_b) : nullptr);
  st.px = e->pixels_a;
  st.stride = rx1 - rx0;
  st.mask = want_mask ? reinterpret_cast<uint8_t*>(e->pixels_b) : nullptr;
  st.mask_stride = rx1 - rx0;
  st.axis = reduced_axis(red, rx0, ry0);
  draw_rows<true>(c, st, span, pos, bounds);
  return true;
}

}  // namespace

bool draw_view_rows(const ViewRowsCall& c) {
  if (!view_rows_call_valid(c)) return false;
  const int16_t mode = c.mode;
  QDRect span;
  LongPoint pos;
  if (!place_span(c, &span, &pos)) return true;
  const IntRect bounds = clip_bounds(c.clip);

  RowState st;
  st.px = c.source;
  st.stride = c.row_length;
  st.second = c.second;
  if (mode == kViewComposite || mode == kViewPreviewComposite) {
    st.mask = c.mask;
    st.mask_stride = c.mask_row_length;
  }

  const ViewRowSettings& settings = view_row_settings();
  const bool colour_mode = mode <= kViewPreviewComposite && mode != kViewChecker;
  const bool playback = settings.playback_active && settings.playback_active();
  const ViewReduction red = view_reduction_for_scale(c.view_scale);
  if (colour_mode && settings.high_quality_display && !playback && !red.none() &&
      draw_reduced_rows(c, st, span, pos, bounds, red, settings))
    return true;
  draw_rows<false>(c, st, span, pos, bounds);
  return true;
}

bool draw_mask_rows(const MaskRowsCall& c) {
  if (c.mode < kMaskGrey || c.mode > kMaskTintInverse || !c.band || !c.mask) return false;
  const bool composited = c.mode == kMaskOverLayer || c.mode == kMaskPreviewOverLayer;
  if (composited && (!c.scratch || c.scratch_pixels < 1)) return false;
  QDRect span;
  LongPoint pos;
  if (!place_span(c, &span, &pos)) return true;
  const IntRect bounds = clip_bounds(c.clip);
  const ViewRowSettings& settings = view_row_settings();
  const fixed_xform& xf = c.to_picture;
  const int32_t dx = xf.a, dy = xf.b;
  const int32_t band_width = c.band_rect.right - c.band_rect.left;
  const uint8_t* mask = c.mask;
  const int32_t stride = c.row_length;
  const Axis axis;
  RIPGlobals* g = GetRIPGlobals();
  const CompositeKernel kernel = GetCompositeKernel(g);
  const uint32_t colour = c.colour & 0x00FFFFFFu;
  const uint32_t op = c.opacity;
  int32_t x = pos.x, y = pos.y;
  for (int32_t v = span.top; v < span.bottom; ++v, x += xf.c, y += xf.d) {
    const ViewSpanClip k = clip_view_span(span.left, span.right, x, y, dx, dy, bounds);
    if (k.count <= 0) continue;
    const int64_t skip = k.first - span.left;
    const int32_t sx = static_cast<int32_t>(x + skip * dx);
    const int32_t sy = static_cast<int32_t>(y + skip * dy);
    uint32_t* dst =
        c.band + int64_t(v - c.band_rect.top) * band_width + (k.first - c.band_rect.left);
    auto m_at = [&](int32_t col, int32_t row) { return uint32_t(mask[row * stride + col]); };
    switch (c.mode) {
      case kMaskGrey:
        walk<false>(k.kase, sx, sy, dx, dy, k.count, axis,
                    [&](int32_t i, int32_t col, int32_t row) { dst[i] = grey(m_at(col, row)); });
        break;
      case kMaskPreviewGrey:
        walk<false>(k.kase, sx, sy, dx, dy, k.count, axis,
                    [&](int32_t i, int32_t col, int32_t row) {
                      dst[i] = grey(settings.preview_grey[m_at(col, row)]);
                    });
        break;
      case kMaskOverLayer:
      case kMaskPreviewOverLayer: {
        const bool pv = c.mode == kMaskPreviewOverLayer;
        for (int32_t done = 0; done < k.count;) {
          const int32_t n =
              std::min(k.count - done, std::min(c.scratch_pixels, int32_t(INT16_MAX)));
          const int32_t cx = static_cast<int32_t>(sx + int64_t(done) * dx);
          const int32_t cy = static_cast<int32_t>(sy + int64_t(done) * dy);
          walk<false>(k.kase, cx, cy, dx, dy, n, axis, [&](int32_t i, int32_t col, int32_t row) {
            const uint32_t m = m_at(col, row);
            c.scratch[i] = pv ? grey(settings.preview_grey[m]) : (grey(m) | (m << 24));
          });
          if (c.composite) {
            c.composite->draw(dst + done, c.scratch, static_cast<int16_t>(n), k.first + done, v);
          } else {
            CallCompositePrologue(g, k.first + done, v);
            kernel(dst + done, c.scratch, static_cast<int16_t>(n));
          }
          done += n;
        }
        break;
      }
      case kMaskTint:
      case kMaskTintInverse: {
        const bool inverse = c.mode == kMaskTintInverse;
        walk<false>(
            k.kase, sx, sy, dx, dy, k.count, axis, [&](int32_t i, int32_t col, int32_t row) {
              const uint32_t m = m_at(col, row);
              if (inverse ? m == 0 : m == 255) return;
              const uint32_t amount = inverse ? m : 255 - m;
              const uint32_t w = (amount * op + 0x8000) >> 8;  // 16-bit fraction
              const uint32_t b = dst[i];
              dst[i] = (b & 0xFF000000u) |
                       lerp_rgb(b, colour, static_cast<uint16_t>(std::min<uint32_t>(w, 0xFFFF)));
            });
        break;
      }
      default:
        break;
    }
  }
  return true;
}

ViewRowSettings::ViewRowSettings() {
  for (int i = 0; i < 256; ++i) {
    preview_red[i] = preview_green[i] = preview_blue[i] = preview_grey[i] = uint8_t(i);
  }
}

ViewRowSettings& view_row_settings() {
  static ViewRowSettings settings;
  return settings;
}

void reset_view_row_settings_for_tests() {
  view_row_settings() = ViewRowSettings();
}
