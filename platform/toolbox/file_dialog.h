// The system's open, save and choose-folder dialogs. A window system
// installs its dialogs with SetFileDialog (and its window-modal sheets with
// SetFileDialogSheet); the desktop's own are
// platform/display/file_dialog_window.h. The headless driver answers from
// its script: while scripted answers wait, each request takes the next one
// (chosen paths, or a cancel), installed dialog or not. With neither, the
// dialog is unavailable.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bw::platform {

struct PictureCellGrid;

enum class FileDialogKind { kOpen, kSave, kChooseFolder };

// A pop-up of options shown in the save dialog while its format is chosen.
struct FileDialogChoice {
  uint32_t type = 0;
  std::vector<std::string> titles;
  // The item selected at start.
  int16_t item = 0;
  // The pop-up's place and width in the dialog's area of options.
  int32_t left = 0;
  int32_t width = 150;
};

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::kOpen;
  std::string title;
  // The folder the dialog starts in (empty: the system's choice).
  std::string folder;
  // Save: the proposed file name.
  std::string name;
  // The four-character file types offered, and the one selected at start.
  std::vector<uint32_t> types;
  uint32_t selected_type = 0;
  // Open: several files may be chosen.
  bool multiple = false;
  // Save: the formats' names and extensions (each with its dot, the first
  // the default), one entry per type; empty: the types alone.
  std::vector<std::string> format_names;
  std::vector<std::vector<std::string>> format_extensions;
  // Save: called by the dialog when the user picks the format at index `to`
  // while `typed` is the name being typed; answers the name to show. (A
  // scripted answer's path is the final name: the script does not call it.)
  std::function<std::string(const std::string& typed, size_t from, size_t to)> rename_for_format;
  // Save: the option pop-ups, each shown while its type is the chosen one.
  std::vector<FileDialogChoice> choices;
  // Whether the dialog lists an item, folders too (null: every item).
  bool (*filter)(const std::string& path, const std::vector<uint32_t>& types) = nullptr;
  // The caller's own buttons beside OK and Cancel, left to right, and what
  // a click on button `index` does: true ends the dialog as cancelled (the
  // caller knows why). A script's answer presses none.
  std::vector<std::string> custom_buttons;
  std::function<bool(size_t index)> custom_button_hit;
  // Whether button `index` is a toggle that is on, asked when the dialog
  // opens and after every click on one of them, which it shows held in
  // (null: plain buttons).
  std::function<bool(size_t index)> custom_button_on;
  // Open: told the path of the entry selected in the list (a file or a
  // folder; empty for none) whenever the selection changes.
  std::function<void(const std::string& path)> selection_changed;
  // Open: a grid of picture cells shown beside the file list (null: none),
  // which the caller fills, typically from selection_changed; the dialog
  // draws it and lets the user select and scroll its cells.
  PictureCellGrid* grid = nullptr;
};

struct FileDialogReply {
  // Absolute paths: the chosen files (open), the file to write (save).
  std::vector<std::string> paths;
  // The file type chosen in the dialog's type menu (0: unchanged).
  uint32_t type = 0;
  // The item chosen in the first pop-up of the chosen type (-1: unchanged);
  // a script's short form, used when `choices` is empty.
  int16_t choice = -1;
  // The item chosen in each of the request's pop-ups (-1: unchanged).
  std::vector<int16_t> choices = {};
  // A script's answer: the entries it selects in turn (each told to
  // selection_changed) before it answers, and the custom button it then
  // presses (-1: none; a press that ends the dialog answers kCancelled).
  std::vector<std::string> selections = {};
  int32_t custom_button = -1;
};

enum class FileDialogOutcome { kChosen, kCancelled, kUnavailable };

using FileDialogFunction = FileDialogOutcome (*)(const FileDialogRequest& request,
                                                 FileDialogReply* reply);

// Installs the dialogs; null uninstalls them.
void SetFileDialog(FileDialogFunction dialog);
// The next scripted answer, else the installed dialogs.
FileDialogOutcome RunFileDialog(const FileDialogRequest& request, FileDialogReply* reply);
// Whether RunFileDialog would ask anyone: dialogs are installed or a
// scripted answer waits. False: it answers kUnavailable.
bool FileDialogCanAnswer();

// A window-modal dialog (a sheet): the call returns at once and `done`
// runs, on the main thread, when the sheet ends. The headless driver ends
// it inside the call with the next scripted answer; without a sheet or a
// script `done` hears kUnavailable at once.
using FileDialogSheetDone =
    std::function<void(FileDialogOutcome outcome, const FileDialogReply& reply)>;
using FileDialogSheetFunction = void (*)(const FileDialogRequest& request,
                                         FileDialogSheetDone done);
void SetFileDialogSheet(FileDialogSheetFunction sheet);
void RunFileDialogSheet(const FileDialogRequest& request, FileDialogSheetDone done);

// The item a reply chose in the request's pop-up `index` (-1: unchanged).
int16_t ChosenItem(const FileDialogRequest& request, const FileDialogReply& reply, size_t index);

// Headless driver: queues the answer of the next file dialog (nullopt
// answers it with a cancel).
void ScriptFileDialogAnswer(std::optional<FileDialogReply> answer);
// The last request the script answered.
const FileDialogRequest& LastScriptedFileDialog();

// Tests only: uninstalls the dialogs and drops the scripted answers.
void reset_file_dialogs_for_tests();

}  // namespace bw::platform
