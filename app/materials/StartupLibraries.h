// What start-up and quit run of the pattern and nozzle libraries: the pair
// of each kind opened when the user's content is set up, and the
// selectors, the current items and the libraries let go at quit (the
// content items they came from go last, with the contents manager).
#pragma once

#include "platform/os/startup_steps.h"

// Opens both kinds' libraries (PatternLibraries.h) and the image portfolio
// the user chose last; one that does not open is left out, and start-up
// goes on.
void open_material_libraries_at_start();

extern const bw::startup::Teardown kPatternLibraryTeardown;
extern const bw::startup::Teardown kNozzleLibraryTeardown;
