// The Sketch Pad's wiring: its named entry points (the menus' Sketch Pad
// commands) and the page-count flag made at start.
#pragma once

void install_sketchpad_services();
void reset_sketchpad_for_tests();
