#include "app/services/wiring.h"

#include "BrushEngine/Source/PenMaker.h"
#include "app/brushes/BrushSeams.h"
#include "app/brushes/VariantFileSeams.h"
#include "app/databinding/Formatters.h"
#include "app/document/seams/ApplicationSeams.h"
#include "app/services/Alerts.h"
#include "app/services/BundleLocalization.h"
#include "app/services/ContentFolders.h"
#include "app/services/CursorManager.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DialogFields.h"
#include "app/services/InterfaceState.h"
#include "app/services/NumberFormat.h"
#include "app/services/Primitives.h"
#include "app/services/Progress.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXBundle.h"
#include "platform/seams.h"

namespace {

namespace fw = Quarn::Brushwerk::Framework;

bool localized_string(int16_t table, int16_t index, TVXStringUTF8* out) {
  TVXStringUTF8 text;
  if (!LoadIndexedStringWide(text, table, index)) return false;
  if (out != nullptr) *out = text;
  return true;
}

bool lookup_string(const char* section, const char* key, TVXStringUTF8* out) {
  const std::wstring s = UTF8ToWString(section != nullptr ? section : "");
  const std::wstring k = UTF8ToWString(key != nullptr ? key : "");
  const StringTableEntry* entry = GetStringTables().Find(s, k);
  if (entry == nullptr) return false;
  if (out != nullptr) *out = entry->text;
  return true;
}

std::string painting_suffix() {
  return WStringToUTF8(GetStringTables().Lookup(L"Canvas", L"Painting Suffix"));
}

}  // namespace

void install_application_services() {
  using bw::seams::register_table;
  register_table<ServicesShellServices>("ServicesShellServices", "shell");
  register_table<ServicesViewServices>("ServicesViewServices", "views");
  register_table<ServicesWorkspaceServices>("ServicesWorkspaceServices", "workspace");
  register_table<ServicesPaletteServices>("ServicesPaletteServices", "palettes");
  register_table<ServicesMenuServices>("ServicesMenuServices", "menus");
  register_table<ServicesInfoServices>("ServicesInfoServices", "fximage");

  bw::seams::install(LocalizationServices{&GetPreferredBundleLocalization});

  // The alerts, strings, cancel check, progress and units; the numbered
  // data sources are the bridge's (below).
  DocumentApplicationServices app;
  app.show_alert = [](int16_t message) { show_alert(message); };
  app.localized_string = &localized_string;
  app.lookup_string = &lookup_string;
  app.caution_alert = &run_caution_alert;
  app.user_cancelled = &user_cancelled;
  app.show_alert_with_numbers = &show_alert_with_numbers;
  app.painting_suffix = &painting_suffix;
  app.has_indexed_string = &HasIndexedString;
  app.load_indexed_string = [](int16_t table, int16_t index) {
    TVXStringUTF8 text;
    LoadIndexedStringWide(text, table, index);
    return text;
  };
  app.begin_progress = [](const TVXStringUTF8& text) { begin_progress(text.ToStdString()); };
  app.update_progress = [](float fraction) { return update_progress(fraction, true); };
  app.end_progress = [] { end_progress(); };
  app.units_to_pixels = [](double value, int16_t unit, double resolution) {
    return units_to_pixels(value, unit, resolution);
  };
  app.pixels_to_units = [](double pixels, int16_t unit, double resolution) {
    return pixels_to_units(pixels, unit, resolution);
  };
  bw::seams::install(app);

  // The pen builder's progress and cursor; its other members are the
  // brush views' and the engine host's.
  pen_maker_host_services pens = bw::seams::current<pen_maker_host_services>();
  pens.begin_progress = [](const unsigned char* message) {
    begin_progress(message != nullptr
                       ? std::string(reinterpret_cast<const char*>(message + 1), message[0])
                       : std::string());
  };
  pens.end_progress = [] { end_progress(); };
  pens.restore_arrow_cursor = &set_arrow_cursor;
  bw::seams::install(pens);
  // The numbered data sources: the id table and the bridge, into every hook
  // that publishes or binds them.
  install_data_source_bridge();

  BrushApplicationServices brushes;
  brushes.set_alert_texts = &set_alert_param_texts;
  bw::seams::install(brushes);
  // Keyed messages as a stop message until the windows' message boxes land.
  bw::seams::install(BrushTextAlertServices{&show_keyed_message});

  // The formatters' string look-up. The display form of paths belongs to
  // the framework, which takes this table over when it lands; the feature
  // query is the shell's.
  fw::FormatterServices formatters;
  formatters.lookupString = [](const std::wstring& section, const std::wstring& key) {
    return GetStringTables().Lookup(section, key);
  };
  bw::seams::install(formatters);

  install_alert_filter();
  // Not marked wired: members whose owners are above the services (the
  // interface options and handles of the document model's table) are not
  // all installed yet.
}

void reset_application_for_tests() {
  reset_string_tables_for_tests();
  reset_number_format_for_tests();
  reset_interface_state_for_tests();
  reset_alerts_for_tests();
  reset_cursor_cache_for_tests();
  reset_primitives_for_tests();
  reset_data_source_bridge_for_tests();
  reset_progress_for_tests();
  reset_content_folders_for_tests();
}
