// What the File commands (New, Open, Open Recent, Place, Save, Save As,
// Iterative Save, Revert) need of the areas that read and write documents
// and show them in windows. The commands decide which file, with which
// options, and what follows; reading, writing, dialogs and windows are the
// owners'. Each owner installs its table from its install_<area>_services();
// a member left null means that service is not in this process, and the
// command says so (stderr) and changes nothing rather than claim a success.
//
// The tables sit here, below the document files and the views that install
// them and the shell whose commands call them.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/seams.h"

class canvas;

// The remembered settings of File New, kept for the next New of the run.
// Sizes are in their unit codes (1 pixels).
struct NewDocumentSettings {
  int16_t width = 810;
  int16_t height = 500;
  double resolution = 72.0;
  int16_t width_unit = 2;
  int16_t height_unit = 2;
  int16_t resolution_unit = 1;
  int16_t frames = 1;
  bool movie = false;
};

// The option bytes the document opener is called with, in its order:
// revert, image hose, choose only, ask about paths, reuse the answer, the
// first and second reader options, add to the recent documents.
struct DocumentOpenOptions {
  bool bytes[8] = {false, false, false, false, false, false, false, false};
};

// The document opener and saver (owner: the document files).
struct DocumentFileCommandServices {
  // Reads the document at `path` (the open dialog first when `path` is
  // empty and `ask`); `name` names it when not null. Null when nothing was
  // read, after the opener's own alert. `chosen_path`, when not null,
  // receives the path of the file read.
  canvas* (*open_document)(const std::string& path, const DocumentOpenOptions& options, bool record,
                           bool ask, const char* name, std::string* chosen_path) = nullptr;
  // Writes the document; `ask` runs the Save dialog for a name first. True
  // when it was written (false when it failed, after its alert, or the
  // dialog was cancelled).
  bool (*save_document)(canvas* document, bool ask, bool flag, bool third) = nullptr;
  // The "open" record of the running script session.
  void (*record_open)(const std::string& path) = nullptr;
  // Place: the open dialog in its place mode; false when cancelled.
  bool (*choose_file_to_place)(std::string* path) = nullptr;
};
BW_SEAM_TABLE(DocumentFileCommandServices, open_document, save_document, record_open,
              choose_file_to_place)
inline const DocumentFileCommandServices& document_file_command_services() {
  return bw::seams::current<DocumentFileCommandServices>();
}

// One entry of the recent-documents list.
struct RecentDocumentEntry {
  std::string path;
  std::string bounds;  // "%d %d %d %d" of the window when recorded
  bool reopen = false;
};

// Document windows, the New dialog, the recent-documents list and the
// welcome page (owner: the views).
struct DocumentWindowCommandServices {
  // Runs the New dialog on the settings, the paper colour and the name;
  // false when it was cancelled.
  bool (*run_new_dialog)(NewDocumentSettings* settings, uint32_t* paper,
                         std::string* name) = nullptr;
  // A new document with its window, made current; null after its alert.
  canvas* (*create_document)(const NewDocumentSettings& settings, uint32_t paper, int16_t quiet,
                             const std::string& name) = nullptr;
  // Opens the document's window at the bounds text (null or unusable: the
  // window code places it); false when it could not.
  bool (*open_document_window)(canvas* document, const char* bounds) = nullptr;
  // Puts an opened picture into the current document as a new layer
  // through the Place dialog; false when cancelled or it failed. It takes
  // its own reference to what it keeps.
  bool (*place_picture)(canvas* placed, const std::string& path) = nullptr;
  // Shows `fresh` in `old`'s window in its place and releases `old`.
  void (*replace_document)(canvas* old, canvas* fresh) = nullptr;
  // Closes every document window, asking to save changes; false when the
  // user cancelled one (that document is made current).
  bool (*close_all_documents)() = nullptr;
  int32_t (*open_document_count)() = nullptr;
  void (*show_welcome)() = nullptr;
  // Asks the keyed question ("Message Boxes|Revert To Saved") with the
  // numbered button set; the button answered.
  int16_t (*ask_by_key)(const char* key, int16_t button_set) = nullptr;
  // The window title and the Window menu's document list.
  void (*refresh_document_title)(canvas* document) = nullptr;
  void (*refresh_menus)() = nullptr;
  // The recent-documents list.
  int16_t (*recent_count)() = nullptr;
  int16_t (*recent_first_item)() = nullptr;
  bool (*recent_entry)(int16_t index, RecentDocumentEntry* entry) = nullptr;
  bool (*reopen_requested)() = nullptr;
  void (*clear_reopen_request)() = nullptr;
  void (*add_recent)(const std::string& path, const std::string& name,
                     const std::string& bounds) = nullptr;
  void (*remove_recent)(const std::string& path) = nullptr;
};
BW_SEAM_TABLE(DocumentWindowCommandServices, run_new_dialog, create_document, open_document_window,
              place_picture, replace_document, close_all_documents, open_document_count,
              show_welcome, ask_by_key, refresh_document_title, refresh_menus, recent_count,
              recent_first_item, recent_entry, reopen_requested, clear_reopen_request, add_recent,
              remove_recent)
inline const DocumentWindowCommandServices& document_window_command_services() {
  return bw::seams::current<DocumentWindowCommandServices>();
}
