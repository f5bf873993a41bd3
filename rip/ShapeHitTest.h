// The zoom of a document view, for the point hit tests of what the view
// shows (the shapes' in app/document/model/ShapeHitTest.h, the brush dab
// preview's). The views live above the raster library and install
// EditAreaServices at start-up; views are opaque here.
#pragma once

#include <cstdint>

#include "platform/seams.h"

struct EditAreaServices {
  // 1 / zoom of a view's document as 16.16 (1.0 at 100 %, 2.0 at 50 %).
  int32_t (*inverse_zoom)(void* view);
};
BW_SEAM_TABLE(EditAreaServices, inverse_zoom)
