// Sketch: the target (the current layer or the canvas) becomes a
// pencil-like grey drawing of its edges. Its luminance is smoothed, turned
// into edges by a 3 x 3 Laplacian with the sensitivity as gain, roughened
// with the paper grain (light values of 0.9 and more are left white) and
// whitened inside light areas; a layer keeps its transparency (the canvas
// its mask). Reached from "MenuSurfaceControl|Sketch" (entry point
// "sketch_command"), its dialog (544) with a live preview and named
// presets ('SKPS' resources of the settings file, pop-up 534), and the
// "sketch" script command (record type 326, 28 bytes).
//
// A failed or cancelled run undoes itself and records nothing; a
// successful one records itself once (also when played back).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/effects/image/StylisePasses.h"
#include "app/services/Status.h"

namespace fximage {

struct SketchSettings {
  float sensitivity = 1.0f;     // the edge response's gain, 1..4
  float smoothing = 1.2f;       // blur radius before the edges, 1..6
  float grain = 0.0f;           // paper grain strength, 0..2; 0 skips it
  float threshold_high = 0.4f;  // whitening: 1 - this is the centre cut
  float threshold_low = 0.1f;   // and 1 - this the neighbours' cut
};
SketchSettings& sketch_settings();

inline constexpr int32_t kSketchRecordBytes = 28;
// A preset's data: the five reals in order, host order in memory (the
// resource layer's flipper stores them big-endian).
inline constexpr size_t kSketchPresetBytes = 20;
inline constexpr int16_t kSketchPresetPopup = 534;

// The paper-grain stage on one row of luminance: each value below 0.9
// gains k x (grain - 100), k = grain / 255, held to 0..1.
void sketch_grain_row(float* values, const uint8_t* grain, int32_t count, float strength);

// The pixel pass over r of the target; with `preview` the result goes
// there and the target is not written. False when its pictures or rows
// cannot be had (nothing changed).
bool sketch_apply(const bw::effectsclassic::EffectTarget& t, const QDRect& r,
                  EffectPreview* preview);

// The effect on the current target; `interactive` shows the dialog first.
Status run_sketch(bool interactive);

void register_sketch();
void reset_sketch_for_tests();

}  // namespace fximage
