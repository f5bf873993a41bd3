#include "app/views/StartupViews.h"

#include "app/views/BrushDrawer.h"
#include "app/views/FrameworkPaletteStates.h"
#include "app/views/LayerPanel.h"

namespace startup_views_detail {

bool make_sketch_pad_brush_source() {
  Quarn::Brushwerk::Views::DataSourceCurrentSketchPadBrush::Instance();
  return true;
}

}  // namespace startup_views_detail

const bw::startup::Phase kSketchPadBrushSourcePhase{
    "sketching interface brush source", 0, &startup_views_detail::make_sketch_pad_brush_source};

const bw::startup::Teardown kFrameworkPaletteStatesTeardown{
    "framework palette states", &Quarn::Brushwerk::Views::RestoreRememberedPaletteStates};

const bw::startup::Teardown kLayerPanelTeardown{"sketching interface layer panel",
                                                &Quarn::Brushwerk::Views::clear_layer_panel};
