#include "app/document/CurrentFloater.h"

#include "app/document/DocumentServices.h"
#include "app/document/LayerListRows.h"
#include "app/document/Picture.h"
#include "app/document/UndoEntry.h"

namespace {

struct CurrentState {
  cruiser* paint_target = nullptr;
  int32_t suspend_depth = 0;
};

CurrentState& state() {
  static CurrentState s;
  return s;
}

// The undo entry kind and operation of a newly made text layer.
constexpr int16_t kUndoKindFloater = 30;
constexpr int16_t kOperationNewText = 309;

void update_layer_commands(bool refresh_list) {
  DocumentServices& s = document_services();
  if (s.model.update_layer_commands != nullptr) s.model.update_layer_commands(refresh_list);
}

}  // namespace

void reset_current_floater_state() {
  state() = CurrentState{};
}

// --- Guards ---

void init_tool_suspend(ToolSuspendGuard* guard) {
  guard->may_proceed = 1;
  guard->resume_needed = 0;
  guard->asked = 0;
  ++state().suspend_depth;
}

bool suspend_tool_for_command(ToolSuspendGuard* guard, int32_t command) {
  DocumentServices& s = document_services();
  if (state().suspend_depth != 1 || guard->asked != 0 || s.tools.current_tool == nullptr)
    return guard->may_proceed != 0;
  void* tool = s.tools.current_tool();
  if (tool == nullptr) return guard->may_proceed != 0;
  if (s.tools.concerns_command != nullptr && s.tools.concerns_command(tool, command)) {
    guard->may_proceed = (s.tools.suspend != nullptr && !s.tools.suspend(tool)) ? 0 : 1;
    if (guard->may_proceed != 0) {
      if (s.tools.after_suspend != nullptr) s.tools.after_suspend(tool);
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
  --state().suspend_depth;
  if (guard->resume_needed == 0 || state().suspend_depth != 0) return;
  DocumentServices& s = document_services();
  void* tool = s.tools.current_tool != nullptr ? s.tools.current_tool() : nullptr;
  if (tool != nullptr && s.tools.resume != nullptr) s.tools.resume(tool);
}

int32_t tool_suspend_depth() {
  return state().suspend_depth;
}

int16_t get_current_tool_id() {
  DocumentServices& s = document_services();
  void* tool = s.tools.current_tool != nullptr ? s.tools.current_tool() : nullptr;
  if (tool == nullptr || s.tools.tool_id == nullptr) return 0;
  return s.tools.tool_id(tool);
}

// --- Current floater and paint target ---

void mark_flattened_copy_dirty(canvas* document) {
  if (document != nullptr) document->flattened_copy_dirty = 1;
}

void SetCurrentFloater(canvas* document, cruiser* floater) {
  if (document == nullptr) return;
  ToolSuspendScope guard;
  if (!guard.suspend_for_change()) return;
  DocumentServices& s = document_services();
  if (floater != nullptr && (floater->flags & kFloaterCloneSource) != 0) {
    if (s.views.tracing_paper_shown != nullptr && s.views.tracing_paper_shown() &&
        s.views.toggle_tracing_paper != nullptr)
      s.views.toggle_tracing_paper(false);
    mark_flattened_copy_dirty(document);
  }
  document->current_floater = floater;
  if (s.palettes.mark_document_changed != nullptr) s.palettes.mark_document_changed(document, true);
  if (floater != nullptr) {
    floater->selected = 1;
    document->selected = 0;
  } else {
    document->selected = 1;
    document->current_floater_aux = 0;
  }
  // With no floater the picture itself is the target, never null.
  if (document == get_current_picture())
    state().paint_target = floater != nullptr ? floater : document;
}

void set_paint_target(cruiser* object) {
  state().paint_target = object;
  canvas* document = get_current_picture();
  if (document != nullptr) document->current_floater = object == document ? nullptr : object;
}

void update_paint_target() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  state().paint_target =
      document->current_floater != nullptr ? document->current_floater : document;
}

cruiser* get_paint_target() {
  return state().paint_target;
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
      DocumentServices& s = document_services();
      if (s.model.scroll_layer_list_to_current != nullptr)
        s.model.scroll_layer_list_to_current(document);
    } else {
      SetCurrentFloater(document, nullptr);
    }
  }
  rebuild_channel_list();
  update_layer_commands(true);
  DocumentServices& s = document_services();
  if (s.menus.update_menus != nullptr) s.menus.update_menus();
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
  bool changed = false;
  if (document->current_floater != nullptr) {
    DocumentServices& s = document_services();
    if (s.selection.deselect_layer != nullptr) s.selection.deselect_layer(document, false);
    changed = true;
  }
  changed |= clear_selected_flags(document);
  if (!changed) return;
  rebuild_channel_list();
  update_layer_commands(true);
}

void drop_empty_text_layer(canvas* document) {
  if (document == nullptr) return;
  cruiser* current = document->current_floater;
  if (current == nullptr || current->kind != kFloaterText) return;
  DocumentServices& s = document_services();
  if (s.text.text_layer_is_empty == nullptr ||
      !s.text.text_layer_is_empty(static_cast<text_cruiser*>(current)))
    return;
  auto* newest = dynamic_cast<undo_stack_entry*>(GetCurrentUndoRecord(document));
  if (newest != nullptr && newest->kind == kUndoKindFloater &&
      newest->command_id == kOperationNewText && s.model.undo_command != nullptr) {
    cruiser* next = s.selection.neighbour_for_removal != nullptr
                        ? s.selection.neighbour_for_removal(current)
                        : nullptr;
    s.model.undo_command(false);
    SetCurrentFloater(document, next);
  } else if (s.views.clear_current_selection != nullptr) {
    s.views.clear_current_selection(document, true, false);
  }
}

void leave_current_floater(canvas* document) {
  drop_empty_text_layer(document);
  deselect_all_in(document);
  rebuild_channel_list();
  update_layer_commands(false);
}

void context_menu_floater_click(const void* event, LongPoint point, bool flag) {
  DocumentServices& s = document_services();
  canvas* document = get_current_picture();
  bool floating = false;
  if (document != nullptr && s.selection.point_in_selection != nullptr &&
      s.selection.point_in_selection(document, point, &floating) &&
      s.selection.show_frisket_outlines != nullptr) {
    void* view = s.views.current_edit_area != nullptr ? s.views.current_edit_area() : nullptr;
    s.selection.show_frisket_outlines(view, false);
  }
  if (s.selection.floater_click != nullptr) s.selection.floater_click(event, flag, true, true);
}
