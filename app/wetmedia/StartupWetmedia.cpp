#include "app/wetmedia/StartupWetmedia.h"

#include "app/wetmedia/WaterColorLayer.h"

namespace {

bool make_random_table() {
  prepare_watercolor_random_buffer(kWaterColorRandomCount);
  return true;
}

}  // namespace

const bw::startup::Phase kWetRandomTablePhase{"wet-media random table", 0, &make_random_table};
const bw::startup::Teardown kWetRandomTableTeardown{"random table", &free_watercolor_random_buffer};
