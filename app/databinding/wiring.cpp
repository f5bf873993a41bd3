#include "app/databinding/wiring.h"

#include "app/databinding/AutomaticDataSource.h"
#include "app/databinding/DataSnapshot.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/PaletteObjectProxy.h"
#include "app/databinding/PaletteServices.h"

void install_databinding_services() {}

void reset_databinding_for_tests() {
  using namespace Quarn::Brushwerk::DataBinding;
  reset_event_proxy_set_for_tests();
  reset_palette_services_for_tests();
  reset_event_responder_registry_for_tests();
  reset_preference_store_for_tests();
  reset_declared_data_sources_for_tests();
  reset_data_source_registry_for_tests();
  Quarn::Brushwerk::Framework::reset_framework_hooks_for_tests();
}
