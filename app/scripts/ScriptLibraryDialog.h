// The script library dialog (57) and what it works on: the list of the
// library's scripts in stored-name order, a script's information (dialog
// 84's artist and start time), deleting a script, and importing and
// exporting scripts as text.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptTextReaders.h"

struct SessionDataFile;

struct LibraryScript {
  std::string name;  // as stored
  int16_t id = -1;   // session entry index or 'RECS' id
  // Bytes: a session entry's data length, or the sizes of a chain's 'RECS'
  // and 'RECC' resources added up.
  int32_t size = 0;
  bool being_recorded = false;
};

// Every script of the current library, sorted by stored name (bytes as
// signed characters).
std::vector<LibraryScript> library_scripts();
// The script of that name; -1 when none.
int16_t find_library_script(const std::string& name);

struct ScriptInfo {
  std::string artist;
  bw::scriptcore::ScriptDateTime started;
};
// The artist and start time among the first six records; false (and a
// beep) when either is missing or the script cannot be read.
bool read_script_info(int16_t id, ScriptInfo* info);

// Stores the blank 'SESP' preview of a new script of resource library
// `file` ('RECS' id `id`, named `name`).
void store_blank_resource_preview(int16_t file, int16_t id, const std::string& name);
// The same for entry `entry` of a session data file, its head written out.
void store_blank_session_preview(SessionDataFile* file, int16_t entry);

// Removes the script (its entry, or its chain and preview).
bool delete_library_script(int16_t id);

// Converts the text file into a new script named `name`; a script of that
// name is replaced only with `replace` (else false, nothing stored). The
// new script gets a blank preview. The new id, -1 on failure (a failed
// import stores nothing).
int16_t import_script_into_library(const std::string& path, const std::string& name, bool replace);
// Writes the script as text into the file (temporary file, then rename).
bool export_library_script(int16_t id, const std::string& path);

// Dialog 57: item 1 chooses (titled by entry `choose_title` of string
// table 1 unless that is -1), 2 is done, 3 deletes the selected script, 4
// shows its information (dialog 84), 6 is the list of the library's
// scripts (the automatic session's entry by entry 533 of table 1), 7 the
// library's file name, 11 the selected script's size ("---" for none).
// Items 5 (open another library file, or a new one made by the library
// chooser's New…: session data files, and resource libraries when
// `choose_title` is -1), 8 (import a text file as a new
// script, named in dialog 58) and 9 (export the selected script as text)
// close the dialog for their own and open it again after.
// Choose is enabled for a selected script, for the entry being recorded
// only when `choose_title` is not -1, and in a resource library only when
// it is -1; delete and information not for the entry being recorded. The
// window is titled by entry `window_title` of table 400 for 157 and 158.
// The chosen script's id (a session entry, or a 'RECS' id when
// `choose_title` is -1), else -1; alert 217 when the dialog cannot run.
int16_t run_script_library_dialog(int16_t choose_title, int16_t window_title);

// Tests: the folder the dialog's file dialogs start in is forgotten.
void reset_script_library_dialog_for_tests();
// Dialog 84: the script's name, size, artist and start date and time; a
// beep when they cannot be read.
void show_script_info(int16_t id, const std::string& display_name);
