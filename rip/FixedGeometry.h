// 2-D geometry in 16.16 fixed point: affine matrices, the same transform in
// readable parts, integer and floating rectangles, and 32-bit points and
// vectors. Products go through fixed_mul (truncating) and conversions from
// real numbers through double_to_fixed (rounding to nearest).
//
// Integer sums of coordinates wrap around modulo 2^32 as 32-bit integers do.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

// --- Matrices --------------------------------------------------------------

void fixed_matrix_identity(FixedMatrix* m);
void fixed_matrix_set(FixedMatrix* m, int32_t a, int32_t b, int32_t c, int32_t d, int32_t tx,
                      int32_t ty);
void fixed_matrix_get(const FixedMatrix& m, int32_t* a, int32_t* b, int32_t* c, int32_t* d,
                      int32_t* tx, int32_t* ty);
void fixed_matrix_translate(FixedMatrix* m, LongPoint p);
void fixed_matrix_apply_point(const FixedMatrix& m, LongPoint p, LongPoint* out);
void fixed_matrix_apply_point_in_place(const FixedMatrix& m, LongPoint* p);
// The linear part only: (fixed_mul(a, x) + fixed_mul(c, y), fixed_mul(b, x) + fixed_mul(d, y)).
void fixed_matrix_apply_vector(const FixedMatrix& m, LongPoint* v);
// The inverse; a matrix whose determinant is 0 becomes six zeros.
void fixed_matrix_invert(FixedMatrix* m);
// Maps an image point back; (0, 0) when the determinant is 0.
void fixed_matrix_unapply_point(const FixedMatrix& m, LongPoint* p);
void fixed_matrix_unapply_vector(const FixedMatrix& m, LongPoint* v);
// The bounding box of the mapped corners; an empty rectangle is left alone.
void fixed_matrix_map_bounds(const FixedMatrix& m, IntRect* rect);
void fixed_matrix_unmap_bounds(const FixedMatrix& m, IntRect* rect);
// m := m o other (other applied first).
void fixed_matrix_concat(FixedMatrix* m, const FixedMatrix& other);
// Scales the image by factor about the point p.
void fixed_matrix_scale_about(FixedMatrix* m, int32_t factor, LongPoint p);
// sqrt(|det|) as 16.16, and |det| as a float.
int32_t fixed_matrix_scale_factor(const FixedMatrix& m);
float fixed_matrix_area_factor(const FixedMatrix& m);

// --- Transform parts -------------------------------------------------------

void transform_parts_init(TransformParts* t);
void transform_parts_set(TransformParts* t, bool flip_x, bool flip_y, double x_scale,
                         double y_scale, double shear, double scale, double angle,
                         DoublePoint translation);
bool transform_parts_is_plain(const TransformParts& t);        // no flips, unit x/y scale, no shear
bool transform_parts_is_translation(const TransformParts& t);  // plain, scale 1, angle 0
void transform_parts_to_matrix(FixedMatrix* m, const TransformParts& t);
void transform_parts_from_matrix(const FixedMatrix& m, TransformParts* t);
void transform_parts_apply_point(const TransformParts& t, DoublePoint* p);
void transform_parts_apply_vector(const TransformParts& t, DoublePoint* v);

// --- Integer rectangles -----------------------------------------------------

void int_rect_union(IntRect* r, const IntRect& other);  // no emptiness test
void int_rect_sect(IntRect* r, const IntRect& other);   // not normalised
// 16.16 to whole pixels: left and top rounded down, right and bottom up.
void fixed_rect_to_pixel_rect(const IntRect& fixed, IntRect* out);
// Whole pixels to 16.16; an empty rectangle gives the empty accumulator.
void pixel_rect_to_fixed_rect(IntRect* out, const IntRect& r);
void int_rect_offset(IntRect* r, LongPoint p);    // empty: unchanged
void int_rect_scale(IntRect* r, int32_t factor);  // empty: unchanged; 12.0 exactly x12
void int_rect_scale_about_centre(IntRect* r, int32_t factor);
void int_rect_inset(IntRect* r, int32_t dx, int32_t dy);  // empty: unchanged
int32_t int_rect_width(const IntRect& r);                 // 0 when empty
int32_t int_rect_height(const IntRect& r);
LongPoint int_rect_top_left(const IntRect& r);
LongPoint int_rect_top_right(const IntRect& r);
LongPoint int_rect_bottom_right(const IntRect& r);
LongPoint int_rect_bottom_left(const IntRect& r);
void int_rect_set_top_left(IntRect* r, LongPoint p);
void int_rect_set_top_right(IntRect* r, LongPoint p);
void int_rect_set_bottom_right(IntRect* r, LongPoint p);
void int_rect_set_bottom_left(IntRect* r, LongPoint p);
LongPoint int_rect_centre(const IntRect& r);  // halves truncated toward zero

// --- Float rectangles -------------------------------------------------------

// The empty float rectangle unions grow from: left and top 1e37, right and
// bottom -1e37.
void float_rect_set_empty(FloatRect* r);
void float_rect_union(FloatRect* r, const FloatRect& other);
void float_rect_sect(FloatRect* r, const FloatRect& other);
// Left and top rounded down, right and bottom up, through 16-bit integers.
void float_rect_to_int_rect(const FloatRect& r, IntRect* out);
void int_rect_to_float_rect(FloatRect* out, const IntRect& r);
void float_rect_offset(FloatRect* r, float dx, float dy);  // empty: unchanged
void float_rect_inset(FloatRect* r, float dx, float dy);   // empty: unchanged
float float_rect_width(const FloatRect& r);                // 0 when empty
float float_rect_height(const FloatRect& r);
bool float_rect_is_empty(const FloatRect& r);
void float_rect_scale(FloatRect* r, float factor);  // empty: unchanged
void float_rect_scale_about_centre(FloatRect* r, float factor);
void float_rect_centre(const FloatRect& r, float out[2]);

// --- Points and vectors -----------------------------------------------------

void set_long_point(LongPoint* p, int32_t x, int32_t y);
void set_point(LongPoint* p, int32_t x, int32_t y);
LongPoint add_long_point(LongPoint a, LongPoint b);
LongPoint sub_long_point(LongPoint a, LongPoint b);
LongPoint negate_long_point(LongPoint a);
void long_point_add_to(LongPoint* a, LongPoint b);
void long_point_sub_from(LongPoint* a, LongPoint b);
void long_point_to_fixed(LongPoint* dst, LongPoint src);  // << 16 each
LongPoint long_point_scaled(LongPoint p, int32_t factor);
void long_point_scale(LongPoint* p, int32_t factor);
LongPoint long_point_divided(LongPoint p, int32_t factor);  // factor 0: unchanged
void long_point_divide(LongPoint* p, int32_t factor);
bool long_points_equal(LongPoint a, LongPoint b);
bool long_points_differ(LongPoint a, LongPoint b);

int32_t fixed_vector_dot(LongPoint a, LongPoint b);
int32_t fixed_vector_cross(LongPoint a, LongPoint b);
// trunc(sqrt(x^2 + y^2)) of the raw integers.
int32_t fixed_vector_length(LongPoint v);
int32_t fixed_vector_length_squared(LongPoint v);
// To a 16.16 unit vector; (0, 0) stays.
void fixed_vector_normalize(LongPoint* v);
// The 16.16 unit vector of v into *out, returning double_to_fixed(2^24 / raw
// length); (0, 0) gives (0, 0) and returns 0.
int32_t fixed_vector_normalized(LongPoint v, LongPoint* out);
void fixed_point_to_floats(LongPoint p, float out[2]);
// Each value x 65536 truncated; INT_MAX when the product is 2^31 or more.
void floats_to_fixed_point(const float in[2], LongPoint* p);
