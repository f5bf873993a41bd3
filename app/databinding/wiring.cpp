#include "app/databinding/databinding_wiring.h"

#include "app/databinding/FeatureSwitches.h"

#include "app/databinding/AutomaticDataSource.h"
#include "app/databinding/DataSnapshot.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/Formatters.h"
#include "app/databinding/PaletteObjectProxy.h"
#include "app/databinding/PaletteServices.h"
#include "app/databinding/PendingUpdates.h"
#include "app/databinding/StringPreferences.h"
#include "platform/os/seams.h"

void install_databinding_services() {
  namespace db = Quarn::Brushwerk::DataBinding;
  namespace fw = Quarn::Brushwerk::Framework;
  using bw::seams::register_table;
  register_table<fw::FormatterServices>("FormatterServices", "services");
  register_table<db::MenuCommandServices>("MenuCommandServices", "menus");
  register_table<db::ToolDoubleClickServices>("ToolDoubleClickServices", "tools");
  register_table<db::LegacyDataSourceIdServices>("LegacyDataSourceIdServices", "services");
  register_table<fw::FrameworkTreeOperations>("FrameworkTreeOperations", "framework");
  // Declared sources: FindOrCreateDataSource understands automatic and
  // proxy declarations in a name.
  db::SetAutomaticDataSourceFactory(&db::AutomaticDataSourceFactory);
  db::SetProxyDataSourceFactory(&db::ProxyDataSourceFactory);
  fw::RegisterDefaultFormatterSources();
  // The program's string preferences (libraries in use, scratch volume).
  db::DeclareProgramStringPreferences();
}

void reset_databinding_for_tests() {
  using namespace Quarn::Brushwerk::DataBinding;
  // The string preferences write into the store that goes next, unsaved.
  reset_string_preferences_for_tests();
  reset_event_proxy_set_for_tests();
  reset_palette_services_for_tests();
  reset_event_responder_registry_for_tests();
  reset_general_initializers_for_tests();
  reset_preference_store_for_tests();
  reset_declared_data_sources_for_tests();
  reset_data_source_registry_for_tests();
  Quarn::Brushwerk::Framework::reset_framework_hooks_for_tests();
  reset_feature_set_for_tests();
  reset_pending_updates_for_tests();
}
