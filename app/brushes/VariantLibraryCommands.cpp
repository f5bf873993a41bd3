#include "app/brushes/VariantLibraryCommands.h"

#include <algorithm>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushAlerts.h"
#include "app/brushes/BrushLibrary.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushLibraryListing.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/brushes/LibraryImport.h"
#include "app/brushes/VariantFiles.h"
#include "app/brushes/VariantLists.h"
#include "app/brushes/VariantSaving.h"
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/paths.h"
#include "platform/toolbox/modal_dialog.h"

namespace {

// Bit of pen-control-flags: the variant carries its own colours.
constexpr uint32_t kOwnColoursFlag = 0x2;

size_t character_count(const std::string& s) {
  return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

bool valid_file_name(const std::string& name) {
  TVXStringUTF8 text;
  text.AssignUTF8(name.c_str());
  return text.IsValidFileName() && checked_path_component(name).has_value();
}

size_t current_variant_count() {
  VariantList list;
  collect_category_variants(current_library_folder_name(), current_brush_category_name(), &list);
  return list.size();
}

std::string localized(int16_t table, int16_t index) {
  return localized_string_or(table, index, "").ToStdString();
}

// A caution alert with ^0..^3.
int16_t ask(int16_t alert, const std::string (&texts)[4]) {
  set_alert_param_texts(texts);
  return run_caution_alert(alert);
}

void refresh_brushes_element() {
  brush_library_contents_changed();
}

// Copies a whole file over `to` through a temporary file; `to` stays as it
// was when anything fails.
bool copy_file_replacing(const std::string& from, const std::string& to) {
  std::string bytes;
  return bw::platform::ReadWholeFile(from, &bytes) &&
         bw::platform::WriteFileAtomically(to, bytes.data(), bytes.size());
}

bool captured_dab_source(const std::string& category, const std::string& variant, uint8_t location,
                         std::string* out) {
  return current_library_captured_dab_path(category, variant, out, location) &&
         brush_file_exists(*out);
}

void reselect_current() {
  const std::string category = current_brush_category_name();
  const std::string variant = current_variant_name();
  clear_variant_list_cache();
  if (!select_variant_by_name(category, variant).ok()) refresh_variant_selector();
}

}  // namespace

bool run_save_variant_dialog(std::string* name, bool* keep_colours) {
  if (name == nullptr || keep_colours == nullptr) return false;
  bw::platform::ModalDialog dialog;
  dialog.resource_id = kSaveVariantDialog;
  dialog.items = {
      {1, bw::platform::DialogItemKind::kStaticText, "OK", false, false},
      {2, bw::platform::DialogItemKind::kStaticText, "Cancel", false, false},
      {kSaveVariantNameItem, bw::platform::DialogItemKind::kEditText, *name, false, true},
      {kSaveVariantColoursItem, bw::platform::DialogItemKind::kCheckBox, "", *keep_colours, false}};
  for (;;) {
    if (bw::platform::RunModalDialog(dialog) != bw::platform::ModalDialogResult::kConfirmed)
      return false;
    const bw::platform::DialogItem* field = dialog.Find(kSaveVariantNameItem);
    const bw::platform::DialogItem* box = dialog.Find(kSaveVariantColoursItem);
    if (field == nullptr || box == nullptr) return false;
    std::string text = field->text;
    if (character_count(text) > kMaxVariantNameCharacters) {
      show_brush_alert(kAlertVariantNameTooLong);
      continue;  // the dialog stays with the text as it was
    }
    std::replace(text.begin(), text.end(), '/', '-');
    if (valid_file_name(text)) {
      *name = text;
      *keep_colours = box->checked;
      return true;
    }
    // Not a file name ("..", a control character): OK does nothing.
  }
}

void save_variant_command() {
  const size_t count = current_variant_count();
  if (count > kMaxVariantsPerCategory) {
    show_brush_alert(kAlertTooManyVariants);
    return;
  }
  bool keep_colours = false;
  if (count > 0) keep_colours = (current_brush_variant().pen_control_flags & kOwnColoursFlag) != 0;
  std::string name =
      current_variant_label().empty() ? current_variant_name() : current_variant_label();
  if (!run_save_variant_dialog(&name, &keep_colours)) return;
  // Saving a variant under its own name replaces it without asking.
  const bool renamed = name != current_variant_label();
  if (!save_variant_as(current_library_folder_name(), name, keep_colours, renamed, renamed)) return;
  drop_category_list_cache();
  refresh_brushes_element();
  reselect_current();
}

bool delete_variant_unavailable() {
  std::string path;
  return !variant_xml_path(current_brush_category_name(), current_variant_name(), &path,
                           kUserLocation) ||
         !brush_file_exists(path);
}

bool remove_current_variant() {
  if (current_variant_count() == 0) return false;
  const std::string library = current_library_folder_name();
  const std::string category = current_brush_category_name();
  const std::string variant = current_variant_name();
  std::string user_path, app_path;
  if (!variant_xml_path(category, variant, &user_path, kUserLocation)) return false;
  if (brush_file_exists(user_path)) {
    const bool also_in_application =
        variant_xml_path(category, variant, &app_path, kApplicationLocation) &&
        brush_file_exists(app_path);
    const std::string texts[4] = {localized(1, 129), variant, category,
                                  also_in_application ? localized(400, 225) : std::string()};
    if (ask(kAlertConfirmDeleteVariant, texts) != 1) return false;
  }
  const bool removed = delete_brush_file(user_path);
  std::string path;
  if (changed_variant_path(library, category, variant, &path)) delete_brush_file(path);
  for (const char* suffix : {".nib", ".stk"}) {
    if (brush_category_file_path(library, category, variant + suffix, &path, kUserLocation))
      delete_brush_file(path);
  }
  if (current_brush_variant().dab_type == kDabCaptured &&
      captured_dab_source(category, variant, kUserLocation, &path))
    delete_brush_file(path);

  drop_category_list_cache();
  clear_variant_list_cache();
  // The variant is listed again when the application has it; otherwise the
  // category's first variant becomes current.
  if (!select_variant_by_name(category, variant).ok()) refresh_variant_selector();
  if (current_variant_count() > 0 && category_data_path(library, category, &path))
    write_category_data(current_variant_name(), path);
  return removed;
}

void delete_variant_command() {
  const size_t count = current_variant_count();
  if (count == 0) return;
  if (count == 1) {
    show_brush_alert(kAlertOnlyVariant);
    return;
  }
  remove_current_variant();
  refresh_brushes_element();
}

bool set_default_variant_command() {
  if (current_variant_count() == 0) return false;
  const std::string library = current_library_folder_name();
  const std::string category = current_brush_category_name();
  const std::string variant = current_variant_name();
  const bool in_user = !delete_variant_unavailable();
  const std::string texts[4] = {localized(400, in_user ? 227 : 226), variant, category, {}};
  if (ask(kAlertConfirmSetDefault, texts) != 1) return false;
  save_current_variant();
  std::string user_path, changed_path;
  if (!variant_xml_path(category, variant, &user_path, kUserLocation)) return false;
  std::string folder = user_path.substr(0, user_path.rfind('/') + 1);
  bw::platform::MakeDirs(folder);
  // Write first and replace: the old definition stays when the write fails.
  brush_variant record = current_brush_variant();
  if (!WriteVariantXml(&record, user_path)) return false;
  if (changed_variant_path(library, category, variant, &changed_path))
    delete_brush_file(changed_path);
  std::string dab_from, dab_to;
  if (record.dab_type == kDabCaptured &&
      current_library_captured_dab_path(category, variant, &dab_to, kUserLocation) &&
      !brush_file_exists(dab_to) &&
      captured_dab_source(category, variant, kApplicationLocation, &dab_from))
    copy_file_replacing(dab_from, dab_to);
  return true;
}

bool copy_variant_to_category(const std::string& destination) {
  if (current_variant_count() == 0) return false;
  const std::string library = current_library_folder_name();
  const std::string category = current_brush_category_name();
  const std::string variant = current_variant_name();
  std::string user_probe;
  const uint8_t kind = variant_xml_path(category, variant, &user_probe, kUserLocation) &&
                               brush_file_exists(user_probe)
                           ? kUserLocation
                           : kApplicationLocation;
  std::string from_def, from_changed, from_dab, to_def, to_changed, to_dab, to_folder;
  if (!variant_xml_path(category, variant, &from_def, kind) ||
      !brush_category_folder_path(library, destination, &to_folder, kUserLocation) ||
      !variant_xml_path(destination, variant, &to_def, kUserLocation) ||
      !changed_variant_path(library, destination, variant, &to_changed) ||
      !current_library_captured_dab_path(destination, variant, &to_dab, kUserLocation))
    return false;
  if (brush_file_exists(to_def)) {
    const std::string texts[4] = {localized(1, 129), {}, {}, {}};
    if (ask(kAlertReplaceCopiedVariant, texts) == 2) return false;
  }
  if (!bw::platform::MakeDirs(to_folder) || !copy_file_replacing(from_def, to_def)) return false;
  // The companions follow the definition: each replaces its target, and a
  // target whose source is absent goes, so the copy is the variant as it is.
  const bool has_changed = changed_variant_path(library, category, variant, &from_changed) &&
                           brush_file_exists(from_changed);
  if (!(has_changed && copy_file_replacing(from_changed, to_changed)))
    delete_brush_file(to_changed);
  const bool has_dab = captured_dab_source(category, variant, kind, &from_dab);
  if (!(has_dab && copy_file_replacing(from_dab, to_dab))) delete_brush_file(to_dab);
  drop_category_list_cache();
  clear_variant_list_cache();
  refresh_brushes_element();
  return true;
}

bool import_library_command() {
  std::string library;
  if (!import_brush_library_file(&library, std::string())) return false;
  // The import names the folder itself: it is opened as it is. The import
  // itself is done whether or not it opens.
  report_failure(open_brush_library_folder(library, true));
  refresh_brushes_element();
  drop_category_list_cache();
  refresh_variant_selector();
  return true;
}

bool copy_variant_command() {
  const std::vector<CategoryEntry> categories = load_category_list();
  if (categories.size() < 2) return false;
  bw::platform::DialogChoice popup;
  popup.number = kCopyVariantCategoryItem;
  for (const CategoryEntry& c : categories) {
    popup.texts.push_back(c.label.empty() ? c.name : c.label);
    popup.enabled.push_back(c.name != current_brush_category_name());
  }
  popup.chosen = popup.enabled[0] ? 0 : 1;
  bw::platform::ModalDialog dialog;
  dialog.resource_id = kCopyVariantDialog;
  dialog.choices.push_back(popup);
  const bw::platform::ModalDialogResult result = bw::platform::RunModalDialog(dialog);
  if (result == bw::platform::ModalDialogResult::kUnavailable)
    show_brush_alert(kAlertDialogNotShown);
  if (result != bw::platform::ModalDialogResult::kConfirmed) return false;
  const bw::platform::DialogChoice* chosen = dialog.FindChoice(kCopyVariantCategoryItem);
  if (chosen == nullptr || chosen->chosen < 0 || size_t(chosen->chosen) >= categories.size() ||
      !popup.enabled[size_t(chosen->chosen)])
    return false;
  // The item shows a label; the copy goes to the category it stands for.
  return copy_variant_to_category(categories[size_t(chosen->chosen)].name);
}

bool choose_brush_library_dialog(std::string* library) {
  std::vector<std::string> libraries;
  if (!list_brush_libraries(&libraries)) {
    show_brush_alert(kAlertBrushOutOfMemory);
    return false;
  }
  bw::platform::DialogChoice list;
  list.number = kBrushLibraryListItem;
  list.texts = libraries;
  const auto current = std::find(libraries.begin(), libraries.end(), current_library_folder_name());
  list.chosen = current != libraries.end() ? int32_t(current - libraries.begin()) : -1;
  bw::platform::ModalDialog dialog;
  dialog.resource_id = kBrushLibraryDialog;
  dialog.choices.push_back(list);
  const bw::platform::ModalDialogResult result = bw::platform::RunModalDialog(dialog);
  if (result == bw::platform::ModalDialogResult::kUnavailable)
    show_brush_alert(kAlertDialogNotShown);
  if (result != bw::platform::ModalDialogResult::kConfirmed) return false;
  // OK is dimmed while no row is chosen.
  const bw::platform::DialogChoice* row = dialog.FindChoice(kBrushLibraryListItem);
  if (row == nullptr || row->chosen < 0 || size_t(row->chosen) >= libraries.size()) return false;
  *library = libraries[size_t(row->chosen)];
  return true;
}

bool open_brush_library(const std::string& library) {
  drop_category_list_cache();
  // Listed names are folder names: they are opened as they are.
  const Status opened = open_brush_library_folder(library, true);
  if (!opened.ok()) {
    report_failure(opened);
    return false;
  }
  refresh_brushes_element();
  refresh_variant_selector();
  return true;
}

bool open_library_command() {
  std::string library;
  return choose_brush_library_dialog(&library) && open_brush_library(library);
}
