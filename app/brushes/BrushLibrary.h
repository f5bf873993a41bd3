// Opening a brush library: one library is current at a time. Opening one
// checks that it exists in at least one location, gives the user location
// the library and category folders the user's changes will go to, checks
// that it holds a variant, and then makes it current and remembers it in
// the "brush_file" preference.
//
// Every failure answers false and leaves the current library and the
// preference as they were (user folders that were created stay). Main
// thread only.
#pragma once

#include <string>

// Opens the library of that name (its folder name is made by
// brush_library_folder_name). With report, a failure shows its alert; with
// reload, the variant selectors are reloaded afterwards.
bool open_brush_library_by_name(const std::string& library_name, bool reload, bool report);
// Opens a library by its folder name, as it is (no naming rule applied).
bool open_brush_library_folder(const std::string& folder, bool reload, bool report);

// Does nothing and answers true when the library is already current (folder
// names compared ignoring case); otherwise opens it, and on failure opens
// the previous library again and (with report) shows alert 198.
bool make_library_current(const std::string& library_name, bool report);

// Opens the library the "brush_file" preference names when it is not the
// current one.
void sync_library_with_preference();

// The "brush_file" preference: the folder name of the current library; its
// default is the default library's name from the contents manager.
std::string brush_file_preference();
void set_brush_file_preference(const std::string& folder);
