#include "app/brushes/VariantFilesToCome.h"

// Each definition below stands for a part not built yet and says so: no
// pop-up is set, nothing is recorded.

void set_method_popups_from_pen_type() {}
void sync_method_popups() {}
void record_current_brush() {}
void track_current_brush() {}  // no brush tracker yet
