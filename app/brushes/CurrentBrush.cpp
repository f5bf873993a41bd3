#include "app/brushes/CurrentBrush.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushAlerts.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/brushes/BrushLibrary.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushLibraryListing.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/BrushTracker.h"
#include "app/brushes/CurrentVariant.h"
#include "app/brushes/MethodPopups.h"
#include "app/brushes/VariantFiles.h"
#include "app/brushes/VariantLists.h"
#include "app/brushes/VariantScripts.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/PendingUpdates.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "platform/os/forks.h"

using namespace bw::scriptcore;

namespace {

// The largest captured dab read, in pixels (2 MiB of grey values).
constexpr size_t kCapturedDabMaxPixels = 2097152;
constexpr int16_t kCapturedDabUnreadable = -43;
// The numbered data sources the variant selection notifies.
constexpr int32_t kDataSourceCurrentVariant = 353;
constexpr int32_t kDataSourceCurrentVariantLabel = 354;

struct CurrentBrushState {
  std::string category_name, category_label;
  std::string variant_name, variant_label;
  int16_t variant_number = 1;
  std::string last_category, last_variant;  // last activated
  std::string last_chosen_category;
  bool lock = false;
  bool busy = false;
  CapturedDabImage captured;
  bw::platform::Handle captured_handle = nullptr;
  // The loaded dab was captured from a document, not read from the
  // variant's companion file: a build paints with it as it is.
  bool captured_in_memory = false;
};

CurrentBrushState& brush() {
  static CurrentBrushState s;
  return s;
}

void free_captured_handle() {
  if (brush().captured_handle != nullptr) bw::platform::DisposeHandle(brush().captured_handle);
  brush().captured_handle = nullptr;
  brush().captured_in_memory = false;
}

void note_activated() {
  // Another variant paints with its own companion file's dab.
  brush().captured_in_memory = false;
  brush().last_category = brush().category_name;
  brush().last_variant = brush().variant_name;
}

void notify_flag(int32_t id) {
  notify_data_source_flag(id, false);
}

bool category_exists(const std::string& category) {
  std::string path;
  for (uint8_t location : {kUserLocation, kApplicationLocation})
    if (brush_category_folder_path(current_library_folder_name(), category, &path, location) &&
        brush_folder_exists(path))
      return true;
  return false;
}

// The first category of the current library, in listing order.
std::string first_category_name() {
  std::string library;
  std::string first;
  for (uint8_t location : {kApplicationLocation, kUserLocation}) {
    if (brush_library_folder_path(current_library_folder_name(), &library, location) &&
        first_category_folder(library, &first)) {
      first.pop_back();
      return first.substr(first.rfind('/') + 1);
    }
  }
  return {};
}

// Makes a category current and loads its variants into the main selector,
// which makes the category's current variant current.
void choose_category(const std::string& category) {
  set_current_brush_category(category, category);
  brush().last_chosen_category = category;
  load_variant_list(get_variant_selector(), current_library_folder_name(), &category);
}

// The item of a category's variant list the longer way makes current
// first: the one its "CategoryData.xml" names (a record still to be
// written names it already), else the first. A record that does not read
// says why, as the longer way's read of it does.
size_t remembered_item(const CVariantSelector& selector, const std::string& category) {
  const std::string& library = current_library_folder_name();
  std::string path;
  std::string remembered;
  if (!category_data_path(library, category, &path) ||
      !(held_category_current_variant(path, &remembered) ||
        read_category_current_variant(library, category, &remembered)))
    return 0;
  const auto& items = selector.items();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].name == remembered) return i;
  return 0;
}

// Makes a category current with the variant a caller names, loading that
// variant at once: choosing the category alone loads the variant it
// remembers and activates it, the named one replaces it straight after,
// and choosing the variant then reads its definition again over what was
// just read from it. The remembered variant is still read first, into the
// record, as the longer way reads it: fields the named variant's file
// leaves out keep what that variant gave them, whatever brush came before.
// True when the named variant is current, activated and remembered by its
// category as the longer way leaves it; false when that way must be taken
// (it then redoes all this did, and says what this kept quiet).
bool choose_category_and_variant(const std::string& category, const std::string& variant) {
  // The longer way leaves the remembered variant with a changed copy when
  // the named one replaces it; only a played script, which saves nothing,
  // may skip it.
  if (variant.empty() || brush().lock || !variant_saving_suspended() || !category_exists(category))
    return false;
  set_current_brush_category(category, category);
  brush().last_chosen_category = category;
  CVariantSelector& selector = get_variant_selector();
  if (!load_variant_cells(selector, current_library_folder_name(), category) ||
      !selector.select_name(variant))
    return false;
  FailureScope loading;
  const size_t remembered = remembered_item(selector, category);
  if (remembered != size_t(selector.selection())) {
    brush_variant read;
    copy_brush_variant(&read, &current_brush_variant());
    // What activating it would leave behind, or its failure to load, is
    // the longer way's to do.
    if (!ReadVariantXml(std::as_const(selector).items()[remembered].name, &read) ||
        activation_outlasts_next(read))
      return false;
    copy_brush_variant(&current_brush_variant(), &read);
  }
  set_current_variant_number(int16_t(selector.selection() + 1));
  if (!select_variant_index(selector.selection())) return false;
  loading.pass_on();
  const auto& cell = selector.items()[size_t(selector.selection())];
  if (loaded_from_changed_copy()) {
    // The current record is the definition, not the changed copy.
    restore_current_variant();
  } else {
    set_current_variant(cell.name, cell.alternate_name);
    note_activated();
  }
  return true;
}

}  // namespace

brush_variant& current_brush_variant() {
  return *engine_host_store().current_variant;
}

const std::string& current_brush_category_name() {
  return brush().category_name;
}
const std::string& current_brush_category_label() {
  return brush().category_label;
}
const std::string& current_variant_name() {
  return brush().variant_name;
}
const std::string& current_variant_label() {
  return brush().variant_label;
}
void set_current_brush_category(const std::string& name, const std::string& label) {
  brush().category_name = name;
  brush().category_label = label;
}
void set_current_variant(const std::string& name, const std::string& label) {
  brush().variant_name = name;
  brush().variant_label = label;
}
int16_t current_variant_number() {
  return std::max<int16_t>(brush().variant_number, 1);
}
void set_current_variant_number(int16_t n) {
  brush().variant_number = n;
}
const std::string& last_activated_category() {
  return brush().last_category;
}
const std::string& last_activated_variant() {
  return brush().last_variant;
}
void set_variant_change_lock(bool locked) {
  brush().lock = locked;
}
bool variant_change_locked() {
  return brush().lock;
}
bool variant_selection_busy() {
  return brush().busy;
}

uint8_t user_variant_kind(const std::string& category, const std::string& variant) {
  std::string path;
  return brush_category_file_path(current_library_folder_name(), category, variant + ".xml", &path,
                                  kUserLocation) &&
                 brush_file_exists(path)
             ? kUserLocation
             : kApplicationLocation;
}

Status set_current_brush(const std::string& library, const std::string& category,
                         const std::string& variant) {
  const BrushFoldersHeld folders;
  Status failure = make_library_current(library);
  if (!failure.ok()) return failure;
  bool ok = choose_category_and_variant(category, variant);
  if (!ok) {
    failure = select_category_by_name(category);
    // A variant of a category that is not there is not there either: the
    // category's alert says why.
    const Status found = select_variant_by_name(category, variant);
    ok = failure.ok() && found.ok();
    if (failure.ok()) failure = found;
  }
  set_method_popups_from_pen_type(current_brush_variant().pen_type);
  current_clone_type_changed(current_brush_variant().clone_type, true, true);
  sync_method_popups();
  set_pending_update_flags(kPendingUpdateBrush);
  if (ok) record_current_brush();
  note_activated();
  current_variant_changed();
  shown_variant_changed(false);
  return failure;
}

bool find_variant_by_display_name(const std::string& library, std::string* category,
                                  std::string* variant) {
  std::string folder;
  if (!brush_library_folder_path(brush_library_folder_name(library), &folder,
                                 kApplicationLocation) ||
      !brush_folder_exists(folder))
    return false;
  if (!make_library_current(library).ok()) return false;
  std::string name;
  // The listing records the categories' display texts.
  load_category_list();
  if (!original_name_of(localized_name_table(), *category, &name)) return false;
  if (!select_category_by_name(name).ok()) return false;
  for (const auto& cell : get_variant_selector().items()) {
    if (cell.alternate_name != *variant) continue;
    *category = name;
    *variant = cell.name;
    return true;
  }
  return false;
}

Status select_category_by_name(const std::string& category) {
  if (category_exists(category)) {
    choose_category(category);
    return Status::success();
  }
  Status missing =
      Status::alert_with(kAlertCategoryNotFound, category, current_library_folder_name());
  // The first category is chosen instead.
  const std::string first = first_category_name();
  if (!first.empty()) choose_category(first);
  return missing;
}

Status select_variant_by_name(const std::string& category, const std::string& variant) {
  if (variant.empty()) return Status::success();
  CVariantSelector& selector = get_variant_selector();
  const bool found = selector.select_name(variant);
  Status missing = found ? Status::success()
                         : Status::alert_with(kAlertVariantNotFound, category,
                                              current_library_folder_name(), variant);
  selector.OnItemChosen();
  restore_current_variant();
  return missing;
}

bool select_variant_index(int16_t n) {
  if (brush().lock) return false;
  brush().busy = true;
  const bool loaded = load_variant_at_index(int16_t(n + 1));
  if (loaded) {
    CVariantSelector& selector = get_variant_selector();
    selector.select_item(n);
    // The brush selectors' closed cell shows the label of this source.
    notify_flag(kDataSourceCurrentVariantLabel);
  }
  brush().busy = false;
  notify_flag(kDataSourceCurrentVariant);
  update_brush_tool_tooltip();
  // Loading a variant, reading the list again and choosing a recent brush
  // all come through here.
  if (auto sync = brush_preview_services().sync_brush_creator_selectors) sync(false);
  return loaded;
}

void select_variant_and_track(int16_t n) {
  if (n < 0) return;
  if (!brush().last_chosen_category.empty()) choose_category(brush().last_chosen_category);
  select_variant_index(n);
  track_current_brush();
}

void restore_current_variant() {
  const CVariantSelector& selector = get_variant_selector();
  if (selector.items().empty() || brush().lock) return;
  const int16_t number =
      std::min<int16_t>(current_variant_number(), int16_t(selector.items().size()));
  brush().variant_number = number;
  const auto& cell = selector.items()[size_t(number - 1)];
  set_current_variant(cell.name, cell.alternate_name);
  if (!open_and_parse_variant(cell.name, &current_brush_variant())) return;
  activate_current_variant(true);
  note_activated();
}

namespace current_brush_start_detail {

std::string table_text(const char* section, const char* key) {
  TVXStringUTF8 text;
  return lookup_string(section, key, &text) ? std::string(text.UTF8CString()) : std::string();
}

std::string indexed_text(int16_t table, int16_t index) {
  TVXStringUTF8 text;
  return LoadIndexedStringWide(text, table, index) ? std::string(text.UTF8CString())
                                                   : std::string();
}

Status select_named_brush(const std::string& category, const std::string& variant) {
  if (category.empty()) return Status::success();
  const Status category_found = select_category_by_name(category);
  const Status variant_found = select_variant_by_name(current_brush_category_name(), variant);
  return category_found.ok() ? variant_found : category_found;
}

}  // namespace current_brush_start_detail

Status select_default_brush() {
  namespace d = current_brush_start_detail;
  if (IsFeatureEnabled("BrushImageListSelector"))
    return d::select_named_brush(d::table_text("BrushDefaults", "BrushCategory"),
                                 d::table_text("BrushDefaults", "DefaultBrushKey"));
  return d::select_named_brush(d::indexed_text(1004, 1), d::indexed_text(1004, 2));
}

Status restore_start_category(const std::string& saved_category) {
  namespace d = current_brush_start_detail;
  if (saved_category.empty()) return select_default_brush();
  // A category that went since the last quit leaves the first one current,
  // without a word: the user did not ask for it now.
  (void)select_category_by_name(saved_category);
  std::string variant;
  if (!read_category_current_variant(current_library_folder_name(), current_brush_category_name(),
                                     &variant))
    variant_name_at(1, &variant);
  // A copy: choosing the variant may change the current category.
  (void)select_variant_by_name(std::string(current_brush_category_name()), variant);
  // The image-list selector shows one category and picks its brush by the
  // preview the user chose.
  if (IsFeatureEnabled("BrushImageListSelector"))
    return d::select_named_brush(
        d::table_text("BrushDefaults", "BrushCategory"),
        std::string(brush_data_sources().brush_preview.GetValue().UTF8CString()));
  return Status::success();
}

void record_restore_current_variant() {
  // A record without payload: the 8-byte header is all of it.
  write_script_record_header(kRecordRestoreCurrentVariant, 0, 8);
}

void restore_default_variant(uint16_t modifiers) {
  if ((modifiers & kOptionKeyModifier) == 0) {
    const CVariantSelector& selector = get_variant_selector();
    if (selector.items().empty()) return;
    const int16_t number =
        std::min<int16_t>(current_variant_number(), int16_t(selector.items().size()));
    brush().variant_number = number;
    const auto& cell = selector.items()[size_t(number - 1)];
    set_current_variant(cell.name, cell.alternate_name);
    std::string copy;
    if (brush_category_file_path(current_library_folder_name(), brush().category_name,
                                 "c_" + cell.name + ".xml", &copy, kUserLocation) &&
        brush_file_exists(copy) && delete_brush_file(copy))
      bw::platform::FlushVolumeOf(copy.substr(0, copy.rfind('/') + 1));
  } else {
    if (run_caution_alert(kAlertConfirmRestoreAllVariants) != 1) return;
    std::string library;
    if (brush_library_folder_path(current_library_folder_name(), &library, kUserLocation))
      for_each_category_folder(
          library, [](const std::string& folder) { delete_customized_variants(folder); });
  }
  restore_current_variant();
  record_restore_current_variant();
}

int16_t build_brush_dab(bool show_progress) {
  bw::platform::Handle captured = nullptr;
  Status loaded;
  if (current_brush_variant().dab_type == kDabCaptured) {
    // The pen is built without the dab all the same: the build's caller
    // goes on, and the user is told why the dab is missing.
    loaded = load_current_captured_dab();
    report_unless_cancelled(loaded);
    if (loaded.ok()) captured = current_captured_dab_handle();
  }
  const bool told = !loaded.ok() && !loaded.cancelled();
  int16_t result;
  {
    // Without the dab the pen maker loads it once more and may say it is
    // missing: the same failure, told above already. Anything else it
    // reports goes on.
    FailureScope maker;
    if (show_progress) {
      const TVXStringUTF8 message = localized_string_or(1, 3, "Building brush");
      result = MakePen(captured, &message);
    } else {
      result = MakePen(captured, nullptr);
    }
    if (!told) {
      maker.pass_on();
    } else {
      for (const Status& s : maker.take_all()) {
        const bool repeat = (s.message == loaded.message && s.table == loaded.table) ||
                            s.message == kPenCapturedDabMissing;
        if (!repeat) report_failure(s);
      }
    }
  }
  if (result == 0) take_dab_build_snapshot();
  const EditArea* area = current_edit_area();
  if (area != nullptr && area->shows_brush_outline) brush_ghost_reshaped();
  return result;
}

int16_t read_captured_dab_image(const std::string& path, CapturedDabImage* out) {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  if (read_colour_jpeg_file(path, &height, &width, &pixels) != 0 || width <= 0 || height <= 0 ||
      pixels.size() != size_t(width) * size_t(height))
    return kCapturedDabUnreadable;
  if (width > INT16_MAX || height > INT16_MAX || pixels.size() > kCapturedDabMaxPixels) return 1;
  out->width = int16_t(width);
  out->height = int16_t(height);
  out->pixels.resize(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = pixels[i];
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    out->pixels[i] = uint8_t((30 * r + 59 * g + 11 * b) / 100);
  }
  return 0;
}

const CapturedDabImage& current_captured_dab_image() {
  return brush().captured;
}

Status load_current_captured_dab() {
  // A dab captured for this variant is its dab until it is saved.
  if (brush().captured_in_memory && brush().captured_handle != nullptr) return Status::success();
  std::string path;
  bool found = false;
  for (uint8_t location : {kUserLocation, kApplicationLocation}) {
    if (current_library_captured_dab_path(brush().category_name, brush().variant_name, &path,
                                          location) &&
        brush_file_exists(resolve_companion_path(path))) {
      found = true;
      break;
    }
  }
  // No dab to load is nothing to tell here: the engine says so when a
  // stroke needs one.
  if (!found) return Status::from_code(kVXErrUserCancelled);
  CapturedDabImage image;
  const int16_t read = read_captured_dab_image(resolve_companion_path(path), &image);
  if (read == kCapturedDabUnreadable) return Status::from_code(kVXErrUserCancelled);
  if (read != 0) return Status::alert_with(kAlertBrushOutOfMemory);
  bw::platform::Handle handle = bw::platform::NewHandle(bw::platform::Size(image.pixels.size()));
  if (handle == nullptr) return Status::alert_with(kAlertBrushOutOfMemory);
  std::memcpy(*handle, image.pixels.data(), image.pixels.size());
  free_captured_handle();
  brush().captured_handle = handle;
  engine_host_store().captured_dab_width = image.width;
  engine_host_store().captured_dab_height = image.height;
  brush().captured = std::move(image);
  return Status::success();
}

bw::platform::Handle current_captured_dab_handle() {
  return brush().captured_handle;
}

bool set_captured_dab_image(CapturedDabImage image) {
  free_captured_dab();
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != size_t(image.width) * size_t(image.height))
    return false;
  bw::platform::Handle handle = bw::platform::NewHandle(bw::platform::Size(image.pixels.size()));
  if (handle == nullptr) return false;
  std::memcpy(*handle, image.pixels.data(), image.pixels.size());
  brush().captured_handle = handle;
  brush().captured_in_memory = true;
  engine_host_store().captured_dab_width = image.width;
  engine_host_store().captured_dab_height = image.height;
  brush().captured = std::move(image);
  return true;
}

void free_captured_dab() {
  free_captured_handle();
  brush().captured = CapturedDabImage{};
  engine_host_store().captured_dab_width = 0;
  engine_host_store().captured_dab_height = 0;
}

void reset_current_brush_for_tests() {
  reset_brush_tracker_for_tests();
  free_captured_handle();
  brush() = CurrentBrushState{};
}
