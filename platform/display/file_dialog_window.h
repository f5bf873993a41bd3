// The open, save and choose-folder dialogs (platform/toolbox/file_dialog.h) drawn
// on the desktop: a live modal dialog of platform/display/dialog_window.h
// whatever driver shows the desktop.
//
// The dialog shows one folder at a time: its path above a list of its
// entries, folders first and then files, each group sorted by name without
// regard to case and with the numbers in names by their value ("sketch 9"
// before "sketch 10"); names beginning with "." never show, nor do items the
// request's filter refuses (it sees every entry, folders too); the
// choose-folder dialog lists folders alone. Below the list a text field: the
// save dialog's name (the proposed name, selected) and the other dialogs'
// place to type a location; below that, for a save with several formats,
// the format pop-up and the request's option pop-ups, each usable only while
// its format is the chosen one; then the caller's own buttons, OK and
// Cancel.
//
// Keys, while the list has the keyboard: the arrows, Page Up, Page Down,
// Home and End move the selection; typed characters select the first entry
// whose name begins with what was typed within the last second (type-ahead);
// a "/" or "~" typed first moves to the text field to type a location;
// Backspace shows the parent folder; Tab moves to the text field and back.
// Return or Enter opens the selected folder, or chooses the selected file
// (the save dialog takes the name field's). In the text field Return or
// Enter takes the text as a path: absolute, "~" or "~/..." in the home
// folder, else within the folder shown; a folder is shown, anything else is
// the answer (the open dialog wants an existing file, the save dialog an
// existing folder to hold the file, and asks before it names an existing
// file: with no one to ask, the file is kept). The save dialog takes the
// format whose extension the name ends with. Escape cancels.
//
// Mouse: a click selects, a double click opens a folder or chooses a file
// (an open dialog of several files adds one with Command-click and a run of
// rows with Shift-click; Return and OK then answer the files picked),
// the wheel and the scroll bar (arrows, page areas, the dragged thumb)
// scroll the list; Up shows the parent folder. While the dialog is up, the
// wheel is the dialog's: the application's handler of it hears none.
//
// A problem with what was typed (no such file, a folder that cannot be
// read) shows on a line above the buttons; the dialog stays. Main thread
// only.
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/file_dialog.h"

namespace bw::platform {

// The dialogs, for SetFileDialog.
FileDialogOutcome run_desktop_file_dialog(const FileDialogRequest& request, FileDialogReply* reply);

// One entry of the list as the dialog shows it.
struct FileDialogEntry {
  std::string name;
  bool folder = false;
  bool operator==(const FileDialogEntry&) const = default;
};
// The entries of `folder` the dialog lists for the request, in its order;
// empty with `*error` (the errno) when the folder cannot be read.
std::vector<FileDialogEntry> file_dialog_entries(const std::string& folder,
                                                 const FileDialogRequest& request,
                                                 int* error = nullptr);
// What the text typed in the dialog names, seen from the folder shown: an
// absolute path as it is, "~" and "~/..." within the home folder, anything
// else within `folder`; "." and ".." steps resolved, no trailing "/".
std::string resolve_typed_path(const std::string& typed, const std::string& folder);

}  // namespace bw::platform
