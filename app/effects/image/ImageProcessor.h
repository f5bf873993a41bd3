// Soften, Sharpen and Highpass: one command with three operations over the
// current paint target (the canvas, the current layer, its transparency or
// a mask channel, as the current channel entry says), run through the
// pyramid kernels (PixelFilters.h). Reached from "MenuFocus|Soften",
// "MenuFocus|Sharpen" and "MenuEsoterica|Highpass" (entry point
// "image_processor_command" with the operation), from its dialog (534, 535,
// 536) and from the "image_processor" script command (record type 304).
//
// The target is processed over its rectangle grown by the amount (the
// kernels reach that far), under one undo entry; with a mask selection each
// row is mixed with its old value through the mask. Softening a layer that
// carries its own transparency blurs that too, and the layer's bounds grow
// by the soften's margin so the blur has room to spread; a layer told to
// preserve its transparency, or any layer while the preference keeps every
// mask byte, keeps its transparency and bounds. Describing a record for the
// script list makes its operation, aperture, amount, highlight and shadow
// the current settings.
//
// A failed or cancelled run undoes what it did and records nothing; a
// successful one records itself once (also when played back).
//
// The focus filter's aperture (type 1) hands the rows to the effects with
// dialogs' elliptical-kernel engine (app/effects/dialogs/FocusFilter.h)
// under the same undo entry, and its preview is that engine's.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"

namespace fximage {

struct ImageProcessorSettings {
  int16_t operation = 0;      // 0 soften, 1 sharpen, 2 high pass
  int16_t aperture_type = 0;  // 0 the pyramid kernels, 1 the focus filter
  float amount = 3.0f;        // radius in pixels, 0..100
  float highlight = 1.0f;     // sharpen's strength on the light side, 0..1
  float shadow = 1.0f;        // and on the dark side
  bool sharpen_red = true, sharpen_green = true, sharpen_blue = true;
};
ImageProcessorSettings& image_processor_settings();

inline constexpr int32_t kImageProcessorRecordBytes = 32;

// What the dialog's preview shows: the settings' result over a square of
// at most `side` pixels in the middle of the current target, computed on
// copies, so the document is never written; a transparency or a channel
// comes back as grey. False without a target or memory.
struct ImageProcessorPreview {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows of `width`
};
bool image_processor_preview(const ImageProcessorSettings& settings, int32_t side,
                             ImageProcessorPreview* out);
// The same over the square moved by (*pan_h, *pan_v) from the middle; the
// pan is held to what keeps the square inside the target.
bool image_processor_preview(const ImageProcessorSettings& settings, int32_t side, int32_t* pan_h,
                             int32_t* pan_v, ImageProcessorPreview* out);

// The operation on the current target with the current settings;
// `interactive` shows the operation's dialog first (and asks before turning
// a layer that draws itself into pixels).
Status run_image_processor(int16_t operation, bool interactive);

// Appends the record of the current settings.
void record_image_processor();

// The entry point and the script command.
void register_image_processor();

void reset_image_processor_for_tests();

}  // namespace fximage
