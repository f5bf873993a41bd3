// What the document's commands above its core keep of process-wide state.
// They register nothing at start-up: the areas above call them directly.
#pragma once

// Puts the area's process-wide state back as it was at start (tests only).
void reset_documentcommands_for_tests();
