// Where new document windows are placed: on the display of the current
// document, clear of the palettes docked along its edges. Rectangles are
// global structure rectangles (a window's title bar included).
//
// Main thread only.
#pragma once

#include "platform/toolbox/region.h"

namespace bw::views {

// The work area of the display holding most of the current document's
// window (the main display without one), less the property bar (palette 3)
// when it lies along the area's top or bottom edge (within 2 pixels), less
// the desk margins of the docked framework palettes.
bw::platform::RegionRect available_document_area();
// The legacy window style's area: the available area, also clear of the
// toolbox (palette 1) when its left edge lies within 6 pixels of the area's
// left edge and of every palette from 6 on whose right edge lies within 2
// pixels of the area's right edge (palettes stacked side by side there
// move it in turn).
bw::platform::RegionRect cascade_from_palettes();
// The one or the other, as the document windows ask for it.
bw::platform::RegionRect new_document_window_area(bool legacy);

}  // namespace bw::views
