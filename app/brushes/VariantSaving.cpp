#include "app/brushes/VariantSaving.h"
#include "app/databinding/FeatureSwitches.h"

#include <algorithm>
#include <new>
#include <vector>

#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushAlerts.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushLibraryListing.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/brushes/VariantFiles.h"
#include "app/brushes/VariantLists.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"

namespace {

constexpr uint32_t kSaveColorsFlag = 0x2;
constexpr int16_t kReplaceTextTable = 1;
constexpr int16_t kReplaceTextIndex = 129;
// The icon is made of colour-plane pixels: four 8-bit lanes.
constexpr int16_t kIconResampleMethod = 0;

bool SavingFeatureOn(const char* name) {
  return feature_switch_on(name);
}

// A caution alert whose ^0 is the localized "replace" text: the button
// chosen.
int16_t AskReplace(int16_t alert) {
  const std::string texts[4] = {
      localized_string_or(kReplaceTextTable, kReplaceTextIndex, "").ToStdString(), {}, {}, {}};
  set_alert_param_texts(texts);
  return run_caution_alert(alert);
}

// Characters, not bytes: a UTF-8 name counts its code points.
size_t CharacterCount(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

bool ValidFileName(const std::string& name) {
  TVXStringUTF8 text;
  text.AssignUTF8(name.c_str());
  return !name.empty() && text.IsValidFileName();
}

struct IconRows {
  TilePicture* plane = nullptr;
  int32_t top = 0, left = 0, width = 0;
  std::vector<uint32_t>* out = nullptr;
};

}  // namespace

bool save_variant_as(const std::string& library, const std::string& name, bool save_colours,
                     bool clear_substitution, bool ask_when_exists) {
  const std::string category = current_brush_category_name();
  std::string variant_path, changed_path, folder;
  if (!brush_category_file_path(library, category, name + ".xml", &variant_path, kUserLocation) ||
      !changed_variant_path(library, category, name, &changed_path) ||
      !brush_category_folder_path(library, category, &folder, kUserLocation))
    return false;
  if (ask_when_exists && brush_file_exists(variant_path) && AskReplace(kAlertReplaceVariant) == 2)
    return false;

  brush_variant& record = current_brush_variant();
  const uint32_t old_flags = record.pen_control_flags;
  const int16_t old_table = record.substitution_table, old_index = record.substitution_index;
  if (save_colours) record.pen_control_flags |= kSaveColorsFlag;
  if (clear_substitution) {
    record.substitution_table = -1;
    record.substitution_index = -1;
  }
  // The new file replaces the old one in one step; the changed copy goes
  // only once the new definition is safely written.
  brush_variant copy;
  copy_brush_variant(&copy, &record);
  std::string library_path;
  if (brush_library_folder_path(library, &library_path, kUserLocation))
    create_brush_folder(library_path);
  create_brush_folder(folder);
  if (!WriteVariantXml(&copy, variant_path)) {
    record.pen_control_flags = old_flags;
    record.substitution_table = old_table;
    record.substitution_index = old_index;
    report_failure(Status::alert_with(kAlertBrushFolderNotCreated, variant_path));
    return false;
  }
  record.foreground_color = copy.foreground_color;
  record.background_color = copy.background_color;
  delete_brush_file(changed_path);
  write_captured_dab_companion(library, category, name);

  // The variant being left is saved first: its save names it in the
  // category data, which must end up naming the new variant.
  save_current_variant();
  std::string data_path;
  if (category_data_path(library, category, &data_path)) write_category_data(name, data_path);
  if (SavingFeatureOn("UserContent")) {
    render_nib_preview_file(library, category, name);
    const BrushPreviewServices& previews = brush_preview_services();
    if (previews.render_stroke_preview_file)
      previews.render_stroke_preview_file(library, category, name);
  }
  clear_variant_list_cache();
  refresh_variant_selectors_for_category(category);
  return true;
}

bool run_category_name_dialog(std::string* name) {
  if (name == nullptr) return false;
  bw::platform::ModalDialog dialog;
  dialog.resource_id = kCategoryNameDialog;
  dialog.items = {{1, bw::platform::DialogItemKind::kStaticText, "OK", false, false},
                  {2, bw::platform::DialogItemKind::kStaticText, "Cancel", false, false},
                  {3, bw::platform::DialogItemKind::kEditText, *name, false, true}};
  for (;;) {
    if (bw::platform::RunModalDialog(dialog) != bw::platform::ModalDialogResult::kConfirmed)
      return false;
    bw::platform::DialogItem* field = dialog.Find(3);
    if (field == nullptr) return false;
    std::string text = field->text;
    if (CharacterCount(text) > kMaxCategoryNameCharacters) {
      show_brush_alert(kAlertCategoryNameTooLong);
      continue;  // the dialog stays open with the text as it was
    }
    std::replace(text.begin(), text.end(), '/', '-');
    if (ValidFileName(text)) {
      *name = text;
      return true;
    }
  }
}

bool user_category_folder_path(const std::string& category, std::string* out) {
  return brush_category_folder_path(current_library_folder_name(), category, out, kUserLocation);
}

bool category_icon_path(const std::string& category, std::string* out) {
  std::string folder;
  if (!ValidFileName(category) ||
      !brush_library_folder_path(current_library_folder_name(), &folder, kUserLocation))
    return false;
  *out = folder + category + ".jpg";
  return true;
}

bool make_category_icon(const std::string& category) {
  canvas* document = get_current_picture();
  auto* target = dynamic_cast<picture*>(get_paint_target());
  if (document == nullptr || target == nullptr || !target->colour_plane.IsValid()) return false;
  QDRect r{0, 0, target->height, target->width};
  bool floating = false;
  if (document_has_active_selection(document, &floating)) r = document_selection_bounds(document);
  r.top = std::max<int16_t>(r.top, 0);
  r.left = std::max<int16_t>(r.left, 0);
  r.bottom = std::min<int16_t>(r.bottom, target->height);
  r.right = std::min<int16_t>(r.right, target->width);
  if (r.bottom <= r.top || r.right <= r.left) return false;

  std::string path;
  if (!category_icon_path(category, &path)) return false;
  if (brush_file_exists(path) && AskReplace(kAlertReplaceCategoryIcon) == 2) return false;
  auto resample = bw::seams::current<BrushCaptureServices>().resample_rows;
  if (resample == nullptr) return false;  // no resampler in this process: no icon
  std::vector<uint32_t> block;
  try {
    block.reserve(size_t(kCategoryIconSide) * kCategoryIconSide);
  } catch (const std::bad_alloc&) {
    report_failure(Status::alert_with(kAlertBrushOutOfMemory));
    return false;
  }
  IconRows rows{target->colour_plane.GetPicture(), r.top, r.left, r.right - r.left, &block};
  const bool resampled = resample(
      r.right - r.left, r.bottom - r.top, kCategoryIconSide, kCategoryIconSide, kIconResampleMethod,
      [](void* user, int32_t row, uint32_t* pixels) {
        auto* s = static_cast<IconRows*>(user);
        return ReadPictureRow(s->plane, s->top + row, s->left, s->width, pixels);
      },
      [](void* user, const uint32_t* pixels) {
        auto* s = static_cast<IconRows*>(user);
        if (s->out->size() < size_t(kCategoryIconSide) * kCategoryIconSide)
          s->out->insert(s->out->end(), pixels, pixels + kCategoryIconSide);
      },
      &rows);
  if (!resampled || block.size() != size_t(kCategoryIconSide) * kCategoryIconSide) return false;
  if (write_jpeg_companion(kCategoryIconSide, kCategoryIconSide, block.data(), path) != 0)
    return false;
  std::string folder;
  if (user_category_folder_path(category, &folder) && !brush_folder_exists(folder))
    create_brush_folder(folder);
  return true;
}

bool capture_brush_category() {
  const int16_t kind = current_channel_kind();
  if (get_paint_target() == nullptr || (kind >= 1 && kind <= 4)) {
    show_brush_alert(kAlertNothingToCapture);
    return false;
  }
  std::string name = current_brush_category_label();
  if (!run_category_name_dialog(&name)) return false;
  make_category_icon(name);
  set_current_brush_category(name, name);
  set_current_variant(name, name);
  clear_variant_list_cache();
  if (!save_variant_as(current_library_folder_name(), name, false, true)) return false;
  brush_library_contents_changed();
  drop_category_list_cache();
  (void)select_category_by_name(name);
  (void)select_variant_by_name(name, name);
  refresh_variant_selector();
  shown_variant_changed(true);
  return true;
}
