#include "app/brushes/VariantFilesToCome.h"

// Stands for the brush tracker, not built yet: nothing is tracked.

void track_current_brush() {}  // no brush tracker yet
