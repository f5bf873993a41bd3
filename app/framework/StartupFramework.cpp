#include "app/framework/StartupFramework.h"

#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/PresetsSerializer.h"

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

// The objects go first (each leaves its preset group), then the preset
// files, each written once more as its serializer goes.
void release_object_factory_and_presets() {
  fw::ReleaseObjectFactory();
  fw::ReleasePresetMembers();
  fw::ReleasePresetsSerializers();
}

}  // namespace

const bw::startup::Phase kInterfaceLayoutsPhase{"interface layouts and general initialisers", 0,
                                                &load_interface_layouts};
const bw::startup::Phase kApplicationLoadedPhase{"application-loaded broadcast", 0,
                                                 &broadcast_application_loaded};
const bw::startup::Teardown kObjectFactoryTeardown{"object factory",
                                                   &release_object_factory_and_presets};
