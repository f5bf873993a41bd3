// Clone transform geometry: the affine point maps of the clone transform,
// the bilinear and projective maps between the destination and source
// quadrilaterals (optionally repeating the source in tiles), the polygon
// area test that picks the bilinear root, and the paper-grain texel lookup.
//
// All matrices act on row vectors: (x, y) becomes [x y 1] x M, the nine
// entries stored row after row. The quadrilateral corners c0..c3 stand for
// the unit square's (0,0), (1,0), (1,1), (0,1).
//
// Nothing here keeps state except the prepared quadrilateral maps, written
// by prepare_clone_quads on the main thread at clone set-up and only read
// while strokes paint (so any thread may map points).
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"

// ---- Affine --------------------------------------------------------------

// The affine map taking (x_i, y_i) to (X_i, Y_i), as a full 3x3 matrix.
// P and Q hold the rows (x_i, y_i, 1) and (X_i, Y_i, 1). False (and the
// identity) when the three points (x_i, y_i) are collinear: the inverse of P
// does not exist then, and no point could be mapped.
bool affine_from_point_matrices(const double P[9], const double Q[9], double result[9]);

// affine is the clone transform's six doubles {M00, M01, M10, M11, M20, M21}.
// Fixed: 16.16 in and out, the translation in pixels; truncated toward zero
// and held to the int32 range; an undefined result (NaN, from a broken
// transform) gives the input back unmapped.
int32_t affine_map_fixed_x(int32_t x, int32_t y, const double affine[6]);
int32_t affine_map_fixed_y(int32_t x, int32_t y, const double affine[6]);
// Short: whole pixels in and out, held to -32768..32767; NaN gives the input.
int16_t affine_map_short_x(int16_t x, int16_t y, const double affine[6]);
int16_t affine_map_short_y(int16_t x, int16_t y, const double affine[6]);

void multiply_3x3(const double A[9], const double B[9], double result[9]);
// The row vector v times M.
void matrix_times_vector(const double M[9], const double v[3], double result[3]);
// Inverts the affine part (the first two columns); a singular matrix
// (|det| < 1e-11) is copied unchanged. The third column is left as it was.
void affine_inverse(const double M[9], double result[9]);
// The three rows, each "%6.3f %6.3f %6.3f\n", to standard output.
void print_matrix(const double M[9]);

// ---- Bilinear --------------------------------------------------------------

// X = a0 + a1 u + a2 v + a3 u v, Y = b0 + ... (coefficients a0..a3, b0..b3).
void bilinear_coefficients(const CloneQuadrilateral& quad, double result[8]);
void bilinear_forward(const double uv[2], const double coefficients[8], double result[2]);
// The unit-square position of a point. root_choice picks the root of the
// quadratic in v (the answer of quad_is_negative for the quadrilateral). A
// parallelogram (no quadratic term) takes the linear solution; a fully
// degenerate quadrilateral gives the point back.
void bilinear_inverse(const double point[2], const double coefficients[8], bool root_choice,
                      double result[2]);

// ---- Projective -------------------------------------------------------------

// The unit square onto the quadrilateral; the identity when three corners
// are collinear (the map does not exist).
void projective_from_quad(const CloneQuadrilateral& quad, double H[9]);
// The quadrilateral back onto the unit square (the adjugate of H: the
// division by W cancels the scale).
void projective_inverse_from_quad(const CloneQuadrilateral& quad, double H[9]);
// [u v 1] x H, divided by W; a point on the horizon (|W| <= 1e-7) is given
// back unchanged.
void projective_apply(const double point[2], const double H[9], double result[2]);

// Each value to its fractional part in [0, 1): positions outside the unit
// square fold into the first tile, so the source repeats.
void wrap_unit(double pair[2]);

// ---- Composite maps (destination point to source point) ----------------------

void map_bilinear(const double dest[8], const double source[8], const double point[2],
                  double result[2], bool root_choice);
void map_bilinear_wrapped(const double dest[8], const double source[8], const double point[2],
                          double result[2], bool root_choice);
void map_perspective(const double dest_inverse[9], const double source[9], const double point[2],
                     double result[2]);
void map_perspective_wrapped(const double dest_inverse[9], const double source[9],
                             const double point[2], double result[2]);
// The same from the two quadrilaterals (the bilinear root from the
// destination's orientation).
void map_quads_bilinear(const CloneQuadrilateral& dest, const CloneQuadrilateral& source,
                        const double point[2], double result[2]);
void map_quads_bilinear_wrapped(const CloneQuadrilateral& dest, const CloneQuadrilateral& source,
                                const double point[2], double result[2]);
void map_quads_perspective(const CloneQuadrilateral& dest, const CloneQuadrilateral& source,
                           const double point[2], double result[2]);
void map_quads_perspective_wrapped(const CloneQuadrilateral& dest, const CloneQuadrilateral& source,
                                   const double point[2], double result[2]);

// ---- Polygons ---------------------------------------------------------------

enum : int32_t {
  kPolygonOk = 0,
  kPolygonTooFewPoints = 1,  // nothing written
  kPolygonNoArea = 2,        // the area (0) written, the centroid not
};
// The signed area (positive counter-clockwise with y upward) and centroid.
int32_t polygon_area_centroid(const ClonePoint* points, int32_t count, double* centroid_x,
                              double* centroid_y, double* area);
bool quad_is_negative(const CloneQuadrilateral& quad);

// ---- Texture samplers -------------------------------------------------------

// The paper-grain texel at (x, y), the point wrapped into the texture (host
// slots 20-22 and 55), negative coordinates too. 0 without a texture.
uint8_t grain_texel_wrapped(int16_t x, int16_t y);
// A bilinear sample at the 16.16 point (x, y) of a one-byte-per-pixel image
// of `height` rows of `width` bytes, pixel centres at half pixels: points
// left of or above the first centre read the first pixel, points beyond the
// last interpolate toward the last row and column. Fractions are 15 bits and
// every step floors. 0 for a null or empty image.
uint8_t bilinear_byte_sample(const uint8_t* image, int32_t width, int32_t height, int32_t x,
                             int32_t y);
// The same for an image of the captured dab's size (host slots 28 and 29).
uint8_t sample_byte_image_bilinear(const uint8_t* image, int32_t x, int32_t y);

// ---- The engine's four-point clone types --------------------------------------

// Prepares the destination and source maps of `clone_type` (7 or 8) from the
// host's two quadrilaterals; returns the bilinear selector (0 for 8).
int32_t prepare_clone_quads(uint8_t clone_type, const CloneQuadrilateral* dest,
                            const CloneQuadrilateral* source);
// Maps a destination point (pixels) to the source; tiled repeats the source
// quadrilateral outside the unit square. False when it cannot (nothing
// prepared, another clone type, a point that maps to no finite place).
bool map_clone_quads(uint8_t clone_type, bool tiled, int32_t selector, double x, double y,
                     double* sx, double* sy);
void reset_clone_geometry_for_tests();
