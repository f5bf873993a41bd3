// Tracing the selection mask into friskets: a marching-squares contour at
// the mask value 128 (inside below it) through the pixel centres, the cell
// segments joined into closed chains, each chain straightened, and the
// loops sorted into outlines and the holes they surround.
//
// One trace at a time (main thread only). Chain ends are found by their
// point, so a large mask traces in time linear in its segments.
#pragma once

#include <cstdint>

#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

class canvas;
struct frisket;

// A new group frisket (not linked anywhere) whose members are the closed
// outlines of the mask inside the rectangle (clipped to the picture), holes
// as inverted children of the outline around them; every member selected.
// Friskets the mask already holds are discarded first, and the marquee
// rectangle becomes the whole picture. Null for an empty rectangle, no
// memory, or a mask with no outline big enough to keep (under 2 pixels
// both ways and under 1 pixel in area). When memory ran out on the way the
// outlines closed so far are kept and *incomplete (when given) is alert
// 296, which says so, for the caller to tell once.
frisket* trace_mask_to_friskets(canvas* document, const QDRect& rect, Status* incomplete);

// Removes every path of the document's list carrying the in-mask flag
// (groups recursed), then every group left with no member.
void discard_in_mask_friskets(canvas* document);

// The crossing of the value 128 between two samples a and b one pixel
// apart, in 16.16 units from a: (128 - a) x 65536 / (b - a), truncated.
int32_t mask_crossing(int32_t a, int32_t b);

void reset_mask_tracing_for_tests();
