// The system's open and save file dialogs. A window system installs its
// dialogs with SetFileDialog. Without one, the headless driver answers from
// its script: each request takes the next scripted answer (chosen paths, or
// a cancel). With neither, the dialog is unavailable.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bw::platform {

enum class FileDialogKind { kOpen, kSave };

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
  // Save: a choice shown while `choice_type` is the chosen type (0: no
  // choice), its items' titles and the item selected at start.
  uint32_t choice_type = 0;
  std::vector<std::string> choice_titles;
  int16_t choice = 0;
};

struct FileDialogReply {
  // Absolute paths: the chosen files (open), the file to write (save).
  std::vector<std::string> paths;
  // The file type chosen in the dialog's type menu (0: unchanged).
  uint32_t type = 0;
  // The item chosen in the request's choice (-1: unchanged).
  int16_t choice = -1;
};

enum class FileDialogOutcome { kChosen, kCancelled, kUnavailable };

using FileDialogFunction = FileDialogOutcome (*)(const FileDialogRequest& request,
                                                 FileDialogReply* reply);

// Installs the dialogs; null uninstalls them.
void SetFileDialog(FileDialogFunction dialog);
// Asks the installed dialogs, else the next scripted answer.
FileDialogOutcome RunFileDialog(const FileDialogRequest& request, FileDialogReply* reply);

// Headless driver: queues the answer of the next file dialog (nullopt
// answers it with a cancel).
void ScriptFileDialogAnswer(std::optional<FileDialogReply> answer);
// The last request the script answered.
const FileDialogRequest& LastScriptedFileDialog();

// Tests only: uninstalls the dialogs and drops the scripted answers.
void reset_file_dialogs_for_tests();

}  // namespace bw::platform
