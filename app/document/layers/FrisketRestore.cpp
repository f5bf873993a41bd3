// Restoring a layer's frisket into the selection (declared with the other
// structure commands in CommitCollapse.h).
#include "app/document/layers/CommitCollapse.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/FrisketRaster.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"

using namespace bw::scriptcore;

bool restore_layer_frisket(cruiser* floater) {
  canvas* document = get_current_picture();
  if (document == nullptr || floater == nullptr) return false;
  if (!floater_has_active_frisket(floater)) {
    show_document_alert(kAlertNoActiveFrisket);
    return false;
  }
  // A record that playback refused no longer stands in the way.
  if (document_script_services().clear_refused_record)
    document_script_services().clear_refused_record();
  const QDRect bounds = floater->bounds;
  if (!save_floater_rect_for_undo_ex(document, &bounds, true, kRecordRestoreFrisket) &&
      document->undo_disabled == 0) {
    show_document_alert(kAlertUndoFailed);
    return false;
  }
  save_selection_state(document);
  // The friskets are no longer being edited once they are the selection
  // again; the selection code prunes, marks and renders them.
  if (auto* p = dynamic_cast<picture*>(floater)) p->frisket_editing = 0;
  restore_friskets_into_selection(floater);
  update_document_menus();
  set_document_cursor(kArrowCursor);
  if (auto* p = dynamic_cast<picture*>(floater)) p->frisket_changed = 1;
  invalidate_floater(document, floater);
  finish_undo_entry();
  return true;
}
