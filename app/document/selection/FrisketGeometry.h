// Geometry on friskets: point maps, translation, scaling, the affine
// transform of the canvas and selection commands, flips, the outline that
// covers a whole layer, and which way an outline runs and whether a point
// lies inside it (on its flattened points; the paths of the "psd" reader).
//
// Products of a 16.16 factor and a 16.16 difference are computed in double
// precision, divided by 65536 and truncated towards zero. Every transform
// clears the in-mask flag of what it moves: the selection mask no longer
// holds the new shape. Main thread only.
#pragma once

#include <cstdint>

#include "app/document/selection/Frisket.h"

class picture;
class canvas;
class cruiser;
class layer;
struct layer_transform;

// The product of a 16.16 factor and a 16.16 value.
int32_t fixed_product(int32_t factor, int64_t value);

// Calls routine(point) on every point of the frisket: for a group, on its
// members; for a path, its n + 1 points (the tree marked meanwhile), then the
// anchor and both control points of every control point, then its holes.
// Bounds are left to the caller.
using FrisketPointRoutine = void (*)(LongPoint* point, void* context);
void map_frisket_points(frisket* f, FrisketPointRoutine routine, void* context);

void translate_frisket(frisket* f, LongPoint offset);
// Every selected path of the list (members of groups whether or not the
// group is selected) moves; a group's bounds become its selected members'.
void translate_selected_friskets(ListLinks* list, LongPoint offset);
// p = (p - origin) x factor + destination, per axis; bounds recomputed.
void transform_frisket_list(ListLinks* list, LongPoint origin, int32_t x_factor, int32_t y_factor,
                            LongPoint destination);

// The matrix that affine_frisket_list applies, kept for the rotate and
// scale commands: x' = m00 (x - ox) + m01 (y - oy) + dx, and likewise y.
struct FrisketAffine {
  int32_t m00 = 0x10000, m01 = 0, m10 = 0, m11 = 0x10000;
  LongPoint source{0, 0};
  LongPoint destination{0, 0};
};
void set_frisket_affine(const FrisketAffine& affine);
void affine_frisket_list(ListLinks* list);
// x = 2 axis - x (horizontal) or y = 2 axis - y.
void flip_frisket_list(ListLinks* list, int32_t axis, bool horizontal);

// True when every path of the list (groups recursed) is in the mask; an
// empty list answers true.
bool all_friskets_in_mask(const ListLinks* list);
// True when the list holds a selected frisket with control points.
bool has_selected_frisket_with_points(const ListLinks* list);
// True when an entry counts as active for restoring: a group when one of
// its members counts, any other frisket when it is active and not in the
// mask.
bool has_active_frisket(const ListLinks* list);

// The same on a picture's own frisket list (a null picture has none).
bool has_selected_frisket_with_points(const picture* p);
// Whether the floater (a picture) has an active frisket, for restoring its
// frisket.
bool floater_has_active_frisket(cruiser* floater);
// Frees the picture's friskets and empties its list.
void free_frisket_list(picture* p);
// Moves the picture's selected friskets by a 16.16 offset.
void translate_selected_friskets(picture* p, int32_t dh, int32_t dv);
// Deep copy of the source's frisket list into the copy's; false when memory
// ran out.
bool copy_frisket_list(picture* copy, const picture* source);
// Copies of the document's selected friskets appended to the copy's list: a
// top-level frisket that is selected, or a group holding a selected member,
// goes whole. False, the copy's list unchanged, when they cannot be made.
bool copy_selected_friskets(picture* copy, canvas* document);

// Maps every point of the picture's friskets through the layer transform,
// then subtracts (dh, dv); bounds recomputed.
void transform_frisket_points(picture* p, const layer_transform& t, int32_t dh, int32_t dv);
// Appends a selected, active outline through the five points (the last
// closing it) with the name.
frisket* add_outline_frisket(picture* p, const LongPoint points[5], const TVXStringUTF8& name);

// A layer of kind 0 or 4 without friskets and without its bounds outline gets
// one: a selected, active rectangle over the whole layer, in the layer's own
// coordinates, named from the default outline name and the shared counter.
// The layer's pixels (their transparency included) are left as they are.
// Null when nothing was made.
frisket* make_layer_bounds_frisket(void* view, layer* l);

// The default-name counter shared with freehand outlines.
int32_t next_outline_number();
// The default outline name with the next number of that counter.
TVXStringUTF8 next_outline_name();
void reset_frisket_geometry_for_tests();

// Twice the signed area of the flattened outline in picture coordinates (y
// down): positive when it runs clockwise on the screen.
double frisket_signed_area(const frisket* f);

// Which way the points run: 0 clockwise on the screen (y down), 1 the other
// way, and 1 for a zero area or a frisket without points. The sum is taken
// in pixels relative to the first point's y, so the products stay small.
int16_t frisket_orientation(const frisket* f);
// Reverses the order of the n + 1 points (the closing copy stays equal to
// the first); control points are left alone. Nothing without points.
void reverse_frisket_points(frisket* f);
// reverse_frisket_points on the frisket and every descendant.
void reverse_frisket_tree(frisket* f);

// Makes the outline run in `direction` (0 clockwise on the screen, 1 the
// other way), whatever its flags, and every child, recursively, the
// opposite way of its container. Curved outlines reverse their control
// points and are flattened again. An outline without area is left as it
// runs.
void set_frisket_orientation(frisket* f, int16_t direction);

// True when the 16.16 point lies inside the frisket and inside none of its
// holes: false with kFrisketExcluded; a group when a member holds it; a
// curved frisket (kFrisketCurved with control points) by its flattened
// control-point outline; otherwise by the crossings of its n edges
// (outline_edge_crossing, so a ray through a vertex counts once), an odd
// count being inside. point_in_outline (FrisketOutline.h) is the selection's
// own tree test, which flattens curved paths in place.
bool point_in_frisket(const LongPoint& p, const frisket* f);

// The first selected frisket of the list holding the point, groups searched
// depth-first in list order; null when none does.
frisket* find_selected_frisket_at(const LongPoint& p, ListLinks* head);
