#include "app/plugins/host/DynamicLayers.h"

#include <vector>

#include "app/document/layers/LayerCreation.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"

namespace bw::pluginshost {

void commit_dynamic_layers(cruiser* only) {
  if (only != nullptr) {
    commit_floater_to_pixels(only);
    return;
  }
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  // A conversion puts a new layer in the old one's place: gather first.
  std::vector<cruiser*> plugins;
  for_each_layer_and_group(document, [&](cruiser* f) {
    if (f->kind == kFloaterPlugin) plugins.push_back(f);
  });
  for (cruiser* f : plugins) commit_floater_to_pixels(f);
}

}  // namespace bw::pluginshost
