// Widening, shrinking and bordering the selection's outlines: each closed
// polygon is offset by a distance with mitred corners, the edges that the
// offset turned back on themselves are cut away by meeting their good
// neighbours, the holes are offset with it (oriented the other way, so a
// hole shrinks while its outline grows) and self-intersection loops are cut
// off. The command asks for the distance in dialog 124 and applies it to
// every active frisket of the current document.
//
// Three distances (16.16 pixels, 10 pixels at start), one per mode, are the
// application's. Main thread only.
#pragma once

#include <cstdint>

#include "rip/Lists.h"

struct frisket;

enum class WidenMode : int16_t { kWiden = 0, kShrink = 1, kBorder = 2 };

inline constexpr int32_t kWidenOutOfRange = -1;
inline constexpr int32_t kWidenVanished = -2;
// The widest any offset point may lie from the origin (about 16383 pixels).
inline constexpr int32_t kWidenMostCoordinate = 1073741823;

// Offsets the frisket by d (16.16): a positive d moves every edge to its
// right-hand side (the side of (vy, -vx) for an edge direction v, y down),
// which is outwards once the frisket has orientation 0. 0 done (the points
// replaced; control points, which described the old outline, refitted),
// kWidenOutOfRange when memory is short or a point would leave
// +-kWidenMostCoordinate (the frisket as it was), kWidenVanished when every
// edge reversed. A hole that vanishes is removed. The offset outline and
// each hole are fitted with curves in strict mode.
int32_t widen_frisket(frisket* f, int32_t d);

// Applies the mode with its stored distance to every active frisket of the
// list (members of open groups when active, every member of an active
// group): widen and shrink replace each by its offset copy; border keeps
// it, inverted, and puts the widened copy at the head of the list. A
// frisket whose copy fails stays as it was. True when memory ran short for
// one of them.
bool widen_active_friskets(ListLinks* list, WidenMode mode);

// The command on the current document, when it has an active frisket:
// interactively dialog 124 asks for the distance (a whole number of pixels
// from 1 to the smaller side of the picture; anything else keeps it open),
// then the selection is saved for undo and the mode applied. True when the
// friskets were offset (the caller refreshes the mask and records it);
// false when there was nothing to do or the dialog was cancelled.
bool widen_friskets(WidenMode mode, bool interactive);
// The Select menu's Widen, Contract and Border: widen_friskets with its
// dialog, then the mask is rendered again from the friskets, the new
// selection recorded, and a document left without friskets drops its
// drawing mode and marquee.
void modify_selection(WidenMode mode);

// The mode's stored distance, 16.16 pixels.
int32_t widen_distance(WidenMode mode);
void set_widen_distance(WidenMode mode, int32_t distance);

void reset_frisket_widening_for_tests();
