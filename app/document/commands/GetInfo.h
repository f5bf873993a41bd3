// The File menu's Get Info command: a modal dialog that edits the current
// document's note and its Get Info option (picture flag 0x800).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/TVXStringUTF8.h"

class canvas;

// The dialog resource and its items.
constexpr int16_t kGetInfoDialogId = 1002;
constexpr int16_t kGetInfoNoteItem = 3;    // editable text
constexpr int16_t kGetInfoNameItem = 4;    // static text: the document name
constexpr int16_t kGetInfoOptionItem = 5;  // check box
constexpr uint32_t kPictureGetInfoOption = 0x800;

// Runs the dialog over the current picture. OK stores the note and the
// option and marks the document changed; Cancel changes nothing. Nothing
// happens without a current picture or when the dialog cannot be shown.
void get_info_dialog();
