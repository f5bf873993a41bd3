// What the Brush Creator provides to the areas below it, installed in one
// call. The start-up wiring root (app/shell/shell_wiring.h) calls it in layer
// order.
#pragma once

// The brush engine's "a pen is being made for the current brush" reaches
// the Brush Creator's controller; every document window's edit area gets
// its brush ghost, which follows the brush's changes; the brush library's
// variant previews are painted by the stroke preview; the menus'
// background commands and the scratch pad's Clear reach the Brush
// Creator's background; a brush-controls palette disposed of while the
// stroke designer hosts it is let go; a document window of the Brush
// Creator's kind gets its panels and follows the front document.
void install_brushcreator_services();

// Puts the area's process-wide state back as it was at start (tests only):
// no Brush Creator window handler, the controller out of every bracket and
// without listeners, and no brush ghost kept, the background as at start, the randomizer's
// generator freshly seeded.
void reset_brushcreator_for_tests();
