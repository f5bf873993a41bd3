#include "app/views/DocDragDrop.h"

#include <vector>

#include "app/document/commands/FloaterCopy.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/FloatingSelectionCommands.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/WindowRegistry.h"

namespace bp = bw::platform;

namespace bw::views {
namespace doc_drag_drop_detail {

bool is_layer_item(const bp::DragItem& item) {
  const bp::DragFlavor* f = item.find(kLayerFlavor);
  return f != nullptr && (f->flags & bp::kFlavorSenderOnly) != 0;
}

struct TrackingState {
  bool accept = false;
};
TrackingState& tracking() {
  static TrackingState s;
  return s;
}

// The children of a list in order: an open group is entered, any other
// selected floater (a closed group with its children) is collected.
void collect_selected(ListLinks* head, std::vector<cruiser*>* out) {
  for (cruiser* f = head->next != head ? floater_of(head->next) : nullptr; f != nullptr;
       f = next_floater(f, head)) {
    if (f->kind == kFloaterGroup && f->expanded != 0) {
      collect_selected(&static_cast<cruiser_group*>(f)->children, out);
    } else if (f->selected != 0) {
      out->push_back(f);
    }
  }
}

}  // namespace doc_drag_drop_detail

DocumentDragState& document_drag_state() {
  static DocumentDragState s;
  return s;
}

bool drag_has_acceptable_items(const bp::Drag& drag) {
  if (drag.items.empty()) return false;
  for (const bp::DragItem& item : drag.items)
    if (!doc_drag_drop_detail::is_layer_item(item) ||
        (drag.attributes & bp::kDragInsideSenderApplication) == 0)
      return false;
  return true;
}

int16_t document_drag_tracking_handler(int16_t message, bp::WindowRef window, void*,
                                       bp::Drag* drag) {
  auto& t = doc_drag_drop_detail::tracking();
  if (drag == nullptr) return 0;
  switch (message) {
    case bp::kDragTrackingEnterHandler:
      t.accept = drag_has_acceptable_items(*drag);
      break;
    case bp::kDragTrackingEnterWindow:
      t.accept = drag_has_acceptable_items(*drag);
      bp::HideDragHilite(drag);
      break;
    case bp::kDragTrackingInWindow: {
      if (!t.accept || (drag->attributes & bp::kDragHasLeftSenderWindow) == 0) break;
      int32_t h = drag->h, v = drag->v;
      bp::GlobalToLocal(window, &h, &v);
      const bp::RegionRect& b = window->bounds;
      if (h >= 0 && h < b.right - b.left && v >= 0 && v < b.bottom - b.top)
        bp::ShowDragHilite(drag);
      else
        bp::HideDragHilite(drag);
      break;
    }
    case bp::kDragTrackingLeaveWindow:
      bp::HideDragHilite(drag);
      break;
    default:
      break;
  }
  return 0;
}

int32_t copy_selected_layers_to_document(canvas* source, canvas* target) {
  if (source == nullptr || target == nullptr || source == target) return 0;
  std::vector<cruiser*> chosen;
  doc_drag_drop_detail::collect_selected(&source->children, &chosen);
  if (target->current_floater != nullptr) deselect_layers(target, false);
  int32_t copied = 0;
  for (cruiser* original : chosen) {
    cruiser* copy = copy_layer(original, nullptr);
    if (copy == nullptr) break;
    append_child(target, copy);
    offset_layer(copy, original->bounds.top - copy->bounds.top,
                 original->bounds.left - copy->bounds.left);
    update_parent_group_bounds(copy);
    SetCurrentFloater(target, copy);
    if (push_undo_entry(target, kUndoFloaterAdded, kUndoNewLayerCode, false))
      if (undo_stack_entry* e = top_undo_entry(target)) {
        e->document = target;
        e->floater_link = copy;
        e->held_floater = nullptr;
      }
    invalidate_layer(target, copy);
    ++copied;
  }
  if (copied > 0) {
    rebuild_channel_list(target);
    mark_document_changed(target);
  }
  return copied;
}

int16_t document_drag_receive_handler(bp::WindowRef window, void*, bp::Drag* drag) {
  BwrkEditArea* area = window != nullptr ? AsBwrkEditArea(FindViewOfWindow(window)) : nullptr;
  if (area == nullptr || drag == nullptr || area->document == nullptr)
    return bp::kDragNotAcceptedErr;
  canvas* target = area->document;
  DocumentDragState& state = document_drag_state();
  const bool inside_window = (drag->attributes & bp::kDragInsideSenderWindow) != 0;
  const bool inside_app = (drag->attributes & bp::kDragInsideSenderApplication) != 0;
  for (const bp::DragItem& item : drag->items) {
    if (!doc_drag_drop_detail::is_layer_item(item) || !inside_app) continue;
    if (inside_window) {
      int32_t mh = drag->h, mv = drag->v, sh = state.start_h, sv = state.start_v;
      bp::GlobalToLocal(window, &mh, &mv);
      bp::GlobalToLocal(window, &sh, &sv);
      const QDPoint to = EditAreaViewToPicture(*area, QDPoint{int16_t(mv), int16_t(mh)});
      const QDPoint from = EditAreaViewToPicture(*area, QDPoint{int16_t(sv), int16_t(sh)});
      const auto dh = int16_t(to.h - from.h), dv = int16_t(to.v - from.v);
      // Dropped where it started: no move, no undo step, no record.
      if (dh != 0 || dv != 0) move_selected_layers_by(target, dh, dv);
    } else {
      copy_selected_layers_to_document(state.source, target);
    }
    break;
  }
  state = {};
  return 0;
}

int16_t palette_drag_tracking_handler(int16_t, bp::WindowRef, void*, bp::Drag*) {
  return 0;
}

int16_t palette_drag_receive_handler(bp::WindowRef, void*, bp::Drag* drag) {
  if (drag == nullptr || drag->items.empty() || drag->items.front().find(kLayerFlavor) == nullptr)
    return bp::kBadDragFlavorErr;
  return 0;
}

void install_document_drag_handlers(bp::WindowRef window) {
  if (window == nullptr) return;
  bp::InstallTrackingHandler(&document_drag_tracking_handler, window, nullptr);
  bp::InstallReceiveHandler(&document_drag_receive_handler, window, nullptr);
}

void reset_doc_drag_drop_for_tests() {
  document_drag_state() = {};
  doc_drag_drop_detail::tracking() = {};
}

}  // namespace bw::views
