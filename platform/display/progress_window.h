// The progress dialog as a window of the desktop: a movable panel above
// the documents and palettes with the operation's message and a bar in
// which a diamond marker moves from left to right. It stops nothing: it is
// never the front window of the keys and tools (it stands behind every
// other in the order of selection, in front of them on the desktop), and
// the operation it reports goes on drawing into it.
//
// The operation runs on the main thread and the event loop waits for it,
// so every change is shown on the display at once: at most ten frames a
// second while the marker moves, a frame for showing, a new message and
// hiding. Headless the window is drawn the same, for the desktop's
// screenshot.
//
// One panel at a time; the progress service decides which level it shows.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/region.h"

namespace bw::platform {

// The panel's content: kProgressPanelWidth by kProgressPanelHeight, the
// bar's rectangle in it (the marker's tip rests on its bottom edge).
inline constexpr int32_t kProgressPanelWidth = 248;
inline constexpr int32_t kProgressPanelHeight = 76;
inline constexpr RegionRect kProgressBarRect{16, 52, 232, 64};

// Shows the panel with the message and the marker at `marker_x` (panel
// coordinates), or changes both on the panel shown.
void show_progress_window(const std::string& message, int32_t marker_x);
// Moves the marker; nothing while no panel is shown.
void move_progress_marker(int32_t marker_x);
void hide_progress_window();

// The panel's window and where its marker is (tests); null while none.
WindowRef progress_window();
int32_t progress_marker_x();

// Forgets the panel without touching the windows (they are reset apart).
void reset_progress_window_for_tests();

}  // namespace bw::platform
