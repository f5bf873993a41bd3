#include "app/plugins/host/DynamicLayers.h"

#include <vector>

#include "app/document/layers/LayerCreation.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/ViewState.h"
#include "rip/QDRects.h"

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

void invalidate_dynamic_layers_in_rect(picture* target, const QDRect& rect) {
  if (target == nullptr || rect.top >= rect.bottom || rect.left >= rect.right) return;
  canvas* document = document_canvas(target);
  if (document == nullptr) {
    document = get_current_picture();
    if (document == nullptr || find_top_level_floater(document, target) == nullptr) return;
  }
  std::vector<cruiser*> dependents;
  for_each_layer_and_group(document, [&](cruiser* f) {
    if (f->kind == kFloaterPlugin && f != target && plugin_layer_kind().renders_from(f, target))
      dependents.push_back(f);
  });
  for (cruiser* f : dependents)
    plugin_layer_kind().rerender_rect(f, qd_rect_offset(rect, -f->origin_h, -f->origin_v));
  picture_rect_invalidated(document, rect);
}

}  // namespace bw::pluginshost
