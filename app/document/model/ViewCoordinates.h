// View coordinates: the view transform pair of a canvas (view to picture,
// then picture to view), the conversions between view and picture points and
// rectangles through it, and the canvas's own conversion operations built on
// those and on its view scale.
//
// Integer points are QDPoint {v, h} (16-bit, vertical first); 16.16 points
// are LongPoint {x = h, y = v}; rectangles are QDRect {top, left, bottom,
// right}. An integer result takes each 16.16 coordinate plus 15 and shifts it
// right by 16. A bounding rectangle of four 16.16 corners is {min y, min x,
// max y + 1, max x + 1}, each converted that way before the + 1.
//
// Main thread, except the pure conversions, which any thread may call.
#pragma once

#include <cstdint>

#include "app/document/model/Picture.h"
#include "rip/AffineTransform.h"
#include "rip/GeometryTypes.h"
#include "rip/QDRects.h"

// A QuickDraw point: vertical first.
// The four corners of a rectangle as 16.16 points.
struct RectCorners {
  LongPoint top_left;
  LongPoint top_right;
  LongPoint bottom_left;
  LongPoint bottom_right;
};

// --- The transform pair ---
// Builds the pair from the picture centre P and the view origin V (16.16),
// the view scale s (16.16) and the 2 x 2 view matrix M (16.16):
//   view to picture: {m0/s, m1/s, m2/s, m3/s}, offset P, origin V;
//   picture to view: {m0 s, m2 s, m1 s, m3 s}, offset V, origin P.
// Each coefficient is computed in double precision, truncated to 16.16,
// passed once through single precision and truncated again. A scale of 0 or
// less is taken as 1.0.
void set_view_transform(ViewTransformPair* pair, LongPoint picture_centre, LongPoint view_origin,
                        int32_t view_scale, const int32_t matrix[4]);
// The canvas's pair from its own view fields (picture_centre, view_origin,
// view_scale, view_matrix).
void set_canvas_view_transform(canvas* c);

// (v + 15) >> 16 for both coordinates.
QDPoint fixed_point_to_int(LongPoint p);
QDRect corners_to_rect(const RectCorners& corners);

LongPoint view_point_to_picture(const ViewTransformPair& t, QDPoint p);
LongPoint picture_point_to_view(const ViewTransformPair& t, QDPoint p);
LongPoint picture_fixed_to_view(const ViewTransformPair& t, LongPoint p);
LongPoint view_fixed_to_picture(const ViewTransformPair& t, LongPoint p);
QDPoint picture_fixed_to_view_int(const ViewTransformPair& t, LongPoint p);
QDPoint view_fixed_to_picture_int(const ViewTransformPair& t, LongPoint p);
QDPoint picture_int_to_view_int(const ViewTransformPair& t, QDPoint p);
QDPoint view_int_to_picture_int(const ViewTransformPair& t, QDPoint p);
// The picture-to-view mapping of a point of two doubles, in doubles.
DoublePoint picture_point_to_view_double(const ViewTransformPair& t, DoublePoint p);
RectCorners view_rect_corners_to_picture(const ViewTransformPair& t, const QDRect& r);
RectCorners picture_rect_corners_to_view(const ViewTransformPair& t, const QDRect& r);
QDRect view_rect_to_picture(const ViewTransformPair& t, const QDRect& r);
QDRect picture_rect_to_view(const ViewTransformPair& t, const QDRect& r);
// The picture pixels a view band shows, for whatever is drawn over the band
// (the composite, overlays, live text). A band pixel reads the picture pixel
// under its corner, rounded down exactly, while view_rect_to_picture rounds
// the corners with a little slack (a position a hair under a whole pixel
// counts as that pixel): off the pixel grid (150 %, 300 %) the first column
// or row shown can lie one before that rectangle's edge, and left out it
// would not be drawn. One more on the low sides takes it in. Not cut to the
// picture.
QDRect view_band_to_picture(const ViewTransformPair& t, const QDRect& band);

// --- The canvas's conversions ---
QDPoint canvas_view_to_picture(const canvas* c, QDPoint view);
QDPoint canvas_picture_to_view(const canvas* c, QDPoint picture_point);
LongPoint canvas_view_to_picture_fixed(const canvas* c, QDPoint view);
QDPoint canvas_picture_fixed_to_view(const canvas* c, LongPoint picture_point);
// The view point to a 16.16 picture point, moved onto the display grid while
// it is shown with snapping on (GridSnapping.h), else onto the guides while
// they are shown with snapping on (Rulers.h), copied to *picture_out when
// given, and mapped back to *view_out.
void canvas_track_point(const canvas* c, QDPoint view, LongPoint* picture_out, QDPoint* view_out);
LongPoint canvas_view_fixed_to_picture_fixed(const canvas* c, LongPoint view);
// The same mapping in double precision, rounded to the nearest 16.16 value.
LongPoint canvas_view_fixed_to_picture_precise(const canvas* c, LongPoint view);
LongPoint canvas_picture_fixed_to_view_fixed(const canvas* c, LongPoint picture_point);
LongPoint canvas_picture_point_to_view_fixed(const canvas* c, QDPoint picture_point);
QDRect canvas_view_rect_to_picture(const canvas* c, const QDRect& view);
// Null rectangle: the whole picture.
QDRect canvas_picture_rect_to_view(const canvas* c, const QDRect* picture_rect);
RectCorners canvas_picture_rect_corners(const canvas* c, const QDRect* picture_rect);
QDRect canvas_picture_rect_to_view_clipped(const canvas* c, const QDRect* picture_rect);
// Each value becomes (value x view_scale + 0x8000) >> 16.
void canvas_scale_point(const canvas* c, int16_t* a, int16_t* b);
// The integer part of 65536 / view_scale x 65536 (1 / zoom in 16.16).
int32_t canvas_inverse_zoom(const canvas* c);
// 1.0 at a zoom of 100 % or more, else the inverse zoom.
int32_t canvas_pixels_per_view_pixel(const canvas* c);
// 16.16 picture point to integer view point, both measured from their
// centres (view_width / view_height).
QDPoint canvas_centred_picture_to_view(const canvas* c, LongPoint picture_point);
QDRect canvas_picture_rect_to_centred_view(const canvas* c, const QDRect* picture_rect);

// --- Moving the canvas's view ---
// Each sets the canvas's view fields and builds its transform pair from them
// again; the views follow the fields when told (canvas_view_changed,
// view/ViewState.h), which the caller announces.
//
// Scrolls by (dh, dv) view pixels: the picture point shown (dh, dv) pixels
// from the view origin comes to the origin. With `limits` (16.16 picture
// coordinates) the picture point at the origin stays within them.
void scroll_canvas_view(canvas* c, int32_t dh, int32_t dv, const IntRect* limits);
// Scrolls the picture's centre onto the view's centre (view_width / 2,
// view_height / 2), to the nearest view pixel.
void centre_canvas_view(canvas* c);
// A view scale (16.16) around the view origin.
void set_canvas_view_scale(canvas* c, int32_t scale);
// The largest view scale (16.16) at which the picture's width and height fit
// the view's; the canvas's own scale for an empty picture or view.
int32_t canvas_fit_scale(const canvas* c);
// No rotation: the view matrix becomes the identity.
void straighten_canvas_view(canvas* c);
