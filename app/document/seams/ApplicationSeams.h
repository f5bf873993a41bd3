// What the document model needs of the application services (alerts, progress, strings, units, data
// sources), in tables that owner installs with one bw::seams::install(...) from its
// install_<area>_services(). A member left null means that service is not in this process; each
// caller says what it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the application services.
struct DocumentApplicationServices {
  void (*show_alert)(int16_t message) = nullptr;
  void (*notify_data_source_flag)(int32_t id, bool flag) = nullptr;
  // Entry `index` of the numbered localised string table; false when the
  // entry is missing.
  bool (*localized_string)(int16_t table, int16_t index, TVXStringUTF8* out) = nullptr;
  // The progress display: update answers true when the user cancelled.
  void (*begin_progress)(const TVXStringUTF8& text) = nullptr;
  bool (*update_progress)(float fraction) = nullptr;
  void (*end_progress)() = nullptr;
  // The application's unit preference (1 pixels .. 7 percent).
  int16_t (*unit_preference)() = nullptr;
  // --- Application services.
  // Numbered data sources: set a value, announce a value, enable.
  void (*set_data_source_value)(int32_t id, int32_t value, bool notify) = nullptr;
  void (*notify_data_source)(int32_t id, int32_t value, int32_t flag) = nullptr;
  void (*enable_data_source)(bool enabled, int32_t id, bool flag) = nullptr;
  // Announces an on/off state.
  void (*notify_data_source_state)(int32_t id, bool state, bool flag) = nullptr;
  // The collapse confirmation (dialog 205): true to go on; the dialog
  // sets *dont_show when its check box is ticked.
  bool (*confirm_collapse_dialog)(bool* dont_show) = nullptr;
  // The localised text of a key in a section of the string tables; false
  // when there is none.
  bool (*lookup_string)(const char* section, const char* key, TVXStringUTF8* out) = nullptr;
  // Caution alert with two buttons: the button chosen (1 or 2).
  int16_t (*caution_alert)(int16_t id) = nullptr;
  // Publishes a value to numbered data source `id`.
  void (*publish_data_source)(int32_t id, int32_t value) = nullptr;
  // True when the user has cancelled the running operation.
  bool (*user_cancelled)() = nullptr;
  // A numbered alert with numbers filled into its text.
  void (*show_alert_with_numbers)(int16_t alert, const int32_t* numbers, int32_t count) = nullptr;
  // True while window titles are not to be rebuilt. Null: never.
  bool (*titles_suppressed)() = nullptr;
  void (*dispose_handle)(bw::platform::Handle handle) = nullptr;
  // The interface's "ClipboardWithAlphaTransparency" option. Null: on.
  bool (*alpha_option)() = nullptr;
  // --- Application settings ---
  // Cut and Clear fill a pixel layer's selection with the paper colour
  // instead of making it transparent. Null: transparent.
  bool (*clear_fills_with_paper)() = nullptr;
  // The "Canvas" / "Painting Suffix" text.
  std::string (*painting_suffix)() = nullptr;
  // The application's base text that names its documents ("Clone" is
  // appended for the flattened copy). Null: no base text.
  std::string (*app_base_text)() = nullptr;
  // Units of measure: value in `unit` to canvas pixels at the resolution
  // (pixels per inch), and back.
  double (*units_to_pixels)(double value, int16_t unit, double resolution) = nullptr;
  double (*pixels_to_units)(double pixels, int16_t unit, double resolution) = nullptr;
  // Caution alert 143 (delete all guides): true when confirmed.
  bool (*confirm_delete_all_guides)() = nullptr;
  // Indexed string tables.
  bool (*has_indexed_string)(int16_t table, int16_t entry) = nullptr;
  TVXStringUTF8 (*load_indexed_string)(int16_t table, int16_t entry) = nullptr;
};
BW_SEAM_TABLE(DocumentApplicationServices, show_alert, notify_data_source_flag, localized_string,
              begin_progress, update_progress, end_progress, unit_preference, set_data_source_value,
              notify_data_source, enable_data_source, notify_data_source_state,
              confirm_collapse_dialog, lookup_string, caution_alert, publish_data_source,
              user_cancelled, show_alert_with_numbers, titles_suppressed, dispose_handle,
              alpha_option, clear_fills_with_paper, painting_suffix, app_base_text, units_to_pixels,
              pixels_to_units, confirm_delete_all_guides, has_indexed_string, load_indexed_string)
inline const DocumentApplicationServices& document_application_services() {
  return bw::seams::current<DocumentApplicationServices>();
}

// Entry `index` of a numbered localised string table, or the fallback when
// the entry or the string service is missing.
inline TVXStringUTF8 localized_string_or(int16_t table, int16_t index, const char* fallback) {
  TVXStringUTF8 text;
  if (document_application_services().localized_string == nullptr ||
      !document_application_services().localized_string(table, index, &text))
    text.AssignUTF8(fallback);
  return text;
}
