#include "app/wetmedia/WaterColorNewLayer.h"

#include "app/document/layers/LayerCreation.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/PaletteDrawDeferral.h"
#include "app/wetmedia/WaterColorLayer.h"

using namespace bw::scriptcore;

Result<water_color_layer*> new_watercolor_layer(bool select, bool after_current) {
  canvas* document = get_current_picture();
  if (document == nullptr) return Status::from_code(kVXErrUserCancelled);
  water_color_layer* l = new_watercolor_layer_for_canvas(document);
  if (l == nullptr || !init_watercolor_buffers(l)) {
    if (l != nullptr) release_cruiser(l);
    return Status::alert(kAlertOutOfMemory);
  }
  link_new_wet_layer(document, l, select, after_current, kRecordCreateWaterColorLayer);
  return l;
}

void link_new_wet_layer(canvas* document, layer* l, bool select, bool after_current,
                        int16_t record_type) {
  l->nesting_depth = 1;
  l->layer_opacity = 0xFFFF;
  l->masking_options[1] = 1;
  set_default_layer_name(l, document);

  cruiser* current = document->current_floater;
  if (!after_current) {
    append_child(document, l);
  } else if (current == nullptr) {
    insert_child_after(document, nullptr, l);
  } else {
    cruiser* anchor = current;
    cruiser* parent = find_layer_parent(document, current);
    if (parent != nullptr && parent != document) {
      anchor = parent;
      parent = find_layer_parent(document, parent);
    }
    if (auto* group = dynamic_cast<cruiser_group*>(parent))
      insert_child_after(group, anchor, l);
    else
      append_child(document, l);
    deselect_layers(document, false);
  }

  prepare_undo(record_type, document);
  new_undo_change_record_for_layers(l, document);
  {
    // The layer controls publish several values for the new current layer:
    // the palettes draw them once, with their next update.
    const PaletteDrawsDeferred deferred;
    select_floater(document, l, true, false, !select);
  }
  invalidate_floater(document, l);
  mark_document_changed(document);
  update_document_menus();
  if (document_script_services().record_simple_command)
    document_script_services().record_simple_command(record_type);
}
