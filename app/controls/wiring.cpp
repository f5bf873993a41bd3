#include "app/controls/controls_wiring.h"

#include "app/controls/LegacySlider.h"

void reset_controls_for_tests() {
  reset_sliders_for_tests();
}
