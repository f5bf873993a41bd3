// The brush library's start-up wiring: the tables it declares for the
// areas above it, and its data sources.
#pragma once

void install_brushes_services();

// Puts the brush library's process-wide state back as at start (tests).
void reset_brushes_for_tests();
