// The name dialog of the resource-file libraries' Capture and Save
// commands: item 1 OK, 2 Cancel, 3 the name (shown selected). OK takes no
// empty name; a name longer than a library item's 31 characters shows
// message 335 and the dialog stays.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/services/Status.h"

// The name entered (system encoding), or cancelled (also when the dialog
// cannot be shown).
Result<std::string> ask_library_item_name(int16_t dialog_id, const std::string& initial);
