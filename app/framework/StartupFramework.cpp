#include "app/framework/StartupFramework.h"

#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/ObjectFactory.h"

namespace {

namespace fw = Quarn::Brushwerk::Framework;

// A layout that does not load is logged by the loader; the interface goes
// on with the others, so the phase itself cannot fail.
bool load_interface_layouts() {
  fw::LoadLayoutFolder();
  Quarn::Brushwerk::DataBinding::RunGeneralInitializers();
  return true;
}

bool broadcast_application_loaded() {
  fw::ObjectFactory().BroadcastToObjects(Quarn::Brushwerk::DataBinding::kEventApplicationLoaded);
  return true;
}

}  // namespace

const bw::startup::Phase kInterfaceLayoutsPhase{"interface layouts and general initialisers", 0,
                                                &load_interface_layouts};
const bw::startup::Phase kApplicationLoadedPhase{"application-loaded broadcast", 0,
                                                 &broadcast_application_loaded};
const bw::startup::Teardown kObjectFactoryTeardown{"object factory", &fw::ReleaseObjectFactory};
