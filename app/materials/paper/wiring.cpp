#include "app/materials/paper/wiring.h"

#include "BrushEngine/host/EngineState.h"
#include "app/materials/paper/PaperGrain.h"

void install_paper_services() {
  engine_host_callbacks& engine = engine_state().callbacks;
  engine.get_grain_row = &get_grain_row;
  engine.emboss_grain_switch = &get_directional_grain;
  // Grain methods paint only where there is a paper: start with ours.
  install_default_paper();
}

void reset_paper_for_tests() {
  reset_paper_grain_for_tests();
}
