// The brush's preview images and its interactive size: the preview image
// of the current dab (the library's nib preview, the tracker's brush
// outline, the Brush Creator's preview), the brush ghost's copy of the
// variant with the preview mode, and the size circle dragged on the canvas.
// The dab and outline images themselves are the engine's (DabPreview.h).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/memory.h"
#include "platform/os/signals.h"

struct brush_variant;
struct EditArea;

// The brush ghost shown in the current view no longer matches the brush or
// the pen: the views hide it.
inline bw::signals::Signal<> brush_ghost_outdated{"brush_ghost_outdated"};
// The current dab was built again: a view that shows the brush outline
// draws it again.
inline bw::signals::Signal<> brush_ghost_reshaped{"brush_ghost_reshaped"};

// Preview images are pixel blocks of 32-bit pixels (PixelBlocks.h). Only
// stage 2 draws: fills the block with `fill`, draws the full dab or the
// outline at the current view's scale, then blends black at `weight`
// (16.16; 0 for none). Hides the brush ghost first.
void render_brush_preview_image(bw::platform::Handle pixels, int16_t stage, uint32_t fill,
                                int32_t weight);
// The library's and the tracker's entry: white fill, weight 0x2300.
void render_brush_nib_image(bw::platform::Handle pixels, int16_t stage);
// Renders the nib preview of a variant of a library's category (its dab at
// radius 10 on white, 30 x 30) and writes it as the variant's ".nib" file
// of the user location; the current variant stays. False when nothing was
// written.
bool render_nib_preview_file(const std::string& library_folder, const std::string& category,
                             const std::string& variant);

// True when the ghost's copy of the variant no longer shows `v`'s outline.
bool ghost_variant_changed(const brush_variant& ghost, const brush_variant& v);
// Brings the ghost's copy of the variant up to date when it, the view
// scale or the preview mode changed; then tells "Brush Dab Preview" and
// hides the ghost.
void refresh_brush_ghost(bool preview);
// Neither -> outline style -> full dab -> neither.
void cycle_brush_preview_mode();

// The size circle: the button was pressed at the global point (h, v) in
// `window` with command and option held; follows the mouse until the
// release and sets the brush size to the circle's radius in document
// pixels, recording "max_size_slider" once. `view` is the edit area whose
// inverse zoom converts screen pixels (none: 100 %).
void track_brush_size_drag(void* window, const EditArea* view, int32_t h, int32_t v);
