#include "app/plugins/host/wiring.h"

#include <algorithm>
#include <string>

#include "BrushEngine/Source/BrushVariant.h"
#include "app/brushes/BrushSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/document/selection/LayerMasks.h"
#include "app/plugins/host/BrushPluginRegistry.h"
#include "app/plugins/host/DynamicLayerConfirm.h"
#include "app/tools/BrushToolSeams.h"
#include "platform/seams.h"

namespace {

// The identifier of the current variant's plug-in (length-prefixed field).
std::string VariantIdentifier(const brush_variant& v) {
  const size_t n = std::min<size_t>(v.identifier[0], sizeof v.identifier - 1);
  return {reinterpret_cast<const char*>(v.identifier + 1), n};
}

bool SelectCurrentBrushPlugin(std::string* identifier) {
  const brush_variant& v = current_brush_variant();
  const std::string id = VariantIdentifier(v);
  if (id.empty() || !brush_plugin_info(id, nullptr)) return false;
  if (v.pen_type >= 100) {
    std::string name;
    if (!sync_plugin_method_lock(&name)) return false;
  }
  if (identifier != nullptr) *identifier = id;
  return true;
}

}  // namespace

void install_pluginhost_services() {
  BrushPluginServices brushes;
  brushes.plugin_method_registered = [](const std::string& id) { return find_plugin_method(id); };
  brushes.select_plugin_brush_method = [](const std::string& name) {
    return select_plugin_brush_method(name);
  };
  brushes.sync_plugin_method_lock = [](std::string* name) { return sync_plugin_method_lock(name); };
  brushes.select_current_brush_plugin = &SelectCurrentBrushPlugin;
  brushes.find_brush_plugin = &brush_plugin_info;
  bw::seams::install(brushes);
  // A stroke start refuses a plug-in brush on a layer-bound channel.
  bw::seams::install(
      StrokePluginHostServices{[] { return !current_plugin_method_name().empty(); }});
  bw::seams::install(LayerMaskHostServices{&confirm_commit_dynamic_layer});
  // The plug-in layers' tables of the document model come with the rest of
  // the area, so it does not mark itself wired yet.
}

void reset_pluginhost_for_tests() {
  reset_brush_plugin_registry_for_tests();
  reset_dynamic_layer_confirm_for_tests();
}
