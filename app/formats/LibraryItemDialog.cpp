#include "app/formats/LibraryItemDialog.h"

#include <array>
#include <utility>

#include "app/services/StringTables.h"
#include "platform/toolbox/modal_dialog.h"

namespace {

constexpr int16_t kLibraryStrings = 400;
constexpr int16_t kGeneralStrings = 1;

// The numbered string that names each kind of item, by item code 1-12
// (code 8 has none).
constexpr std::array<std::pair<int16_t, int16_t>, 12> kKindNames = {{
    {kLibraryStrings, 36},
    {kGeneralStrings, 289},
    {kLibraryStrings, 25},
    {kLibraryStrings, 28},
    {kGeneralStrings, 233},
    {kLibraryStrings, 27},
    {kLibraryStrings, 26},
    {0, 0},
    {kGeneralStrings, 358},
    {kLibraryStrings, 29},
    {kLibraryStrings, 135},
    {kLibraryStrings, 136},
}};

std::string kind_name(int16_t code) {
  if (code < 1 || code > int16_t(kKindNames.size())) return {};
  const auto [table, index] = kKindNames[size_t(code - 1)];
  if (table == 0) return {};
  return localized_string_or(table, index, "item").ToStdString();
}

// Each "%s" of the format in turn takes the next of the texts.
std::string fill(std::string format, const std::array<std::string, 3>& texts) {
  size_t next = 0;
  for (size_t at = format.find("%s"); at != std::string::npos && next < texts.size();
       at = format.find("%s", at)) {
    format.replace(at, 2, texts[next]);
    at += texts[next++].size();
  }
  return format;
}

}  // namespace

std::string library_item_dialog_text(int16_t item_code, const std::string& item_name,
                                     int16_t mode) {
  std::string shown = item_name;
  std::string resolved;
  if (CStringSubstitution* names = GetStringSubstitution();
      names != nullptr && names->Resolve(item_name, resolved))
    shown = resolved;
  const std::string kind = kind_name(item_code);
  const TVXStringUTF8 format =
      localized_string_or(kLibraryStrings, mode == 0 ? 30 : 31, "The %s \"%s\" is missing.");
  return fill(format.ToStdString(), {kind, shown, kind});
}

bool confirm_library_item_dialog(int16_t item_code, const std::string& item_name, int16_t mode) {
  namespace bp = bw::platform;
  const int16_t first_button = mode == 0 ? 32 : 34;
  bp::ModalDialog dialog;
  dialog.resource_id = kLibraryItemDialog;
  dialog.items.push_back(bp::make_dialog_item(
      1, bp::DialogItemKind::kButton,
      localized_string_or(kLibraryStrings, first_button, "Continue").ToStdString()));
  dialog.items.push_back(bp::make_dialog_item(
      2, bp::DialogItemKind::kButton,
      localized_string_or(kLibraryStrings, int16_t(first_button + 1), "Stop").ToStdString()));
  dialog.items.push_back(bp::make_dialog_item(
      3, bp::DialogItemKind::kStaticText, library_item_dialog_text(item_code, item_name, mode)));
  return bp::RunModalDialog(dialog) == bp::ModalDialogResult::kConfirmed;
}
