// The selection tools' drags and clicks (the rectangle and oval selections,
// the layer adjuster, the shape drag) above the document's selection model.
#pragma once

// Puts the area's process-wide state back as it was at start (tests only).
void reset_selection_for_tests();
