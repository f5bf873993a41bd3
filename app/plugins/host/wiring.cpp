#include "app/plugins/host/pluginshost_wiring.h"

#include "app/document/seams/PluginHostSeams.h"
#include "app/plugins/host/DynamicLayers.h"
#include "platform/os/seams.h"

void install_pluginshost_services() {
  // Plug-ins themselves are not loaded: the plug-in layers' own rendering
  // is their kind's (FloaterKinds.h). The conversion of the layers that draw
  // themselves works from the document's own conversions.
  bw::seams::install(DocumentPluginHostServices{
      .commit_dynamic_layers = &bw::pluginshost::commit_dynamic_layers,
      .invalidate_dynamic_layers_in_rect = &bw::pluginshost::invalidate_dynamic_layers_in_rect,
  });
}
