#include "app/shapes/ShapeSelectionConversion.h"

#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandTable.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "app/shapes/ShapeRender.h"

using namespace bw::scriptcore;

namespace shape_selection_conversion {

// The shapes a selected layer stands for: itself, or every shape inside a
// group.
void gather_shapes(cruiser* layer, std::vector<shape*>* out) {
  if (layer->kind == kFloaterGroup) {
    for_each_leaf_layer(layer, [&](cruiser* l) {
      if (is_shape_layer(l)) out->push_back(static_cast<shape*>(l));
    });
  } else if (is_shape_layer(layer)) {
    out->push_back(static_cast<shape*>(layer));
  }
}

std::vector<shape*> selected_shapes() {
  std::vector<shape*> shapes;
  for_each_selected_layer([&](cruiser* l) { gather_shapes(l, &shapes); });
  return shapes;
}

// False when the shape stays a shape layer.
bool convert_one(canvas* document, shape* s) {
  if (shape_is_open(s)) return false;
  frisket* f = shape_to_frisket(s, false);
  if (f == nullptr) return false;
  // The mask is rendered from the flattened points; a curved frisket stays
  // a path and never reaches the mask.
  f->flags = uint16_t((f->flags | kFrisketActive) & ~kFrisketCurved);
  append_frisket(&document->friskets, f);
  invalidate_shape_layer(s);
  if (!new_undo_queue_record_for_layers(s, document)) {
    unlink_floater(s);
    release_cruiser(s);
  }
  return true;
}

bool play_convert_to_selection(const uint8_t*, size_t, const ScriptPlayback&) {
  convert_shapes_to_selection_body();
  record_convert_to_selection();
  return true;
}

}  // namespace shape_selection_conversion

namespace ssc = shape_selection_conversion;

void convert_shapes_to_selection_body() {
  EditArea* view = current_edit_area();
  canvas* document = get_current_picture();
  if (view == nullptr || document == nullptr) return;
  bool shape_left = false;
  {
    ScriptRecordingHold hold;
    prepare_undo(kRecordConvertToSelection, document);
    save_selection_state(document);
    clear_marquee_and_friskets(document);
    show_frisket_outlines(view, false);
    // Gathered first: converting takes the shapes out of the tree walked.
    for (shape* s : ssc::selected_shapes())
      if (!ssc::convert_one(document, s)) shape_left = true;
    show_frisket_outlines(view, true);
    SetCurrentFloater(document, nullptr);
    document->selection_active = 0;
    document->rect_selection = 0;
    set_marquee_visible(view, true);
    set_frisket_draw_mode(2);
    rebuild_channel_list();
    update_layer_commands(true);
    update_mask_from_friskets(document);
    update_document_menus();
  }
  if (shape_left) report_failure(Status::alert(kAlertShapesLeftAsShapes));
}

void convert_shapes_to_selection() {
  if (get_current_picture() == nullptr) return;
  convert_shapes_to_selection_body();
  record_convert_to_selection();
}

void record_convert_to_selection() {
  write_script_record_header(kRecordConvertToSelection, 0, 8);
}

bool count_selected_shape_layers() {
  const canvas* document = get_current_picture();
  if (document == nullptr || document->current_floater == nullptr) return false;
  for (const shape* s : ssc::selected_shapes())
    if (!shape_is_open(s)) return true;
  return false;
}

void register_convert_to_selection_commands() {
  namespace menus = Quarn::Brushwerk::Menus;
  ScriptCommandDecl decl = script_command(kRecordConvertToSelection);
  decl.entries.play = &ssc::play_convert_to_selection;
  register_script_command_decl(decl);
  menus::register_command_record(
      {"MenuShapes|Convert_To_Selection", kConvertToSelectionCommand,
       // Converting with no closed shape selected would still clear the
       // selection and leave an undo step behind.
       [](const menus::CommandCall&) {
         if (count_selected_shape_layers()) convert_shapes_to_selection();
       },
       [](menus::CommandEnableRecord& r) { r.enable = count_selected_shape_layers(); }});
}
