// The document window's two forms: its normal form, a framed window the
// user sizes, and its form fitted to the display it mostly lies on, without
// shadow, zoom box or grow box, its bars and control rows hidden and the
// edit area taking the whole window. The zoom box's standard state, the
// screen-mode switch and the window's highlight live here too.
//
// The docked palettes' desk margins and the tooltip window belong to the
// shell, above the views (DocWindowShellServices, DocWindowSeams.h).
//
// Main thread only.
#pragma once

#include <string>

#include "app/views/ViewTree.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

class BwrkEditArea;

// Remembers the window's bounds, then fits its frame to the active display
// it overlaps most (the first on ties; below the menu bar on the main
// display, less the desk margins) and shows the edit area alone.
void FitDocWindowToDisplay(BwrkDocWindow& window);
// Back to the remembered bounds with the bars and controls shown.
void RestoreDocWindowFromFit(BwrkDocWindow& window);

// A press in the zoom box (kInZoomIn or kInZoomOut): the window goes to
// its standard state or back to its user state, its tree following. False
// when the window shows no document.
bool DocWindowZoom(bw::platform::WindowRef window, bw::platform::WindowPart part);

// The current document window fitted to its display, or a fitted one
// restored; nothing without a current document window. The Window menu's
// screen-mode switch.
void toggle_screen_mode();
// Whether the current document window is in its fitted form.
bool current_doc_window_fitted();

// The displays were changed (added, removed, resized or rearranged): a
// window fitted to its display is fitted again to the display it now lies
// most on, its picture fitted into it when the new frame is lower than the
// old one and shown at 100 % otherwise; a window in its normal form keeps
// its size and zoom and is only moved back onto the desktop when it left
// it. Each is refreshed.
void FollowDisplayChange(BwrkDocWindow& window);
// FollowDisplayChange for every open document window.
void FollowDisplayChangeInAllDocWindows();

// The active look of the platform window, changed only when it differs.
void SetDocWindowHilite(BwrkDocWindow& window, bool on);

// Tests: the hooks emptied.
void reset_doc_window_fit_for_tests();
