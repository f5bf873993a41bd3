#include "app/document/layers/CommitCollapse.h"

#include <cstring>

#include "app/document/layers/Flatten.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/LayerFraming.h"
#include "app/document/layers/LayerQueries.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/layers/ReferenceLayers.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/GroupQueries.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/selection/LayerDrop.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/services/Status.h"

using namespace bw::scriptcore;

namespace {

undo_stack_entry* prepare(int16_t operation, canvas* document) {
  return prepare_undo(operation, document);
}

void write_native_header(int16_t type, int16_t flags, int32_t length) {
  write_script_record_header(type, flags, length);
}

// The container whose child list holds f (the picture at top level).
cruiser* holder_of(canvas* document, const cruiser* f) {
  return find_layer_parent(document, f);
}

// True when f lies anywhere inside container's subtree.
bool lies_inside(canvas* document, const cruiser* container, const cruiser* f) {
  for (cruiser* up = holder_of(document, f); up != nullptr && up != document;
       up = holder_of(document, up))
    if (up == container) return true;
  return false;
}

}  // namespace

void commit_current_layer() {
  canvas* document = get_current_picture();
  cruiser* f = document != nullptr ? document->current_floater : nullptr;
  if (f == nullptr) return;
  switch (f->kind) {
    case kFloaterPixel: {
      auto* l = dynamic_cast<layer*>(f);
      // A plain pixel layer has nothing to commit.
      if (l != nullptr && l->reference != 0 && l->reference_kind > 0) commit_transform_layer(l);
      return;
    }
    case kFloaterShape:
      commit_selected_shapes();
      return;
    case kFloaterPlugin:
      if (document_plugin_host_services().commit_dynamic_layers)
        document_plugin_host_services().commit_dynamic_layers(nullptr);
      return;
    case kFloaterWaterColour:
    case kFloaterLiquidInk: {
      prepare(kRecordCommitLayer, document);
      auto* l = dynamic_cast<layer*>(f);
      if (l == nullptr || !wet_layer_kind(f->kind).convert_to_pixels(l))
        show_document_alert(kAlertConversionFailed);
      return;
    }
    case kFloaterText:
      // The kind adds to the entry its caller prepared: without one its
      // records would go to the entry before.
      prepare(kRecordConvertTextLayer, document);
      text_kind().convert_to_pixels(f);
      return;
    default:
      return;
  }
}

bool group_and_record(bool undo_open) {
  const bool grouped = group_selected_floaters(undo_open);
  if (grouped && !undo_open && document_script_services().write_script_field)
    write_native_header(kRecordGroupItems, 1, 8);
  return grouped;
}

void group_command() {
  group_and_record(false);
}

bool collapse_layers(int16_t method, int16_t depth_method, bool keep, uint16_t opacity, bool full) {
  canvas* document = get_current_picture();
  if (document == nullptr || !has_current_layer(document)) return false;
  cruiser* current = document->current_floater;
  const int32_t selected = count_selected_floaters(document);

  if (selected == 1 && current != nullptr && current->kind == kFloaterGroup) {
    if (group_needs_conversion(current) && !confirm_collapse(current)) return false;
    prepare(kRecordCollapse, document);
    const Status collapsed =
        collapse_group_to_layer(current, method, depth_method, keep, opacity, full).status();
    report_unless_cancelled(collapsed);
    if (collapsed.ok() && document_script_services().write_script_field)
      write_native_header(kRecordCollapse, 0, 8);
    return collapsed.ok();
  }

  cruiser* last_selected = nullptr;
  bool needs_conversion = false;
  ListLinks* head = &document->children;
  for (ListLinks* l = head->next; l != head; l = l->next) {
    cruiser* f = floater_of(l);
    if (f->selected == 0) continue;
    last_selected = f;
    if (group_needs_conversion(f)) needs_conversion = true;
  }
  if (needs_conversion && !confirm_collapse(current)) return false;
  TVXStringUTF8 kept_name;
  const bool keep_name = last_selected != nullptr;
  if (keep_name) kept_name = last_selected->name;

  base_undo_stack_entry* entry = nullptr;
  if (!push_layer_undo_entry(document, kUndoUngrouped, kRecordCollapse, &entry)) return false;
  if (!group_and_record(true)) return false;
  cruiser* group = document->current_floater;
  if (group == nullptr || group->kind != kFloaterGroup) return false;
  const Result<layer*> result =
      collapse_group_to_layer(group, method, depth_method, keep, opacity, full);
  if (!result.ok()) {
    report_unless_cancelled(result.status());
    return false;
  }
  if (auto* e = dynamic_cast<undo_stack_entry*>(entry)) e->floater_link = document->current_floater;
  cruiser* now = document->current_floater;
  if (now != nullptr && now->selected != 0 && keep_name) now->name = kept_name;
  if (document_script_services().write_script_field) write_native_header(kRecordCollapse, 0, 8);
  return true;
}

cruiser* trim_current_layer() {
  EditArea* area = current_edit_area();
  canvas* document = get_current_picture();
  if (area == nullptr || document == nullptr || document->current_floater == nullptr)
    return nullptr;
  cruiser* f = document->current_floater;
  if (f->kind == kFloaterShape) return f;
  base_undo_stack_entry* entry = nullptr;
  if (!push_layer_undo_entry(document, kUndoWholePicture, kRecordTrim, &entry)) return nullptr;
  if (Status trimmed = trim_layer_to_content(document, f); !trimmed.ok()) {
    // What was cut goes back, and no undo step is left for it.
    undo_command(true);
    report_failure(trimmed);
    return nullptr;
  }
  if (document_script_services().write_script_field) write_native_header(kRecordTrim, 0, 8);
  return f;
}

bool can_drop_all_layers() {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  struct Found {
    bool locked = false;
  } found;
  walk_layers_indexed(
      document,
      [](cruiser*, cruiser* f, int16_t, int16_t, void* extra) -> int {
        auto* out = static_cast<Found*>(extra);
        if ((f->flags & kFloaterLocked) != 0 ||
            (f->kind == kFloaterGroup && group_has_locked_member(f))) {
          out->locked = true;
          return 1;
        }
        return 0;
      },
      0, &found);
  return !found.locked;
}

void drop_all_layers() {
  if (!can_drop_all_layers()) return;
  canvas* document = get_current_picture();
  report_failure(drop_all_layers(document, document->undo_disabled == 0));
  rebuild_channel_list();
  update_layer_commands(true);
  update_document_menus();
}

bool move_floater_after(cruiser* item, cruiser* destination) {
  canvas* document = get_current_picture();
  if (document == nullptr || item == nullptr || destination == nullptr) return false;
  if (item == document || destination == item) return false;
  cruiser* old_holder = holder_of(document, item);
  if (old_holder == nullptr) return false;
  if (destination != document &&
      (holder_of(document, destination) == nullptr || lies_inside(document, item, destination)))
    return false;

  base_undo_stack_entry* base = nullptr;
  if (!push_layer_undo_entry(document, kUndoFloaterMoved, kRecordFloaterMove, &base)) return false;
  if (auto* e = dynamic_cast<undo_stack_entry*>(base)) {
    e->held_floater = item;
    e->floater_place = item->link.previous;
    ListLinks* head = child_list(old_holder);
    e->floater_link = item->link.previous != head ? floater_of(item->link.previous) : nullptr;
  }

  unlink_floater(item);
  ListLinks* place = destination == document ? &document->children : &destination->link;
  list_insert_after(place, &item->link);

  cruiser* new_holder = holder_of(document, item);
  if (old_holder->kind == kFloaterGroup) update_group_bounds(old_holder);
  if (new_holder != old_holder && new_holder != nullptr && new_holder->kind == kFloaterGroup)
    update_group_bounds(new_holder);

  const QDRect old_area = old_holder != document ? old_holder->bounds : item->bounds;
  const QDRect new_area =
      new_holder != nullptr && new_holder != document ? new_holder->bounds : item->bounds;
  picture_rect_invalidated(document, qd_rect_union(old_area, new_area));
  // A dynamic layer renders from what lies below it, which the restack has
  // just changed over the moved floater.
  if (const auto dynamic = document_plugin_host_services().invalidate_dynamic_layers_in_rect)
    dynamic(document, item->bounds);
  mark_document_changed(document);
  update_document_menus();
  return true;
}

void record_floater_move(std::vector<uint8_t>* stream, const std::vector<uint8_t>& item_path,
                         const std::vector<uint8_t>& destination_path) {
  const auto item_size = static_cast<int32_t>(item_path.size());
  const auto to_size = static_cast<int32_t>(destination_path.size());
  const int32_t length = 16 + item_size + to_size;
  if (stream != nullptr) {
    append_record_int16(stream, kRecordFloaterMove);
    append_record_int16(stream, 0);
    append_record_int32(stream, length);
    append_record_int32(stream, item_size);
    append_record_int32(stream, to_size);
    stream->insert(stream->end(), item_path.begin(), item_path.end());
    stream->insert(stream->end(), destination_path.begin(), destination_path.end());
    return;
  }
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_native_header(kRecordFloaterMove, 0, length);
  write(&item_size, 4, 3);
  write(&to_size, 4, 3);
  if (item_size > 0) write(item_path.data(), item_size, 0);
  if (to_size > 0) write(destination_path.data(), to_size, 0);
}

void record_list_attributes(std::vector<uint8_t>* stream, const std::vector<uint8_t>& path,
                            bool expanded, bool visible) {
  const auto size = static_cast<int32_t>(path.size());
  const int32_t length = 14 + size;
  const uint8_t flags[2] = {static_cast<uint8_t>(expanded ? 1 : 0),
                            static_cast<uint8_t>(visible ? 1 : 0)};
  if (stream != nullptr) {
    append_record_int16(stream, kRecordFloaterListAttributes);
    append_record_int16(stream, 0);
    append_record_int32(stream, length);
    stream->insert(stream->end(), flags, flags + 2);
    append_record_int32(stream, size);
    stream->insert(stream->end(), path.begin(), path.end());
    return;
  }
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_native_header(kRecordFloaterListAttributes, 0, length);
  write(flags, 2, 0);
  write(&size, 4, 3);
  if (size > 0) write(path.data(), size, 0);
}
