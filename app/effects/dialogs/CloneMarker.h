// The clone-source marker: a 17 x 17 crosshair drawn with exclusive-or in
// the clone source's document window where a clone stroke reads the
// source, so that drawing it twice erases it. The brush engine moves it as
// the stroke goes (its callback 7); the view drawing takes it off before a
// redraw and puts it back after (toggle_clone_marker).
//
// The marker is only drawn when the clone source is a document shown in a
// window whose edit area is not empty. Its shown flag is the edit area's
// (EditArea::clone_marker_shown); its point, in source coordinates, is
// kept here. Main thread only.
#pragma once

#include <cstdint>

struct EditArea;

namespace bw::effectsdialogs {

// Shows the marker at (x, y) of the source, first erasing it where it was.
void show_clone_source_marker(int16_t x, int16_t y);
// Erases the marker and clears the shown flag.
void hide_clone_source_marker();
// Draws the marker once more in that area (shown or erased, whichever it
// was not); nothing unless the area's marker is shown.
void toggle_clone_marker(EditArea* area);

// Moves the marker along the brush engine's clone strokes.
void install_clone_marker();
void reset_clone_marker_for_tests();

}  // namespace bw::effectsdialogs
