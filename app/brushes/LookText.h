// Export Look and Edit Look: the current look's script as text, written to
// a file the user chose, or opened in the user's text editor and read back
// into the look when the user says the editing is done.
//
// The text form of a script belongs to the script layer, reached through
// LookTextServices; the editor is started through the desktop's opener.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/seams.h"

struct LookTextServices {
  // Writes the script whose 'BLKS' id is given, from the looks file, as
  // text into the file at `path`; false on failure.
  bool (*export_look_text)(int16_t looks_file, int16_t script_id,
                           const std::string& path) = nullptr;
  // Replaces the named look's script with the text of the file; false on
  // failure (the look is unchanged).
  bool (*import_look_text)(int16_t looks_file, const std::string& name,
                           const std::string& path) = nullptr;
  // Stop alert 501: the user has finished editing (true) or gives up.
  bool (*confirm_look_edited)() = nullptr;
};
BW_SEAM_TABLE(LookTextServices, export_look_text, import_look_text, confirm_look_edited)

// Writes the current look's script as text to `path` and marks the file as
// text ('TEXT', creator 'ttxt'). False without a current look, when the
// library holds no look of that name, or when the text could not be made.
bool write_look_text(const std::string& path);

// Edit Look: the text goes to a new private folder of its own, is opened
// with the user's default application and, once the user confirms, read
// back into the look. The temporary file and its folder are removed in
// every case. False when nothing was changed.
bool edit_look();
