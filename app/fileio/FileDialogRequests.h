// What the document files ask of the file dialogs: the open and save
// questions and their answers. A dialog that cannot be shown in this
// process answers kUnavailable, and the caller reports it.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/toolbox/file_dialog.h"

namespace bw::fileio {

struct OpenDialogSetup {
  std::string title;
  std::vector<uint32_t> types;
  uint32_t file_type = 0;
  // Where the dialog opens (the caller's remembered folder).
  std::string folder;
  // The key of the remembered folder's location (FileDialogLocations.h).
  std::string location_key;
  bool several = false;
  // The caller's own buttons (true from `button_hit` ends the dialog as
  // cancelled), which of them are toggles that are on (null: none) and
  // what it is told of the selection in the list.
  std::vector<std::string> buttons;
  std::function<bool(size_t index)> button_hit;
  std::function<bool(size_t index)> button_on;
  std::function<void(const std::string& path)> selection_changed;
};

// A pop-up of options shown while `type` is the chosen format.
struct SaveDialogPopup {
  uint32_t type = 0;
  // The name of the 16-bit source the chosen item goes to.
  std::string data_source;
  // The items' text keys ("Table|Entry").
  std::vector<std::string> item_keys;
};

struct SaveDialogSetup {
  std::string title;
  std::string name;
  std::string folder;
  std::string location_key;
  std::vector<uint32_t> types;
  uint32_t file_type = 0;
  std::vector<SaveDialogPopup> popups;
};

struct SaveDialogAnswer {
  std::string path;
  uint32_t type = 0;
};

}  // namespace bw::fileio

namespace bw::fileio {

// The Open command's question through the framework's open dialog: the
// chosen files' paths, the first being the answer.
bw::platform::FileDialogOutcome run_open_dialog(const OpenDialogSetup& setup,
                                                std::vector<std::string>* paths);
// Save As through the save dialog: the path to write and its format; the
// pop-ups' sources hold the chosen options.
bw::platform::FileDialogOutcome run_save_dialog(const SaveDialogSetup& setup,
                                                SaveDialogAnswer* answer);

}  // namespace bw::fileio
