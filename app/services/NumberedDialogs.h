// The older core's modal dialogs by number: the window's title from its
// 'DLOG' and its items from the 'DITL' of the same number, laid out where
// the list places them. Push buttons, static and edit texts, check boxes and
// user items keep their kind; a radio button (type 6) becomes a check box
// that the caller keeps exclusive in its group (set_radio_group), as the
// older core's own code did.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/modal_dialog.h"

// The message shown when a dialog's layout cannot be loaded.
inline constexpr int16_t kAlertDialogNotLoaded = 217;

// The dialog of `id` with its title and items; false when its item list
// cannot be loaded (the caller shows alert 217).
bool load_numbered_dialog(int16_t id, bw::platform::ModalDialog* dialog);

// Checks item `chosen` of the radio items first..last and clears the others.
void set_radio_group(bw::platform::ModalDialog& dialog, int16_t first, int16_t last,
                     int16_t chosen);
// The checked item of first..last, `fallback` when none is.
int16_t radio_group_choice(const bw::platform::ModalDialog& dialog, int16_t first, int16_t last,
                           int16_t fallback);
