// Showing a changed scroll-bar preference in the open document windows.
//
// Main thread only.
#pragma once

class BwrkDocWindow;

// With `show_bars` the bars are brought up to date first; then every child
// but the edit area is shown or hidden and the edit area resized to match,
// the marked rectangle is placed anew in the view, and the framework's
// objects hear "show-hide-scrollbars".
void RefreshDocWindow(BwrkDocWindow& window, bool show_bars);
// The document's marked rectangle mapped into the view anew (empty for an
// empty one).
void RefreshMarkedRectInView(BwrkDocWindow& window);
// Whether the window's bars and control rows show: in the legacy layout
// while it is not fitted to its display, otherwise as `show_bars` (the
// Preferences dialog's setting), which touches no control row.
bool DocWindowBarsShown(const BwrkDocWindow& window, bool show_bars);
// RefreshDocWindow on the window of every registered edit area.
void RefreshAllDocWindows(bool show_bars);
