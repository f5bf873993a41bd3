// Restoring a layer's frisket into the selection (declared with the other
// structure commands in CommitCollapse.h).
#include "app/document/CommitCollapse.h"
#include "app/document/CurrentFloater.h"
#include "app/document/DocumentServices.h"
#include "app/document/LayerControls.h"
#include "app/document/Picture.h"
#include "app/document/UndoStack.h"

namespace {

const DocumentServices& services() {
  return document_services();
}

}  // namespace

bool restore_layer_frisket(cruiser* floater) {
  canvas* document = get_current_picture();
  const auto& a = services().layer_attributes;
  if (document == nullptr || floater == nullptr) return false;
  if (a.floater_has_active_frisket == nullptr || !a.floater_has_active_frisket(floater)) {
    show_document_alert(kAlertNoActiveFrisket);
    return false;
  }
  const QDRect bounds = floater->bounds;
  if (!save_floater_rect_for_undo_ex(document, &bounds, true, 101) &&
      document->undo_disabled == 0) {
    show_document_alert(kAlertNoUndo);
    return false;
  }
  if (a.save_selection_state) a.save_selection_state(document);
  if (a.restore_friskets_into_selection) a.restore_friskets_into_selection(floater);
  update_document_menus();
  if (services().app.set_cursor_by_id) services().app.set_cursor_by_id(-1);
  if (services().selection.invalidate_layer)
    services().selection.invalidate_layer(document, floater);
  finish_undo_entry();
  return true;
}
