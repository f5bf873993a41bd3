// The framework's file dialogs: a caller builds one on its stack, sets the
// types, title, default name and start folder, runs it once and reads the
// chosen folder, file name and (saving) file type back from the same
// object. They run over the platform's one file-dialog service
// (platform/toolbox/file_dialog.h), whose headless driver answers from its script.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolbox/file_dialog.h"

namespace Quarn::Brushwerk::DataBinding {
template <typename T>
class TypedDataSource;
}  // namespace Quarn::Brushwerk::DataBinding

namespace Quarn::Brushwerk::Framework {

class Object;

class CommonFileDialog {
 public:
  CommonFileDialog() = default;
  virtual ~CommonFileDialog() = default;
  CommonFileDialog(const CommonFileDialog&) = delete;
  CommonFileDialog& operator=(const CommonFileDialog&) = delete;

  void AddFileType(uint32_t type) { file_types_.push_back(type); }
  const std::vector<uint32_t>& GetFileTypes() const { return file_types_; }
  void SetFileType(uint32_t type) { file_type_ = type; }
  uint32_t GetFileType() const { return file_type_; }
  void SetTitle(const std::wstring& title) { title_ = title; }
  // "Table|Entry": the localised text; a missing entry shows the string
  // tables' placeholder.
  void SetTitleKey(const std::string& key);
  const std::wstring& GetTitle() const { return title_; }
  void SetFileName(const std::wstring& name) { file_name_ = name; }
  std::wstring GetFileName() const { return file_name_; }
  // Before the run: where the dialog opens (the caller's default
  // location); after it: the chosen folder, ending in "/".
  void SetFolder(const std::wstring& folder) { folder_ = folder; }
  std::wstring GetFolder() const { return folder_; }
  // Kept for the caller's default-folder location; the dialogs never read it.
  void SetLocationKey(const std::string& key) { location_key_ = key; }
  const std::string& GetLocationKey() const { return location_key_; }
  // Receives the chosen folder when a choose-folder sheet ends.
  void SetFolderDataSource(DataBinding::TypedDataSource<std::wstring>* source) {
    folder_source_ = source;
  }

  // Shows the dialog; true when it produced an answer. The base has no
  // dialog and answers false.
  virtual bool Run(Object* parent);
  // How the last run ended: kUnavailable tells "no dialog could be shown"
  // from a cancel.
  bw::platform::FileDialogOutcome GetOutcome() const { return outcome_; }

 protected:
  // The request every dialog starts from: title and start folder.
  bw::platform::FileDialogRequest BaseRequest(bw::platform::FileDialogKind kind) const;

  std::vector<uint32_t> file_types_;
  uint32_t file_type_ = 0;
  std::wstring title_;
  std::wstring file_name_;
  std::wstring folder_;
  std::string location_key_;
  DataBinding::TypedDataSource<std::wstring>* folder_source_ = nullptr;
  bw::platform::FileDialogOutcome outcome_ = bw::platform::FileDialogOutcome::kUnavailable;
};

// Asks for one existing file (or several, when allowed).
class FileOpenDialog : public CommonFileDialog {
 public:
  bool Run(Object* parent) override;
  // Whether the list shows an item: folders always; a file whose own type,
  // or failing that the type its name gives, is one of `types`.
  static bool FilterItem(const std::string& path, const std::vector<uint32_t>& types);
  // The Open command lets several files be chosen at once; the first is
  // the answer, the others' full paths are here.
  void SetAllowSeveral(bool several) { several_ = several; }
  const std::vector<std::string>& GetOtherFiles() const { return others_; }
  // The caller's own buttons beside Open and Cancel, what a click on one
  // does (true ends the dialog as cancelled) and, for toggles, whether one
  // is on (null: plain buttons); told the entry selected in the list
  // whenever the selection changes.
  void SetButtons(std::vector<std::string> titles, std::function<bool(size_t index)> hit,
                  std::function<bool(size_t index)> on = {}) {
    button_titles_ = std::move(titles);
    button_hit_ = std::move(hit);
    button_on_ = std::move(on);
  }
  void SetSelectionChanged(std::function<void(const std::string& path)> changed) {
    selection_changed_ = std::move(changed);
  }

 private:
  bool several_ = false;
  std::vector<std::string> others_;
  std::vector<std::string> button_titles_;
  std::function<bool(size_t)> button_hit_;
  std::function<bool(size_t)> button_on_;
  std::function<void(const std::string&)> selection_changed_;
};

// Asks for a folder, in a sheet over the parent. With a folder data source
// the run answers at once and the source receives the folder when the
// sheet ends; without one the folder is the answer.
class ChooseFolderDialog : public CommonFileDialog {
 public:
  bool Run(Object* parent) override;
  // Sheets started and not yet ended.
  static size_t PendingSheets();
};

// Asks for a name and a format; the format's option pop-ups edit 16-bit
// data sources.
class FileSaveDialog : public CommonFileDialog {
 public:
  static constexpr uint8_t kPopupOption = 200;

  FileSaveDialog();
  ~FileSaveDialog() override;

  // Attribute keys of a pop-up: "data-source" (a 16-bit source) and
  // "item_0", "item_1", ... (keys of its items' texts). The caller owns the
  // map and keeps it alive during the run.
  bool AddOptionPopup(uint8_t kind, const std::map<std::string, std::string>* attributes,
                      uint32_t type);
  bool Run(Object* parent) override;

  // The dialog's reaction to the format pop-up (the platform dialog calls
  // it through the request): `typed` loses the previous format's
  // extension, compared without case, and gains the first of the format
  // at `index`; only that format's option pop-ups stay active.
  std::string FormatChosen(const std::string& typed, size_t index);

  // What the last run offered: one name and one extension list (each with
  // its dot) per file type, and the format chosen.
  const std::vector<std::wstring>& GetFormatNames() const { return format_names_; }
  const std::vector<std::vector<std::wstring>>& GetExtensionLists() const { return extensions_; }
  size_t GetSelectedFormat() const { return selected_; }
  // Whether option `index`'s pop-up may be used under the chosen format.
  bool IsOptionActive(size_t index) const;
  // The pop-up of option `index` as the last run built it (null for other
  // kinds, or before a run).
  const bw::platform::FileDialogChoice* GetOptionPopup(size_t index) const;

  // "ZAR File Type Extension" splits at every '|' that does not begin the
  // remaining text; each piece gains a leading ".".
  static std::vector<std::wstring> SplitExtensions(const std::wstring& value);
  // A pop-up of `width` pixels widened to 130 % of its widest item text,
  // the growth shared out evenly on both sides.
  static void FitPopupToItems(int32_t widest_item, bw::platform::FileDialogChoice* popup);

 private:
  struct Option;
  void BuildOptions(bw::platform::FileDialogRequest* request);

  std::vector<Option> options_;
  std::vector<std::wstring> format_names_;
  std::vector<std::vector<std::wstring>> extensions_;
  size_t selected_ = 0;
};

// Tests only: forgets the sheets still counted as pending.
void ForgetPendingSheetsForTests();

// The decimal text of a four-character type read as a signed 32-bit
// integer: the key of its rows in the file-type string tables.
std::wstring FileTypeTableKey(uint32_t type);

}  // namespace Quarn::Brushwerk::Framework
