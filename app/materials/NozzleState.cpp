#include "app/materials/NozzleState.h"

NozzleState& current_nozzle() {
  static NozzleState state;
  return state;
}

void reset_nozzle_state_for_tests() {
  current_nozzle() = NozzleState{};
}
