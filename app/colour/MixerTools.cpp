#include "app/colour/MixerTools.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/colour/CurrentColours.h"
#include "app/colour/MixerPad.h"

namespace mixer_tools_detail {

inline uint32_t alpha_of(uint32_t c) {
  return c >> 24;
}
inline uint32_t red_of(uint32_t c) {
  return (c >> 16) & 0xFF;
}
inline uint32_t green_of(uint32_t c) {
  return (c >> 8) & 0xFF;
}
inline uint32_t blue_of(uint32_t c) {
  return c & 0xFF;
}
inline float clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline double g(double x) {
  return double(gaussian_falloff(float(x)));
}

// Positions along the strokes wrap around rather than overflow.
inline int32_t wrap_add(int32_t a, int32_t b) {
  return int32_t(uint32_t(a) + uint32_t(b));
}

// The quad's four boundaries: the previous edge a-b, the new edge c-d and
// the two sides a-c and b-d.
constexpr int kEdgeAB = 0, kEdgeCD = 1, kSideAC = 2, kSideBD = 3;

// An edge crossing of a scanline with its quad parameters.
struct Crossing {
  float x = kNoCrossing;
  float s = 0, v = 0;
  int edge = -1;
  bool OnSide() const { return edge == kSideAC || edge == kSideBD; }
};

// |dx/dy| of a side (|dx| when horizontal), and min(1, 1/r).
struct SideSlope {
  float r = 0, k = 1;
};
SideSlope slope(MixerVector p, MixerVector q) {
  const float dx = q.x - p.x, dy = q.y - p.y;
  SideSlope s;
  s.r = dy == 0 ? std::fabs(dx) : std::fabs(dx / dy);
  s.k = s.r > 1 ? 1 / s.r : 1;
  return s;
}

}  // namespace mixer_tools_detail

namespace mtd = mixer_tools_detail;

void MixerRect::Union(const MixerRect& other) {
  if (other.IsEmpty()) return;
  if (IsEmpty()) {
    *this = other;
    return;
  }
  left = std::min(left, other.left);
  top = std::min(top, other.top);
  right = std::max(right, other.right);
  bottom = std::max(bottom, other.bottom);
}

MixerVector catmull_rom_point(MixerVector p0, MixerVector p1, MixerVector p2, MixerVector p3,
                              float t) {
  const MixerVector a = (p1 - p2) * 3 - p0 + p3;
  const MixerVector b = p0 * 2 - p1 * 5 + p2 * 4 - p3;
  const MixerVector c = p2 - p0;
  return (((a * t + b) * t + c) * t + p1 * 2) * 0.5f;
}

uint32_t bw::colour::composite_over_opaque(uint32_t src, uint32_t dst) {
  const uint32_t a = src >> 24;
  if (a == 0) return dst;
  if (a == 255) return src;
  const uint32_t ag =
      ((dst & 0xFF00FF00u) + a * (mtd::green_of(src) - mtd::green_of(dst)) + a) & 0xFF00FF00u;
  const uint32_t rb = ((dst & 0x00FF00FFu) +
                       ((a * ((src & 0x00FF00FFu) - (dst & 0x00FF00FFu) + 0x00010001u)) >> 8)) &
                      0x00FF00FFu;
  return ag | rb;
}

uint32_t bw::colour::composite_over(uint32_t src, uint32_t dst) {
  const uint32_t as = mtd::alpha_of(src) * 257;
  const uint32_t ad = mtd::alpha_of(dst) * 257;
  if (as == 0) return dst;
  if (as == 65535 || ad == 0) return src;
  if (ad == 65535) return bw::colour::composite_over_opaque(src, dst);
  const uint32_t ao = ad + (((65535 - ad) * (as + 1)) >> 16);
  const uint32_t q = 16843009u / ao;
  const uint32_t adp = ((65535 - as) * ad) >> 16;
  // The products stay below 2^32: q <= 65793 / 257 * 256 and the channel
  // sums below 255 * 65535.
  const auto mix = [&](uint32_t s, uint32_t d) {
    return uint32_t((uint64_t(q) * (s * as + d * adp)) >> 24) & 0xFF;
  };
  return ((ao >> 8) & 0xFF) << 24 | mix(mtd::red_of(src), mtd::red_of(dst)) << 16 |
         mix(mtd::green_of(src), mtd::green_of(dst)) << 8 |
         mix(mtd::blue_of(src), mtd::blue_of(dst));
}

// --- The stroke pipeline ---

void CColorMixToolBase::SetFlag(int k, uint8_t value) {
  if (k >= 0 && k < kMixerChannels)
    channels_[size_t(k)].reversed = value;
  else if (k == 5)
    subtractive_ = value;
}

void CColorMixToolBase::NoteChangedRect(const MixerRect& rect, int channel) {
  channels_[size_t(channel)].noted = rect;
}

void CColorMixToolBase::ReportChanged(MixerPad& pad, const MixerRect& rect) {
  if (!rect.IsEmpty()) pad.SetChangedRect(rect);
}

void CColorMixToolBase::EdgePoints(const Channel& c, MixerVector p, MixerVector* left,
                                   MixerVector* right) const {
  const float half = width_ / 2;
  const MixerVector e = c.edge_direction;
  *left = {p.x + e.y * half, p.y - e.x * half};
  *right = {p.x - e.y * half, p.y + e.x * half};
}

uint8_t CColorMixToolBase::FeedPoint(MixerPad&, const MixerPoint& point, int ch) {
  if (!ValidChannel(ch)) return 6;
  Channel& c = channels_[size_t(ch)];
  auto& h = c.history;
  if (c.initialised == 0) {
    h.fill(point.xy());
    c.initialised = 1;
  }
  MixerVector d = point.xy() - c.last.xy();
  if (d.Length() > 0.901f) {
    c.previous = c.last;
    c.previous_direction = c.direction;
    h[3] = h[2];
    h[2] = h[1];
    h[1] = h[0];
    h[0] = point.xy();
    if ((h[2] - h[1]).Length() < 1.42f && (h[1] - h[0]).Length() < 1.42f) {
      h[1] = (h[2] + h[0]) / 2;
      d = h[0] - h[2];
    }
    c.last.x = h[1].x;
    c.last.y = h[1].y;
    // A sample that came straight back keeps the direction it had.
    if (d.Length() > 0) c.direction = d.Normalised();
  }
  c.edge_direction = c.direction;
  return 0;
}

uint8_t CColorMixToolBase::BeginStroke(MixerPad& pad, const MixerPoint& point, int ch) {
  if (!ValidChannel(ch)) return 6;
  uint8_t status = FeedPoint(pad, point, ch);
  if (status != 0) return status;
  Channel& c = channels_[size_t(ch)];
  c.steps = 0;
  c.left = c.right = {-10000, -10000};
  MixerRect rect;
  status = StartStroke(pad, point, &rect, ch);
  if (!rect.IsEmpty()) {
    NoteChangedRect(rect, ch);
    ReportChanged(pad, rect);
  }
  return status;
}

uint8_t CColorMixToolBase::ContinueStroke(MixerPad& pad, const MixerPoint& point, int ch) {
  if (!ValidChannel(ch)) return 6;
  Channel& c = channels_[size_t(ch)];
  if (!c.HasScratch()) return 6;
  auto& h = c.history;
  const int32_t n = int32_t((h[0] - h[1]).Length() + 0.0001f);
  if (n < 2) {
    h[0] = (h[1] + point.xy()) / 2;
    return 0;
  }
  h[3] = h[2];
  h[2] = h[1];
  h[1] = h[0];
  h[0] = point.xy();
  h[1] = (h[0] + h[2]) / 2;
  MixerRect all;
  uint8_t status = 0;
  for (int32_t i = 0; i < n && status == 0; ++i) {
    const float t = float(i) / float(n);
    const MixerVector q = catmull_rom_point(h[3], h[2], h[1], h[0], t);
    const MixerVector d = q - c.last.xy();
    const float len = d.Length();
    if (len <= 2.1f) continue;
    c.previous = c.last;
    c.previous_direction = c.direction;
    c.direction = d / len;
    c.edge_direction = c.direction;
    c.last = MixerPoint(q.x, q.y, point.pressure, point.bearing, point.wheel);
    ++c.steps;
    MixerRect rect;
    status = PaintStep(pad, c.last, &rect, ch);
    if (!rect.IsEmpty()) {
      NoteChangedRect(rect, ch);
      all.Union(rect);
    }
  }
  ReportChanged(pad, all);
  return status;
}

uint8_t CColorMixToolBase::EndStroke(MixerPad& pad, const MixerPoint& point, int ch) {
  if (!ValidChannel(ch)) return 6;
  Channel& c = channels_[size_t(ch)];
  if (!(point == c.last)) {
    const MixerVector d = point.xy() - c.last.xy();
    c.previous = c.last;
    c.previous_direction = c.direction;
    if (d.Length() > 0) c.direction = d.Normalised();
    c.last = point;
  }
  MixerRect rect;
  const uint8_t status = FinishStroke(pad, point, &rect, ch);
  if (!rect.IsEmpty()) {
    NoteChangedRect(rect, ch);
    ReportChanged(pad, rect);
  }
  ++c.strokes;
  return status;
}

void CColorMixToolBase::PaintSegment(MixerPad& pad, MixerVector nl, MixerVector nr,
                                     MixerRect* changed, int ch) {
  Channel& c = channels_[size_t(ch)];
  const MixerVector l = c.left, r = c.right;
  const MixerVector x = IntersectSegments(l, r, nl, nr);
  if (x.x == kNoCrossing && x.y == kNoCrossing) {
    FillQuad(pad, l, r, nl, nr, ch);
  } else {
    const float turn = (c.direction + c.previous_direction).Length();
    const bool flip = (r.x - nr.x) * (x.y - nr.y) - (r.y - nr.y) * (x.x - nr.x) < 0;
    if (turn < 1.99f) {
      if (flip)
        FillQuad(pad, nl, r, l, nr, ch);
      else
        FillQuad(pad, l, nr, nl, r, ch);
    } else if (flip) {
      nr = r;
      nl = (l + nl) / 2;
      FillQuad(pad, l, r, nl, r + (nl - l) / 10000, ch);
    } else {
      nl = l;
      nr = (r + nr) / 2;
      FillQuad(pad, l, r, l + (nr - r) / 10000, nr, ch);
    }
  }
  if (changed != nullptr) {
    const float xs[] = {l.x, r.x, nl.x, nr.x};
    const float ys[] = {l.y, r.y, nl.y, nr.y};
    changed->left = mixer_round(*std::min_element(xs, xs + 4) - 1);
    changed->top = mixer_round(*std::min_element(ys, ys + 4) - 1);
    changed->right = mixer_round(*std::max_element(xs, xs + 4) + 1);
    changed->bottom = mixer_round(*std::max_element(ys, ys + 4) + 1);
  }
  c.left = nl;
  c.right = nr;
}

MixerVector CColorMixToolBase::IntersectSegments(MixerVector p1, MixerVector p2, MixerVector p3,
                                                 MixerVector p4) const {
  const MixerVector none{kNoCrossing, kNoCrossing};
  if (std::max(p1.x, p2.x) < std::min(p3.x, p4.x) || std::max(p3.x, p4.x) < std::min(p1.x, p2.x) ||
      std::max(p1.y, p2.y) < std::min(p3.y, p4.y) || std::max(p3.y, p4.y) < std::min(p1.y, p2.y))
    return none;
  const float d = (p3.x - p4.x) * (p2.y - p1.y) - (p3.y - p4.y) * (p2.x - p1.x);
  if (d == 0) return none;
  const MixerVector r = p2 - p1, s = p4 - p3, w = p3 - p1;
  const float t = (w.x * s.y - w.y * s.x) / d;
  const float u = (w.x * r.y - w.y * r.x) / d;
  if (t < 0 || t > 1 || u < 0 || u > 1) return none;
  return p1 + r * t;
}

float CColorMixToolBase::SegmentCrossingX(MixerVector p, MixerVector q, float y) const {
  if ((p.y > y && q.y > y) || (p.y < y && q.y < y) || p.y == q.y) return kNoCrossing;
  return p.x + (y - p.y) / (q.y - p.y) * (q.x - p.x);
}

float CColorMixToolBase::LineCrossingX(MixerVector p, MixerVector q, float y) const {
  if (p.y == q.y) return kNoCrossing;
  return p.x + (y - p.y) / (q.y - p.y) * (q.x - p.x);
}

void CColorMixToolBase::FillQuad(MixerPad& pad, MixerVector a, MixerVector b, MixerVector c,
                                 MixerVector d, int ch) {
  uint32_t* pixels = pad.GetPixels();
  const int32_t width = pad.Width(), height = pad.Height();
  if (pixels == nullptr) return;
  const float xs[] = {a.x, b.x, c.x, d.x};
  float ys[] = {a.y, b.y, c.y, d.y};
  if (std::all_of(xs, xs + 4, [](float x) { return x < 0; })) return;
  if (std::all_of(xs, xs + 4, [&](float x) { return x >= float(width); })) return;
  std::sort(ys, ys + 4);
  const float ymin = ys[0], ymax = ys[3];
  if (ymax < 0 || ymin >= float(height)) return;
  const int32_t y2 = mixer_round(ys[1]), y3 = mixer_round(ys[2]);
  const int32_t row0 = mixer_round(std::max(0.0f, ymin + 0.5f));
  const int32_t row1 = std::min(mixer_round(ymax + 0.5f), height);
  const mtd::SideSlope ac = mtd::slope(a, c), bd = mtd::slope(b, d);

  for (int32_t y = row0; y < row1; ++y) {
    const float fy = float(y);
    mtd::Crossing found[2];
    int count = 0;
    const auto take = [&](MixerVector p, MixerVector q, int edge) {
      if (count == 2) return;
      const float x = SegmentCrossingX(p, q, fy);
      if (x == kNoCrossing) return;
      const float f = (fy - p.y) / (q.y - p.y);
      // Along an edge s is fixed and v runs; along a side the other way.
      const bool side = edge == mtd::kSideAC || edge == mtd::kSideBD;
      const float fixed = edge == mtd::kEdgeCD || edge == mtd::kSideBD ? 1.0f : 0.0f;
      const mtd::Crossing k =
          side ? mtd::Crossing{x, f, fixed, edge} : mtd::Crossing{x, fixed, f, edge};
      found[count++] = k;
    };
    take(a, b, mtd::kEdgeAB);
    take(c, d, mtd::kEdgeCD);
    take(a, c, mtd::kSideAC);
    take(b, d, mtd::kSideBD);
    if (count == 0) continue;
    mtd::Crossing lo = found[0], hi = found[0];
    if (count == 2) {
      const mtd::Crossing& k = found[1];
      // On equal x a crossing of the new edge gives both ends and a side's
      // the left end.
      if (k.x > hi.x)
        hi = k;
      else if (k.x == lo.x && k.edge == mtd::kEdgeCD)
        lo = hi = k;
      else if (k.x < lo.x || k.OnSide())
        lo = k;
    }
    const float xl = lo.x, xr = hi.x;
    const bool near_corner = std::abs(y - y2) <= 1 || std::abs(y - y3) <= 1;

    // The left ramp [ls, le) with its coverage origin and slope.
    int32_t ls = 0, le = 0;
    float l_origin = xl, l_k = 1;
    if (lo.OnSide()) {
      const mtd::SideSlope& sl = lo.edge == mtd::kSideAC ? ac : bd;
      ls = mixer_round(xl - 0.5f);
      le = mixer_round(xl + sl.r + 1.5f);
      l_k = sl.k;
    } else {
      ls = le = mixer_round(xl);
      if (near_corner) {
        for (int side : {mtd::kSideAC, mtd::kSideBD}) {
          const mtd::SideSlope& sl = side == mtd::kSideAC ? ac : bd;
          const float x = side == mtd::kSideAC ? LineCrossingX(a, c, fy) : LineCrossingX(b, d, fy);
          if (x == kNoCrossing) continue;
          if (x < xl && xl <= x + sl.r + 0.5f) {
            ls = mixer_round(xl);
            le = mixer_round(x + sl.r + 1.5f);
            l_origin = x;
            l_k = sl.k;
            break;
          }
        }
      }
    }
    // The right ramp [rs, re).
    int32_t rs = 0, re = 0;
    float r_origin = xr, r_k = 1;
    if (hi.OnSide()) {
      const mtd::SideSlope& sl = hi.edge == mtd::kSideAC ? ac : bd;
      rs = mixer_round(xr - sl.r - 1);
      re = mixer_round(xr + 0.5f);
      r_k = sl.k;
    } else {
      rs = re = mixer_round(xr);
      if (near_corner) {
        for (int side : {mtd::kSideAC, mtd::kSideBD}) {
          const mtd::SideSlope& sl = side == mtd::kSideAC ? ac : bd;
          const float x = side == mtd::kSideAC ? LineCrossingX(a, c, fy) : LineCrossingX(b, d, fy);
          if (x == kNoCrossing) continue;
          if (x - sl.r - 0.5f <= xr && xr < x) {
            rs = mixer_round(x - sl.r - 1);
            re = mixer_round(xr);
            r_origin = x;
            r_k = sl.k;
            break;
          }
        }
      }
    }
    ls = std::max(ls, 0);
    le = std::max(le, 0);
    rs = std::min(rs, width);
    re = std::min(re, width);
    le = std::min(le, rs);

    const float span = xr - xl;
    uint32_t* row = pixels + size_t(y) * size_t(width);
    const auto shade = [&](int32_t x, float coverage) {
      if (x < 0 || x >= width) return;
      const float t = span < 0.0005f ? 0.0f : (float(x) - xl) / span;
      const float s = mtd::clamp01(lo.s + (hi.s - lo.s) * t);
      const float v = mtd::clamp01(lo.v + (hi.v - lo.v) * t);
      const MixerVector left_at = a + (c - a) * s, right_at = b + (d - b) * s;
      const float local = (right_at - left_at).Length();
      ShadePixel(pad, &row[x], {s, v}, local, x, y, coverage, ch);
    };
    for (int32_t x = ls; x < le; ++x) shade(x, mtd::clamp01((float(x) - l_origin) * l_k));
    for (int32_t x = std::max(le, 0); x < rs; ++x) shade(x, 1.0f);
    for (int32_t x = std::max(rs, le); x < re; ++x)
      shade(x, mtd::clamp01((r_origin - float(x)) * r_k));
  }
}

void CColorMixToolBase::SmoothBristles(int ch) {
  Channel& c = channels_[size_t(ch)];
  const std::array<uint32_t, kBristles> before = c.colour;
  for (int i = 0; i < kBristles; ++i) {
    const uint32_t p = before[size_t(i == 0 ? 0 : i - 1)];
    const uint32_t m = before[size_t(i)];
    const uint32_t n = before[size_t(i == kBristles - 1 ? kBristles - 1 : i + 1)];
    const uint32_t wp = mtd::alpha_of(p) >> 1, wc = mtd::alpha_of(m);
    const uint32_t wn = std::max<uint32_t>(mtd::alpha_of(n) >> 1, 1);
    const uint32_t e = wp + wc + wn;
    const auto mix = [&](uint32_t (*of)(uint32_t)) {
      return (wp * of(p) + wc * of(m) + wn * of(n)) / e;
    };
    c.colour[size_t(i)] = ((e >> 1) & 255) << 24 | mix(mtd::red_of) << 16 |
                          mix(mtd::green_of) << 8 | mix(mtd::blue_of);
  }
}

uint8_t CColorMixToolBase::SaveUnderRect(MixerPad& pad, const MixerRect& rect, int ch,
                                         bool restore) {
  Channel& c = channels_[size_t(ch)];
  const int32_t w = rect.Width(), h = rect.Height();
  if (w <= 0 || h <= 0) return 0;
  if (!c.HasScratch() || c.scratch_width < w || c.scratch_height < h) {
    const int32_t bw = std::max(w, 64), bh = std::max(h, 64);
    try {
      std::vector<uint32_t> fresh(size_t(bw) * size_t(bh), 0);
      c.scratch.swap(fresh);
    } catch (const std::bad_alloc&) {
      c.scratch.clear();
      c.scratch_width = c.scratch_height = 0;
      return 5;
    }
    c.scratch_width = bw;
    c.scratch_height = bh;
  }
  uint32_t* pixels = pad.GetPixels();
  if (pixels == nullptr) return 0;
  const int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  const int32_t right = std::min(rect.right, pad.Width());
  const int32_t bottom = std::min(rect.bottom, pad.Height());
  if (right <= left || bottom <= top) return 0;
  const int32_t bx = left - rect.left, by = top - rect.top;
  for (int32_t y = top; y < bottom; ++y) {
    uint32_t* pad_row = pixels + size_t(y) * size_t(pad.Width()) + size_t(left);
    uint32_t* buf_row =
        c.scratch.data() + size_t(y - top + by) * size_t(c.scratch_width) + size_t(bx);
    if (restore)
      std::copy(buf_row, buf_row + (right - left), pad_row);
    else
      std::copy(pad_row, pad_row + (right - left), buf_row);
  }
  return 0;
}

// --- The oil paint ---

namespace mixer_tools_detail {

void oil_pickup_profile(std::array<float, kBristles>* b) {
  float v = 0.7f;
  b->fill(0.05f);
  for (int i = 0; i <= 30; ++i) {
    (*b)[size_t(i)] = (*b)[size_t(kBristles - 1 - i)] = v;
    v = v + (0.05f - v) * 0.4f;
  }
}

// The square of side round(width * 1.42 + 1) centred on the rounded point.
MixerRect start_square(float width, MixerVector p) {
  const int32_t side = mixer_round(width * 1.42 + 1);
  MixerRect r;
  r.left = mixer_round(p.x) - side / 2;
  r.top = mixer_round(p.y) - side / 2;
  r.right = r.left + side;
  r.bottom = r.top + side;
  return r;
}

}  // namespace mixer_tools_detail

uint8_t CColorMixOilPaint::InitProfiles() {
  mtd::oil_pickup_profile(&pickup_);
  coverage_.fill(1.0f);
  for (int i = 0; i < 12; ++i)
    coverage_[size_t(i)] = coverage_[size_t(kBristles - 1 - i)] =
        gaussian_falloff(1.0f - float(i) / 12.0f);
  return 0;
}

uint8_t CColorMixSmearTool::InitProfiles() {
  mtd::oil_pickup_profile(&pickup_);
  coverage_.fill(1.0f);
  for (int i = 0; i <= 20; ++i)
    coverage_[size_t(i)] = coverage_[size_t(kBristles - 1 - i)] =
        float(1.0 - std::pow(0.8, double(i)));
  return 0;
}

void CColorMixOilPaint::AdvanceStrokeLength(int32_t by) {
  stroke_length_ = mtd::wrap_add(stroke_length_, by);
}

uint32_t CColorMixOilPaint::LoadColour() {
  const ColourSlot slot = current_slot_edited() || !colour_slot_edited() ? current_colour_slot()
                                                                         : background_colour_slot();
  return (slot.rgb & 0x00FFFFFFu) | 0xFF000000u;
}

uint8_t CColorMixOilPaint::StartStroke(MixerPad& pad, const MixerPoint& point, MixerRect* changed,
                                       int ch) {
  Channel& c = channels_[size_t(ch)];
  if (pad.BristleColoursValid()) {
    c.amount.fill(kFullPaint);
    c.colour = pad.BristleColours();
    c.reversed = pad.BristleOrientation();
  } else {
    c.colour.fill(LoadColour());
    c.amount.fill(kFullPaint);
  }
  c.previous_colour = c.colour;
  c.previous_amount = c.amount;

  // A press with nothing before it has no direction yet (the smoothing of
  // the first samples cancels it out); the dab then lies along x rather
  // than collapse to nothing.
  if (c.direction == MixerVector{}) c.direction = c.edge_direction = {1, 0};
  const float half = width_ / 2;
  const float d = (point.xy() - c.previous.xy()).Length();
  const float m = (c.direction + c.previous_direction).Length();
  MixerVector pl, pr, nl, nr;
  uint8_t status = 0;
  if (m >= 1.4142f && d > half) {
    EdgePoints(c, c.previous.xy(), &pl, &pr);
    const MixerVector back = c.direction * width_;
    c.left = pl - back;
    c.right = pr - back;
    EdgePoints(c, point.xy(), &nl, &nr);
    ++c.steps;
    c.phase = 1;
    // The later steps refuse to run without the scratch buffer, which only
    // the isolated dab below would otherwise make.
    if (!c.HasScratch()) status = SaveUnderRect(pad, {0, 0, 32, 10}, ch, false);
    c.first = point;
    PaintSegment(pad, nl, nr, changed, ch);
  } else {
    const MixerVector along = c.direction * (half / 2);
    EdgePoints(c, point.xy() - along, &pl, &pr);
    EdgePoints(c, point.xy() + along, &nl, &nr);
    const MixerRect square = mtd::start_square(width_, point.xy());
    c.first = point;
    status = SaveUnderRect(pad, square, ch, false);
    if (status != 0) return status;
    c.phase = 0;
    c.left = pl;
    c.right = pr;
    PaintSegment(pad, nl, nr, nullptr, ch);
    if (changed != nullptr) *changed = square;
  }
  AdvanceStrokeLength(mixer_round(5000.0 * half));
  return status;
}

uint8_t CColorMixSmearTool::StartStroke(MixerPad& pad, const MixerPoint& point, MixerRect*,
                                        int ch) {
  Channel& c = channels_[size_t(ch)];
  c.first = point;
  c.colour.fill(0);
  c.amount.fill(0);
  c.previous_colour.fill(0);
  c.previous_amount.fill(0);
  return SaveUnderRect(pad, {0, 0, 32, 10}, ch, false);
}

uint8_t CColorMixOilPaint::PaintStep(MixerPad& pad, const MixerPoint& point, MixerRect* changed,
                                     int ch) {
  Channel& c = channels_[size_t(ch)];
  const float half = width_ / 2;
  c.phase = 2;
  MixerRect joined;
  if (c.steps == 1) {
    c.phase = 1;
    MixerVector l, r;
    EdgePoints(c, point.xy(), &l, &r);
    const MixerVector back = c.direction * width_;
    c.left = l - back;
    c.right = r - back;
    c.previous_direction = c.direction;
    joined = mtd::start_square(width_, c.first.xy());
  }
  if ((c.direction + c.previous_direction).Length() < 1.42f) {
    c.reversed = c.reversed != 0 ? 0 : 1;
    c.phase = 3;
    MixerVector il, ir;
    EdgePoints(c, point.xy(), &il, &ir);
    const MixerVector back = c.direction * half;
    c.left = il - back;
    c.right = ir - back;
    PickUp(pad, il, ir, ch);
    SmoothBristles(ch);
    MixerRect rect;
    PaintSegment(pad, il, ir, &rect, ch);
    joined.Union(rect);
  }
  MixerVector nl, nr;
  EdgePoints(c, point.xy(), &nl, &nr);
  PickUp(pad, nl, nr, ch);
  SmoothBristles(ch);
  MixerRect rect;
  PaintSegment(pad, nl, nr, &rect, ch);
  joined.Union(rect);
  if (changed != nullptr) *changed = joined;
  AdvanceStrokeLength(
      mixer_round(((c.last.xy() - c.previous.xy()).Length() + point.pressure) * 500.0));
  return 0;
}

uint8_t CColorMixOilPaint::FinishStroke(MixerPad& pad, const MixerPoint& point, MixerRect* changed,
                                        int ch) {
  Channel& c = channels_[size_t(ch)];
  if (c.steps >= 1) {
    c.phase = 4;
    MixerVector el, er;
    const MixerVector ahead = c.direction * (width_ / 2);
    EdgePoints(c, c.last.xy(), &el, &er);
    el = el + ahead;
    er = er + ahead;
    if ((c.direction + c.previous_direction).Length() < 1.4142f) {
      std::swap(c.left, c.right);
      c.reversed = c.reversed != 0 ? 0 : 1;
    }
    PaintSegment(pad, el, er, changed, ch);
    AdvanceStrokeLength(
        mixer_round(((c.last.xy() - c.previous.xy()).Length() + point.pressure) * 100.0));
  }
  if (pad.IsDirtyBrush()) pad.PublishBristles(c.colour, c.reversed, c.direction);
  return 0;
}

void CColorMixOilPaint::PickUp(MixerPad& pad, MixerVector from, MixerVector to, int ch) {
  Channel& c = channels_[size_t(ch)];
  c.previous_colour = c.colour;
  c.previous_amount = c.amount;
  const float len = (to - from).Length();
  if (len < 0.00001f) return;
  const uint32_t* pixels = pad.GetPixels();
  const bool noisy = NoisyPickup();
  const double n_scale = 150.0 + (500.0 * len + 20000.0) * (1.0 + double(c.last.pressure));
  const auto serve = [&](int k, uint32_t pixel, int32_t w) {
    const int b = c.reversed != 0 ? kBristles - 1 - k : k;
    const double f = 1.0 - double(pickup_[size_t(b)]);
    const int32_t m = c.amount[size_t(b)];
    int32_t next = m;
    int32_t a = 0;
    if (noisy) {
      const double j =
          double(mixer_value_noise2(noise_, stroke_length_, mixer_round(double(b) * n_scale))) /
          65535.0;
      if (m < w) {
        next = std::min(m + mixer_round(f * 0.25 * j * double(w - m)), kFullPaint);
        a = std::min(mixer_round(j * f * 30.0 * double(next) / double(w)), 158);
      } else {
        a = w != 0 ? std::min(mixer_round(f * 10.0 * double(m) * j / double(w)), 128) : 0;
        next = std::max(m - mixer_round(j * 200.0), 0);
      }
    } else if (m < w) {
      next = std::min(m + mixer_round(f * 0.25 * double(w - m)), kFullPaint);
      a = std::min(mixer_round(f * 45.0 * double(next) / double(w)), 208);
    } else {
      a = w != 0 ? std::min(mixer_round(f * 20.0 * double(m) / double(w)), 188) : 0;
      next = std::max(m - 100, 0);
    }
    c.amount[size_t(b)] = next;
    c.colour[size_t(b)] = bw::colour::composite_over(
        (pixel & 0x00FFFFFFu) | uint32_t(std::max(a, 0)) << 24, c.colour[size_t(b)]);
  };
  int next_index = 0;
  for (int32_t i = 0;; ++i) {
    const float t = float(i) / len;
    if (t > 1) break;
    const MixerVector p = from + (to - from) * t;
    const int32_t x = mixer_round(p.x), y = mixer_round(p.y);
    const int s = std::min(mixer_round(100.0 * double(t)), kBristles);
    if (pixels != nullptr && x >= 0 && y >= 0 && x < pad.Width() && y < pad.Height()) {
      const uint32_t pixel = pixels[size_t(y) * size_t(pad.Width()) + size_t(x)];
      const int32_t w = int32_t(((pixel >> 24) * 20000u) >> 11);
      for (int k = next_index; k < s; ++k) serve(k, pixel, w);
    }
    next_index = std::max(next_index, s);
  }
}

void CColorMixOilPaint::ShadePixel(MixerPad&, uint32_t* pixel, MixerVector sv, float width, int32_t,
                                   int32_t, float coverage, int ch) {
  const Channel& c = channels_[size_t(ch)];
  if (!(width > 0)) return;
  const float s = sv.x, v = sv.y;
  double u = c.reversed != 0 ? 1.0 - v : v;
  if (c.phase == 1) u = (u - 0.5) / mtd::g(1.0 - s) + 0.5;
  if (c.phase == 4) u = (u - 0.5) / mtd::g(s) + 0.5;
  if (u < 0 || u > 1) return;

  const double centre = 99.0 * u, h = 0.5 * 100.0 / double(width);
  const double lo = std::max(0.0, centre - h), hi = std::min(99.0, centre + h);
  const int32_t i_lo = mixer_round(lo + 0.5), i_hi = mixer_round(hi - 0.5);
  const int32_t i0 = std::max(i_lo - 1, 0);
  const double w_lo = 1.0 - lo + double(i0), w_hi = hi - double(i_hi);

  double cov = double(coverage_[size_t(i_hi)]) * w_hi + double(coverage_[size_t(i0)]) * w_lo;
  struct Sums {
    double n = 0, r = 0, g = 0, b = 0;
  };
  const auto add = [](Sums* sums, uint32_t colour, double weight) {
    sums->n += weight;
    sums->r += weight * double(mtd::red_of(colour));
    sums->g += weight * double(mtd::green_of(colour));
    sums->b += weight * double(mtd::blue_of(colour));
  };
  Sums cur, prev;
  const auto ends = [&](Sums* sums, const std::array<uint32_t, kBristles>& colours) {
    add(sums, colours[size_t(i_hi)],
        double(mixer_round(double(mtd::alpha_of(colours[size_t(i_hi)])) * w_hi)));
    add(sums, colours[size_t(i0)],
        double(mixer_round(double(mtd::alpha_of(colours[size_t(i0)])) * w_lo)));
  };
  ends(&cur, c.colour);
  ends(&prev, c.previous_colour);
  double l1 = double(
      mixer_round(double(c.amount[size_t(i_hi)]) * w_hi + double(c.amount[size_t(i0)]) * w_lo));
  double l2 = double(mixer_round(double(c.previous_amount[size_t(i_hi)]) * w_hi +
                                 double(c.previous_amount[size_t(i0)]) * w_lo));
  for (int32_t i = i_lo; i < i_hi; ++i) {
    cov += double(coverage_[size_t(i)]);
    add(&cur, c.colour[size_t(i)], double(mtd::alpha_of(c.colour[size_t(i)])));
    add(&prev, c.previous_colour[size_t(i)], double(mtd::alpha_of(c.previous_colour[size_t(i)])));
    l1 += double(c.amount[size_t(i)]);
    l2 += double(c.previous_amount[size_t(i)]);
  }

  double w_cur = s, w_prev = 1.0 - s;
  if (cur.n == 0) {
    w_cur = 0;
    w_prev = 1;
  }
  if (prev.n == 0) {
    w_prev = 0;
    w_cur = 1;
  }
  const double f = double(width) / 100.0;
  int32_t alpha = mixer_round(double(coverage) * f * f * cov * (prev.n * w_prev + cur.n * w_cur));
  const auto channel = [&](double s1, double s2) {
    const double a1 = cur.n != 0 ? s1 / cur.n * w_cur : 0.0;
    const double a2 = prev.n != 0 ? s2 / prev.n * w_prev : 0.0;
    return uint32_t(std::clamp(mixer_round(a1 + a2), 0, 255));
  };
  const uint32_t red = channel(cur.r, prev.r), green = channel(cur.g, prev.g),
                 blue = channel(cur.b, prev.b);
  if (alpha <= 0) return;

  const Shading k = ShadingConstants();
  if (c.phase != 2) {
    if (c.phase == 0) {
      const double scale = double(k.dab_scale) * width + double(k.dab_offset);
      const uint32_t n =
          mixer_value_noise2(noise_, mtd::wrap_add(stroke_length_, mixer_round(0.5 * s * scale)),
                             mixer_round(scale * v));
      const double x =
          mtd::g(s - 0.5) * mtd::g(v - 0.5) + double(n) / double(k.noise_divisor) * 0.24;
      if (x <= 0.3)
        alpha = 0;
      else if (x < 0.63)
        alpha = mixer_round(double(alpha) * (x - 0.3) / 0.33);
    } else {
      const double scale = double(k.edge_scale) * width + double(k.edge_offset);
      const uint32_t n =
          mixer_value_noise2(noise_, mtd::wrap_add(stroke_length_, mixer_round(0.0001 * s * scale)),
                             mixer_round((2.0 * v - 1.0) * scale));
      const double bell = c.phase == 4 ? mtd::g(s) : mtd::g(1.0 - s);
      const double x = bell + double(n) / double(k.noise_divisor) * 0.475;
      if (x <= 0.5)
        alpha = 0;
      else if (x < 0.73)
        alpha = mixer_round(double(alpha) * (x - 0.5) / 0.23);
    }
  }
  const int32_t load = mixer_round(f * (l2 * w_prev + l1 * w_cur));
  if (uint32_t(load) <= 999u) alpha = int32_t(uint32_t(alpha) * uint32_t(load) / 1000u);
  // Rounding at the footprint's ends can carry the sum just past full
  // alpha, which would wrap into the colour bits.
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == 0) return;
  *pixel =
      bw::colour::composite_over(uint32_t(alpha) << 24 | red << 16 | green << 8 | blue, *pixel);
}
