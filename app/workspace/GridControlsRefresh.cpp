#include "app/workspace/GridControlsRefresh.h"

#include "app/tools/GridControls.h"

bool refresh_grid_controls() {
  namespace tools = Quarn::Brushwerk::Tools;
  tools::rebuild_grid_preset_menus();
  tools::update_golden_grid_controls(false);
  tools::update_layout_grid_controls(false);
  return true;
}

// The underpainting's controls are published by the auto-painting's phase.
const bw::startup::Phase kGridControlsPhase{"grid and layout controls", 0, &refresh_grid_controls};
