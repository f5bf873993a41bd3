// Distress: the target (the current layer or the canvas) becomes a rough
// black-and-white image. Its luminance is edge-enhanced (optional),
// smoothed, roughened with the paper grain or the clone source, and cut at
// a threshold with anti-aliased edges; the grey result replaces the
// target's colour, and a layer keeps its transparency (the canvas its
// mask). Reached from "MenuSurfaceControl|Distress" (entry point
// "distress_command"), its dialog (532) with a live preview, and the
// "distress" script command (record type 305, 30 bytes).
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

struct DistressSettings {
  float edge_size = 12.0f;   // blur radius of the edge pass
  float edge_amount = 0.5f;  // strength of the edge pass; 0 skips it
  float smoothing = 3.0f;    // blur radius of the smoothing pass
  float variance = 0.6f;     // strength of the texture added before the cut
  float threshold = 0.5f;    // cut level, relative to 1 + variance
  // 1 the paper grain, 2 the clone source, others no texture.
  int16_t source = 1;
};
DistressSettings& distress_settings();

inline constexpr int32_t kDistressRecordBytes = 30;

// The pixel pass over r of the target with the current settings; with
// `preview` the result goes there and the target is not written. False
// when its pictures or rows cannot be had (nothing changed).
bool distress_apply(const bw::effectsclassic::EffectTarget& t, const QDRect& r,
                    EffectPreview* preview);

// The effect on the current target; `interactive` shows the dialog first.
Status run_distress(bool interactive);

void register_distress();
void reset_distress_for_tests();

}  // namespace fximage
