#include "app/effects/dialogs/StartupEffectsdialogs.h"

#include "app/effects/dialogs/ApplyLighting.h"

namespace {

bool init_lighting_at_start() {
  bw::effectsdialogs::init_lighting();
  return true;
}

}  // namespace

const bw::startup::Phase kLightingPhase{
    "lighting, print transfer, previews, bridge listeners", 0, &init_lighting_at_start,
    "print transfer table, applied-texture previews, layer panel bridge listeners"};
