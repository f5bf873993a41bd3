// What the toolbox area provides to the other areas: nothing to install so
// far, only the reset of its process-wide state.
#pragma once

// Puts the area's process-wide state back as it was at start (tests only).
void reset_toolbox_for_tests();
