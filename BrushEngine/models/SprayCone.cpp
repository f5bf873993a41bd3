#include "BrushEngine/models/SprayCone.h"

#include <algorithm>
#include <cmath>

#include "BrushEngine/dabs/PenMaker.h"

float spray_normalise(spray_vec3* v) {
  const float l2 = spray_dot(*v, *v);
  if (l2 > 0.0f) *v = spray_scale(*v, 1.0f / std::sqrt(l2));
  return l2;
}

spray_vec3 spray_direction(float tilt, float bearing, bool mirror) {
  const double st = std::sin(double(tilt)), ct = std::cos(double(tilt));
  spray_vec3 D{float(-std::cos(double(bearing)) * st), float(std::sin(double(bearing)) * st),
               float(-ct)};
  if (mirror) {
    D.x = -D.x;
    D.y = -D.y;
  }
  return D;
}

void spray_cone_basis(const spray_vec3& D, float k, spray_vec3* P1, spray_vec3* P2) {
  spray_vec3 u = spray_cross({0.0f, 0.0f, 1.0f}, D);
  if (u.x == 0.0f && u.y == 0.0f && u.z == 0.0f) {
    *P1 = {k, 0.0f, 0.0f};
    *P2 = {0.0f, k, 0.0f};
    return;
  }
  spray_normalise(&u);
  *P1 = spray_scale(u, k);
  *P2 = spray_scale(spray_cross(D, u), k);
}

namespace {

// The smaller and larger roots of a t^2 + b t + c; false without two.
bool SprayRoots(double a, double b, double c, double* lo, double* hi) {
  const double disc = b * b - 4.0 * a * c;
  if (!(disc > 0.0) || a == 0.0) return false;
  const double s = std::sqrt(disc);
  const double r1 = (-b - s) / (2.0 * a), r2 = (-b + s) / (2.0 * a);
  *lo = std::min(r1, r2);
  *hi = std::max(r1, r2);
  return std::isfinite(*lo) && std::isfinite(*hi);
}

int32_t SprayCeilHeld(double v) {
  return int32_t(std::clamp(std::ceil(v), double(INT16_MIN), double(INT16_MAX)));
}

}  // namespace

bool spray_bounds(const spray_vec3& nozzle, const spray_vec3& D, float spread, IntRect* out) {
  // The cone ((p - N) . D)^2 = c2 |p - N|^2 on z = 0, in X = x - N.x,
  // Y = y - N.y: A X^2 + B X Y + C Y^2 + E X + F Y + G = 0.
  const double c = std::cos(double(spread));
  const double c2 = c * c, h = nozzle.z;
  const double A = double(D.x) * D.x - c2, B = 2.0 * D.x * D.y, C = double(D.y) * D.y - c2;
  const double E = -2.0 * h * D.z * D.x, F = -2.0 * h * D.z * D.y;
  const double G = h * h * D.z * D.z - c2 * h * h;
  const double q = 4.0 * A * C - B * B;
  if (!(q > 0.0)) return false;  // a parabola or hyperbola: the spray never closes
  // The extreme X values are where the tangent is vertical (d/dY = 0), the
  // extreme Y values where it is horizontal.
  double x0, x1, y0, y1;
  if (!SprayRoots(q, 4.0 * C * E - 2.0 * B * F, 4.0 * C * G - F * F, &x0, &x1)) return false;
  if (!SprayRoots(q, 4.0 * A * F - 2.0 * B * E, 4.0 * A * G - E * E, &y0, &y1)) return false;
  *out = {SprayCeilHeld(nozzle.x + x0), SprayCeilHeld(nozzle.y + y0), SprayCeilHeld(nozzle.x + x1),
          SprayCeilHeld(nozzle.y + y1)};
  return out->right > out->left && out->bottom > out->top;
}

bool spray_profile_weight(int32_t profile, float e, float* weight) {
  const float d = 1.0f - e;
  switch (profile) {
    case kProfileCusp:
      *weight = e * e;
      return true;
    case kProfileCubic:
      *weight = (3.0f - 2.0f * e) * e * e;
      return true;
    case kProfileLinear:
      *weight = e;
      return true;
    case kProfileRounded:
      *weight = 1.0f - d * d;
      return true;
    case kProfileWaterColor:
      *weight = d * d;
      return true;
    case kProfileTrapezoid:
      *weight = 1.0f;
      return true;
    default:
      return false;
  }
}
