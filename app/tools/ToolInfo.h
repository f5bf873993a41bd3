// The Info palette's rectangle read-outs, published only while a tool that
// reports a rectangle is current. Main thread only.
#pragma once

#include "app/services/DataSourceBridge.h"

// While a shape or floater tool (the layer adjuster, the rectangle and oval
// shapes) is current: the rectangle is stored and ids 357-360 told.
void update_info_for_shape_tools(InfoRect rect, bool now);
// The same while a selection tool (the rectangle and oval selections, crop,
// the path adjuster) is current.
void update_info_for_selection_tools(InfoRect rect, bool now);
