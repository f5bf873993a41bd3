#include "app/document/layers/LayerStacking.h"

#include <cstring>
#include <new>
#include <string>

#include "app/document/layers/CommitCollapse.h"
#include "app/document/layers/Flatten.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/LayerQueries.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ClassicEffectSeams.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/MaterialSeams.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/LayerDrop.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/view/ViewState.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/modal_dialog.h"

using namespace bw::scriptcore;

namespace {

struct GroupMove {
  cruiser_group* group;
  void* view;
  undo_stack_entry* entry;
  QDRect bounds;
  bool bounds_set;
  bool moved;
  cruiser* place;
};

int move_step(cruiser* root, cruiser* f, int16_t, int16_t, void* extra) {
  if (f->selected == 0) return 1;
  auto* m = static_cast<GroupMove*>(extra);
  cruiser* previous = previous_floater(f, child_list(root));
  QDRect vb;
  if (floater_view_bounds(m->view, f, &vb)) qd_rect_union_into(&m->bounds, &m->bounds_set, vb);
  if (!m->moved) m->place = previous;
  if (m->entry != nullptr) {
    auto* record = new (std::nothrow) FloaterMoveRecord{{nullptr, nullptr}, f, previous};
    if (record == nullptr) return 0;  // what has moved stays moved
    list_insert_after(m->entry->floater_moves.previous, &record->link);
  }
  unlink_floater(f);
  append_child(m->group, f);
  m->moved = true;
  f->selected = 0;
  if (f->kind == kFloaterShape) shape_kind().deselect_points(static_cast<shape*>(f));
  return 1;
}

}  // namespace

cruiser* move_selected_into_group(cruiser_group* group, QDRect* bounds, bool* moved) {
  if (moved != nullptr) *moved = false;
  EditArea* view = current_edit_area();
  canvas* document = get_current_picture();
  if (view == nullptr || document == nullptr || group == nullptr) return nullptr;
  GroupMove m{group,        view,  dynamic_cast<undo_stack_entry*>(GetCurrentUndoRecord(document)),
              {0, 0, 0, 0}, false, false,
              nullptr};
  reset_floater_walk();
  walk_layers_indexed(document, move_step, 1, &m);
  if (moved != nullptr) *moved = m.moved;
  if (m.moved && bounds != nullptr) *bounds = m.bounds;
  return m.place;
}

namespace {

void record_header(int16_t type, int16_t flags) {
  write_script_record_header(type, flags, 8);
}

// Pushes an entry; false when a document that keeps undo could not make
// one (kAlertUndoFailed shown).
bool push_stacking_entry(canvas* document, int16_t kind, int16_t operation,
                         undo_stack_entry** out) {
  base_undo_stack_entry* entry = nullptr;
  const bool ok = push_layer_undo_entry(document, kind, operation, &entry);
  *out = dynamic_cast<undo_stack_entry*>(entry);
  return ok;
}

// Fills a move entry: the floater and the node before it.
void fill_move(undo_stack_entry* e, cruiser* f, ListLinks* head, bool up) {
  if (e == nullptr) return;
  e->held_floater = f;
  e->floater_place = f->link.previous;
  e->floater_link = f->link.previous != head ? floater_of(f->link.previous) : nullptr;
  e->option_a = up ? 1 : 0;
  e->option_b = 1;
}

enum class Move { kTop, kBottom, kUp, kDown };

bool stack_op(cruiser* f, Move how) {
  canvas* document = get_current_picture();
  if (document == nullptr || f == nullptr || f == document) return false;
  cruiser* owner = find_layer_parent(document, f);
  ListLinks* head = owner != nullptr ? child_list(owner) : nullptr;
  if (head == nullptr) return false;

  // The node F goes after.
  ListLinks* place = nullptr;
  switch (how) {
    case Move::kTop:
      place = head->previous;
      break;
    case Move::kBottom:
      place = head;
      break;
    case Move::kUp: {
      place = head->previous;
      for (ListLinks* l = f->link.next; l != head; l = l->next)
        if (floaters_overlap(f, floater_of(l))) {
          place = l;
          break;
        }
      break;
    }
    case Move::kDown: {
      place = head;
      for (ListLinks* l = f->link.previous; l != head; l = l->previous)
        if (floaters_overlap(f, floater_of(l))) {
          place = l->previous;
          break;
        }
      break;
    }
  }

  undo_stack_entry* e = nullptr;
  const bool top_bottom = how == Move::kTop || how == Move::kBottom;
  if (!push_stacking_entry(document, kUndoFloaterMoved,
                           top_bottom ? kRecordFloaterTopBottom : kRecordFloaterUpDown, &e))
    return false;
  fill_move(e, f, head, how == Move::kTop || how == Move::kUp);
  if (place != &f->link) {
    list_remove(&f->link);
    list_insert_after(place, &f->link);
  }
  invalidate_floater(get_current_picture(), f);
  notify_layers_changed();
  return true;
}

void stack_command(Move how, int16_t record, int16_t flag) {
  canvas* document = get_current_picture();
  if (document == nullptr || document->current_floater == nullptr) return;
  if (stack_op(document->current_floater, how)) record_header(record, flag);
}

// The group name template as a length-prefixed string.
std::string group_name_template() {
  TVXStringUTF8 text;
  if (!localized_string(248, 1, &text)) text.AssignUTF8("Group %d");
  std::string s = text.ToStdString();
  if (s.size() > 255) s.resize(255);
  return std::string(1, static_cast<char>(s.size())) + s;
}

bool any_floater_selected(cruiser* root) {
  bool found = false;
  walk_selected_layers(root, false, [&found](cruiser*) { found = true; });
  return found;
}

}  // namespace

bool floaters_overlap(const cruiser* a, const cruiser* b) {
  const QDRect& f = a->bounds;
  const QDRect& q = b->bounds;
  return f.left < q.right && f.top < q.bottom && f.right > q.left && f.bottom > q.top;
}

bool floater_to_front_op(cruiser* floater) {
  return stack_op(floater, Move::kTop);
}
bool floater_to_back_op(cruiser* floater) {
  return stack_op(floater, Move::kBottom);
}
bool floater_forward_op(cruiser* floater) {
  return stack_op(floater, Move::kUp);
}
bool floater_backward_op(cruiser* floater) {
  return stack_op(floater, Move::kDown);
}

void floater_to_front() {
  stack_command(Move::kTop, kRecordFloaterTopBottom, 1);
}
void floater_to_back() {
  stack_command(Move::kBottom, kRecordFloaterTopBottom, 0);
}
void floater_forward() {
  stack_command(Move::kUp, kRecordFloaterUpDown, 1);
}
void floater_backward() {
  stack_command(Move::kDown, kRecordFloaterUpDown, 0);
}

bool group_selected_floaters(bool undo_open) {
  canvas* document = get_current_picture();
  if (document == nullptr || !any_floater_selected(document)) return false;
  QDRect summary{0, 0, 0, 0};
  int16_t count = 0;
  cruiser* first = nullptr;
  if (!get_selected_floaters_bounds(&summary, &count, &first)) return false;

  cruiser_group* group = new_layer_group();
  if (group == nullptr) return false;
  group->selected = 1;
  group->expanded = 0;
  const std::string name_template = group_name_template();
  make_unique_layer_name(document, reinterpret_cast<const unsigned char*>(name_template.data()),
                         group->name);

  undo_stack_entry* e = nullptr;
  if (!undo_open && !push_stacking_entry(document, kUndoUngrouped, kRecordGroupItems, &e)) {
    release_cruiser(group);
    return false;
  }
  if (undo_open) e = dynamic_cast<undo_stack_entry*>(GetCurrentUndoRecord(document));

  apply_to_selected_layers([](cruiser* f) { invalidate_floater(get_current_picture(), f); });
  QDRect moved_bounds{0, 0, 0, 0};
  bool moved = false;
  cruiser* after = move_selected_into_group(group, &moved_bounds, &moved);
  if (!moved) {
    release_cruiser(group);
    return false;
  }
  // In the place of the first moved floater: after the floater that
  // preceded it, or at the bottom of the picture.
  list_insert_after(after != nullptr ? &after->link : &document->children, &group->link);

  if (e != nullptr) {
    e->floater_link = group;
    e->saved_bounds =
        document->current_floater != nullptr ? document->current_floater->bounds : QDRect{};
    e->option_a = 1;
    e->option_b = 1;
  }
  update_layer_commands(true);
  update_group_bounds(group);
  SetCurrentFloater(document, group);
  invalidate_floater(get_current_picture(), group);
  rebuild_channel_list();
  update_layer_commands(false);
  update_document_menus();
  return true;
}

LayerStackingFaults& layer_stacking_faults() {
  static LayerStackingFaults faults;
  return faults;
}

namespace {

// One child-move record of an Ungroup entry; null when memory is short (or
// a test says so).
FloaterMoveRecord* new_move_record() {
  LayerStackingFaults& faults = layer_stacking_faults();
  if (faults.move_records_before_failure >= 0 && faults.move_records_before_failure-- == 0)
    return nullptr;
  return new (std::nothrow) FloaterMoveRecord{};
}

}  // namespace

void ungroup_floater(cruiser* group) {
  canvas* document = get_current_picture();
  if (document == nullptr || group == nullptr || group->kind != kFloaterGroup) return;
  cruiser* owner = find_layer_parent(document, group);
  if (owner == nullptr) return;
  ListLinks* head = child_list(group);
  // Every child-move record is made before anything moves: a failure then
  // refuses the whole Ungroup, where one midway would leave the children
  // not yet moved inside a group that is no longer in the document.
  ListLinks records;
  list_init(&records);
  auto free_records = [&records] {
    while (!list_is_empty(&records)) {
      ListLinks* l = records.next;
      list_remove(l);
      delete reinterpret_cast<FloaterMoveRecord*>(l);
    }
  };
  if (document->undo_disabled == 0 && head != nullptr) {
    for (ListLinks* l = head->next; l != head; l = l->next) {
      FloaterMoveRecord* r = new_move_record();
      if (r == nullptr) {
        free_records();
        show_document_alert(kAlertOutOfMemory);
        return;
      }
      list_insert_after(records.previous, &r->link);
    }
  }
  invalidate_floater(get_current_picture(), group);
  ListLinks* place = group->link.previous;
  undo_stack_entry* e = nullptr;
  if (!push_stacking_entry(document, kUndoGrouped, kRecordGroupItems, &e)) {
    free_records();
    return;
  }
  if (e != nullptr) {
    e->held_floater = group;
    e->floater_place = place;
    e->floater_link = place != child_list(owner) ? floater_of(place) : nullptr;
    e->saved_bounds =
        document->current_floater != nullptr ? document->current_floater->bounds : QDRect{};
    e->option_a = 0;
    e->option_b = 1;
  }
  list_remove(&group->link);
  group->link.next = nullptr;
  group->link.previous = nullptr;
  while (head != nullptr && head->next != head) {
    cruiser* k = floater_of(head->next);
    if (e != nullptr && !list_is_empty(&records)) {
      auto* r = reinterpret_cast<FloaterMoveRecord*>(records.next);
      list_remove(&r->link);
      r->floater = k;
      r->previous = nullptr;
      r->parent = group;
      r->place = head;
      list_insert_after(e->floater_moves.previous, &r->link);
    }
    list_remove(&k->link);
    list_insert_after(place, &k->link);
    place = &k->link;
    if (k->kind == kFloaterGroup) update_group_bounds(k);
    SetCurrentFloater(document, k);
    invalidate_floater(get_current_picture(), k);
  }
  free_records();
  if (e == nullptr && (head == nullptr || head->next == head)) {
    // Undo is off for this document: nothing keeps the emptied group.
    if (document->current_floater == group) document->current_floater = nullptr;
    release_cruiser(group);
  }
  MarkDocumentChanged(document, true);
}

void ungroup_selected_floaters() {
  canvas* document = get_current_picture();
  if (document == nullptr || document->current_floater == nullptr) return;
  if (document_script_services().suspend_recording)
    document_script_services().suspend_recording(true);
  apply_to_selected_layers([](cruiser* f) { ungroup_floater(f); });
  rebuild_channel_list();
  update_layer_commands(true);
  if (document_script_services().suspend_recording)
    document_script_services().suspend_recording(false);
  update_document_menus();
}

void ungroup_command() {
  canvas* document = get_current_picture();
  if (document == nullptr || document->current_floater == nullptr) return;
  ungroup_selected_floaters();
  record_header(kRecordGroupItems, 0);
}

bool can_group_floaters() {
  if (get_current_picture() == nullptr) return false;
  QDRect bounds{0, 0, 0, 0};
  int16_t count = 0;
  cruiser* first = nullptr;
  get_selected_floaters_bounds(&bounds, &count, &first);
  return count > 1;
}

bool can_ungroup_floaters() {
  canvas* document = get_current_picture();
  if (document == nullptr || !any_floater_selected(document)) return false;
  ListLinks* head = &document->children;
  for (ListLinks* l = head->next; l != head; l = l->next) {
    cruiser* f = floater_of(l);
    if (f->kind == kFloaterGroup && f->selected != 0) return true;
  }
  return false;
}

void scroll_layer_list_to_current(canvas* document) {
  scroll_list_to_current(document);
}

void drop_and_select_command() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  if (!has_current_layer(document)) return;
  set_drop_with_mask(true);
  report_failure(drop_selected_layers(document, document->undo_disabled == 0));
  record_header(kRecordDropAndSelect, 0);
  set_drop_with_mask(false);
}

void drop_all_command() {
  if (get_current_picture() == nullptr) return;
  drop_all_layers();
  record_header(kRecordDropAll, 0);
}

void delete_layer_command(bool flag) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  if (!has_current_layer(document)) return;
  cruiser* f = document->current_floater;
  if (f == nullptr || (f->flags & kFloaterLocked) != 0) return;
  if (!flag && f->mask_entry != nullptr && is_layer_mask_selected(document)) {
    delete_current_layer_mask(document);
    return;
  }
  clear_current_selection(document, true, false);
  record_header(kRecordClearLayer, 1);
}

void toggle_layer_indicators_command() {
  set_show_layer_indicators(layer_switches().show_layer_indicators == 0);
}

void toggle_drop_with_mask_command() {
  set_drop_with_mask(layer_switches().drop_with_mask == 0);
}

int16_t add_floater_to_portfolio(canvas* document, cruiser* floater) {
  if (document == nullptr || floater == nullptr) return 0;
  if (!selected_layers_are_pixel_only(document)) {
    LayerStatistics stats{};
    get_layer_statistics(&stats);
    show_document_alert(stats.all_shapes ? kAlertPortfolioShapesOnly
                                         : kAlertPortfolioPixelLayersOnly);
    return 0;
  }
  const DocumentMaterialServices& materials = document_material_services();
  if (materials.get_image_portfolio == nullptr || materials.portfolio_add_floater == nullptr)
    return 0;
  // Without an open portfolio there is nowhere to store it: nothing is asked.
  void* portfolio = materials.get_image_portfolio();
  if (portfolio == nullptr) return 0;
  using bw::platform::DialogItem;
  using bw::platform::DialogItemKind;
  bw::platform::ModalDialog dialog;
  dialog.resource_id = 126;
  DialogItem name_item;
  name_item.number = 3;
  name_item.kind = DialogItemKind::kEditText;
  name_item.text = floater->name.ToStdString();
  name_item.select_text = true;
  dialog.items.push_back(name_item);
  set_document_cursor(kArrowCursor);
  menus_enabled_changed(false);
  std::string name;
  for (;;) {
    if (bw::platform::RunModalDialog(dialog) != bw::platform::ModalDialogResult::kConfirmed) {
      menus_enabled_changed(true);
      return 0;
    }
    name = dialog.Find(3)->text;
    if (name.empty()) continue;  // OK is not available without a name
    TVXStringUTF8 typed;
    typed.AssignUTF8(name.c_str());
    if (typed.Length() > 31) {
      show_document_alert(kAlertNameTooLong);
      continue;
    }
    break;
  }
  menus_enabled_changed(true);
  TVXStringUTF8 text;
  text.AssignUTF8(name.c_str());
  if (materials.portfolio_has_name && materials.portfolio_has_name(portfolio, text) &&
      run_caution_alert(kCautionReplacePortfolioItem) == 2)
    return 0;
  // Stored before it leaves the document, so that a failed store loses
  // nothing; the store's reason is told here, once.
  if (const Status stored = materials.portfolio_add_floater(portfolio, floater, text);
      !stored.ok()) {
    report_failure(stored);
    return 2;
  }
  // It leaves as Delete Layer takes a layer out: held by an undo entry, since
  // older entries may name it, and without a record of its own (storing in
  // the portfolio is not recorded).
  invalidate_layer(document, floater);
  {
    ScriptRecordingHold hold;
    delete_layer(document, floater, true);
  }
  rebuild_channel_list(document);
  mark_document_changed(document);
  image_portfolio_changed();
  return 1;
}

bool canvas_size_of_current_layer() {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  if (!has_current_layer(document)) return false;
  auto change = document_classic_effect_services().change_canvas_size;
  // A cancelled or refused change leaves the document as it was: it is not
  // marked changed.
  if (change == nullptr || !change(0)) return false;
  MarkDocumentChanged(document, true);
  layer_info_changed();
  return true;
}

const std::vector<LayerMenuCommand>& layer_menu_commands() {
  static const auto delete_layer = [] { delete_layer_command(false); };
  static const std::vector<LayerMenuCommand> table = {
      {"MenuLayers|Move_to_Top", 207, floater_to_front},
      {"MenuLayers|Move_to_Bottom", 206, floater_to_back},
      {"MenuLayers|Move_Up_One_Layer", 205, floater_forward},
      {"MenuLayers|Move_Down_One_Layer", 204, floater_backward},
      {"MenuLayers|Group", 151, group_command},
      {"MenuLayers|Ungroup", 609, ungroup_command},
      {"MenuLayers|Drop_and_Select", 115, drop_and_select_command},
      {"MenuLayers|Drop_All", 114, drop_all_command},
      {"MenuLayers|Delete_Layer", 98, delete_layer},
      {"MenuOther|Delete_Layer", 7777, delete_layer},
      {"MenuLayers|ShowHide_Layer_Indicators", 539, toggle_layer_indicators_command},
  };
  return table;
}

bool run_layer_menu_command(const std::string& key) {
  for (const LayerMenuCommand& c : layer_menu_commands()) {
    if (key == c.key) {
      c.run();
      return true;
    }
  }
  return false;
}
