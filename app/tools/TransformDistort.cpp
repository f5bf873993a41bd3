#include "app/tools/TransformDistort.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "platform/os/threads.h"
#include "rip/PicDB.h"
#include "rip/Renderer.h"

namespace {

constexpr double kEps = 1e-5;

struct Pt {
  double x, y;
};

struct Line {
  double a = 0, b = 0, c = 0;
  bool degenerate = true;
  double at(double x, double y) const { return a * x + b * y + c; }
};

Line line_through_points(Pt p, Pt q) {
  Line l;
  l.a = q.y - p.y;
  l.b = p.x - q.x;
  l.c = q.x * p.y - p.x * q.y;
  l.degenerate = std::fabs(l.a) < kEps && std::fabs(l.b) < kEps;
  return l;
}

bool intersect_lines(const Line& l1, const Line& l2, Pt* out) {
  const double e = l1.a * l2.b - l1.b * l2.a;
  if (std::fabs(e) < kEps) return false;
  out->x = (l1.b * l2.c - l2.b * l1.c) / e;
  out->y = (l2.a * l1.c - l1.a * l2.c) / e;
  return true;
}

bool replace_degenerate_line(Line* line, const Line& other, Pt through) {
  if (!line->degenerate || other.degenerate) return false;
  line->a = other.a;
  line->b = other.b;
  line->c = -(other.a * through.x + other.b * through.y);
  line->degenerate = false;
  return true;
}

// The picture's tiles, pinned for the whole rendering so that no thread of
// the region loads or creates one.
class PinnedPlane {
 public:
  PinnedPlane() = default;
  PinnedPlane(const PinnedPlane&) = delete;
  PinnedPlane& operator=(const PinnedPlane&) = delete;
  ~PinnedPlane() {
    for (Tile* t : tiles_)
      if (t) UnlockTile(t);
  }
  // False when some tile could not be had (its pixels are skipped).
  bool pin(TilePicture* p) {
    if (!p || !p->valid) return false;
    across_ = p->tiles_across;
    down_ = p->tiles_down;
    tiles_.assign(size_t(across_) * size_t(down_), nullptr);
    bool all = true;
    for (int r = 0; r < down_; ++r)
      for (int c = 0; c < across_; ++c) {
        Tile* t = GetPictureTile(p, int16_t(r), int16_t(c), true, nullptr);
        tiles_[size_t(r) * size_t(across_) + size_t(c)] = t;
        if (!t) all = false;
      }
    return all;
  }
  bool pinned() const { return !tiles_.empty(); }
  uint32_t* at(int32_t x, int32_t y) const {
    if (x < 0 || y < 0) return nullptr;
    const int32_t c = x / kTileSize, r = y / kTileSize;
    if (c >= across_ || r >= down_) return nullptr;
    Tile* t = tiles_[size_t(r) * size_t(across_) + size_t(c)];
    if (!t) return nullptr;
    return t->pixels + ptrdiff_t(y % kTileSize) * kTileSize + (x % kTileSize);
  }
  // Row y, columns 0..count-1, then the last word repeated once more.
  void read_row(int32_t y, int32_t count, uint32_t* out) const {
    for (int32_t x = 0; x < count;) {
      const int32_t run = std::min(count - x, kTileSize - x % kTileSize);
      if (const uint32_t* src = at(x, y))
        std::copy(src, src + run, out + x);
      else
        std::fill(out + x, out + x + run, 0xFF000000u);
      x += run;
    }
    out[count] = count > 0 ? out[count - 1] : 0xFF000000u;
  }

 private:
  std::vector<Tile*> tiles_;
  int32_t across_ = 0, down_ = 0;
};

struct DistortSetup {
  Pt left_edge, right_edge, top_edge, bottom_edge;
  Pt corner[4];
  int32_t width = 0, height = 0;
  double top_length = 0, bottom_length = 0, left_length = 0, right_length = 0;

  void Init(const TransformQuad& q, int32_t w, int32_t h) {
    for (int k = 0; k < 4; ++k) corner[k] = {q.corners[k].x, q.corners[k].y};
    auto diff = [](Pt a, Pt b) { return Pt{a.x - b.x, a.y - b.y}; };
    left_edge = diff(corner[3], corner[0]);
    right_edge = diff(corner[2], corner[1]);
    top_edge = diff(corner[1], corner[0]);
    bottom_edge = diff(corner[2], corner[3]);
    auto len = [](Pt v) { return std::hypot(v.x, v.y); };
    top_length = len(top_edge);
    bottom_length = len(bottom_edge);
    left_length = len(left_edge);
    right_length = len(right_edge);
    width = w;
    height = h;
  }
  Pt L(double t) const { return {corner[0].x + t * left_edge.x, corner[0].y + t * left_edge.y}; }
  Pt R(double t) const { return {corner[1].x + t * right_edge.x, corner[1].y + t * right_edge.y}; }
  Pt T(double u) const { return {corner[0].x + u * top_edge.x, corner[0].y + u * top_edge.y}; }
  Pt B(double u) const {
    return {corner[3].x + u * bottom_edge.x, corner[3].y + u * bottom_edge.y};
  }
};

// The two row lines of band f (source rows f*step ..), mended when one is
// degenerate; `renders` is false when the band renders nothing.
struct BandLines {
  Line upper, lower;
  double t2 = 0;
  bool renders = false;
};

BandLines band_row_lines(const DistortSetup& s, int32_t f, int32_t step) {
  BandLines b;
  const int32_t m = f * step;
  if (m >= s.height) return b;
  const double t1 =
      perspective_parameter(s.top_length, s.bottom_length, std::min(1.0, double(m) / s.height));
  b.t2 = perspective_parameter(s.top_length, s.bottom_length,
                               std::min(1.0, double(m + step) / s.height));
  b.upper = line_through_points(s.L(t1), s.R(t1));
  b.lower = line_through_points(s.L(b.t2), s.R(b.t2));
  if (!replace_degenerate_line(&b.upper, b.lower, s.corner[0]))
    replace_degenerate_line(&b.lower, b.upper, s.L(b.t2));
  b.renders = !b.upper.degenerate && !b.lower.degenerate;
  return b;
}

bool same_line(const Line& p, const Line& q) {
  return p.a == q.a && p.b == q.b && p.c == q.c;
}

bool inside_pair(double u, double d) {
  return ((u > kEps) != (d > kEps)) || std::fabs(u) < kEps || std::fabs(d) < kEps;
}

int sub_cell_index(double a, double b) {
  const double den = a - b;
  if (den == 0) return 0;
  const double v = std::trunc(16.0 * a / den);
  if (v < 1) return 0;
  if (v > 15) return 15;
  return int(v);
}

struct DistortJob {
  const DistortSource* source;
  const DistortTarget* target;
  const DistortSetup* setup;
  const PinnedPlane* src_colour;
  const PinnedPlane* src_depth;
  const PinnedPlane* src_mask;
  const PinnedPlane* dst_colour;
  const PinnedPlane* dst_depth;
  const PinnedPlane* dst_mask;
  int32_t step;
  bool filtered;  // bilinear (final rendering, not translation-only)
  bool with_depth;
  bool with_mask;
};

// Renders band f. `next`, when given, is the following band, which shares
// this band's lower row line: the pixels on that line which its cells reach
// are left to it, as it overwrites them in band order anyway.
void distort_source_row(const DistortJob& job, int32_t f, const BandLines& band,
                        const BandLines* next, DistortRowBuffers* rows) {
  const DistortSetup& s = *job.setup;
  const DistortTarget& tgt = *job.target;
  const int32_t step = job.step;
  if (!band.renders) return;
  const Line& upper = band.upper;
  const Line& lower = band.lower;
  const bool last_row_band = band.t2 == 1.0;
  if (next && !(next->renders && same_line(next->upper, lower))) next = nullptr;
  const int32_t w = s.width;
  const int32_t r = f * step;
  const int32_t r_next = std::min(r + 1, s.height - 1);
  const bool final_rendering = tgt.final_rendering;
  job.src_colour->read_row(r, w, rows->colour.data());
  if (final_rendering) {
    job.src_colour->read_row(r_next, w, rows->next_colour.data());
    if (job.with_mask) {
      job.src_mask->read_row(r, w, rows->mask.data());
      job.src_mask->read_row(r_next, w, rows->next_mask.data());
    }
  }
  if (job.with_depth) {
    job.src_depth->read_row(r, w, rows->depth.data());
    if (final_rendering) job.src_depth->read_row(r_next, w, rows->next_depth.data());
  }

  Pt left_top = s.T(0);
  Line left_col = line_through_points(left_top, s.B(0));
  for (int32_t n = 0; w - n >= 1; n += step) {
    const double u2 =
        perspective_parameter(s.left_length, s.right_length, std::min(1.0, double(n + step) / w));
    const Pt right_top = s.T(u2);
    Line right_col = line_through_points(right_top, s.B(u2));
    if (!replace_degenerate_line(&right_col, left_col, right_top))
      replace_degenerate_line(&left_col, right_col, left_top);
    const bool last_col_band = u2 == 1.0;
    Pt c0, c1, c2, c3;
    if (!left_col.degenerate && !right_col.degenerate && intersect_lines(left_col, upper, &c0) &&
        intersect_lines(right_col, upper, &c1) && intersect_lines(right_col, lower, &c2) &&
        intersect_lines(left_col, lower, &c3)) {
      const auto x0 = int32_t(std::min({c0.x, c1.x, c2.x, c3.x}));
      const auto x1 = int32_t(std::max({c0.x, c1.x, c2.x, c3.x}));
      const auto y0 = int32_t(std::min({c0.y, c1.y, c2.y, c3.y}));
      const auto y1 = int32_t(std::max({c0.y, c1.y, c2.y, c3.y}));
      const int32_t x_end = last_col_band ? x1 - 1 : x1;
      const int32_t y_end = last_row_band ? y1 - 1 : y1;
      // The same cell of the next band: the pixels of the shared line within
      // its reach.
      bool leave = false;
      int32_t nx0 = 0, nx1 = -1, ny0 = 0, ny1 = -1;
      Pt n2, n3;
      if (next && intersect_lines(right_col, next->lower, &n2) &&
          intersect_lines(left_col, next->lower, &n3)) {
        leave = true;
        nx0 = int32_t(std::min({c3.x, c2.x, n2.x, n3.x}));
        nx1 = int32_t(std::max({c3.x, c2.x, n2.x, n3.x}));
        ny0 = int32_t(std::min({c3.y, c2.y, n2.y, n3.y}));
        ny1 = int32_t(std::max({c3.y, c2.y, n2.y, n3.y}));
        if (last_col_band) --nx1;
        if (next->t2 == 1.0) --ny1;
      }
      const int32_t d = n;
      const uint32_t px[4] = {rows->colour[d], rows->colour[d + 1],
                              final_rendering ? rows->next_colour[d] : 0,
                              final_rendering ? rows->next_colour[d + 1] : 0};
      uint32_t dp[4] = {0, 0, 0, 0};
      if (job.with_depth) {
        dp[0] = rows->depth[d];
        if (final_rendering) {
          dp[1] = rows->depth[d + 1];
          dp[2] = rows->next_depth[d];
          dp[3] = rows->next_depth[d + 1];
        }
      }
      uint32_t mk[4] = {0, 0, 0, 0};
      if (job.with_mask) {
        mk[0] = rows->mask[d];
        mk[1] = rows->mask[d + 1];
        mk[2] = rows->next_mask[d];
        mk[3] = rows->next_mask[d + 1];
      }
      for (int32_t y = y0; y <= y_end; ++y) {
        for (int32_t x = x0; x <= x_end; ++x) {
          const double U = upper.at(x, y), D = lower.at(x, y);
          const double Lc = left_col.at(x, y), Rc = right_col.at(x, y);
          if (!inside_pair(U, D) || !inside_pair(Lc, Rc)) continue;
          if (leave && std::fabs(D) < kEps && x >= nx0 && x <= nx1 && y >= ny0 && y <= ny1)
            continue;
          int32_t wts[4] = {1024, 0, 0, 0};
          if (job.filtered) bilinear_weights(sub_cell_index(Lc, Rc), sub_cell_index(U, D), wts);
          if (x >= tgt.clip[1] && x < tgt.clip[3] && y >= tgt.clip[0] && y < tgt.clip[2]) {
            const int32_t X = x + tgt.x_offset, Y = y + tgt.y_offset;
            if (X >= 0 && Y >= 0 && X < tgt.plane_width && Y < tgt.plane_height) {
              if (uint32_t* out = job.dst_colour->at(X, Y))
                *out = job.filtered ? sample_colour_bilinear(px, wts) : px[0];
              if (job.dst_depth)
                if (uint32_t* out = job.dst_depth->at(X, Y))
                  *out = job.filtered ? sample_depth_bilinear(dp, wts) : dp[0];
            }
          }
          if (job.with_mask) {
            const int32_t mx = x + tgt.mask_x_offset, my = y + tgt.mask_y_offset;
            if (mx >= 0 && my >= 0 && mx < tgt.mask_width && my < tgt.mask_height)
              if (uint32_t* out = job.dst_mask->at(mx, my)) {
                const uint32_t m = job.filtered ? sample_mask_bilinear(mk, wts) : mk[0];
                *out = (*out & 0x00FFFFFFu) | (m & 0xFF000000u);
              }
          }
        }
      }
    }
    left_col = right_col;
    left_top = right_top;
  }
}

}  // namespace

double perspective_parameter(double a, double b, double t) {
  if (t < 0 || t > 1 || std::fabs(a - b) < 1e-5) return t;
  const double v = (1.0 / ((1.0 / b - 1.0 / a) * t + 1.0 / a) - a) / (b - a);
  return std::clamp(v, 0.0, 1.0);
}

void bilinear_weights(int e, int f, int32_t out[4]) {
  const int32_t h = 2 * e + 1, v = 2 * f + 1;
  out[0] = (32 - v) * (32 - h);
  out[1] = (32 - v) * h;
  out[2] = v * (32 - h);
  out[3] = v * h;
}

uint32_t sample_colour_bilinear(const uint32_t px[4], const int32_t w[4]) {
  float sum_w = 0, sum_t = 0, cw = 0, c[3] = {0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const auto wi = float(w[i]);
    const uint32_t t = px[i] >> 24;
    sum_w += wi;
    sum_t += wi * float(t);
    if (t < 255 && w[i] != 0) {
      cw += wi;
      for (int k = 0; k < 3; ++k) c[k] += wi * float((px[i] >> (16 - 8 * k)) & 0xFF);
    }
  }
  if (cw == 0) return 0xFF000000u;
  const auto t = uint32_t(sum_t / sum_w);
  uint32_t out = t << 24;
  for (int k = 0; k < 3; ++k) out |= uint32_t(c[k] / cw) << (16 - 8 * k);
  return out;
}

uint32_t sample_mask_bilinear(const uint32_t m[4], const int32_t w[4]) {
  float s = 0, sw = 0;
  for (int i = 0; i < 4; ++i) {
    s += float(w[i]) * float(m[i] >> 24);
    sw += float(w[i]);
  }
  return sw == 0 ? 0 : uint32_t(s / sw) << 24;
}

uint32_t sample_depth_bilinear(const uint32_t d[4], const int32_t w[4]) {
  float s = 0, sw = 0;
  for (int i = 0; i < 4; ++i) {
    s += float(w[i]) * float(d[i]);
    sw += float(w[i]);
  }
  return sw == 0 ? 0 : uint32_t(s / sw);
}

bool fill_plane_tiles(TilePicture* p, uint32_t value) {
  if (!p || !p->valid) return false;
  bool all = true;
  for (int16_t r = 0; r < p->tiles_down; ++r)
    for (int16_t c = 0; c < p->tiles_across; ++c) {
      Tile* t = FetchTile(p, c, r, true, true);
      if (!t) {
        all = false;
        continue;
      }
      std::fill(t->pixels, t->pixels + kTileWords, value);
      UnlockTile(t);
    }
  return all;
}

int distort_thread_slots() {
  // Every processor counts even when OMP_NUM_THREADS asks for fewer, so that
  // a later, larger omp_set_num_threads still finds a buffer per thread.
  static const int slots = std::clamp(std::max(omp_get_max_threads(), omp_get_num_procs()), 1,
                                      bw::platform::kMaxTeamThreads);
  return slots;
}

bool allocate_distort_row_buffers(int32_t width, bool with_depth,
                                  std::vector<DistortRowBuffers>* out) {
  out->clear();
  try {
    const size_t n = size_t(std::max(width, 0)) + 1;
    std::vector<DistortRowBuffers> rows(static_cast<size_t>(distort_thread_slots()));
    for (DistortRowBuffers& b : rows) {
      b.colour.assign(n, 0);
      b.next_colour.assign(n, 0);
      b.mask.assign(n, 0);
      b.next_mask.assign(n, 0);
      if (with_depth) {
        b.depth.assign(n, 0);
        b.next_depth.assign(n, 0);
      }
    }
    *out = std::move(rows);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool ApplyDistort(const DistortSource& source, const TransformQuad& quad,
                  const DistortTarget& target, int32_t step, DistortSchedule schedule) {
  if (step < 1 || source.width <= 0 || source.height <= 0 || !source.row_buffers ||
      source.row_buffers->size() < size_t(distort_thread_slots()))
    return false;
  const bool with_depth = source.depth && target.depth;
  const bool with_mask = target.final_rendering && target.mask_plane && source.mask;
  for (const DistortRowBuffers& b : *source.row_buffers)
    if (b.colour.size() < size_t(source.width) + 1 || (with_depth && b.depth.empty())) return false;

  bool complete = true;
  PinnedPlane src_colour, src_depth, src_mask, dst_colour, dst_depth, dst_mask;
  if (!src_colour.pin(source.colour)) return false;
  if (with_depth && !src_depth.pin(source.depth)) return false;
  if (with_mask && !src_mask.pin(source.mask)) return false;
  complete &= dst_colour.pin(target.colour);
  if (with_depth) complete &= dst_depth.pin(target.depth);
  if (with_mask) complete &= dst_mask.pin(target.mask_plane);

  DistortSetup setup;
  setup.Init(quad, source.width, source.height);
  const DistortJob job{&source,
                       &target,
                       &setup,
                       &src_colour,
                       with_depth ? &src_depth : nullptr,
                       with_mask ? &src_mask : nullptr,
                       &dst_colour,
                       with_depth ? &dst_depth : nullptr,
                       with_mask ? &dst_mask : nullptr,
                       step,
                       target.final_rendering && !source.translation_only,
                       with_depth,
                       with_mask};
  // The depth is combined by the renderer's add procedure; selecting it is
  // a main-thread call, so it is made once here rather than in every band.
  if (with_depth) Renderer::depth_combine_setup(1);
  const int32_t bands = (source.height + step - 1) / step;
  std::vector<DistortRowBuffers>& rows = *source.row_buffers;

  std::vector<BandLines> lines(static_cast<size_t>(bands) + 1);
  for (int32_t f = 0; f < bands; ++f) lines[size_t(f)] = band_row_lines(setup, f, step);
  if (schedule == DistortSchedule::kInOrder || quad.IsNonConvex()) {
    for (int32_t f = 0; f < bands; ++f)
      distort_source_row(job, f, lines[size_t(f)], nullptr, &rows[0]);
    return complete;
  }
  const int32_t pairs = (bands + 1) / 2;
  const int team = std::min(omp_get_max_threads(), int(rows.size()));
#pragma omp parallel num_threads(team)
  {
    const int slot = omp_get_thread_num();
    for (int parity = 0; parity < 2; ++parity) {
#pragma omp for schedule(static)
      for (int32_t i = 0; i < pairs; ++i) {
        const int32_t f = 2 * i + parity;
        if (f < bands)
          distort_source_row(job, f, lines[size_t(f)], &lines[size_t(f) + 1], &rows[size_t(slot)]);
      }
    }
  }
  return complete;
}
