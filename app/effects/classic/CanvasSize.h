// Canvas Size: rows and columns added at (positive amounts) or removed from
// (negative amounts) the four edges of the document's canvas, or of the
// current layer's bounds. The existing
// pixels keep their place relative to each other, so the content moves by
// (left, top); the layers move with it and keep their place on the image.
// New borders take the document's paper colour, not selected.
//
// Every plane the canvas holds and every mask channel is re-made at the new
// size; the old ones stay in one undo step (kUndoWholePicture), so Undo
// gives back each plane byte for byte. A size outside 1..16382 changes
// nothing and records nothing.
//
// Script: "canvas_size" (record 135) when any amount is positive, else
// "crop" (record 265) with the four cut counts; each four int16 fields.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"
#include "platform/toolbox/qd.h"

class canvas;
class cruiser;

namespace bw::effectsclassic {

// Amounts {top, left, bottom, right} in pixels.
struct CanvasAmounts {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  bool any_positive() const { return top > 0 || left > 0 || bottom > 0 || right > 0; }
  bool all_zero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
};

// What Canvas Size frames: the current layer (a pixel, watercolour or
// liquid-ink layer, or a group, whose members are each framed on their own
// bounds) when the document has one, else the canvas. Nothing (null
// document) for a shape or plug-in layer and for a movie's canvas.
// `width` and `height` are the target's present size (a layer's bounds).
struct CanvasSizeTarget {
  canvas* document = nullptr;
  cruiser* floater = nullptr;  // null: the canvas
  int32_t width = 0, height = 0;
};
CanvasSizeTarget canvas_size_target(canvas* document);

// The current target (above) resized by `amounts` under one undo step
// and recorded. Nothing to do (no document, all amounts 0): success,
// nothing recorded. A new size outside 1..16382: alert 249, nothing
// changed or recorded. Out of memory: alert 11, nothing changed.
Status change_canvas_size(const CanvasAmounts& amounts);

// Dialog 163: the four amounts asked for the current target, each
// -10000..32767; on the canvas, removals are held so that one row and one
// column stay. False on Cancel.
inline constexpr int16_t kCanvasSizeDialog = 163;
bool run_canvas_size_dialog(CanvasAmounts* out);

// The record writers.
void record_canvas_size(const CanvasAmounts& amounts);
void record_crop(const CanvasAmounts& cuts);

// The crop tool's commit: the document's canvas cut to `rect` (picture
// pixels, bottom and right exclusive) as one crop; an alert is shown for a
// refusal. False, doing nothing, for an empty rectangle.
bool crop_canvas_to(canvas* document, const QDRect& rect);

// The amounts asked for the current target: through the layout dialog
// "Canvas Size" (a new width and height) when the feature switch
// "SimpleCanvasSize" is on, else through dialog 163. False on Cancel.
bool ask_canvas_size(CanvasAmounts* out);

// The amounts asked (ask_canvas_size) and applied to the current target; an
// alert is shown for a refusal. False when cancelled or refused.
bool ask_and_change_canvas_size();

// The menu's entry point "change_canvas_size" and the two script commands.
void register_canvas_size();

}  // namespace bw::effectsclassic
