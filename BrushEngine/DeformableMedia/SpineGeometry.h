// The geometry shared by the deformable bristle media: table sines and
// cosines, 4 x 4 transforms and the joint record.
//
// Transforms are 4 x 4 matrices of doubles by rows in the row-vector
// convention: a point is a row (x, y, z, 1) multiplied on the left, the
// translation is the last row, and A x B applies A first. z is the height
// above the canvas; z = 0 is the canvas plane.
//
// Every sine and cosine of the media is a lookup in one of two 65535-entry
// tables (entry i = cos or sin of i x 2 pi / 65535), built on first use and
// only read afterwards, so any thread may look up.
#pragma once

#include <cstdint>

// The angle is first brought into [0, 6.28318530717959) by whole turns; the
// entry is trunc(angle x 65535 / 2 pi), held below 65535 for an angle a
// rounding error below a full turn. A non-finite angle reads entry 0.
double table_sin(double radians);
double table_cos(double radians);
// The same tables read with linear interpolation between neighbouring
// entries, for the spine solver: its forward differences step an angle by
// 1e-8, far less than the 9.6e-5 between entries, so through the plain
// lookup every derivative would come out 0 and no spine could bend away
// from the canvas.
double table_sin_smooth(double radians);
double table_cos_smooth(double radians);

struct Mat4 {
  double m[4][4];

  static Mat4 Identity();
  double& operator()(int i, int j) { return m[i][j]; }
  double operator()(int i, int j) const { return m[i][j]; }
};

// (A x B)(i, j) = sum over k of A(i, k) B(k, j), summed in k order.
Mat4 operator*(const Mat4& a, const Mat4& b);
// The same product for two transforms whose last column is (0, 0, 0, 1):
// the terms it leaves out are exact zeros, so the result is the same bit for
// bit, at about half the cost.
Mat4 affine_product(const Mat4& a, const Mat4& b);

// Tz(length) x Rx(a) x Ry(b) x Rz(c): the rotations of a joint, then its
// segment along z.
Mat4 joint_transform(double length, double a, double b, double c);
// The same with the interpolated lookups (the spine solver's).
Mat4 joint_transform_smooth(double length, double a, double b, double c);
// The stylus orientation; bearing, tilt and rotation in turns (tilt 1 is a
// quarter circle): with A = 2 pi bearing + pi/2, X = (pi/2) tilt cos A,
// Y = (pi/2) tilt sin A and Z = 2 pi rotation, Tz(length) x Rz(Z) x Rx(X) x
// Ry(Y).
Mat4 orientation_transform(double length, double bearing, double tilt, double rotation);

// One joint of a chain: where it is, where it was at the last placement,
// its segment, its angles about x, y and z, their rest values, and its
// stiffness. A new joint is all zeros but the two w components.
struct CJoint {
  double position[4] = {0, 0, 0, 1};
  double previous[4] = {0, 0, 0, 1};
  double length = 0;
  double a = 0, b = 0, c = 0;
  double rest_a = 0, rest_b = 0, rest_c = 0;
  double stiffness = 0;
};

// Saves the position as the previous one, then places the joint at the
// translation of t plus origin (x, y, z).
void set_joint_position(CJoint* joint, const double origin[4], const Mat4& t);

// Knife kinds bend in one plane: the dab types "PaletteKnife",
// "LiquidInkPaletteKnife" and "WaterColorPaletteKnife". Flat kinds squeeze
// the footprint across: "Flat", "LiquidInkFlat", "WaterColorFlat",
// "BlendFlat".
bool is_knife_kind(int32_t dab_type);
bool is_flat_kind(int32_t dab_type);
