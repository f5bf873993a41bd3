// The event delegate of the colour-range dialogs (Adjust Selected Colors,
// Color Select): a click on the document while the dialog runs picks the
// chosen colour from the composite under it. The application's current
// colour follows the pick (and is recorded as any colour change is), the
// owner is told and the dialog's preview drawn again; the document itself
// is not changed.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/views/EventDelegate.h"

namespace bw::effectsclassic {

class ColorCorrectEventDelegate : public IEventDelegate {
 public:
  // `chosen` (packed 0x00RRGGBB) is where the pick goes; `picked` is told
  // after it.
  ColorCorrectEventDelegate(int32_t* chosen, void (*picked)()) : chosen_(chosen), picked_(picked) {}
  void HandleEvent(const DocEventContext& context) override;

 private:
  int32_t* chosen_;
  void (*picked_)();
};

}  // namespace bw::effectsclassic
