// What the script library dialog works on, without its window: the list of
// the library's scripts in stored-name order, a script's information (dialog
// 84's artist and start time), deleting a script, and importing and
// exporting scripts as text. The dialog itself (57) and the information
// dialog's window belong to the dialogs' framework.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/model/ScriptTextReaders.h"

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
  ScriptDateTime started;
};
// The artist and start time among the first six records; false (and a
// beep) when either is missing or the script cannot be read.
bool read_script_info(int16_t id, ScriptInfo* info);

// Stores the blank 'SESP' preview of a new script of resource library
// `file` ('RECS' id `id`, named `name`).
void store_blank_resource_preview(int16_t file, int16_t id, const std::string& name);

// Removes the script (its entry, or its chain and preview).
bool delete_library_script(int16_t id);

// Converts the text file into a new script named `name`; a script of that
// name is replaced only with `replace` (else false, nothing stored). The
// new script gets a blank preview. The new id, -1 on failure (a failed
// import stores nothing).
int16_t import_script_into_library(const std::string& path, const std::string& name, bool replace);
// Writes the script as text into the file (temporary file, then rename).
bool export_library_script(int16_t id, const std::string& path);
