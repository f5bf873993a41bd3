#include "app/document/model/CurrentFloater.h"

#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptRecordTypes.h"

using namespace bw::scriptcore;

namespace {

struct CurrentState {
  cruiser* paint_target = nullptr;
  int32_t suspend_depth = 0;
};

CurrentState& current_floater_state() {
  static CurrentState s;
  return s;
}

// The undo entry kind and operation of a newly made text layer.

}  // namespace

void reset_current_floater_for_tests() {
  current_floater_state() = CurrentState{};
}

// --- Guards ---

void init_tool_suspend(ToolSuspendGuard* guard) {
  guard->may_proceed = 1;
  guard->resume_needed = 0;
  guard->asked = 0;
  ++current_floater_state().suspend_depth;
}

bool suspend_tool_for_command(ToolSuspendGuard* guard, int32_t command) {
  if (current_floater_state().suspend_depth != 1 || guard->asked != 0 ||
      document_tool_services().current_tool == nullptr)
    return guard->may_proceed != 0;
  void* tool = document_tool_services().current_tool();
  if (tool == nullptr) return guard->may_proceed != 0;
  if (document_tool_services().concerns_command != nullptr &&
      document_tool_services().concerns_command(tool, command)) {
    guard->may_proceed =
        (document_tool_services().suspend != nullptr && !document_tool_services().suspend(tool))
            ? 0
            : 1;
    if (guard->may_proceed != 0) {
      if (document_tool_services().after_suspend != nullptr)
        document_tool_services().after_suspend(tool);
      guard->resume_needed = 1;
    }
  }
  guard->asked = 1;
  return guard->may_proceed != 0;
}

bool suspend_tool_for_change(ToolSuspendGuard* guard) {
  return suspend_tool_for_command(guard, kCommandDocumentChange);
}

void end_tool_suspend(ToolSuspendGuard* guard) {
  --current_floater_state().suspend_depth;
  if (guard->resume_needed == 0 || current_floater_state().suspend_depth != 0) return;
  void* tool = document_tool_services().current_tool != nullptr
                   ? document_tool_services().current_tool()
                   : nullptr;
  if (tool != nullptr && document_tool_services().resume != nullptr)
    document_tool_services().resume(tool);
}

int32_t tool_suspend_depth() {
  return current_floater_state().suspend_depth;
}

int16_t get_current_tool_id() {
  void* tool = document_tool_services().current_tool != nullptr
                   ? document_tool_services().current_tool()
                   : nullptr;
  if (tool == nullptr || document_tool_services().tool_id == nullptr) return 0;
  return document_tool_services().tool_id(tool);
}

// --- Current floater and paint target ---

void mark_flattened_copy_dirty(canvas* document) {
  if (document != nullptr) document->flattened_copy_dirty = 1;
}

void SetCurrentFloater(canvas* document, cruiser* floater) {
  if (document == nullptr) return;
  ToolSuspendScope guard;
  if (!guard.suspend_for_change()) return;
  if (floater != nullptr && (floater->flags & kFloaterCloneSource) != 0) {
    set_tracing_paper_shown(false);
    mark_flattened_copy_dirty(document);
  }
  document->current_floater = floater;
  MarkDocumentChanged(document, true);
  if (floater != nullptr) {
    floater->selected = 1;
    document->selected = 0;
  } else {
    document->selected = 1;
    document->current_floater_aux = 0;
  }
  // With no floater the picture itself is the target, never null.
  if (document == get_current_picture())
    current_floater_state().paint_target = floater != nullptr ? floater : document;
}

void set_paint_target(cruiser* object) {
  current_floater_state().paint_target = object;
  canvas* document = get_current_picture();
  if (document != nullptr) document->current_floater = object == document ? nullptr : object;
}

void update_paint_target() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  current_floater_state().paint_target =
      document->current_floater != nullptr ? document->current_floater : document;
}

cruiser* get_paint_target() {
  return current_floater_state().paint_target;
}

// --- Selection helpers ---

void current_from_selection() {
  canvas* document = get_current_picture();
  if (document != nullptr) {
    QDRect bounds;
    int16_t count = 0;
    cruiser* first = nullptr;
    if (get_selected_floaters_bounds(&bounds, &count, &first)) {
      SetCurrentFloater(document, first);
      scroll_layer_list_to_current(document);
    } else {
      SetCurrentFloater(document, nullptr);
    }
  }
  rebuild_channel_list();
  update_layer_commands(true);
  command_states_changed();
}

void refresh_current_floater(canvas* document) {
  if (document == nullptr) return;
  int32_t count = 0;
  cruiser* only = nullptr;
  for_each_layer_and_group(document, [&](cruiser* f) {
    if (f->selected == 0) return;
    ++count;
    only = f;
  });
  SetCurrentFloater(document, count == 1 ? only : nullptr);
  rebuild_channel_list();
  update_layer_commands(true);
  command_states_changed();
}

namespace {

// Clears the selected flags below root; an unselected open group or
// unselected pixel layer with children is searched, a selected container's
// children are not.
bool clear_selected_flags(cruiser* root) {
  bool changed = false;
  ListLinks* head = child_list(root);
  if (head == nullptr) return false;
  for (ListLinks* l = head->next; l != nullptr && l != head; l = l->next) {
    cruiser* f = floater_of(l);
    if (f->selected != 0) {
      f->selected = 0;
      changed = true;
    } else if ((f->kind == kFloaterGroup && f->expanded != 0) ||
               (f->kind == kFloaterPixel && first_child(f) != nullptr)) {
      changed |= clear_selected_flags(f);
    }
  }
  return changed;
}

}  // namespace

void deselect_all_floaters() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  if (document->current_floater != nullptr) {
    // Every selected byte first, so that the refresh deselect_layer ends
    // with already shows none of them.
    deselect_all_layers(document);
    deselect_layer(document, false);
    return;
  }
  if (!clear_selected_flags(document)) return;
  rebuild_channel_list();
  update_layer_commands(true);
}

void drop_empty_text_layer(canvas* document) {
  if (document == nullptr) return;
  cruiser* current = document->current_floater;
  if (current == nullptr || current->kind != kFloaterText) return;
  if (!text_kind().is_empty(static_cast<text_cruiser*>(current))) return;
  if (top_undo_entry_is(document, kUndoPrepared, kRecordTextOutput)) {
    cruiser* next = layer_after_removal(current, find_layer_parent(document, current));
    undo_command(false);
    SetCurrentFloater(document, next);
  } else {
    clear_current_selection(document, true, false);
  }
}

void leave_current_floater(canvas* document) {
  drop_empty_text_layer(document);
  deselect_all_in(document);
  rebuild_channel_list();
  update_layer_commands(false);
}
