// Calls of the brush library into the parts of this area that are not
// built yet: the method pop-ups and the brush script records.
//
// Until each lands, its definition in VariantFilesToCome.cpp answers "not
// present" (false) or does nothing, and its callers go on without it; the
// change that builds one removes its definition there.
#pragma once

#include <cstdint>
#include <string>

// The method pop-ups set from the current variant and brought in step.
void set_method_popups_from_pen_type();
void sync_method_popups();
// Records the current brush in every recording session.
void record_current_brush();
// Adds the current brush to the brush tracker list "main" when it exists.
void track_current_brush();
