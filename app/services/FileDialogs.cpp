#include "app/services/FileDialogs.h"

#include <algorithm>
#include <cwctype>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/TypedDataSource.h"
#include "app/services/FileDialogHelpers.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Framework {

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

namespace {

constexpr int kMostPopupItems = 256;
constexpr int32_t kPopupWidth = 150;

// A folder path as the dialogs answer it: with its trailing "/".
std::wstring AsFolder(const std::string& path) {
  std::wstring folder = UTF8ToWString(path);
  if (folder.empty() || folder.back() != L'/') folder += L'/';
  return folder;
}

bool EndsWithIgnoringCase(const std::wstring& text, const std::wstring& tail) {
  if (tail.size() > text.size()) return false;
  return std::equal(tail.begin(), tail.end(), text.end() - std::ptrdiff_t(tail.size()),
                    [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

int32_t ItemTextWidth(const std::wstring& text) {
  std::string bytes = WStringToSystemString(text);
  if (bytes.size() > 255) bytes.resize(255);
  unsigned char counted[256];
  counted[0] = static_cast<unsigned char>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), counted + 1);
  const InterfaceFont font = dialog_font();
  return pstring_width_in_font(counted, font.font, font.size);
}

// One run of a choose-folder sheet: it outlives the call that started it.
struct ChooseFolderRequest {
  db::TypedDataSource<std::wstring>* folder_source = nullptr;
  bool ended = false;
  bool chosen = false;
};

size_t& PendingSheetCount() {
  static size_t count = 0;
  return count;
}

}  // namespace

std::wstring FileTypeTableKey(uint32_t type) {
  return std::to_wstring(static_cast<int32_t>(type));
}

// ---- CommonFileDialog ----

void CommonFileDialog::SetTitleKey(const std::string& key) {
  title_ = Quarn::Brushwerk::Utility::GetTableString(GetStringTables(), key);
}

bool CommonFileDialog::Run(Object* /*parent*/) {
  outcome_ = bp::FileDialogOutcome::kUnavailable;
  return false;
}

bp::FileDialogRequest CommonFileDialog::BaseRequest(bp::FileDialogKind kind) const {
  bp::FileDialogRequest request;
  request.kind = kind;
  request.title = WStringToUTF8(title_);
  request.folder = WStringToUTF8(folder_);
  request.types = file_types_;
  request.selected_type = file_type_;
  return request;
}

// ---- FileOpenDialog ----

bool FileOpenDialog::FilterItem(const std::string& path, const std::vector<uint32_t>& types) {
  return nav_file_filter(path, types);
}

bool FileOpenDialog::Run(Object* /*parent*/) {
  others_.clear();
  bp::FileDialogRequest request = BaseRequest(bp::FileDialogKind::kOpen);
  request.multiple = several_;
  request.filter = &FileOpenDialog::FilterItem;
  request.custom_buttons = button_titles_;
  request.custom_button_hit = button_hit_;
  request.custom_button_on = button_on_;
  request.selection_changed = selection_changed_;
  bp::FileDialogReply reply;
  outcome_ = bp::RunFileDialog(request, &reply);
  if (outcome_ != bp::FileDialogOutcome::kChosen) return false;
  if (reply.paths.empty() || reply.paths.front().empty() || reply.paths.front().back() == '/') {
    // A chosen item without a file's path is no answer.
    outcome_ = bp::FileDialogOutcome::kCancelled;
    return false;
  }
  const std::string& path = reply.paths.front();
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  file_name_ = UTF8ToWString(path.substr(start));
  folder_ = UTF8ToWString(path.substr(0, start));
  if (several_) others_.assign(reply.paths.begin() + 1, reply.paths.end());
  return true;
}

// ---- ChooseFolderDialog ----

size_t ChooseFolderDialog::PendingSheets() {
  return PendingSheetCount();
}

void ForgetPendingSheetsForTests() {
  PendingSheetCount() = 0;
}

bool ChooseFolderDialog::Run(Object* /*parent*/) {
  bp::FileDialogRequest request = BaseRequest(bp::FileDialogKind::kChooseFolder);
  if (folder_source_ == nullptr) {
    bp::FileDialogReply reply;
    outcome_ = bp::RunFileDialog(request, &reply);
    // A cancel is no answer: the folder stays as it was.
    if (outcome_ != bp::FileDialogOutcome::kChosen || reply.paths.empty() ||
        reply.paths.front().empty())
      return false;
    folder_ = AsFolder(reply.paths.front());
    return true;
  }
  auto sheet = std::make_shared<ChooseFolderRequest>();
  sheet->folder_source = folder_source_;
  ++PendingSheetCount();
  // The request lives until the sheet ends, whenever that is.
  bp::RunFileDialogSheet(request,
                         [sheet](bp::FileDialogOutcome outcome, const bp::FileDialogReply& reply) {
                           sheet->ended = true;
                           --PendingSheetCount();
                           if (outcome != bp::FileDialogOutcome::kChosen || reply.paths.empty() ||
                               reply.paths.front().empty())
                             return;
                           sheet->chosen = true;
                           sheet->folder_source->SetValue(AsFolder(reply.paths.front()));
                         });
  // A sheet still up will answer later; one that already ended without a
  // folder is a cancel.
  outcome_ = !sheet->ended || sheet->chosen ? bp::FileDialogOutcome::kChosen
                                            : bp::FileDialogOutcome::kCancelled;
  return outcome_ == bp::FileDialogOutcome::kChosen;
}

// ---- FileSaveDialog ----

struct FileSaveDialog::Option {
  uint8_t kind = 0;
  const std::map<std::string, std::string>* attributes = nullptr;
  uint32_t type = 0;
  // Made by a run; null before.
  std::unique_ptr<bp::FileDialogChoice> popup;
  db::TypedDataSource<int16_t>* source = nullptr;
};

FileSaveDialog::FileSaveDialog() = default;
FileSaveDialog::~FileSaveDialog() = default;

bool FileSaveDialog::AddOptionPopup(uint8_t kind,
                                    const std::map<std::string, std::string>* attributes,
                                    uint32_t type) {
  Option option;
  option.kind = kind;
  option.attributes = attributes;
  option.type = type;
  options_.push_back(std::move(option));
  return true;
}

std::vector<std::wstring> FileSaveDialog::SplitExtensions(const std::wstring& value) {
  std::vector<std::wstring> pieces;
  std::wstring rest = value;
  for (;;) {
    // A bar that begins the remaining text belongs to the extension.
    const size_t bar = rest.size() > 1 ? rest.find(L'|', 1) : std::wstring::npos;
    if (bar == std::wstring::npos) {
      pieces.push_back(L"." + rest);
      return pieces;
    }
    pieces.push_back(L"." + rest.substr(0, bar));
    rest = rest.substr(bar + 1);
  }
}

void FileSaveDialog::FitPopupToItems(int32_t widest_item, bp::FileDialogChoice* popup) {
  const int32_t wanted = widest_item * 130 / 100;
  if (popup->width >= wanted) return;
  const int32_t half = (wanted - popup->width) / 2;
  popup->left -= half;
  popup->width += 2 * half;
}

bool FileSaveDialog::IsOptionActive(size_t index) const {
  return index < options_.size() && selected_ < file_types_.size() &&
         options_[index].type == file_types_[selected_];
}

const bp::FileDialogChoice* FileSaveDialog::GetOptionPopup(size_t index) const {
  return index < options_.size() ? options_[index].popup.get() : nullptr;
}

std::string FileSaveDialog::FormatChosen(const std::string& typed, size_t index) {
  std::wstring name = UTF8ToWString(typed);
  if (selected_ < extensions_.size()) {
    for (const std::wstring& ext : extensions_[selected_]) {
      if (EndsWithIgnoringCase(name, ext)) {
        name.resize(name.size() - ext.size());
        break;
      }
    }
  }
  if (index < extensions_.size()) {
    selected_ = index;
    if (!extensions_[index].empty()) name += extensions_[index].front();
  }
  return WStringToUTF8(name);
}

void FileSaveDialog::BuildOptions(bp::FileDialogRequest* request) {
  StringTables& tables = GetStringTables();
  for (Option& option : options_) {
    option.popup.reset();
    option.source = nullptr;
    if (option.kind != kPopupOption || option.attributes == nullptr) continue;
    auto popup = std::make_unique<bp::FileDialogChoice>();
    popup->type = option.type;
    popup->width = kPopupWidth;
    int32_t widest = 0;
    for (int n = 0; n < kMostPopupItems; ++n) {
      const auto item = option.attributes->find("item_" + std::to_string(n));
      if (item == option.attributes->end() || item->second.empty()) break;
      const std::wstring text = Quarn::Brushwerk::Utility::GetTableString(tables, item->second);
      widest = std::max(widest, ItemTextWidth(text));
      popup->titles.push_back(WStringToUTF8(text));
    }
    if (const auto name = option.attributes->find("data-source");
        name != option.attributes->end()) {
      option.source = dynamic_cast<db::TypedDataSource<int16_t>*>(
          db::FindOrCreateDataSource(db::GetDataSourceCollection(), name->second));
    }
    popup->item = option.source != nullptr ? option.source->GetValue() : int16_t(0);
    FitPopupToItems(widest, popup.get());
    request->choices.push_back(*popup);
    option.popup = std::move(popup);
  }
}

bool FileSaveDialog::Run(Object* /*parent*/) {
  selected_ = 0;
  format_names_.clear();
  extensions_.clear();
  StringTables& tables = GetStringTables();
  for (size_t i = 0; i < file_types_.size(); ++i) {
    // The last match wins, as the types may repeat.
    if (file_types_[i] == file_type_) selected_ = i;
    const std::wstring key = FileTypeTableKey(file_types_[i]);
    extensions_.push_back(SplitExtensions(tables.Lookup(L"ZAR File Type Extension", key)));
    format_names_.push_back(tables.Lookup(L"File Type Names", key));
  }
  bp::FileDialogRequest request = BaseRequest(bp::FileDialogKind::kSave);
  request.name = WStringToUTF8(file_name_);
  for (size_t i = 0; i < file_types_.size(); ++i) {
    request.format_names.push_back(WStringToUTF8(format_names_[i]));
    std::vector<std::string> list;
    for (const std::wstring& ext : extensions_[i]) list.push_back(WStringToUTF8(ext));
    request.format_extensions.push_back(std::move(list));
  }
  request.rename_for_format = [this](const std::string& typed, size_t /*from*/, size_t to) {
    return FormatChosen(typed, to);
  };
  BuildOptions(&request);
  bp::FileDialogReply reply;
  outcome_ = bp::RunFileDialog(request, &reply);
  // A cancelled dialog names no file: the caller must not save.
  if (outcome_ != bp::FileDialogOutcome::kChosen || reply.paths.empty() ||
      reply.paths.front().empty() || reply.paths.front().back() == '/') {
    if (outcome_ == bp::FileDialogOutcome::kChosen) outcome_ = bp::FileDialogOutcome::kCancelled;
    return false;
  }
  if (reply.type != 0) {
    const auto chosen = std::find(file_types_.begin(), file_types_.end(), reply.type);
    if (chosen != file_types_.end()) selected_ = size_t(chosen - file_types_.begin());
  }
  const std::string& path = reply.paths.front();
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  folder_ = UTF8ToWString(path.substr(0, start));
  file_name_ = UTF8ToWString(path.substr(start));
  if (selected_ < file_types_.size()) file_type_ = file_types_[selected_];
  // Accepting stores the pop-ups of the chosen format only.
  size_t index = 0;
  for (size_t i = 0; i < options_.size(); ++i) {
    if (options_[i].popup == nullptr) continue;
    const size_t choice = index++;
    if (!IsOptionActive(i) || options_[i].source == nullptr) continue;
    const int16_t item = bp::ChosenItem(request, reply, choice);
    if (item >= 0 && size_t(item) < options_[i].popup->titles.size())
      options_[i].source->SetValue(item);
  }
  return true;
}

}  // namespace Quarn::Brushwerk::Framework
