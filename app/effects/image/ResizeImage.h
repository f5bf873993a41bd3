// Resize Image: a whole document scaled by one factor, as one undo step
// (kind kUndoResize with the "resize_image" record type): the canvas and
// every layer with all their planes, mask channels and layer masks, shapes,
// text layers, friskets, annotations and the selection rectangle. Planes
// are resampled row by row (ResampleRows.h): enlarging cubically (the
// extra planes of a watercolour layer bilinearly), reducing by area.
//
// Every new size is round(scale x old) and must lie within 1..16382 (the
// largest picture side); a factor that would leave any plane outside that
// is refused before anything changes.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

class cruiser;
class picture;
class undo_stack_entry;
class shape;
class layer;
struct QDRect;
struct ListLinks;

namespace fximage {

inline constexpr int32_t kLargestPictureSide = 16382;

// Resize Image on the current document. `resolution_before`, when given, is
// the resolution the document had before the caller changed it as part of
// the same command: the undo step restores it. `interactive` asks before
// turning plug-in layers into pixels (a script converts them silently).
// Fails (and changes nothing that the undo step does not restore) without a
// document, when the user declines a conversion, for a size out of range,
// or when memory runs out; a failed resize leaves no undo step.
Status resize_image_document(double scale, const float* resolution_before = nullptr,
                             bool interactive = true);

// Resizes one picture and everything it owns. With no_undo false the old
// state joins the current undo entry of the picture's document (which must
// exist); with no_undo true it is freed once the picture is done.
Status resize_picture(picture* p, double scale, bool no_undo);

// Multiplies a shape's points and control points by the 16.16 factor.
void scale_shape_by_factor(shape* s, int32_t factor);

// The selection rectangle after a resize by `scale`: top and left scaled
// down, bottom and right rounded, grown by 2 and held to the new size.
QDRect scale_selection_rect(const QDRect& r, double scale, int16_t height, int16_t width);

// Appends the "resize_image" record to the script being recorded.
void record_resize_image(double scale);

// The Resize command: the Resample dialog for the current document, its
// result applied (resolution, then a resize when the pixel size changes).
void show_resize_image_dialog();

// How a dialog's result is applied (both dialogs): the document's units
// and resolution, then the resize by sqrt(new area / old area), which
// records itself. A scale within 0.001 of 1 but not 1 shows alert 349 and
// resizes nothing; exactly 1 keeps only the resolution change, as an undo
// step of its own.
struct ResizeChoice {
  int16_t width = 0, height = 0;  // pixels
  double resolution = 0;          // pixels per inch
  int16_t size_unit = 0;          // unit code; 7 (percent) is not kept
  int16_t resolution_unit = 0;
  bool keep_pixels = false;
};
Status apply_resize_choice(const ResizeChoice& choice);

// A layer mask that follows its layer scaled by the two factors: its
// rectangle scaled within the layer, its picture resampled to it, and
// `layer_bounds` (the layer's new bounds) the bounds it fits. The old
// picture and rectangles join the undo entry (null: none is kept).
Status scale_layer_mask(undo_stack_entry* entry, cruiser* f, double x_scale, double y_scale,
                        const QDRect& layer_bounds);

// The plug-in layers of the list (groups recursed) turned into pixels, as
// the commands that rework every layer's pixels need; false when the user
// declines (or one cannot be), with the rest unchanged.
bool convert_plugin_layers(ListLinks* list, bool interactive);

// The script command and the menu's entry point.
void register_resize_image();

// The document model's layer resizing: the layer resized into the current
// undo entry (without one, undoably by nothing); a failure is reported.
void resize_layer_for_document(layer* l, float scale);

}  // namespace fximage
