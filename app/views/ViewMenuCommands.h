// The Window menu's view items: Zoom In and Zoom Out (one step of the edit
// area's zoom ladder), Zoom To Fit (enlarging allowed, the picture
// centred), the screen mode switch and the document items at the end of
// the menu, which make their document current. The zoom items act on the
// current edit area and do nothing without one.
//
// The screen mode belongs to the document windows: the switch runs the
// named entry point "toggle_screen_mode" (NamedEntryPoints.h), which the
// views' install function binds to the document window's fit to its
// display and back (DocWindowFit.h); its item is checked while condition
// 96 holds.
//
// Main thread only.
#pragma once

#include <cstdint>

class BwrkEditArea;

namespace bw::views {

// The next scale of the area's zoom ladder above (`larger`) or below the
// area's current scale by more than 8/65536; the ladder's end when there
// is none. 0 for a null area or one without a document.
int32_t next_zoom_step(const BwrkEditArea* area, bool larger);

// The document item of a menu selection (item number from the Window
// menu's first document item) made current; nothing for a menu id of 0,
// an item outside the list or the current document's item.
void set_current_image_item(int16_t menu_id, int16_t item);

void register_view_menu_commands();

}  // namespace bw::views
