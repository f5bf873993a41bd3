#include "BrushEngine/dabs/CloneGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/host/EngineState.h"

namespace {

constexpr double kGeometryEpsilon = 1e-7;

const double kGeoIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void GeoSetIdentity(double m[9]) {
  std::memcpy(m, kGeoIdentity, sizeof(kGeoIdentity));
}

// Truncation toward zero of a mapped value, held to the integer range. The
// conversion itself is undefined for NaN and for values out of range, which
// a transform from nearly collinear points can produce.
template <typename Int>
Int GeoTruncateHeld(double v, Int unmapped) {
  if (std::isnan(v)) return unmapped;
  constexpr double lo = double(std::numeric_limits<Int>::min());
  constexpr double hi = double(std::numeric_limits<Int>::max());
  if (v < lo) return std::numeric_limits<Int>::min();
  if (v > hi) return std::numeric_limits<Int>::max();
  return Int(std::trunc(v));
}

// The prepared maps of the current clone set-up.
struct GeoPreparedQuads {
  double dest_bilinear[8] = {};
  double source_bilinear[8] = {};
  double dest_inverse[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double source_projective[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  bool ready = false;
};
GeoPreparedQuads g_quads;

}  // namespace

// ---- Affine --------------------------------------------------------------

bool affine_from_point_matrices(const double P[9], const double Q[9], double result[9]) {
  const double x1 = P[0], y1 = P[1], x2 = P[3], y2 = P[4], x3 = P[6], y3 = P[7];
  const double det = x1 * (y2 - y3) + y1 * (x3 - x2) + x2 * y3 - x3 * y2;
  if (std::fabs(det) < 1e-12 || !std::isfinite(det)) {
    GeoSetIdentity(result);
    return false;
  }
  const double adj[9] = {y2 - y3, y3 - y1,           y1 - y2,           x3 - x2,          x1 - x3,
                         x2 - x1, x2 * y3 - x3 * y2, x3 * y1 - x1 * y3, x1 * y2 - x2 * y1};
  multiply_3x3(adj, Q, result);
  const double scale = 1.0 / det;
  for (int i = 0; i < 9; ++i) result[i] *= scale;
  return true;
}

int32_t affine_map_fixed_x(int32_t x, int32_t y, const double a[6]) {
  return GeoTruncateHeld<int32_t>(double(x) * a[0] + double(y) * a[2] + 65536.0 * a[4], x);
}
int32_t affine_map_fixed_y(int32_t x, int32_t y, const double a[6]) {
  return GeoTruncateHeld<int32_t>(double(x) * a[1] + double(y) * a[3] + 65536.0 * a[5], y);
}
int16_t affine_map_short_x(int16_t x, int16_t y, const double a[6]) {
  return GeoTruncateHeld<int16_t>(double(x) * a[0] + double(y) * a[2] + a[4], x);
}
int16_t affine_map_short_y(int16_t x, int16_t y, const double a[6]) {
  return GeoTruncateHeld<int16_t>(double(x) * a[1] + double(y) * a[3] + a[5], y);
}

void multiply_3x3(const double A[9], const double B[9], double result[9]) {
  double r[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[3 * i + j] = A[3 * i] * B[j] + A[3 * i + 1] * B[3 + j] + A[3 * i + 2] * B[6 + j];
  std::memcpy(result, r, sizeof(r));
}

void matrix_times_vector(const double M[9], const double v[3], double result[3]) {
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = v[0] * M[i] + v[1] * M[3 + i] + v[2] * M[6 + i];
  std::memcpy(result, r, sizeof(r));
}

void affine_inverse(const double M[9], double result[9]) {
  const double a = M[0], b = M[1], c = M[3], d = M[4], e = M[6], f = M[7];
  const double det = a * d - c * b;
  if (std::fabs(det) < 1e-11) {
    if (result != M) std::memcpy(result, M, 9 * sizeof(double));
    return;
  }
  result[0] = d / det;
  result[1] = -b / det;
  result[3] = -c / det;
  result[4] = a / det;
  result[6] = (c * f - d * e) / det;
  result[7] = (b * e - a * f) / det;
}

void print_matrix(const double M[9]) {
  for (int i = 0; i < 3; ++i)
    std::printf("%6.3f %6.3f %6.3f\n", M[3 * i], M[3 * i + 1], M[3 * i + 2]);
}

// ---- Bilinear --------------------------------------------------------------

void bilinear_coefficients(const CloneQuadrilateral& q, double r[8]) {
  r[0] = q.c[0].x;
  r[1] = q.c[1].x - q.c[0].x;
  r[2] = q.c[3].x - q.c[0].x;
  r[3] = q.c[2].x - q.c[3].x - q.c[1].x + q.c[0].x;
  r[4] = q.c[0].y;
  r[5] = q.c[1].y - q.c[0].y;
  r[6] = q.c[3].y - q.c[0].y;
  r[7] = q.c[2].y - q.c[3].y - q.c[1].y + q.c[0].y;
}

void bilinear_forward(const double uv[2], const double k[8], double result[2]) {
  const double u = uv[0], v = uv[1];
  const double x = (k[3] * v + k[1]) * u + (k[2] * v + k[0]);
  const double y = (k[7] * v + k[5]) * u + (k[6] * v + k[4]);
  result[0] = x;
  result[1] = y;
}

void bilinear_inverse(const double point[2], const double k[8], bool root_choice,
                      double result[2]) {
  const double a0 = k[0], a1 = k[1], a2 = k[2], a3 = k[3];
  const double b0 = k[4], b1 = k[5], b2 = k[6], b3 = k[7];
  const double dx = point[0] - a0, e = b0 - point[1];
  const double qa = b2 * a3 - b3 * a2;
  const double qb = a1 * b2 - b1 * a2 + b3 * dx + e * a3;
  const double qc = b1 * dx + a1 * e;
  double v;
  if (std::fabs(qa) > kGeometryEpsilon) {
    // The absolute value of the discriminant: a point outside the
    // quadrilateral's reach still gets the nearest real answer.
    const double D = std::sqrt(std::fabs(qb * qb - 4.0 * qa * qc));
    v = root_choice ? -(qb + D) / (2.0 * qa) : (D - qb) / (2.0 * qa);
  } else if (std::fabs(qb) > kGeometryEpsilon) {
    v = -qc / qb;
  } else {
    result[0] = point[0];
    result[1] = point[1];
    return;
  }
  const double u = (dx - a2 * v) / (a1 + a3 * v);
  result[0] = u;
  result[1] = v;
}

// ---- Projective -------------------------------------------------------------

void projective_from_quad(const CloneQuadrilateral& q, double H[9]) {
  const double x0 = q.c[0].x, y0 = q.c[0].y, x1 = q.c[1].x, y1 = q.c[1].y;
  const double x2 = q.c[2].x, y2 = q.c[2].y, x3 = q.c[3].x, y3 = q.c[3].y;
  const double den = (x1 - x2) * (y3 - y2) - (x3 - x2) * (y1 - y2);
  if (!(std::fabs(den) > kGeometryEpsilon)) {
    GeoSetIdentity(H);
    return;
  }
  const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
  const double g = ((y3 - y2) * sx - (x3 - x2) * sy) / den;
  const double h = ((x1 - x2) * sy - (y1 - y2) * sx) / den;
  const double r[9] = {
      x1 - x0 + g * x1, y1 - y0 + g * y1, g, x3 - x0 + h * x3, y3 - y0 + h * y3, h, x0, y0, 1};
  std::memcpy(H, r, sizeof(r));
}

void projective_inverse_from_quad(const CloneQuadrilateral& q, double out[9]) {
  double H[9];
  projective_from_quad(q, H);
  const double r[9] = {
      H[4] * H[8] - H[5] * H[7], H[7] * H[2] - H[8] * H[1], H[5] * H[1] - H[4] * H[2],
      H[5] * H[6] - H[8] * H[3], H[8] * H[0] - H[2] * H[6], H[2] * H[3] - H[5] * H[0],
      H[7] * H[3] - H[4] * H[6], H[6] * H[1] - H[7] * H[0], H[4] * H[0] - H[1] * H[3]};
  std::memcpy(out, r, sizeof(r));
}

void projective_apply(const double p[2], const double H[9], double result[2]) {
  const double u = p[0], v = p[1];
  const double W = u * H[2] + v * H[5] + H[8];
  if (!(std::fabs(W) > kGeometryEpsilon)) {
    result[0] = u;
    result[1] = v;
    return;
  }
  const double x = (u * H[0] + v * H[3] + H[6]) / W;
  const double y = (u * H[1] + v * H[4] + H[7]) / W;
  result[0] = x;
  result[1] = y;
}

void wrap_unit(double pair[2]) {
  for (int i = 0; i < 2; ++i)
    pair[i] = std::isfinite(pair[i]) ? pair[i] - std::floor(pair[i]) : 0.0;
}

// ---- Composite maps -------------------------------------------------------

void map_bilinear(const double dest[8], const double source[8], const double point[2],
                  double result[2], bool root_choice) {
  double uv[2];
  bilinear_inverse(point, dest, root_choice, uv);
  bilinear_forward(uv, source, result);
}

void map_bilinear_wrapped(const double dest[8], const double source[8], const double point[2],
                          double result[2], bool root_choice) {
  double uv[2];
  bilinear_inverse(point, dest, root_choice, uv);
  wrap_unit(uv);
  bilinear_forward(uv, source, result);
}

void map_perspective(const double dest_inverse[9], const double source[9], const double point[2],
                     double result[2]) {
  double t[2];
  projective_apply(point, dest_inverse, t);
  projective_apply(t, source, result);
}

void map_perspective_wrapped(const double dest_inverse[9], const double source[9],
                             const double point[2], double result[2]) {
  double t[2];
  projective_apply(point, dest_inverse, t);
  wrap_unit(t);
  projective_apply(t, source, result);
}

void map_quads_bilinear(const CloneQuadrilateral& dest, const CloneQuadrilateral& source,
                        const double point[2], double result[2]) {
  double d[8], s[8];
  bilinear_coefficients(dest, d);
  bilinear_coefficients(source, s);
  map_bilinear(d, s, point, result, quad_is_negative(dest));
}

void map_quads_bilinear_wrapped(const CloneQuadrilateral& dest, const CloneQuadrilateral& source,
                                const double point[2], double result[2]) {
  double d[8], s[8];
  bilinear_coefficients(dest, d);
  bilinear_coefficients(source, s);
  map_bilinear_wrapped(d, s, point, result, quad_is_negative(dest));
}

void map_quads_perspective(const CloneQuadrilateral& dest, const CloneQuadrilateral& source,
                           const double point[2], double result[2]) {
  double d[9], s[9];
  projective_inverse_from_quad(dest, d);
  projective_from_quad(source, s);
  map_perspective(d, s, point, result);
}

void map_quads_perspective_wrapped(const CloneQuadrilateral& dest, const CloneQuadrilateral& source,
                                   const double point[2], double result[2]) {
  double d[9], s[9];
  projective_inverse_from_quad(dest, d);
  projective_from_quad(source, s);
  map_perspective_wrapped(d, s, point, result);
}

// ---- Polygons ---------------------------------------------------------------

int32_t polygon_area_centroid(const ClonePoint* p, int32_t n, double* cx, double* cy,
                              double* area) {
  if (p == nullptr || n < 3) return kPolygonTooFewPoints;
  double S = 0, Sx = 0, Sy = 0;
  // The closing edge first, then the outline in order.
  for (int32_t k = 0; k < n; ++k) {
    const ClonePoint& a = p[k == 0 ? n - 1 : k - 1];
    const ClonePoint& b = p[k == 0 ? 0 : k];
    const double c = a.x * b.y - b.x * a.y;
    S += c;
    Sx += (a.x + b.x) * c;
    Sy += (a.y + b.y) * c;
  }
  if (area) *area = S / 2.0;
  if (S == 0) return kPolygonNoArea;
  if (cx) *cx = Sx / (3.0 * S);
  if (cy) *cy = Sy / (3.0 * S);
  return kPolygonOk;
}

bool quad_is_negative(const CloneQuadrilateral& quad) {
  double cx = 0, cy = 0, area = 0;
  return polygon_area_centroid(quad.c, 4, &cx, &cy, &area) == kPolygonOk && area < 0;
}

// ---- Texture samplers -------------------------------------------------------

uint8_t grain_texel_wrapped(int16_t x, int16_t y) {
  const engine_host_globals& g = engine_state().globals;
  const int32_t w = g.grain_width ? *g.grain_width : 0;
  const int32_t h = g.grain_height ? *g.grain_height : 0;
  const int32_t row = g.grain_row_bytes ? *g.grain_row_bytes : 0;
  const uint8_t* texels = g.grain_pixels && *g.grain_pixels ? **g.grain_pixels : nullptr;
  if (texels == nullptr || w <= 0 || h <= 0 || row < w) return 0;
  // One remainder serves every distance (the result is the same as
  // stepping by the size).
  int32_t ty = int32_t(y) % h, tx = int32_t(x) % w;
  if (ty < 0) ty += h;
  if (tx < 0) tx += w;
  return texels[size_t(tx) + size_t(ty) * size_t(row)];
}

uint8_t bilinear_byte_sample(const uint8_t* image, int32_t width, int32_t height, int32_t x,
                             int32_t y) {
  if (image == nullptr || width <= 0 || height <= 0) return 0;
  // The last whole position that still has a right and a lower neighbour;
  // a one-pixel-wide (or high) image is its own neighbour.
  const int64_t max_x = std::max<int64_t>(0, int64_t(width) * 65536 - 65537);
  const int64_t max_y = std::max<int64_t>(0, int64_t(height) * 65536 - 65537);
  const int64_t px = std::min<int64_t>(std::max<int64_t>(int64_t(x) - 0x8000, 0), max_x);
  const int64_t py = std::min<int64_t>(std::max<int64_t>(int64_t(y) - 0x8000, 0), max_y);
  const int32_t column = int32_t(px >> 16), row = int32_t(py >> 16);
  const int32_t right = std::min(column + 1, width - 1), below = std::min(row + 1, height - 1);
  const int64_t fx = (px & 0xFFFF) >> 1, fy = (py & 0xFFFF) >> 1;
  const uint8_t* r0 = image + size_t(row) * size_t(width);
  const uint8_t* r1 = image + size_t(below) * size_t(width);
  // Arithmetic shifts: each step floors, negative differences too.
  const int64_t left = r0[column] + (((int64_t(r1[column]) - r0[column]) * fy * 2) >> 16);
  const int64_t right_value = r0[right] + (((int64_t(r1[right]) - r0[right]) * fy * 2) >> 16);
  return uint8_t(left + (((right_value - left) * fx * 2) >> 16));
}

uint8_t sample_byte_image_bilinear(const uint8_t* image, int32_t x, int32_t y) {
  const engine_host_globals& g = engine_state().globals;
  const int32_t h = g.captured_dab_height ? *g.captured_dab_height : 0;
  const int32_t w = g.captured_dab_width ? *g.captured_dab_width : 0;
  return bilinear_byte_sample(image, w, h, x, y);
}

// ---- The engine's four-point clone types --------------------------------------

int32_t prepare_clone_quads(uint8_t clone_type, const CloneQuadrilateral* dest,
                            const CloneQuadrilateral* source) {
  g_quads = GeoPreparedQuads{};
  if (dest == nullptr || source == nullptr) return 0;
  if (clone_type == kCloneBilinear) {
    bilinear_coefficients(*dest, g_quads.dest_bilinear);
    bilinear_coefficients(*source, g_quads.source_bilinear);
    g_quads.ready = true;
    return quad_is_negative(*dest) ? 1 : 0;
  }
  if (clone_type == kClonePerspective) {
    projective_inverse_from_quad(*dest, g_quads.dest_inverse);
    projective_from_quad(*source, g_quads.source_projective);
    g_quads.ready = true;
  }
  return 0;
}

bool map_clone_quads(uint8_t clone_type, bool tiled, int32_t selector, double x, double y,
                     double* sx, double* sy) {
  if (!g_quads.ready || sx == nullptr || sy == nullptr) return false;
  const double p[2] = {x, y};
  double r[2] = {x, y};
  if (clone_type == kCloneBilinear) {
    if (tiled)
      map_bilinear_wrapped(g_quads.dest_bilinear, g_quads.source_bilinear, p, r, selector != 0);
    else
      map_bilinear(g_quads.dest_bilinear, g_quads.source_bilinear, p, r, selector != 0);
  } else if (clone_type == kClonePerspective) {
    if (tiled)
      map_perspective_wrapped(g_quads.dest_inverse, g_quads.source_projective, p, r);
    else
      map_perspective(g_quads.dest_inverse, g_quads.source_projective, p, r);
  } else {
    return false;
  }
  if (!std::isfinite(r[0]) || !std::isfinite(r[1])) return false;
  *sx = r[0];
  *sy = r[1];
  return true;
}

void reset_clone_geometry_for_tests() {
  g_quads = GeoPreparedQuads{};
}
