// The lighting dialog's model: eight sliders over the canvas's lighting map,
// a lit-sphere preview whose light markers are clicked to select a light
// and dragged to move it, the light colour, deleting a light, and OK
// (record the lighting) or Cancel (put the map back as it was). The window
// system drives it; the tests drive it directly.
//
// Slider values are 16.16:
//   brightness    0..2  the selected light's brightness
//   exposure      0..2
//   concentration 0..7  the selected light's, rounded to a whole number
//   preview gain  0..1  (the preview's gain x 16)
//   amount        0..2  (the map's amount / 100)
//   shine, picture, reflection  0..1  (the map's value x 16)
//
// Main thread only.
#pragma once

#include "app/services/Status.h"

#include <cstdint>

#include "app/wetmedia/ImpastoMap.h"
#include "platform/os/signals.h"

class canvas;

// The dialog's OK changed the document's impasto lighting: the image effects
// reshade its liquid-ink layers (with no listener they keep their shading
// until they are next painted).
inline bw::signals::Signal<canvas*> impasto_lighting_changed{"impasto_lighting_changed"};

enum ImpastoSlider : int {
  kSliderBrightness = 0,
  kSliderExposure,
  kSliderConcentration,
  kSliderGain,
  kSliderAmount,
  kSliderShine,
  kSliderPicture,
  kSliderReflection,
  kImpastoSliderCount,
};

class ImpastoLightingDialog {
 public:
  ImpastoLightingDialog() = default;
  ~ImpastoLightingDialog();
  ImpastoLightingDialog(const ImpastoLightingDialog&) = delete;
  ImpastoLightingDialog& operator=(const ImpastoLightingDialog&) = delete;

  // Opens on the document's map (made when missing), showing the impasto
  // first when the canvas has no depth yet. Fails with the reason when the
  // map or the copy kept for Cancel cannot be made.
  Status Open(canvas* document, int16_t preview_width = 128, int16_t preview_height = 128);

  int32_t slider(int index) const;
  // Sets a slider (held to its range) and what it controls; the map is
  // rebuilt and the preview redrawn.
  void SetSlider(int index, int32_t value);

  int16_t selected_light() const;
  // A press in the preview (its own coordinates): selects the light whose
  // marker is under it and loads its brightness and concentration. True
  // when a marker was hit.
  bool PressPreview(int16_t h, int16_t v);
  // The pointer moved with the button held: the selected light follows.
  void DragPreview(int16_t h, int16_t v);
  // Removes the selected light while at least two remain.
  bool DeleteSelectedLight();
  // The colour button: asks for a colour; true when one was chosen.
  bool ChooseLightColour();
  void SetShowImpasto(bool shown);

  // OK: stores the sliders into the map, records the lighting (and the
  // show-impasto change), redraws and marks the document changed.
  void Accept();
  // Cancel: the map and the show-impasto flag as they were at Open.
  void Cancel();

  const ImpastoMap* map() const;

 private:
  void Rebuild();
  void LoadLightSliders();

  canvas* document_ = nullptr;
  ImpastoMap* saved_ = nullptr;  // the map at Open, for Cancel
  uint8_t shown_at_open_ = 0;
  int16_t width_ = 0, height_ = 0;
};
