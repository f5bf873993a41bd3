#include "app/materials/paper/materialspaper_wiring.h"

#include "BrushEngine/host/EngineState.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/materials/paper/PaperLibrary.h"

void install_materialspaper_services() {
  engine_host_callbacks& engine = engine_state().callbacks;
  engine.get_grain_row = &get_grain_row;
  engine.emboss_grain_switch = &get_directional_grain;
  // Grain methods paint only where there is a paper: ours, until start-up
  // opens the paper library and selects its first paper.
  install_default_paper();
}

void reset_materialspaper_for_tests() {
  reset_paper_library_for_tests();
  reset_paper_grain_for_tests();
}
