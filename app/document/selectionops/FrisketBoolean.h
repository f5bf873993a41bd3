// Union, difference and intersection of closed friskets (outline trees:
// a path and its holes).
//
// combine_frisket_pair finds every crossing of the two trees' edges (boxes
// culled first), classifies each crossing by which way the edges pass, and
// walks from crossing to crossing, switching outline at each, to make the
// new outlines; outlines that do not cross are kept or dropped by whether
// one lies inside the other. Each result is nested by containment: an
// outline inside another becomes its hole. Results run in direction 0
// (frisket_orientation, FrisketGeometry.h), their holes the other way.
//
// The classification assumes both operands run in kFrisketBooleanDirection
// (counter-clockwise on the screen, y down); combine_friskets sets them so,
// a direct caller of combine_frisket_pair does it first. The pair reverses
// A for union and B minus A, B for union and A minus B, and undoes that
// before it returns: the operands keep their point order.
//
// The crossings live in the combination's own work state, freed before
// it returns. The only failure is memory (the tile store cannot make room:
// alert 11): nothing is added to the result then. Main thread; the
// frisket marks guard the operands' points while they are walked.
#pragma once

#include <cstdint>

#include "app/document/selection/Frisket.h"

enum class FrisketOp : int16_t {
  kUnion = 0,
  kAMinusB = 1,
  kBMinusA = 2,
  kIntersection = 3,
};

inline constexpr int16_t kFrisketBooleanDirection = 1;

// Mode 2 subtracts F from every selected frisket of the list; mode 1 merges
// F with every selected frisket whose outline it crosses (the others are
// copied unchanged). The new friskets go, selected, to the end of `output`;
// the list and F are left as they were but for their direction. Any other
// mode does nothing and answers true; false when memory ran out (the
// output then holds what was made before).
bool combine_friskets(ListLinks* head, frisket* f, int16_t mode, ListLinks* output);

// The combined friskets appended to `result`; *crossed tells whether the
// outlines crossed at all (false after a failure).
bool combine_frisket_pair(FrisketOp op, frisket* a, frisket* b, ListLinks* result, bool* crossed);
