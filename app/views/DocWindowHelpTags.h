// Help tags over a document window's own controls. Every move of the
// pointer over the window takes a shown tag away and restarts a 1/6 s
// wait; when the pointer has rested that long, the tag of the control
// under it (its help text) is shown. The tag window is the shell's
// (DocWindowFit.h: the hooks).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/views/ViewTree.h"
#include "platform/toolbox/events.h"

// How long the pointer rests before a tag shows: 1/6 s.
long double GetHelpTagDelay();

// False when the pointer (window coordinates) moved since the last call:
// the shown tag is then taken away and the point kept. True when it stayed.
bool NoteHelpPoint(BwrkDocWindow& window, int16_t h, int16_t v);
// The tag of the child under the window point: nothing with tags switched
// off, while a tag is shown, or over a child without help text.
void ShowDocWindowHelpTag(BwrkDocWindow& window, int16_t h, int16_t v);
// The cursor question for a global point: a moved pointer restarts the
// wait of the window's help-tag timer, which then shows the tag for where
// the pointer is.
void DocWindowNoteHelpCursor(BwrkDocWindow& window, const bw::platform::EventRecord& event);
// The shown tag taken away (before a control takes a press).
void DismissDocWindowHelpTag();
// The window's help-tag timer removed (the window goes).
void RemoveDocWindowHelpTagTimer(BwrkDocWindow& window);
