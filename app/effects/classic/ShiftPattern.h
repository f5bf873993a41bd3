// Shift Pattern: a document defined as a pattern (its wrap state on,
// Picture.h) is dragged with Shift and the hand tool, and the whole image
// moves with wrap-around, so that the tile's seams come into view to be
// painted over. What leaves one edge comes back at the opposite one; the
// pattern's kind decides how:
//   - kWrapRepeat: plainly;
//   - kWrapBrickRows: the rows that wrap vertically are also displaced
//     sideways by the pattern's shift (wrap_shift pixels);
//   - kWrapBrickColumns: the columns that wrap horizontally are displaced
//     down by it;
// so that a brick tile stays continuous across its seams.
//
// Only the canvas's colour plane (with the selection mask in its top byte)
// and its depth plane move; the wet plane and the layers stay. The
// selection outlines no longer fit the moved image and are dropped.
//
// The drag is one undoable step (undo kind 144) recorded as
// "shift_pattern dx <n> dy <n>" (record type 144, 12 bytes: two big-endian
// int16), the total displacement reduced to less than the picture's size.
// Replay brings dx into 0 .. W - 1 and dy into 0 .. H - 1 and records the
// shift again with them.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

class canvas;
class picture;
struct DocEventContext;

namespace bw::effectsclassic {

inline constexpr int16_t kShiftColourPlane = 0;
inline constexpr int16_t kShiftDepthPlane = 4;

// Rotates one plane (kShiftColourPlane or kShiftDepthPlane) of the
// picture by (dx, dy) with the wrap rules of the picture's wrap_mode.
// Shifts are taken modulo the picture's size first, so a shift by the full
// width or height is none. The alert-11 failure when the line buffers cannot
// be had (the plane is left as it was); success when the plane does not
// exist.
Status shift_plane_wrapped(picture* p, int16_t plane, int32_t dx, int32_t dy);

// The hand tool's Shift-press on a pattern document: the picture follows
// the pointer until the button goes up, then the drag is finished as one
// undo entry and recorded. False (nothing done) when the event's document
// is not a pattern.
bool track_shift_pattern(const DocEventContext* event);

// The shift played from a script (the record's dx, dy): normalised, done
// under undo, recorded again. Failure without a document or when the
// buffers cannot be had (nothing recorded then).
Status replay_shift_pattern(int16_t dx, int16_t dy);

void record_shift_pattern(int16_t dx, int16_t dy);

// The script command "shift_pattern".
void register_shift_pattern();

}  // namespace bw::effectsclassic
