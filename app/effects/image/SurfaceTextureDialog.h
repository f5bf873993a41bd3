// The Apply Surface Texture dialog (33) and the menu command that runs it:
// the relief and surface settings as value fields, the height source, the
// inverse box, and the effect's own lights on a lit sphere. A press on a
// light's marker selects it and drags it; a press elsewhere on the sphere
// adds a white light there (nothing at the light set's maximum); Delete or
// Backspace removes the selected light while more than one is left; the
// eight direction buttons move the selected light to a preset direction.
// The "Using" pop-up lists the height sources, the clone sources dimmed
// without a clone source, then the document's mask channels. The light
// colour swatch opens the colour picker for the selected light; a colour
// made current in a palette while the dialog is up colours it too. The
// "Display" value dims or brightens the sphere alone. The preview shows the
// relief of the settings over a square of the target (a drag moves it);
// the mean gradient it measures is the one the run uses. OK applies the
// effect as one undo step and records "new_apply_surface_texture"; Cancel
// puts every setting and the light set back as they were.
//
// The sphere is an equal-area picture of all directions: straight at the
// viewer in the middle, the horizon at radius 0.707, straight away on the
// rim.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/effects/classic/EffectFrame.h"
#include "app/services/Status.h"
#include "platform/toolbox/region.h"
#include "rip/Renderer.h"

namespace fximage {

struct EffectPreview;

// The marker centre of a light towards `direction` on the sphere drawn in
// `sphere`.
void surface_marker_centre(const float direction[3], const bw::platform::RegionRect& sphere,
                           int32_t* h, int32_t* v);
// The direction a press at (h, v) on the sphere points to; a press outside
// the disc is taken at radius 0.99.
void surface_sphere_direction(int32_t h, int32_t v, const bw::platform::RegionRect& sphere,
                              float direction[3]);

// Appends a white light (brightness 1.15, concentration 4) towards
// `direction` and selects it; false, nothing changed, at the maximum.
bool add_surface_light(Renderer::CEmap& lights, const float direction[3], int16_t* selected);
// Removes the selected light (the later ones move down; the selection
// stays in the list); false while only one light is left.
bool delete_surface_light(Renderer::CEmap& lights, int16_t* selected);
// Moves the selected light to preset `preset` (0 up, then clockwise in
// eighths): it is taken out and appended again with its brightness, colour
// and concentration, and stays selected.
void set_surface_light_preset(Renderer::CEmap& lights, int16_t* selected, int16_t preset);

// The dialog's preview: the current settings over the square of at most
// `side` pixels at the target's middle, moved by the pan (held to what
// keeps the square inside), into *out with the target left alone. The mean
// gradient it measured becomes the slope normaliser. False when nothing
// was shaded.
bool render_surface_texture_preview(const bw::effectsclassic::EffectTarget& t, int32_t side,
                                    int32_t* pan_h, int32_t* pan_v, EffectPreview* out);

// The menu command: the dialog first when `interactive`, else the current
// settings and lights.
Status apply_surface_texture_command(bool interactive);

}  // namespace fximage
