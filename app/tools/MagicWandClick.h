// The magic wand's click: it samples the colours under the click (and
// under the pointer while the button stays down) into the wand's colour
// model (app/document/selectionops/MagicWand.h), then fills the selection mask
// through the fill region: the region connected to the click when
// contiguous, else every matching pixel of the target, each pixel taking
// the mask value of its match; with antialias the edge is softened after.
//
// The target is the current pixel, watercolour or liquid-ink layer, else
// the canvas. A click opens undo entry 252 and records "magic_wand_options"
// and "magic_wand_down" (record types 268 and 267), which are registered
// here with their text forms:
//
//   magic_wand_options tolerance T feather F antialias A sel_style S
//   magic_wand_down h H v V
//
// Main thread only; one click at a time.
#pragma once

#include <cstdint>

#include "app/tools/DocEventContext.h"
#include "rip/GeometryTypes.h"

class canvas;
class cruiser;
class picture;

namespace Quarn::Brushwerk::Tools {

// The wand's click with combine mode `mode` (0 new, 1 add, 2 subtract).
// With `from_click` it samples anew at the click and follows the drag;
// without, the samples of the last click are used again over the
// rectangle set_wand_sample gave. True when it selected. A played event's
// `where` is the picture point itself, and no drag is followed.
bool magic_wand_select(const DocEventContext& event, int16_t mode, bool from_click);
// The source (null: the canvas) and the rectangle (the source's
// coordinates) the next re-run fills within, while `use_rectangle`.
void set_wand_sample(cruiser* source, const QDRect& rect, bool use_rectangle);
// The picture a click of the wand samples and selects in.
picture* magic_wand_target(canvas* document);
// A played "magic_wand_down": the current options again, the click at (h,
// v) in target coordinates without a drag. False when nothing could run.
bool play_magic_wand_down(int32_t h, int32_t v);

void register_magic_wand_script_commands();

}  // namespace Quarn::Brushwerk::Tools
