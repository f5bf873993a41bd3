#include "app/plugins/host/pluginshost_wiring.h"

#include "app/document/seams/PluginHostSeams.h"
#include "app/plugins/host/DynamicLayers.h"
#include "platform/os/seams.h"

void install_pluginshost_services() {
  // Plug-ins themselves are not loaded yet: the registry of plug-in brush
  // methods, the plug-in layers' rendering and the redraw of the layers that
  // render from the pixels beneath them come with the plug-in loader, which
  // fills invalidate_dynamic_layers_in_rect. The conversion of the layers
  // that draw themselves works from the document's own conversions today.
  bw::seams::install(DocumentPluginHostServices{
      .commit_dynamic_layers = &bw::pluginshost::commit_dynamic_layers,
      .invalidate_dynamic_layers_in_rect = nullptr,
  });
}
