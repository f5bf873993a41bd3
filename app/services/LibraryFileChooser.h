// The chooser of a preset or script library file: the open dialog for the
// library's file types with a button of its own, New…, that makes a new,
// empty library instead. New… asks for the new file's name in the save
// dialog (numbered strings 7 and 6 of table 1: its title and the proposed
// name), deletes a file of that name, and makes an empty resource library
// of the first type there. Both dialogs start in the caller's remembered
// folder and update it.
//
// The script library dialog uses it; the lighting effect's light libraries
// (not built yet) are to use it too.
//
// One chooser at a time; main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/services/FileDialogHelpers.h"

// The chosen or made file's path and type (`type` may be null); false when
// a dialog was cancelled or the new library could not be made (nothing
// changed then).
bool choose_or_create_library_file(const std::string& prompt, std::string* path, uint32_t* type,
                                   uint32_t first_type, uint32_t second_type, uint32_t creator,
                                   FolderRef* remembered);

// Tests: forgets whether New… was pressed.
void reset_library_file_chooser_for_tests();
