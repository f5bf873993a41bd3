#include "BrushEngine/DeformableMedia/SpineGeometry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "BrushEngine/host/BrushVariant.h"

namespace {

constexpr int kSpineTableSize = 65535;
// The whole turn the angles are reduced by, as the tables were made for it
// (slightly above 2 pi as a double).
constexpr double kSpineTurn = 6.28318530717959;
// Beyond this many turns an angle is reduced with fmod instead of turn by
// turn, so a huge angle cannot keep the reduction looping.
constexpr double kSpineLoopLimit = 64 * kSpineTurn;

struct SpineTrigTables {
  double scale = double(kSpineTableSize) / (2.0 * std::numbers::pi);
  double cosine[kSpineTableSize];
  double sine[kSpineTableSize];
};

const SpineTrigTables& SpineTables() {
  static const std::unique_ptr<SpineTrigTables> tables = [] {
    auto t = std::make_unique<SpineTrigTables>();
    for (int i = 0; i < kSpineTableSize; ++i) {
      const double angle = double(i) * (2.0 * std::numbers::pi) / double(kSpineTableSize);
      t->cosine[i] = std::cos(angle);
      t->sine[i] = std::sin(angle);
    }
    return t;
  }();
  return *tables;
}

// x brought into [0, kSpineTurn) by whole turns; 0 for a non-finite x.
double SpineReduce(double x) {
  if (!std::isfinite(x)) return 0;
  if (std::fabs(x) > kSpineLoopLimit) {
    x = std::fmod(x, kSpineTurn);
    if (x < 0) x += kSpineTurn;
  }
  while (x >= kSpineTurn) x -= kSpineTurn;
  while (x < 0) x += kSpineTurn;
  return x;
}

int SpineTableIndex(double radians, const SpineTrigTables& t) {
  const double x = SpineReduce(radians);
  // x x scale reaches 65535 for x within a rounding error below kSpineTurn; that
  // angle belongs to the last entry by the truncation rule.
  const int i = int(x * t.scale);
  return i < kSpineTableSize ? i : kSpineTableSize - 1;
}

}  // namespace

double table_sin(double radians) {
  const SpineTrigTables& t = SpineTables();
  return t.sine[SpineTableIndex(radians, t)];
}

double table_cos(double radians) {
  const SpineTrigTables& t = SpineTables();
  return t.cosine[SpineTableIndex(radians, t)];
}

namespace {
double SpineSmoothLookup(double radians, bool sine) {
  const SpineTrigTables& t = SpineTables();
  const double position = SpineReduce(radians) * t.scale;
  const int i = std::min(int(position), kSpineTableSize - 1);
  const double fraction = position - double(i);
  // Past the last entry the table starts again: cos and sin of a full turn.
  const double* table = sine ? t.sine : t.cosine;
  const double next = i + 1 < kSpineTableSize ? table[i + 1] : table[0];
  return table[i] + (next - table[i]) * fraction;
}
}  // namespace

double table_sin_smooth(double radians) {
  return SpineSmoothLookup(radians, true);
}

double table_cos_smooth(double radians) {
  return SpineSmoothLookup(radians, false);
}

Mat4 Mat4::Identity() {
  return Mat4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 out;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      out.m[i][j] = sum;
    }
  }
  return out;
}

Mat4 affine_product(const Mat4& a, const Mat4& b) {
  Mat4 out;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) {
      double sum = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
      if (i == 3) sum += b.m[3][j];
      out.m[i][j] = sum;
    }
    out.m[i][3] = i == 3 ? 1.0 : 0.0;
  }
  return out;
}

namespace {

Mat4 SpineTz(double length) {
  Mat4 t = Mat4::Identity();
  t.m[3][2] = length;
  return t;
}
Mat4 SpineRx(double a) {
  const double c = table_cos(a), s = table_sin(a);
  return Mat4{{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
}
Mat4 SpineRy(double b) {
  const double c = table_cos(b), s = table_sin(b);
  return Mat4{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}
Mat4 SpineRz(double angle) {
  const double c = table_cos(angle), s = table_sin(angle);
  return Mat4{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

}  // namespace

namespace {
// Tz(length) x Rx(a) x Ry(b) x Rz(c) from the six sines and cosines, written
// out: the rotation rows of Rx x Ry turned by Rz, and the translation the
// segment (0, 0, length) carried through the rotation (its third row).
Mat4 SpineJointMatrix(double length, double ca, double sa, double cb, double sb, double cc,
                      double sc) {
  const double r[3][3] = {{cb, 0, -sb}, {sa * sb, ca, sa * cb}, {ca * sb, -sa, ca * cb}};
  Mat4 t;
  for (int i = 0; i < 3; ++i) {
    t.m[i][0] = r[i][0] * cc - r[i][1] * sc;
    t.m[i][1] = r[i][0] * sc + r[i][1] * cc;
    t.m[i][2] = r[i][2];
    t.m[i][3] = 0;
  }
  for (int j = 0; j < 3; ++j) t.m[3][j] = length * t.m[2][j];
  t.m[3][3] = 1;
  return t;
}
}  // namespace

Mat4 joint_transform(double length, double a, double b, double c) {
  return SpineJointMatrix(length, table_cos(a), table_sin(a), table_cos(b), table_sin(b),
                          table_cos(c), table_sin(c));
}

Mat4 joint_transform_smooth(double length, double a, double b, double c) {
  return SpineJointMatrix(length, table_cos_smooth(a), table_sin_smooth(a), table_cos_smooth(b),
                          table_sin_smooth(b), table_cos_smooth(c), table_sin_smooth(c));
}

Mat4 orientation_transform(double length, double bearing, double tilt, double rotation) {
  constexpr double kPi = std::numbers::pi;
  const double angle = 2 * kPi * bearing + kPi / 2;
  const double x = (kPi / 2) * tilt * table_cos(angle);
  const double y = (kPi / 2) * tilt * table_sin(angle);
  const double z = 2 * kPi * rotation;
  return SpineTz(length) * SpineRz(z) * SpineRx(x) * SpineRy(y);
}

void set_joint_position(CJoint* joint, const double origin[4], const Mat4& t) {
  for (int k = 0; k < 3; ++k) {
    joint->previous[k] = joint->position[k];
    joint->position[k] = t.m[3][k] + origin[k];
  }
}

bool is_knife_kind(int32_t dab_type) {
  brush_variant v;
  v.dab_type = dab_type;
  return is_palette_knife_dab_type(v);
}

bool is_flat_kind(int32_t dab_type) {
  brush_variant v;
  v.dab_type = dab_type;
  return is_flat_dab_type(v);
}
