// Opening a brush library: one library is current at a time. Opening one
// checks that it exists in at least one location, gives the user location
// the library and category folders the user's changes will go to, checks
// that it holds a variant, and then makes it current and remembers it in
// the "brush_file" preference.
//
// Every failure answers the alert that says why (shown by the caller) and
// leaves the current library and the
// preference as they were (user folders that were created stay). Main
// thread only.
#pragma once

#include <string>

#include "app/services/Status.h"

// Opens the library of that name (its folder name is made by
// brush_library_folder_name). With reload, the variant selectors are
// reloaded afterwards.
Status open_brush_library_by_name(const std::string& library_name, bool reload);
// Opens a library by its folder name, as it is (no naming rule applied).
Status open_brush_library_folder(const std::string& folder, bool reload);

// Does nothing and succeeds when the library is already current (folder
// names compared ignoring case); otherwise opens it, and on failure opens
// the previous library again and answers why this one failed (alert 198
// with the name as given when the library is not there).
Status make_library_current(const std::string& library_name);

// Opens the library the "brush_file" preference names when it is not the
// current one.
Status sync_library_with_preference();

// The "brush_file" preference: the folder name of the current library; its
// default is the default library's name from the contents manager.
std::string brush_file_preference();
void set_brush_file_preference(const std::string& folder);
