#include "app/services/services_wiring.h"

#include "app/databinding/Formatters.h"
#include "app/databinding/PaletteServices.h"
#include "app/databinding/StringPreferences.h"
#include "app/services/Alerts.h"
#include "app/services/ApplicationDefaults.h"
#include "app/services/BundleLocalization.h"
#include "app/services/ContentFolders.h"
#include "app/services/CursorManager.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DataSourceIds.h"
#include "app/services/EffectPreview.h"
#include "app/services/FileDialogHelpers.h"
#include "app/services/FileDialogs.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/InterfaceState.h"
#include "app/services/LanguageSelection.h"
#include "app/services/LibraryFileChooser.h"
#include "app/services/MemorySavers.h"
#include "app/services/MessageBoxes.h"
#include "app/services/NumberFormat.h"
#include "app/services/OffscreenDevice.h"
#include "app/services/PoofAnimation.h"
#include "app/services/Primitives.h"
#include "app/services/Progress.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/services/UpdateFlags.h"
#include "foundation/VXBundle.h"
#include "platform/os/seams.h"

namespace fw = Quarn::Brushwerk::Framework;

void install_application_services() {
  using bw::seams::register_table;
  register_table<ServicesShellServices>("ServicesShellServices", "shell");
  register_table<ServicesToolServices>("ServicesToolServices", "tools");
  register_table<ServicesMenuServices>("ServicesMenuServices", "menus");

  bw::seams::install(LocalizationServices{&GetPreferredBundleLocalization});

  // The string preferences of the libraries start with their content names.
  Quarn::Brushwerk::DataBinding::SetStringPreferenceContentNames(
      [](int kind) { return ContentFolders::GetContentPath(kind, 0); });

  // The palette objects bind to the numbered data sources by name.
  namespace db = Quarn::Brushwerk::DataBinding;
  db::LegacyDataSourceIdServices ids;
  ids.name_to_id = &ds_name_to_id;
  ids.register_listener = &register_data_source_listener;
  bw::seams::install(ids);

  // The formatters' string look-up and the display form of paths.
  fw::FormatterServices formatters;
  formatters.lookupString = [](const std::wstring& section, const std::wstring& key) {
    return GetStringTables().Lookup(section, key);
  };
  formatters.makeDisplayPath = &display_path;
  bw::seams::install(formatters);
}

void reset_application_for_tests() {
  Quarn::Brushwerk::reset_application_defaults_for_tests();
  reset_string_tables_for_tests();
  reset_number_format_for_tests();
  reset_interface_state_for_tests();
  reset_alerts_for_tests();
  reset_message_boxes_for_tests();
  reset_status_for_tests();
  reset_update_flags_for_tests();
  reset_cursor_cache_for_tests();
  reset_primitives_for_tests();
  reset_effect_preview();
  reset_memory_savers_for_tests();
  reset_offscreen_device_for_tests();
  set_poof_frame_watcher(nullptr);
  reset_language_selection_for_tests();
  reset_data_source_bridge_for_tests();
  reset_progress_for_tests();
  reset_content_folders_for_tests();
  reset_general_preferences_record_for_tests();
  Quarn::Brushwerk::Framework::ForgetPendingSheetsForTests();
  reset_file_dialog_helpers_for_tests();
  reset_library_file_chooser_for_tests();
}
