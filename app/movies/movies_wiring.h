// What the movies provide to the other areas, installed in one call: the
// frame window following the current document, Play Movie
// ("play_frame_stack") and the Movie menu's commands
// ("run_frame_stack_command"). The start-up wiring root
// (app/shell/shell_wiring.h) calls it in layer order.
#pragma once

void install_movies_services();

// The frame window closed, the rate, the playing state and the clone-source
// coupling back as they were at start (tests only).
void reset_movies_for_tests();
