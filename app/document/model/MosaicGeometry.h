// The polygon operations that keep a mosaic's tiles apart: a new tile's
// shape loses the outline of every neighbour it touches (so tiles never
// overlap and keep a grout gap), every tile's outline is its shape grown by
// the grout width, and the tessellation shrinks its cells inward.
//
// Coordinates are 16.16 pixels. Crossings are worked out in double precision
// on pixel values and every computed point is rounded to the nearest 16.16
// value. To keep the crossing search free of the degenerate cases (a vertex
// on the other polygon's edge, edges lying along each other), the clip
// polygon is taken shifted by a few millionths of a pixel, far below what a
// 16.16 result can show: every meeting of the two boundaries is then a
// proper crossing, and the pieces are rounded back onto the grid.
//
// Polygons made here come from the mosaic's record store and belong to the
// caller. Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/Mosaic.h"

// The pieces of `subject` that lie outside `clip`, appended to `out_list` (a
// list head of TilePolygon, linked through their first two words) in
// orientation 1 with their bounds. A clip wholly inside the subject adds it
// as a further piece (the hole), which callers keeping the largest piece
// drop. `*out_crossed` tells whether the boundaries crossed. False, with
// nothing added, when the store or memory runs out. Neither input changes.
bool polygon_difference(const TilePolygon* subject, const TilePolygon* clip, ListLinks* out_list,
                        bool* out_crossed);
// Frees every polygon of a list filled by polygon_difference.
void free_polygon_list(ListLinks* list);

// Replaces the tile's shape by the piece of (shape minus the neighbour's
// outline) with the largest bounding box (the first of equals), or by null
// when nothing is left. On memory failure the shape stays as it was. Both
// polygons are left in orientation 1.
void cut_tile_by_outline(MosaicTile* tile, const MosaicTile* neighbour);

// A new polygon enclosing `p` at distance `d` (a tile's outline): a mitre
// at every corner but the convex ones turning by more than 90 degrees, which
// are bevelled with two vertices; vertices closer than 1/256 pixel in both
// axes are taken as one first, and where the grown ring crosses itself (a
// notch narrower than the gap) the loops turned inside out are dropped.
// Either orientation in; the result has p's orientation. Null when the
// store is full or fewer than three vertices are left.
TilePolygon* offset_polygon(const TilePolygon* p, int32_t d);

// A new polygon inside `p` at distance |d| (the sign is not read: callers
// pass the inward distance negative). A convex polygon (a cell of the
// tessellation) is cut by each edge's line moved inward, so edges that
// collapse drop out and their neighbours meet; any other polygon has each
// vertex moved to its inner mitre point and the crossings of the ring
// removed. Null when the polygon collapses (fewer than three vertices or no
// area left) or the store is full.
TilePolygon* inset_polygon(const TilePolygon* p, int32_t d);
