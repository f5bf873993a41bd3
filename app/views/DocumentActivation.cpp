#include "app/views/DocumentActivation.h"

#include "app/brushes/BrushDabPreview.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/render/RulerDrawing.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/WindowMenu.h"
#include "app/services/DataSourceBridge.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/ViewZoom.h"
#include "app/views/WindowRegistry.h"

namespace bw::views {

namespace document_activation_detail {

constexpr int16_t kConditionReducedToolSet = 109;

}  // namespace document_activation_detail

namespace document_activation_detail {
DocumentActivationFollower& follower() {
  static DocumentActivationFollower f = nullptr;
  return f;
}
}  // namespace document_activation_detail

void set_document_activation_follower(DocumentActivationFollower follower) {
  document_activation_detail::follower() = follower;
}

void activate_document_ui(canvas* document) {
  EditArea* area = document != nullptr ? document->edit_area : nullptr;
  SetCurrentEditArea(area);
  update_paint_target();
  if (BwrkEditArea* view = AsBwrkEditArea(area)) {
    // The whole view comes back at the next update; the rulers' corner box
    // and the guides are drawn at once, so a window brought forward shows
    // them before its picture is in.
    view->Invalidate();
    EditAreaDrawRulers(*view);
    draw_guides(view);
  }
  publish_zoom_step();
  Quarn::Brushwerk::Menus::rebuild_window_menu();
  publish_view_rotation(false);
  notify_data_source_flag(kSourceViewChanged, false);
  brush_ghost_outdated();
  // The channel list, the layer controls and the Info display show the
  // new document's channels, current layer and selection.
  if (document != nullptr) rebuild_channel_list(document);
  update_layer_commands(true);
  Quarn::Brushwerk::Menus::update_menus();
  update_selection_info(false);
  update_layer_info(false);
  if (DocumentActivationFollower f = document_activation_detail::follower()) f(document);
}

void register_view_conditions() {
  Quarn::Brushwerk::Menus::set_condition_provider(
      document_activation_detail::kConditionReducedToolSet, []() -> int16_t {
        const BwrkEditArea* view = AsBwrkEditArea(current_edit_area());
        if (view == nullptr) return 2;
        return view->reduced_tool_set ? 1 : 0;
      });
}

}  // namespace bw::views
