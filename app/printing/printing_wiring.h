// What printing provides to the other areas, installed in one call: Page
// Setup and Print of the File menu in the menus' command table. The start-up
// wiring root (app/shell/shell_wiring.h) calls it in layer order.
#pragma once

void install_printing_services();

// Puts the print state, the print folder's counter and the platform's print
// session back as they were at start (tests only; PrintCommand.cpp).
void reset_printing_for_tests();
