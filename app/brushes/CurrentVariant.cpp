#include "app/brushes/CurrentVariant.h"

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/dabs/DabTransform.h"
#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushAlerts.h"
#include "app/brushes/BrushControlSync.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushPluginRegistry.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantFileSeams.h"
#include "app/brushes/VariantFiles.h"
#include "app/brushes/VariantLists.h"
#include "app/brushes/VariantValueNames.h"
#include "app/databinding/PendingUpdates.h"
#include "app/services/Status.h"

#include <vector>

namespace {

constexpr uint32_t kVariantOwnColoursBit = 0x2;
constexpr int32_t kCapturedDabTypeCode = 3;

struct LoadedVariant {
  int16_t number = 0;
  std::string category, variant;
  bool changed_copy = false;  // read from the variant's changed copy
};

LoadedVariant& loaded() {
  static LoadedVariant s;
  return s;
}

std::string identifier_of(const brush_variant& v) {
  const size_t length = std::min<size_t>(v.identifier[0], sizeof v.identifier - 1);
  return {reinterpret_cast<const char*>(v.identifier + 1), length};
}

bool is_plugin_variant(const brush_variant& v) {
  return v.pen_type >= kFirstPluginPenType || v.stroke_type >= kFirstPluginStrokeType;
}

// Rounded to nearest by adding a half before the truncation, in double.
int32_t to_pressure_fixed(float value) {
  return int32_t(double(value) * 65536.0 + 0.5);
}

}  // namespace

int16_t variant_count() {
  return int16_t(std::min<size_t>(get_variant_selector().items().size(), 32767));
}

bool variant_name_at(int16_t n, std::string* name) {
  if (n < 1 || n > variant_count()) return false;
  *name = get_variant_selector().items()[size_t(n - 1)].name;
  return true;
}

bool variant_plugin_missing(const brush_variant& v) {
  if (!is_plugin_variant(v)) return false;
  return !find_plugin_method(identifier_of(v));
}

bool load_variant_at_index(int16_t n) {
  std::string name;
  if (!variant_name_at(n, &name)) return false;
  const std::string label = get_variant_selector().items()[size_t(n - 1)].alternate_name;
  if (loaded().number > 0) save_current_variant();

  brush_variant scratch;
  copy_brush_variant(&scratch, &current_brush_variant());
  bool changed_copy = false;
  if (!ReadVariantXml(name, &scratch, &changed_copy)) return false;
  if (variant_plugin_missing(scratch)) {
    report_failure(Status::alert_with(kAlertPluginMissing));
    return false;
  }
  std::string data_path;
  if (category_data_path(current_library_folder_name(), current_brush_category_name(), &data_path))
    note_category_current_variant(name, data_path);

  copy_brush_variant(&current_brush_variant(), &scratch);
  loaded().number = n;
  loaded().category = current_brush_category_name();
  loaded().variant = name;
  loaded().changed_copy = changed_copy;
  set_current_variant(name, label.empty() ? name : label);
  // Variant n is the current one now: a restore of the current variant
  // that follows reads this number.
  set_current_variant_number(n);
  activate_current_variant(true);
  set_pending_update_flags(kPendingUpdateBrush);
  return true;
}

void activate_current_variant(bool sync_controls) {
  brush_variant& v = current_brush_variant();
  if ((v.pen_control_flags & kVariantOwnColoursBit) != 0)
    set_current_colours(v.foreground_color, v.background_color);
  if (variant_plugin_missing(v)) {
    report_failure(Status::alert_with(kAlertPluginMissing));
    return;
  }
  if (is_plugin_variant(v)) assign_plugin_type_by_name(identifier_of(v), &v);
  if (v.dab_type == kCapturedDabTypeCode) report_unless_cancelled(load_current_captured_dab());
  select_brush_plugin();
  // The plug-in that serves the variant gets the settings the variant kept.
  if (is_plugin_variant(v)) set_brush_plugin_options(v);
  current_clone_type_changed(uint8_t(v.clone_type), sync_controls, false);
  SelectDabMethod();
  // The engine's refreshes that follow its parameters: the dab shape's
  // transforms, and the colour variability with the dab-position jitter.
  update_dab_transform();
  install_colour_variability();
  select_current_brush();
  // Every brush control follows the variant, or only the engine's values.
  if (sync_controls)
    sync_brush_controls_from_variant();
  else
    load_engine_params_from_variant();
  build_brush_dab(sync_controls);
  if (v.use_brush_tracking != 0)
    variant_pressure_curve_changed(true, to_pressure_fixed(v.brush_tracking_pscale),
                                   to_pressure_fixed(v.brush_tracking_ppower));
  else
    variant_pressure_curve_changed(false, 0, 0);
}

bool activation_outlasts_next(const brush_variant& v) {
  return (v.pen_control_flags & kVariantOwnColoursBit) != 0 || is_plugin_variant(v) ||
         v.dab_type == kCapturedDabTypeCode;
}

bool variant_saving_suspended() {
  auto playing = brush_playback_services().playback_in_progress;
  return playing != nullptr && playing();
}

bool save_current_variant() {
  if (variant_saving_suspended() || loaded().number < 1) return true;
  const std::string& library = current_library_folder_name();
  std::string path;
  if (!changed_variant_path(library, loaded().category, loaded().variant, &path)) return false;
  brush_variant copy;
  copy_brush_variant(&copy, &current_brush_variant());
  if (!WriteVariantXml(&copy, path)) {
    report_failure(Status::alert_with(kAlertBrushFolderNotCreated, path));
    return false;
  }
  // A captured dab goes with the variant as its ".jpg".
  write_captured_dab_companion(library, loaded().category, loaded().variant);
  // The colours a variant carries were taken when it was written.
  current_brush_variant().foreground_color = copy.foreground_color;
  current_brush_variant().background_color = copy.background_color;
  std::string data_path;
  if (category_data_path(library, loaded().category, &data_path))
    write_category_data(loaded().variant, data_path);
  return true;
}

void write_captured_dab_companion(const std::string& library, const std::string& category,
                                  const std::string& variant) {
  const CapturedDabImage& dab = current_captured_dab_image();
  std::string dab_path;
  if (current_brush_variant().dab_type == kCapturedDabTypeCode && !dab.pixels.empty() &&
      dab.pixels.size() == size_t(dab.width) * size_t(dab.height) &&
      brush_category_file_path(library, category, variant + ".jpg", &dab_path, kUserLocation)) {
    std::vector<uint32_t> pixels(dab.pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = 0xFF000000u | uint32_t(dab.pixels[i]) * 0x010101u;
    write_jpeg_companion(dab.height, dab.width, pixels.data(), dab_path);
  }
}

int16_t loaded_variant_number() {
  return loaded().number;
}
void set_loaded_variant_number(int16_t n) {
  loaded().number = n;
}
const std::string& loaded_category_name() {
  return loaded().category;
}
const std::string& loaded_variant_name() {
  return loaded().variant;
}
bool loaded_from_changed_copy() {
  return loaded().changed_copy;
}

void reset_current_variant_for_tests() {
  forget_held_category_data_for_tests();
  loaded() = LoadedVariant{};
}
