// Calls of the brush library into the parts of this area that are not
// built yet: the brush tracker.
//
// Until it lands, its definition in VariantFilesToCome.cpp does nothing and
// its callers go on without it; the change that builds it removes it here.
#pragma once

// Adds the current brush to the brush tracker list "main" when it exists.
void track_current_brush();
