// The library mover's operations on a session data file, the store of the
// scripts kind while scripts live in session files: the entries' names,
// copying an entry into another file, renaming and removing one.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

struct SessionDataFile;

// The names of the file's entries, in directory order.
std::vector<std::string> session_item_names(const SessionDataFile* file);
// Copies the entry of that name into a new entry of `to`, with its preview.
// An entry of the same name in `to` is replaced only once the copy is
// whole; a failed copy leaves `to` as it was. False when the source has no
// such entry or the copy failed.
bool copy_session_item(SessionDataFile* from, SessionDataFile* to, const std::string& name);
// Renames the entry `old_name` (31 characters at most are kept); false
// when there is none.
bool rename_session_item(SessionDataFile* file, const std::string& old_name,
                         const std::string& new_name);
// Deletes the entry of that name; false when there is none.
bool remove_session_item(SessionDataFile* file, const std::string& name);
