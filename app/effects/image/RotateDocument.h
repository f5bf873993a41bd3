// Turning a whole document: the canvas grows to the bounding box of the
// turned picture (its new corners in the background colour), every pixel
// layer, shape and group turns about the canvas centre and keeps its place
// on the grown canvas, and the mask channels, layer masks, friskets and
// composition grids turn with them, as one undo step (kUndoWholePicture2
// with the "canvas_rotate" record type). The Canvas menu's rotate commands,
// the Rotate dialog's result and the "canvas_rotate" and "rotate" script
// commands reach it here.
//
// Angles are degrees, positive turning counterclockwise on the screen.
//
// The layers keep their objects: each takes its turned planes, and the undo
// step keeps the old planes, sizes and positions, so Undo gives back every
// plane byte for byte. Text, watercolour, liquid-ink, plug-in and reference
// layers would have to be rebuilt from what they draw: after one question
// (none when a script plays) each becomes a pixel layer first, as an undo
// step of its own before the turn's; declining changes nothing. Shapes turn
// by their points.
//
// Main thread only.
#pragma once

#include <cstdint>

#include <vector>

#include "app/services/Status.h"

class cruiser;
class layer;
class picture;
class undo_stack_entry;
struct ListLinks;

namespace fximage {

// The current document turned by `degrees`. `interactive` asks before
// turning layers into pixels. Fails, with nothing changed and no undo step
// of the turn left, without a document, for a turned size beyond 16382
// (alert 249), for layers that could not become pixels, when memory runs
// out or when the user cancels. Records "canvas_rotate" on success.
Status rotate_document(double degrees, bool interactive);

// The selected pixel layers turned by `degrees` about the centre of the
// current layer, as one undo step; each keeps its object.
Status rotate_selected_layers(double degrees);

// The Rotate dialog (42) for the current document: the angle typed (-360
// .. 360, brought into -180 .. 180) turns it on OK; cancelled on Cancel.
Status run_rotate_canvas_dialog();

// The angle the last rotation used, which the records store.
float rotation_angle();
void set_rotation_angle(float degrees);

// Appends "canvas_rotate" (document) or "rotate" with the last angle.
void record_rotation(bool document);

// The menu entry points ("rotate_canvas_by", "run_rotate_canvas_dialog",
// "record_rotate_180") and the two script commands.
void register_rotate_commands();

void reset_rotation_for_tests();

// Whether every layer of the list (and of its groups) can be turned or
// mirrored as pixels: text, watercolour, liquid-ink and reference layers
// would have to be rebuilt from what they draw, so a rotation or a flip
// refuses them before anything changes.
bool layers_move_as_pixels(const ListLinks* list);

// What the layer commands that replace a layer's pixels share: the picture
// takes `replacement`'s planes, size, place and friskets, and its old ones
// join the undo entry as one snapshot (Undo swaps them back). The
// replacement keeps nothing the picture needs; its caller releases it.
Status replace_picture_planes(undo_stack_entry* entry, picture* p, layer* replacement);

// The content offset a layer had before an engine rewrote it to read its
// bounds: the undo step keeps the layer as it was, offset and all.
struct ContentOffset {
  int16_t h = 0, v = 0;
  static ContentOffset of(const picture& p);
  void put_back(picture* p) const;
};

// The floaters of the list that are selected, or inside a selected group,
// in list order (groups before their members).
void selected_floaters(ListLinks* list, bool inside_selected, std::vector<cruiser*>* out);

// The mean of the centres of the shapes (their 16.16 outline bounds) and
// groups (their bounds) among the floaters, in 16.16 rounded; false when
// there are none. Other floaters do not count.
bool mean_shape_centre(const std::vector<cruiser*>& floaters, double* x, double* y);

// (low + high) / 2 of two 16.16 values, truncated toward zero.
int32_t fixed_midpoint(int32_t low, int32_t high);

}  // namespace fximage
