// The rubber-band rectangle a selection click drags when it hits nothing:
// in whole-shape mode it selects every shape whose outline it crosses (all
// its points and its members'), in point mode the anchors inside it and the
// curve segments crossing it (their start point's `handles shown`). The
// bits are toggled (ShapeSelection.h), so with shift a second band takes
// them back.
//
// The band is shown on the window's outline overlay while it is dragged;
// the shapes are tested only after the release, and a band narrower and
// lower than 3 view pixels changes nothing. Its corner is published as the
// Info palette's cursor position. Rectangles are 16.16 picture units
// {left, top, right, bottom} with inclusive bounds. Shapes are walked from
// the first layer to the last, groups entered, hidden and locked shapes
// skipped, compound members after their shape, each under its update lock.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/shapes/ShapePoints.h"
#include "rip/GeometryTypes.h"

class canvas;
struct DocEventContext;

// A band narrower and lower than this many view pixels is a click.
inline constexpr int32_t kRubberBandMinimumPixels = 3;

// Tracks the band from the event's press to the release and applies it.
void track_point_marquee(const DocEventContext* event, bool whole_shapes);

// The two modes over a document.
void select_shapes_crossing_rect(canvas* document, const IntRect& rect);
void select_points_in_rect(canvas* document, const IntRect& rect);

// The point (rounded to whole pixels) becomes the Info palette's cursor
// position when it differs from the one published last.
void show_marquee_position(LongPoint point);

// Whether the shape's outline (its members' included) crosses the
// rectangle: an anchor inside it, or a curve segment whose control polygon
// lies inside it or whose flattened path (a quarter pixel) meets it.
bool shape_outline_crosses_rect(shape* s, const IntRect& rect);
// Whether one segment from `from` to `to` crosses the rectangle (the
// anchors aside).
bool segment_crosses_rect(const ShapeOutlinePoint& from, const ShapeOutlinePoint& to,
                          const IntRect& rect);
// trunc((V.x - U.x) (K.y - U.y) / 65536) - trunc((V.y - U.y) (K.x - U.x) /
// 65536) < 0, the products in double precision: K lies on the left of the
// line from U to V on the screen (y down).
bool point_side_of_line(LongPoint k, LongPoint u, LongPoint v);

void reset_shape_rubber_band_for_tests();
