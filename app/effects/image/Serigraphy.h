// Serigraphy: separates an image into spot-colour layers, as for screen
// printing. Each pass makes a new layer above the target filled with the
// ink colour wherever the target's pixels are close enough to the spot
// colour: closeness is the colour affinity (ColorAffinity.h), smoothed by a
// blur of the edge radius and cut at the threshold with anti-aliased
// edges. The new layer is named after the ink's hue or lightness and
// carries the pass's script line as its note.
//
// Reached from "MenuSurfaceControl|Serigraphy" (entry point
// "serigraphy_command") and the "spot_color" script command (record type
// 306, 40 bytes). The dialog (533) stays open for any number of Apply
// passes, all under one undo entry: OK keeps them, Cancel undoes them all.
// A press on the document while it runs picks the spot and ink colour,
// following the pointer to the release; a colour chosen in a palette
// meanwhile becomes the ink.
//
// A pass whose pixels cannot be made (no memory) or that the user cancels
// leaves no layer behind and records nothing; every pass that made its
// layer records itself once.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/effects/image/StylisePasses.h"
#include "app/services/Status.h"
#include "app/views/EventDelegate.h"

class layer;

namespace fximage {

struct SpotColorSettings {
  float edge = 1.0f;        // blur radius of the affinity plane, 0..100
  float threshold = 0.28f;  // cut-off, times the sum of the weights, 0..3
  float dist_weighting = 1.0f;
  float hue_weighting = 0.0f;
  float sat_weighting = 0.0f;
  float lum_weighting = 0.0f;
  uint32_t spot = 0;  // 0x00RRGGBB, the affinity's reference
  uint32_t ink = 0;   // 0x00RRGGBB, the new layer's colour
};
SpotColorSettings& spot_color_settings();

inline constexpr int32_t kSpotColorRecordBytes = 40;

// The entry of string table 1 whose "%d" template names an ink layer of
// that colour: black and white inks by lightness, greys by saturation,
// the others by hue.
int16_t spot_color_layer_template(uint32_t ink);

// The pixel pipeline over r of the target: into `into` (a new layer) or,
// with `preview`, the target's pixels moved towards the ink by its
// coverage. False when its pictures or rows cannot be had.
bool spot_color_apply(const bw::effectsclassic::EffectTarget& t, layer* into, const QDRect& r,
                      EffectPreview* preview);

// The script line of the current settings (the ink layers' note).
std::string spot_color_line();

// The dialog's pick on the document (attached while it runs; nothing
// without an open dialog): until the release the colour under the pointer
// becomes the spot and the ink colour and the colour being edited, the
// swatches and the preview following it. Escape during the drag gives
// back the colours of before the press.
class ColorAffinityEventDelegate : public IEventDelegate {
 public:
  void HandleEvent(const DocEventContext& context) override;
};

// The effect on the current target: `interactive` runs the dialog and its
// passes; a replay makes one pass.
Status run_spot_color(bool interactive);

void register_serigraphy();
void reset_serigraphy_for_tests();

}  // namespace fximage
