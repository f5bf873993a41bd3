// The Apply Lighting dialog (87): a live preview of the target lit by the
// lights, with a handle at each light's aim point and one 16 pixels along
// its direction; the current light's brightness, distance, elevation,
// spread and colour; the exposure and the ambient light; the preset strip
// of the light library, Save Preset (dialog 88), Open Light Library and the
// library mover.
//
// In the preview a press on an aim handle moves the light, one on a
// direction handle turns it, and one elsewhere in the picture makes a new
// light there (linked at the front, shaped like the current light) and
// turns it while dragged; Escape during a drag takes the drag back. The
// light touched becomes current. Delete (and Backspace while no number
// field has the keyboard, as after a press in the preview) removes the
// current light.
//
// Fields stand for the sliders: whole degrees for elevation (1..90) and
// spread (1..180). A value outside a field's range is ignored until it is
// mended. Where a selection limits the target the preview lights only what
// it holds. Cancel puts back the exposure and ambient light of before.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/effects/classic/EffectFrame.h"
#include "app/effects/dialogs/ApplyLighting.h"

namespace bw::effectsdialogs {

inline constexpr int16_t kLightingDialog = 87;
inline constexpr int16_t kLightPresetNameDialog = 88;
// Caution before a preset of that name is replaced (2 keeps it).
inline constexpr int16_t kAlertReplaceLightPreset = 89;
// A preset's name of 32 characters or more.
inline constexpr int16_t kAlertLightPresetNameTooLong = 335;

// Items of dialog 87.
enum : int16_t {
  kLightPreviewItem = 3,
  kLightBrightnessItem = 4,
  kLightDistanceItem = 5,
  kLightElevationItem = 6,
  kLightSpreadItem = 7,
  kLightColourItem = 8,
  kLightExposureItem = 9,
  kLightAmbientItem = 10,
  kLightAmbientColourItem = 11,
  kLightSavePresetItem = 12,
  kLightPresetStripItem = 13,
  kLightPresetNameItem = 14,
  kLightOpenLibraryItem = 15,
  kLightMoverItem = 16,
};

// The preset strip's cells.
inline constexpr int32_t kLightCellWidth = 70;
inline constexpr int32_t kLightCellHeight = 84;

// Runs the dialog over the target: true on OK with the lights in the
// lighting state; false on Cancel or when it cannot be shown (the state's
// exposure and ambient light as before).
bool run_lighting_dialog(const bw::effectsclassic::EffectTarget& target);

// The preset the strip selected last (the dialog loads it when it opens).
int16_t selected_light_preset_index();
const std::string& current_light_preset_name();

void reset_lighting_dialog_for_tests();

}  // namespace bw::effectsdialogs
