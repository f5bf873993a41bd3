#include "app/views/StartupViews.h"

#include "app/views/FrameworkPaletteStates.h"

const bw::startup::Teardown kFrameworkPaletteStatesTeardown{
    "framework palette states", &Quarn::Brushwerk::Views::RestoreRememberedPaletteStates};
