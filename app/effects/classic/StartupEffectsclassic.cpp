#include "app/effects/classic/StartupEffectsclassic.h"

#include "app/effects/classic/ToneTables.h"

namespace {

bool reset_tone_tables_at_start() {
  bw::effectsclassic::reset_tone_tables();
  return true;
}

}  // namespace

const bw::startup::Phase kToneTablesPhase{"raster tables, global allocation tables", 0,
                                          &reset_tone_tables_at_start};
