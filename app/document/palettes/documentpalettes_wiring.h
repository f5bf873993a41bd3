// What the document's palette records and the tool option pane keep of
// process-wide state. They register nothing at start-up: the palettes, the
// colour area and the brushes call them directly.
#pragma once

// Puts the area's process-wide state back as it was at start (tests only).
void reset_documentpalettes_for_tests();
