#include "app/selection/selection_wiring.h"

#include "app/selection/LayerAdjuster.h"

void reset_selection_for_tests() {
  reset_layer_adjuster_for_tests();
}
