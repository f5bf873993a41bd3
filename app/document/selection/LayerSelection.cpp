#include "app/document/selection/LayerSelection.h"

#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/LayerTransform.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptRecordTypes.h"

using namespace bw::scriptcore;

namespace {

constexpr int32_t kSourceShapeFillFlag = 302;

struct LayerSelectionState {
  // Set by the plug-in host around its own layer removals.
  bool undoable_removal = false;
};

LayerSelectionState& layer_selection_state() {
  static LayerSelectionState s;
  return s;
}

// Walks the selected layers as the layer list shows them: a closed group is
// one unit, an open group and a pixel layer's pieces are entered.
template <typename Visit>
void for_each_selected_layer(cruiser* holder, Visit&& visit) {
  ListLinks* head = child_list(holder);
  if (head == nullptr) return;
  for (ListLinks* l = head->next; l != nullptr && l != head; l = l->next) {
    cruiser* f = floater_of(l);
    if (f->selected != 0) visit(f);
    if ((f->kind == kFloaterGroup && f->expanded != 0) ||
        (f->kind == kFloaterPixel && first_child(f) != nullptr))
      for_each_selected_layer(f, visit);
  }
}

void mirror_masking_options(canvas* document, const cruiser* floater) {
  const auto* l = is_pixel_kind(floater) ? dynamic_cast<const layer*>(floater) : nullptr;
  document->current_layer_options[0] = l != nullptr ? l->masking_options[0] : 0;
  document->current_layer_options[1] = l != nullptr ? l->masking_options[1] : 0;
}

void refresh_layer_structure_and_commands() {
  rebuild_channel_list();
  update_layer_commands(true);
}

// A layer entry of the list that can become current (layers kept out of
// the list cannot).
bool ordinary_layer_entry(const cruiser* f) {
  if (f == nullptr) return false;
  const auto* l = dynamic_cast<const layer*>(f);
  return l == nullptr || l->list_excluded == 0;
}

cruiser* removal_neighbour(cruiser* floater, cruiser* holder, bool above_first) {
  canvas* document = get_current_picture();
  if (document == nullptr || holder == nullptr || document->current_floater != floater)
    return nullptr;
  const ListLinks* head = child_list(holder);
  if (head == nullptr) return nullptr;
  cruiser* first = above_first ? next_floater(floater, head) : previous_floater(floater, head);
  if (ordinary_layer_entry(first)) return first;
  cruiser* second = above_first ? previous_floater(floater, head) : next_floater(floater, head);
  if (ordinary_layer_entry(second)) return second;
  return holder == document ? nullptr : holder;
}

// A marker no floater can be.
cruiser* layer_unchanged_marker() {
  static cruiser marker;
  return &marker;
}

}  // namespace

void select_layer(canvas* document, cruiser* floater, bool update_palettes, bool toggle,
                  bool record_path) {
  if (document == nullptr) return;
  if (!any_layer_selected(document) && document->current_floater != nullptr)
    deselect_layer(document, false);
  if (floater == nullptr) {
    refresh_layer_structure_and_commands();
    return;
  }
  const cruiser* shown = floater;
  if (toggle && floater->selected != 0) {
    floater->selected = 0;
    invalidate_layer(document, floater);
    cruiser* still = nullptr;
    for_each_selected_layer(document, [&](cruiser* f) {
      if (still == nullptr) still = f;
    });
    if (still == nullptr) {
      SetCurrentFloater(document, nullptr);
      update_layer_info(false);
      update_document_menus();
      refresh_layer_structure_and_commands();
      return;
    }
    SetCurrentFloater(document, still);
  } else {
    mirror_masking_options(document, floater);
    if (!toggle && floater->selected == 0 && any_layer_selected(document))
      deselect_all_layers(document);
    SetCurrentFloater(document, floater);
    invalidate_layer(document, floater);
    if (floater->kind == kFloaterShape) deselect_document(document);
  }
  update_document_menus();
  if (update_palettes && shown->kind == kFloaterShape)
    set_layer_data_source(kSourceShapeFillFlag, (shown->flags & kFloaterShapeFilled) != 0 ? 1 : 0);
  update_layer_info(false);
  if (record_path) {
    if (auto record = document_shape_services().record_shape_selection_path) record();
  }
  scroll_list_to_current(document);
  refresh_layer_structure_and_commands();
}

void deselect_layer(canvas* document, bool record) {
  if (document == nullptr || document->current_floater == nullptr) return;
  for_each_selected_layer(document, [&](cruiser* f) { invalidate_layer(document, f); });
  document->current_floater->selected = 0;
  SetCurrentFloater(document, nullptr);
  update_layer_info(false);
  refresh_layer_structure_and_commands();
  if (record) write_script_record_header(kRecordDeselect, 0, 8);
}

void deselect_all_layers(canvas* document) {
  if (document == nullptr) return;
  for_each_selected_layer(document, [&](cruiser* f) {
    invalidate_layer(document, f);
    f->selected = 0;
  });
}

bool any_layer_selected(const canvas* document) {
  if (document == nullptr) return false;
  bool found = false;
  for_each_selected_layer(const_cast<canvas*>(document), [&](cruiser*) { found = true; });
  return found;
}

void update_layer_info(bool live) {
  canvas* document = get_current_picture();
  if (document == nullptr || document->current_floater == nullptr) return;
  bool any = false;
  QDRect bounds_union{0, 0, 0, 0};
  for_each_selected_layer(document, [&](cruiser* f) {
    QDRect bounds = f->bounds;
    if (f->kind == kFloaterWaterColour) {
      // The wet pixels may reach past the layer's bounds while they spread.
      const QDRect& wet = static_cast<water_color_layer*>(f)->wet_rect;
      if (wet.left < wet.right && wet.top < wet.bottom) {
        const QDRect moved{int16_t(wet.top + f->origin_v), int16_t(wet.left + f->origin_h),
                           int16_t(wet.bottom + f->origin_v), int16_t(wet.right + f->origin_h)};
        bool set = true;
        qd_rect_union_into(&bounds, &set, moved);
      }
    }
    qd_rect_union_into(&bounds_union, &any, bounds);
  });
  InfoRect info;
  if (any)
    info = InfoRect{bounds_union.top, bounds_union.left, bounds_union.bottom, bounds_union.right};
  layer_info_bounds_changed(info, live);
}

void invalidate_layer(canvas* document, cruiser* floater) {
  if (document == nullptr || floater == nullptr) return;
  if (floater == document) {
    inval_picture_rect(document, QDRect{0, 0, document->height, document->width});
    return;
  }
  QDRect r = floater->bounds;
  if (floater->kind == kFloaterGroup || floater->kind == kFloaterShape)
    get_layer_bounds(floater, &r);
  inval_picture_rect(document, r);
  floater_invalidated(document, floater);
}

cruiser* layer_after_removal(cruiser* floater, cruiser* holder) {
  return removal_neighbour(floater, holder, true);
}
cruiser* layer_before_removal(cruiser* floater, cruiser* holder) {
  return removal_neighbour(floater, holder, false);
}

cruiser* current_layer_unchanged() {
  return layer_unchanged_marker();
}

cruiser* remove_layer(cruiser* floater) {
  canvas* document = get_current_picture();
  if (document == nullptr || floater == nullptr) return layer_unchanged_marker();
  if (floater->kind == kFloaterGroup && floater->expanded != 0) return layer_unchanged_marker();
  PictureGlobals& globals = picture_globals();
  if (globals.clone_source != nullptr && globals.clone_source == dynamic_cast<picture*>(floater)) {
    globals.clone_source = nullptr;
    use_pattern_as_clone_source();
    // The clone points lay on the removed layer's corners.
    clone_source_changed();
  }
  cruiser* holder = find_layer_parent(document, floater);
  if (holder == nullptr) return layer_unchanged_marker();
  const bool was_current = document->current_floater == floater;
  cruiser* next = layer_after_removal(floater, holder);
  if (layer_selection_state().undoable_removal)
    new_undo_queue_record(floater, nullptr);
  else
    unlink_floater(floater);
  // An undo entry that could not take the record leaves the layer linked.
  if (floater->link.next != nullptr) unlink_floater(floater);
  if (holder->kind == kFloaterGroup) update_group_bounds(holder);
  if (!was_current) return layer_unchanged_marker();
  if (next != nullptr) next->selected = 1;
  SetCurrentFloater(document, next);
  mirror_masking_options(document, next);
  return next;
}

void set_undoable_layer_removal(bool on) {
  layer_selection_state().undoable_removal = on;
}

void delete_layer(canvas* document, cruiser* floater, bool with_undo) {
  if (document == nullptr || floater == nullptr) return;
  if (floater->kind == kFloaterGroup && floater->expanded != 0) return;
  PictureGlobals& globals = picture_globals();
  if (globals.stroke_picture != nullptr &&
      globals.stroke_picture == dynamic_cast<picture*>(floater))
    globals.stroke_picture = nullptr;
  cruiser* holder = find_layer_parent(document, floater);
  if (holder == nullptr) return;
  const bool was_current = document->current_floater == floater;
  undo_stack_entry* entry = nullptr;
  if (with_undo) {
    base_undo_stack_entry* pushed = nullptr;
    if (!push_layer_undo_entry(document, kUndoFloaterRemoved, kRecordDeleteLayer, &pushed)) return;
    entry = dynamic_cast<undo_stack_entry*>(pushed);
  }
  ListLinks* before = floater->link.previous;
  unlink_floater(floater);
  if (entry != nullptr) {
    entry->held_floater = floater;
    entry->floater_place = before;
    entry->floater_link = before != child_list(holder) ? floater_of(before) : nullptr;
    entry->option_a = document->current_layer_options[0];
    entry->option_b = document->current_layer_options[1];
  } else if (with_undo) {
    // Undo is off: nothing will take the layer back.
    release_cruiser(floater);
  }
  if (holder->kind == kFloaterGroup) update_group_bounds(holder);
  if (was_current) SetCurrentFloater(document, nullptr);
  document->current_layer_options[0] = 0;
  document->current_layer_options[1] = 0;
  if (with_undo) write_script_record_header(kRecordDeleteLayer, 0, 8);
}

void clear_current_selection(canvas* document, bool delete_floater, bool /*flag*/) {
  if (document == nullptr) return;
  ScriptRecordingHold hold;
  if (!delete_floater) {
    clear_command(false);
    return;
  }
  cruiser* f = document->current_floater;
  if (f == nullptr || (f->flags & kFloaterLocked) != 0) return;
  invalidate_layer(document, f);
  delete_layer(document, f, true);
  rebuild_channel_list(document);
  mark_document_changed(document);
  command_states_changed();
}

namespace {

// Moves the shape's path by a 16.16 offset and takes its bounds from the
// moved path.
void translate_shape_outline(shape* s, int32_t dx, int32_t dy) {
  ShapeKind& kind = shape_kind();
  if (!kind.translate_outline(s, dx, dy)) return;
  const IntRect b = kind.outline_bounds(s);
  // Bounds rounded outwards so that they still cover the path.
  s->bounds.left = int16_t(b.left >> 16);
  s->bounds.top = int16_t(b.top >> 16);
  s->bounds.right = int16_t((b.right + 0xFFFF) >> 16);
  s->bounds.bottom = int16_t((b.bottom + 0xFFFF) >> 16);
  s->origin_h = s->bounds.left;
  s->origin_v = s->bounds.top;
}

}  // namespace

void move_object_by(cruiser* object, int32_t a, int32_t b) {
  if (object != nullptr && object->kind == kFloaterShape)
    translate_shape_outline(static_cast<shape*>(object), a, b);
}

void offset_layer(cruiser* floater, int32_t dv, int32_t dh) {
  if (floater == nullptr) return;
  floater->origin_h = int16_t(floater->origin_h + dh);
  floater->origin_v = int16_t(floater->origin_v + dv);
  floater->bounds.left = int16_t(floater->bounds.left + dh);
  floater->bounds.right = int16_t(floater->bounds.right + dh);
  floater->bounds.top = int16_t(floater->bounds.top + dv);
  floater->bounds.bottom = int16_t(floater->bounds.bottom + dv);
  if (is_pixel_kind(floater)) {
    if (auto* l = dynamic_cast<layer*>(floater)) {
      // A wet layer's wet area is kept in plane coordinates: it moves with
      // the planes and needs no change here.
      fit_margin_layer(l);
      if (l->transform_state != 0) {
        l->transform.words[kDestX] += dh * 65536;
        l->transform.words[kDestY] += dv * 65536;
      }
      if (l->mask_entry != nullptr) {
        if (canvas* document = get_current_picture())
          copy_layer_mask_area(l, QDRect{0, 0, document->height, document->width}, false);
      }
    }
  }
  if (is_container(floater)) {
    ListLinks* head = child_list(floater);
    for (ListLinks* l = head->next; l != nullptr && l != head; l = l->next)
      offset_layer(floater_of(l), dv, dh);
  }
  if (floater->kind == kFloaterShape) {
    translate_shape_outline(static_cast<shape*>(floater), dh * 65536, dv * 65536);
  } else if (floater->kind == kFloaterText) {
    text_kind().offset_layout(static_cast<text_cruiser*>(floater),
                              LongPoint{dh * 65536, dv * 65536});
  }
}

void update_parent_group_bounds(cruiser* floater) {
  cruiser* holder = find_layer_parent(get_current_picture(), floater);
  if (holder != nullptr && holder != floater && holder->kind == kFloaterGroup)
    update_group_bounds(holder);
}

void reset_layer_selection_for_tests() {
  layer_selection_state() = LayerSelectionState{};
}
