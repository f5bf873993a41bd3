// A numbered modal dialog (platform/toolbox/modal_dialog.h) shown as a window of
// the desktop and run live through the one event queue, whatever driver
// fills it. Every key goes through HandleDialogKey (the dialog's filter,
// then Return/Enter, Escape/Command-period, Tab and the focused text's
// editing); a click hits the item under it: a check box toggles, an edit
// text takes the focus (the click that gives it selects its whole text, a
// click in the focused text leaves the caret at its end), a pop-up of
// choices pops its menu up, a button or a user item answers with its item.
// A press on the window's title bar drags the window on the desktop (the
// filter does not see it), and the items' global places move with it.
// Items 1 and 2 are always shown as the OK and Cancel buttons, unless a
// user item holds the number (a preview area that any click ends the
// dialog on). Standard items are drawn by the runner, user items through
// their draw procedures, again after every event that reached the dialog,
// so an item_hit's changes show at once (items it hides or shows too: the
// items are placed again, the window staying where it is).
//
// While no input waits the filter is given a null event (kNullEvent, the
// pointer's global place and the modifiers held), for feedback that
// follows the pointer without a press; true redraws the dialog (and a
// non-zero *item is a hit, as for any event).
//
// Items without bounds are placed by the runner below those with bounds:
// one column top down, then the buttons in rows left to right, and OK and
// Cancel in the last row, OK rightmost. The window sits in
// front of every other, where the dialog asks (`positioned`) or centred on
// the main display, and is gone when the runner returns; the dialog's
// left and top then tell where it lay.
//
// Without a display driver the runner takes only input already queued and
// ends as kCancelled once the queue runs dry, so a run nobody answers never
// waits; with a driver it waits until answered or the connection is lost.
// A request to quit cancels the dialog and stays queued for the loop
// outside. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/region.h"

namespace bw::platform {

// The runner, for SetModalDialogRunner.
ModalDialogResult run_desktop_modal_dialog(ModalDialog& dialog);

// The items of the dialog on screen, in global coordinates (choices
// included, by their numbers); empty while none is shown.
struct ShownDialogItem {
  int16_t item = 0;
  RegionRect bounds;
};
std::vector<ShownDialogItem> shown_dialog_items();
// The shown dialog's window (null while none is shown).
WindowRef shown_dialog_window();

// --- Drags inside a live dialog's item_hit ---------------------------------------

// A press on a dialog item followed to the release: `at` gets the press
// (the dialog's click point) and then every point the pointer is dragged
// to, local to the dialog's content (the shown dialog's window says where
// that lies; with none shown the tracked points are taken as local).
// Escape (or Command-period) pressed during the drag ends it and answers
// false, for the caller to take back what the drag did; a release answers
// true.
bool track_dialog_press(const ModalDialog& dialog,
                        const std::function<void(int32_t h, int32_t v)>& at);
// A press that moves the part of a picture a preview shows: *h and *v move
// against the pointer (the picture follows the hand) and `moved` runs after
// each step that changed them, to redraw; Escape puts both back and answers
// false.
bool track_dialog_pan(const ModalDialog& dialog, int32_t* h, int32_t* v,
                      const std::function<void()>& moved);
// Escape or Command-period waiting in the queue during a drag (taken).
bool drag_cancel_pending();
// Draws a user item again on the canvas it was last drawn on, during a
// drag (the runner draws the whole dialog only after the hit).
void redraw_dialog_item(ModalDialog& dialog, int16_t item, DialogCanvas canvas);

}  // namespace bw::platform
