// What the document files need of the framework's file dialogs, which sit
// above them (owner: windows). A member left null means no such dialog is
// in this process: the caller reports that no dialog can be shown.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_dialog.h"
#include "platform/seams.h"

namespace bw::fileio {

struct OpenDialogSetup {
  std::string title;
  std::vector<uint32_t> types;
  uint32_t file_type = 0;
  // Where the dialog opens (the caller's remembered folder).
  std::string folder;
  bool several = false;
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
  std::vector<uint32_t> types;
  uint32_t file_type = 0;
  std::vector<SaveDialogPopup> popups;
};

struct SaveDialogAnswer {
  std::string path;
  uint32_t type = 0;
};

}  // namespace bw::fileio

struct FileioWindowServices {
  // The chosen files' paths, the first being the answer.
  bw::platform::FileDialogOutcome (*run_open_dialog)(const bw::fileio::OpenDialogSetup& setup,
                                                     std::vector<std::string>* paths) = nullptr;
  // The path to write and its format; the pop-ups' sources hold the
  // chosen options.
  bw::platform::FileDialogOutcome (*run_save_dialog)(
      const bw::fileio::SaveDialogSetup& setup, bw::fileio::SaveDialogAnswer* answer) = nullptr;
};
BW_SEAM_TABLE(FileioWindowServices, run_open_dialog, run_save_dialog)
inline const FileioWindowServices& fileio_window_services() {
  return bw::seams::current<FileioWindowServices>();
}
