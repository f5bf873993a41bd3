#include "app/fileio/FileDialogRequests.h"

#include <map>

#include "app/services/FileDialogs.h"
#include "foundation/TextEncoding.h"

namespace bw::fileio {

namespace fw = Quarn::Brushwerk::Framework;
namespace bp = bw::platform;

// The document files' Open command asks through the framework's open dialog.
bp::FileDialogOutcome run_open_dialog(const OpenDialogSetup& setup,
                                      std::vector<std::string>* paths) {
  fw::FileOpenDialog dialog;
  for (uint32_t type : setup.types) dialog.AddFileType(type);
  dialog.SetFileType(setup.file_type);
  dialog.SetTitle(UTF8ToWString(setup.title));
  dialog.SetFolder(UTF8ToWString(setup.folder));
  dialog.SetLocationKey(setup.location_key);
  dialog.SetAllowSeveral(setup.several);
  if (!setup.buttons.empty()) dialog.SetButtons(setup.buttons, setup.button_hit, setup.button_on);
  if (setup.selection_changed) dialog.SetSelectionChanged(setup.selection_changed);
  if (!dialog.Run(nullptr)) return dialog.GetOutcome();
  paths->clear();
  paths->push_back(WStringToUTF8(dialog.GetFolder() + dialog.GetFileName()));
  for (const std::string& other : dialog.GetOtherFiles()) paths->push_back(other);
  return bp::FileDialogOutcome::kChosen;
}

// Save As asks through the framework's save dialog, its pop-ups bound to
// the callers' sources.
bp::FileDialogOutcome run_save_dialog(const SaveDialogSetup& setup, SaveDialogAnswer* answer) {
  fw::FileSaveDialog dialog;
  for (uint32_t type : setup.types) dialog.AddFileType(type);
  dialog.SetFileType(setup.file_type);
  dialog.SetTitle(UTF8ToWString(setup.title));
  dialog.SetFileName(UTF8ToWString(setup.name));
  dialog.SetFolder(UTF8ToWString(setup.folder));
  dialog.SetLocationKey(setup.location_key);
  // The dialog reads the maps during its run only.
  std::vector<std::map<std::string, std::string>> attributes(setup.popups.size());
  for (size_t i = 0; i < setup.popups.size(); ++i) {
    const SaveDialogPopup& popup = setup.popups[i];
    attributes[i]["data-source"] = popup.data_source;
    for (size_t n = 0; n < popup.item_keys.size(); ++n)
      attributes[i]["item_" + std::to_string(n)] = popup.item_keys[n];
    dialog.AddOptionPopup(fw::FileSaveDialog::kPopupOption, &attributes[i], popup.type);
  }
  if (!dialog.Run(nullptr)) return dialog.GetOutcome();
  answer->path = WStringToUTF8(dialog.GetFolder() + dialog.GetFileName());
  answer->type = dialog.GetFileType();
  return bp::FileDialogOutcome::kChosen;
}

}  // namespace bw::fileio
