#include "BrushEngine/dabs/CloneSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BrushEngine/dabs/CloneGeometry.h"
#include "BrushEngine/host/BrushVariant.h"

namespace {

clone_transform_state g_transform;

int16_t Global(int16_t* slot) {
  return slot ? *slot : 0;
}
void SetGlobal(int16_t* slot, int32_t value) {
  if (slot) *slot = int16_t(value);
}

const brush_variant* CloneVariant() {
  brush_variant** slot = engine_state().globals.current_variant;
  return slot ? *slot : nullptr;
}
uint8_t CloneType() {
  const brush_variant* v = CloneVariant();
  return v ? v->clone_type : 0;
}
bool Tiled() {
  const brush_variant* v = CloneVariant();
  return v != nullptr && (v->clone_flags & kClone4PtTiling) != 0;
}

void SetOffsets(int32_t dx, int32_t dy) {
  const engine_host_globals& g = engine_state().globals;
  SetGlobal(g.clone_offset_x, dx);
  SetGlobal(g.clone_base_offset_x, dx);
  SetGlobal(g.clone_offset_y, dy);
  SetGlobal(g.clone_base_offset_y, dy);
}

// A vector's length, with degenerate vectors counted as length 1.
double Length(double h, double v) {
  const double l = std::sqrt(h * h + v * v);
  return l < 0.01 ? 1.0 : l;
}

// Maps a point (pixels) through the quadrilateral pair; false when they are
// not prepared (the output then stays as the caller set it).
bool MapQuad(double x, double y, double* sx, double* sy) {
  const uint8_t type = CloneType();
  if (type != kCloneBilinear && type != kClonePerspective) return false;
  return map_clone_quads(type, Tiled(), g_transform.quad_selector, x, y, sx, sy);
}

int32_t ToFixed(double v) {
  return int32_t(v * 65536.0 + 0.5);
}

struct SourceInfo {
  PaintTarget* p = nullptr;
  int32_t height = 0, width = 0;
  bool wraps = false;
};

bool Source(SourceInfo* info) {
  info->p = engine_clone_source();
  if (info->p == nullptr) return false;
  int16_t h = info->p->target_facts().height, w = info->p->target_facts().width;
  if (auto size = engine_state().callbacks.get_picture_size) {
    if (size(info->p, &h, &w) != 0) return false;
  }
  info->height = h;
  info->width = w;
  info->wraps = info->p->target_facts().wrap_on != 0;
  return true;
}

// Samples the source at a 16.16 position into *out; outside a non-wrapping
// source the pixel keeps its colour and becomes transparent.
void SampleInto(const SourceInfo& s, int32_t sx, int32_t sy, EnginePixel* out) {
  if (!s.wraps && (sx < 0 || sy < 0 || (sx >> 16) >= s.width || (sy >> 16) >= s.height)) {
    *out |= 0xFF000000u;
    return;
  }
  const engine_host_callbacks& cb = engine_state().callbacks;
  if (cb.fetch_sample_quad == nullptr || cb.blend_sample_quad == nullptr) return;
  EnginePixel top[2] = {0, 0}, bottom[2] = {0, 0};
  uint16_t fx = 0, fy = 0;
  cb.fetch_sample_quad(s.p, 0, sx, sy, top, bottom, &fx, &fy, 0, 0);
  *out = cb.blend_sample_quad(top, bottom, fx, fy);
}

void FetchQuadRow(int16_t x, int16_t y, int16_t count, EnginePixel* out) {
  SourceInfo s;
  if (out == nullptr || !Source(&s)) return;
  for (int32_t i = 0; i < count; ++i) {
    double sx = 0, sy = 0;
    if (!MapQuad(x + i + 0.5, y + 0.5, &sx, &sy)) continue;
    SampleInto(s, ToFixed(sx), ToFixed(sy), &out[i]);
  }
}

void CloneRow(clone_row_request* r, void (*fetch)(int16_t, int16_t, int16_t, EnginePixel*)) {
  if (r == nullptr || r->output == nullptr || r->count <= 0) return;
  if (r->current != nullptr && r->current != r->output)
    std::memmove(r->output, r->current, size_t(r->count) * sizeof(EnginePixel));
  fetch(r->x, r->y, r->count, r->output);
}

}  // namespace

const clone_transform_state& clone_transform() {
  return g_transform;
}

bool affine_from_point_pairs(const double d[3][2], const double s[3][2], double m[6]) {
  const double m_identity[6] = {1, 0, 0, 1, 0, 0};
  std::copy(m_identity, m_identity + 6, m);
  // Rows [h v 1] of the destination points; solve A (m0 m2 m4) = s.h and
  // A (m1 m3 m5) = s.v by Cramer's rule.
  const double a = d[0][0], b = d[0][1], c = d[1][0], e = d[1][1], f = d[2][0], g = d[2][1];
  const double det = a * (e - g) - b * (c - f) + (c * g - e * f);
  if (std::fabs(det) < 1e-12) return false;
  for (int k = 0; k < 2; ++k) {
    const double r0 = s[0][k], r1 = s[1][k], r2 = s[2][k];
    const double x = (r0 * (e - g) - b * (r1 - r2) + (r1 * g - e * r2)) / det;
    const double y = (a * (r1 - r2) - r0 * (c - f) + (c * r2 - r1 * f)) / det;
    const double z = (a * (e * r2 - r1 * g) - b * (c * r2 - r1 * f) + r0 * (c * g - e * f)) / det;
    m[k] = x;      // m0 or m1
    m[k + 2] = y;  // m2 or m3
    m[k + 4] = z;  // m4 or m5
  }
  return true;
}

void reset_clone_transform() {
  const engine_host_globals& g = engine_state().globals;
  const int16_t mode = Global(g.clone_mode);
  if (mode == kCloneModeNone || mode == kCloneModeOffset) {
    SetOffsets(0, 0);
  } else if (is_affine_clone_mode(mode)) {
    const double id[6] = {1, 0, 0, 1, 0, 0};
    std::copy(id, id + 6, g_transform.affine);
  }
}

namespace {
void SolveOrOffset(const double d[3][2], const double s[3][2], double m[6]);
}

void update_clone_transform() {
  const engine_host_globals& g = engine_state().globals;
  if (Global(g.clone_active) != 0) return;
  const int16_t mode = Global(g.clone_mode), placed = Global(g.clone_alignment);
  if (placed < mode || (placed == 0 && mode == kCloneModeNone)) {
    reset_clone_transform();
    return;
  }
  auto pt = [](int16_t* hs, int16_t* vs, int i, double out[2]) {
    out[0] = hs ? hs[i] : 0;
    out[1] = vs ? vs[i] : 0;
  };
  double S[3][2], D[3][2];
  for (int i = 0; i < 3; ++i) {
    pt(g.clone_source_points_h, g.clone_source_points_v, i, S[i]);
    pt(g.clone_dest_points_h, g.clone_dest_points_v, i, D[i]);
  }
  const double dh = D[1][0] - D[0][0], dv = D[1][1] - D[0][1];
  const double sh = S[1][0] - S[0][0], sv = S[1][1] - S[0][1];
  double m[6] = {1, 0, 0, 1, 0, 0};
  double pd[3][2], ps[3][2];
  auto set = [](double p[2], double h, double v) {
    p[0] = h;
    p[1] = v;
  };
  const uint8_t type = CloneType();
  switch (type) {
    case kCloneNormal:
      SetOffsets(int32_t(S[0][0] - D[0][0]), int32_t(S[0][1] - D[0][1]));
      break;
    case kCloneRotateScale:
      set(pd[0], D[0][0], D[0][1]), set(ps[0], S[0][0], S[0][1]);
      set(pd[1], D[1][0], D[1][1]), set(ps[1], S[1][0], S[1][1]);
      set(pd[2], D[0][0] + dv, D[0][1] - dh), set(ps[2], S[0][0] + sv, S[0][1] - sh);
      SolveOrOffset(pd, ps, m);
      break;
    case kCloneScale: {
      const double k = Length(sh, sv) / Length(dh, dv);
      set(pd[0], D[0][0], D[0][1]), set(ps[0], S[0][0], S[0][1]);
      set(pd[1], D[1][0], D[1][1]), set(ps[1], S[0][0] + k * dh, S[0][1] + k * dv);
      set(pd[2], D[0][0] + dv, D[0][1] - dh), set(ps[2], S[0][0] + k * dv, S[0][1] - k * dh);
      SolveOrOffset(pd, ps, m);
      break;
    }
    case kCloneRotate: {
      const double k = Length(dh, dv) / Length(sh, sv);
      set(pd[0], D[0][0], D[0][1]), set(ps[0], S[0][0], S[0][1]);
      set(pd[1], D[1][0], D[1][1]), set(ps[1], S[0][0] + k * sh, S[0][1] + k * sv);
      set(pd[2], D[0][0] + dv, D[0][1] - dh), set(ps[2], S[0][0] + k * sv, S[0][1] - k * sh);
      SolveOrOffset(pd, ps, m);
      break;
    }
    case kCloneRotateMirror: {
      const double ld = Length(dh, dv), ls = Length(sh, sv);
      const double uh = dh / ld, uv = dv / ld, wh = sh / ls, wv = sv / ls;
      set(pd[0], D[0][0], D[0][1]), set(ps[0], S[0][0], S[0][1]);
      set(pd[1], D[0][0] + uh, D[0][1] + uv), set(ps[1], S[0][0] + wh, S[0][1] + wv);
      set(pd[2], D[0][0] - uv, D[0][1] + uh), set(ps[2], S[0][0] + wv, S[0][1] - wh);
      SolveOrOffset(pd, ps, m);
      break;
    }
    case kCloneRotateScaleShear:
      SolveOrOffset(D, S, m);
      break;
    case kCloneBilinear:
    case kClonePerspective:
      g_transform.quad_selector = prepare_clone_quads(type, g.clone_dest_quad, g.clone_source_quad);
      break;
    default:
      g_transform.quad_selector = 0;
      SetOffsets(0, 0);
      break;
  }
  if (is_affine_clone_mode(mode)) std::copy(m, m + 6, g_transform.affine);
}

namespace {
// Coincident or collinear reference points give no affine map: the clone
// then follows the first pair as a plain offset instead of the identity.
void SolveOrOffset(const double d[3][2], const double s[3][2], double m[6]) {
  if (affine_from_point_pairs(d, s, m)) return;
  m[4] = s[0][0] - d[0][0];
  m[5] = s[0][1] - d[0][1];
}
}  // namespace

// Both maps switch over every clone alignment.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch-enum"
void map_clone_point(const LongPoint* in, LongPoint* out) {
  if (in == nullptr || out == nullptr) return;
  const engine_host_globals& g = engine_state().globals;
  switch (static_cast<CloneAlignment>(Global(g.clone_mode))) {
    case kCloneUnaligned:
      *out = *in;
      break;
    case kCloneByOffset:
      out->x = in->x + int32_t(Global(g.clone_offset_x)) * 65536;
      out->y = in->y + int32_t(Global(g.clone_offset_y)) * 65536;
      break;
    case kCloneByTwoPoints:
    case kCloneByThreePoints: {
      const double* m = g_transform.affine;
      const double x = in->x, y = in->y;
      out->x = int32_t(x * m[0] + y * m[2] + m[4] * 65536.0);
      out->y = int32_t(x * m[1] + y * m[3] + m[5] * 65536.0);
      break;
    }
    case kCloneByFourPoints: {
      double sx = 0, sy = 0;
      if (MapQuad(in->x / 65536.0, in->y / 65536.0, &sx, &sy)) {
        out->x = ToFixed(sx);
        out->y = ToFixed(sy);
      }
      break;
    }
    default:
      break;
  }
}

void map_clone_pixel(int16_t h, int16_t v, int16_t* out_h, int16_t* out_v) {
  if (out_h == nullptr || out_v == nullptr) return;
  const engine_host_globals& g = engine_state().globals;
  switch (static_cast<CloneAlignment>(Global(g.clone_mode))) {
    case kCloneUnaligned:
      *out_h = h, *out_v = v;
      break;
    case kCloneByOffset:
      *out_h = int16_t(h + Global(g.clone_offset_x));
      *out_v = int16_t(v + Global(g.clone_offset_y));
      break;
    case kCloneByTwoPoints:
    case kCloneByThreePoints: {
      const double* m = g_transform.affine;
      const double x = h * m[0] + v * m[2] + m[4], y = h * m[1] + v * m[3] + m[5];
      *out_h = int16_t(std::clamp(x, -32768.0, 32767.0));
      *out_v = int16_t(std::clamp(y, -32768.0, 32767.0));
      break;
    }
    case kCloneByFourPoints: {
      double sx = 0, sy = 0;
      if (MapQuad(h, v, &sx, &sy)) {
        *out_h = int16_t(std::clamp(sx, -32768.0, 32767.0));
        *out_v = int16_t(std::clamp(sy, -32768.0, 32767.0));
      }
      break;
    }
    default:
      break;
  }
}
#pragma GCC diagnostic pop

void sample_source_pixel(const QDPoint* in, QDPoint* out) {
  if (in == nullptr || out == nullptr) return;
  map_clone_pixel(in->h, in->v, &out->h, &out->v);
}

void map_clone_pixel_pair(int32_t h, int32_t v, int16_t* out_h, int16_t* out_v) {
  map_clone_pixel(int16_t(h), int16_t(v), out_h, out_v);
}

void fetch_clone_row_affine(int16_t x, int16_t y, int16_t count, EnginePixel* out) {
  SourceInfo s;
  if (out == nullptr || count <= 0 || !Source(&s)) return;
  const double* m = g_transform.affine;
  const double cx = x + 0.5, cy = y + 0.5;
  int32_t sx = ToFixed(cx * m[0] + cy * m[2] + m[4]);
  int32_t sy = ToFixed(cx * m[1] + cy * m[3] + m[5]);
  const int32_t step_x = ToFixed(m[0]), step_y = ToFixed(m[1]);
  for (int32_t i = 0; i < count; ++i) {
    SampleInto(s, sx, sy, &out[i]);
    sx += step_x;
    sy += step_y;
  }
}

void fetch_clone_row_perspective(int16_t x, int16_t y, int16_t count, EnginePixel* out) {
  FetchQuadRow(x, y, count, out);
}

void fetch_clone_row_bilinear(int16_t x, int16_t y, int16_t count, EnginePixel* out) {
  FetchQuadRow(x, y, count, out);
}

void clone_row_affine(clone_row_request* r) {
  CloneRow(r, fetch_clone_row_affine);
}
void clone_row_perspective(clone_row_request* r) {
  CloneRow(r, fetch_clone_row_perspective);
}
void clone_row_bilinear(clone_row_request* r) {
  CloneRow(r, fetch_clone_row_bilinear);
}

void reset_clone_source_for_tests() {
  g_transform = clone_transform_state{};
}
