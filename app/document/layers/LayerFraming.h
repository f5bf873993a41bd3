// Re-framing a picture's pixels: its planes re-made at a new size with the
// old pixels copied to their new place, under the open whole-picture undo
// step (kUndoWholePicture), which keeps the old planes, size, place and
// friskets so that Undo gives them back byte for byte. Canvas Size and the
// crop frame the canvas and layers with it; Trim Layer cuts a layer down to
// its content.
//
// A frame is a rectangle in the old planes' pixels: what lies inside is
// kept, what lies outside is cut, and the part of the frame beyond the old
// planes is new (the canvas's paper colour, or the plane's own empty value).
// Friskets and annotations move with the pixels. Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

class canvas;
class cruiser;
class layer;
class picture;
class undo_stack_entry;
struct UndoSnapshotItem;

struct PlaneFrame {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
};

// The largest side a picture may have.
inline constexpr int32_t kPictureSideLimit = 16382;
inline bool picture_side_in_range(int32_t side) {
  return side >= 1 && side <= kPictureSideLimit;
}

// Re-makes every plane `p` holds at the frame's size and puts the old ones
// into `entry`'s snapshot. `paper` (the canvas) is the new colour plane's
// fill; null: each plane is made like the old one. The caller sets what the
// new size means for the picture's place (bounds, origin). Out of memory:
// alert 11, the picture as it was or partly exchanged (undo the entry).
// `kept`, when given, receives the snapshot item, for what else the caller
// keeps in it.
Status frame_picture_planes(undo_stack_entry* entry, picture* p, const PlaneFrame& frame,
                            const uint32_t* paper, UndoSnapshotItem** kept = nullptr);

// A pixel, watercolour or liquid-ink layer (the kinds that can be framed).
bool frameable_layer(const cruiser* f);

// A layer's edges are its bounds: the amounts add (positive) or cut
// (negative) there and its pixels keep their place on the canvas. A margin
// layer takes its margins again around what is left. A frame outside
// 1..16382 leaves the layer as it is (success).
Status frame_layer_bounds(undo_stack_entry* entry, canvas* document, layer* l, int16_t top,
                          int16_t left, int16_t bottom, int16_t right);
// Every frameable member of the group (groups within it too) framed on its
// own bounds; the groups' bounds follow.
Status frame_group_layers(undo_stack_entry* entry, canvas* document, cruiser* group, int16_t top,
                          int16_t left, int16_t bottom, int16_t right);

// Cuts a pixel layer (or every pixel layer of a group) down to its rows and
// columns that hold a pixel not wholly transparent; a layer with none, a
// reference layer and other kinds are left alone. Into the document's top
// undo step, which the caller opened (kind kUndoWholePicture).
Status trim_layer_to_content(canvas* document, cruiser* floater);
