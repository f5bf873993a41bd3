// Helpers the older dialogs and the file commands share: waiting for the
// next event while a modal dialog is up, and the navigation-style open and
// save dialogs over the one file-dialog module of the platform (a type
// filter, the save-name limit, the remembered folder).
//
// The remembered folder is a path: the dialogs start in it and update it
// with the folder of the chosen file. The dialogs run one at a time; each
// run replaces the stored type list and callbacks. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/events.h"
#include "platform/toolbox/file_dialog.h"

// The remembered folder of the navigation dialogs; empty: none.
struct FolderRef {
  std::string path;
};

// WaitNextEvent with a one-pixel mouse region at the current mouse position,
// so that any movement ends the wait; a mouse-moved event comes back as a
// null event (what 0, message 0). False with a null event when the time ran
// out.
bool modal_wait_next_event(uint16_t mask, bw::platform::EventRecord* event, uint32_t sleep_ticks);
// Called after a dialog is shown or drawn; nothing.
void dialog_hook_noop();

// The type the file's name gives (the text after the last '/'); false and
// `*type` unchanged when the name gives none.
bool file_type_of_file(const std::string& path, uint32_t* type);

// The proposed save name cut to the limit (31 characters, 27 with a
// double-byte system script): the excess goes from just before the last
// dot when that dot is at index 18 or later, so the extension stays;
// otherwise everything after the limit goes. True when it was cut.
bool shorten_save_name(std::string* name, bool double_byte_script = false);
// A window title without a final '/'.
std::string navigation_dialog_title(const std::string& title);

// Whether the open dialog lists the item: only visible items; folders
// always; every file when no types are allowed; else a file whose own type,
// or failing that the type its name gives, is allowed.
bool nav_file_filter(const std::string& path, const std::vector<uint32_t>& allowed);

// Receives the update events that arrive while a navigation dialog is up.
// (The desktop draws every window from its own pixels, so its dialogs
// pass none on.)
using NavUpdateHandler = void (*)(const bw::platform::EventRecord& event);
// Receives every call of the dialog's event routine (selector, parameters):
// kNavCBCustomize before the dialog shows, with a NavCustomArea the caller
// may add buttons of its own to; kNavCBEvent for a click on one of them,
// with a NavCustomClick whose `cancel` the caller sets to end the dialog;
// kNavCBTerminate once the dialog is gone (no parameters).
using NavEventCallback = void (*)(int32_t selector, void* parameters);
inline constexpr int32_t kNavCBEvent = 0;
inline constexpr int32_t kNavCBCustomize = 1;
inline constexpr int32_t kNavCBTerminate = 3;
struct NavCustomArea {
  std::vector<std::string> buttons;
};
struct NavCustomClick {
  size_t button = 0;
  bool cancel = false;
};

// The open dialog: true with the chosen file's path and its type (the
// Finder type, else the type from its name; 0 when neither), the
// remembered folder then being the file's folder. Cancelled or unavailable:
// false, the outputs unchanged.
bool run_nav_get_file(std::string* path, uint32_t* type, const std::string& title,
                      const std::vector<uint32_t>& allowed, NavUpdateHandler update,
                      NavEventCallback callback, FolderRef* remembered);
// The save dialog: true with the path to write (the file need not exist).
bool run_nav_put_file(std::string* path, const std::string& title, const std::string& default_name,
                      NavUpdateHandler update, NavEventCallback callback, uint32_t file_type,
                      FolderRef* remembered);

// The desktop's file dialogs (platform/display/file_dialog_window.h) as the
// program installs them: an open dialog whose caller names no filter of its
// own lists what nav_file_filter lists for its types.
bw::platform::FileDialogOutcome run_desktop_navigation_dialog(
    const bw::platform::FileDialogRequest& request, bw::platform::FileDialogReply* reply);

// Tests: forget the stored dialog state and the mouse region.
void reset_file_dialog_helpers_for_tests();
