// The teardown of the current paper.
#pragma once

#include "platform/os/startup_steps.h"

// Teardown 12: the current paper's adjustments written to the paper library
// ('PDTA'), before the contents manager closes the library.
extern const bw::startup::Teardown kPaperLibraryTeardown;
