// The frisket: the selection's vector outline. A closed polygon (optionally
// described by cubic control points), a group of friskets, or a hole inside
// another frisket. Every picture owns a list of them (picture::friskets), a
// circular doubly linked list with a sentinel head, friskets appended at the
// tail. Coordinates are 16.16 picture coordinates.
//
// A frisket owns its points, control points, name and every child (the holes
// of a path, the members of a group): free_frisket frees the whole tree.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/document/selection/ShapePath.h"
#include "foundation/TVXStringUTF8.h"
#include "rip/GeometryTypes.h"
#include "rip/Lists.h"

// Frisket flags.
enum FrisketFlag : uint16_t {
  kFrisketMark = 0x0001,        // set while a routine walks the tree's points
  kFrisketActive = 0x0002,      // highlighted in the paths list; handles shown
  kFrisketInverted = 0x0004,    // cuts out instead of adding (holes)
  kFrisketCurved = 0x0008,      // the control points are the master description
  kFrisketStored0200 = 0x0200,  // carried through the packed block only
  kFrisketExcluded = 0x0400,    // never answers a hit test
  kFrisketWinding = 0x0800,     // fill-rule switch of the rasteriser
  kFrisketInMask = 0x1000,      // the selection mask already holds it as it is
  kFrisketSelected = 0x2000,    // part of the selection
  kFrisketFlattened = 0x4000,   // the points are up to date with the control points
  kFrisketBezierClosed = 0x8000,
};

inline constexpr uint16_t kFrisketFullOpacity = 0xFFFF;

struct frisket : ListLinks {
  uint16_t flags = 0;
  // Edges n; `points` holds n + 1 points, the last repeating the first.
  int16_t point_count = 0;
  std::vector<LongPoint> points;
  ListLinks children;                // holes of a path, members of a group
  ListLinks reserved;                // empty; kept for the record's shape
  int32_t bounds[4] = {0, 0, 0, 0};  // left, top, right, bottom (16.16)
  int16_t group_level = 0;           // as the last row walk found it
  std::vector<ShapeControlPoint> control_points;
  int32_t feather_radius = 0;  // 16.16 pixels
  uint16_t opacity = 0;
  uint8_t group = 0;  // non-zero: its own points are ignored
  uint8_t open = 0;   // a group shown expanded in the paths list
  TVXStringUTF8 name;
  int16_t shape_kind = 0;  // 101 rectangle, 102 oval, 0 otherwise

  frisket();
  ~frisket();  // frees the children
  frisket(const frisket&) = delete;
  frisket& operator=(const frisket&) = delete;
};

inline frisket* frisket_of(ListLinks* l) {
  return static_cast<frisket*>(l);
}
inline const frisket* frisket_of(const ListLinks* l) {
  return static_cast<const frisket*>(l);
}

// A new empty record: counts, flags, bounds, feather, opacity, bytes and
// shape kind 0, both lists empty, the name empty.
frisket* frisket_init();
void free_frisket(frisket* f);
// Unlinks and frees every frisket of the list.
void free_frisket_list(ListLinks* head);
// Deep copy (mark cleared, reserved list empty), or null when memory runs
// out. The tile store is asked first for room for the blocks and 60,000
// bytes besides; an allocation that fails is tried once more after asking
// it for another 60,000. A frisket without points gets a one-point block
// (the source's first point when it has one) and count 0.
frisket* copy_frisket(const frisket* f);
// `to` becomes a list of copies of every frisket of `from`: what it held is
// freed first (a list whose links are null is made valid). When memory runs
// out `to` ends empty and the answer is false.
bool copy_frisket_list(ListLinks* to, const ListLinks* from);
// The same with only the friskets for which frisket_has_selected answers
// true; a group with one selected member goes whole.
bool copy_selected_friskets(ListLinks* to, const ListLinks* from);
void append_frisket(ListLinks* head, frisket* f);

// A group: whether any member answers true, at any depth (the group's own
// flag is not looked at); any other frisket: its selected flag.
bool frisket_has_selected(const frisket* f);

// Recomputes the bounds: the points 0 .. n-1 and the control-point outline
// (flattened), each child's bounds computed first and united in. True when
// nothing contributed; the bounds are then the empty accumulator
// {INT_MAX, INT_MAX, INT_MIN + 1, INT_MIN + 1}.
bool compute_frisket_bounds(frisket* f);
// compute_frisket_bounds on every frisket of the list, or on its groups only.
void compute_frisket_list_bounds(ListLinks* head, bool groups_only);

// The in-use mark is a re-entrant guard over a whole tree: mark sets it on
// the tree unless the frisket has it and answers whether it set it now;
// unmark clears the tree's marks only when told its caller set them.
bool mark_frisket_tree(frisket* f);
void unmark_frisket_tree(frisket* f, bool was_set);
// Unconditionally, on the frisket and every descendant.
void set_frisket_marks(frisket* f);
void clear_frisket_marks(frisket* f);
// The same four on every frisket of a list. A list with one marked frisket
// is in use: mark_frisket_list then changes nothing and answers false.
bool mark_frisket_list(ListLinks* head);
void unmark_frisket_list(ListLinks* head, bool was_set);
void set_frisket_list_marks(ListLinks* head);
void clear_frisket_list_marks(ListLinks* head);

// Rebuilds the points of a frisket with control points from its closed
// control-point path and sets the flattened flag; nothing without control
// points.
void flatten_frisket(frisket* f);

// The list's friskets from the tail to the head (the paths list's order),
// each visited after its predecessor is noted, so a routine may unlink it.
template <class Fn>
void for_each_frisket_backwards(ListLinks* head, Fn fn) {
  for (ListLinks* l = head->previous; l != head;) {
    ListLinks* before = l->previous;
    fn(frisket_of(l));
    l = before;
  }
}
