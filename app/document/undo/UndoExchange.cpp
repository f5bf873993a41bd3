// The exchange of an undo entry by operation kind: one routine behind Undo
// and Redo that swaps the entry's state with the live document and leaves the
// entry holding what the document held.
#include <algorithm>
#include <utility>
#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/layers/ReferenceLayers.h"
#include "app/document/model/Annotations.h"
#include "app/document/model/CompositionGrids.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/MosaicEdit.h"
#include "app/document/model/TileRen.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/selection/FrisketRaster.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoInternal.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"
#include "rip/Tiles.h"
#include "rip/UndoTiles.h"

using namespace bw::scriptcore;

using namespace undo_detail;

namespace {

constexpr int32_t kDataSourceMasking = 193;
constexpr int32_t kDataSourceCompositeMethod = 186;
constexpr int32_t kDataSourceDepthMethod = 185;
constexpr int32_t kDataSourceDocumentGeometry = 356;
constexpr int32_t kDataSourceFloaterList = 192;

QDRect to_qd(const TileRect& t) {
  return QDRect{t.top, t.left, t.bottom, t.right};
}

void refresh_current(canvas* doc) {
  refresh_current_floater(doc);
}

void deselect_current_layer(canvas* doc) {
  deselect_layer(doc, false);
}

void notify(int32_t id) {
  notify_data_source_flag(id, false);
}

void publish(int32_t id, int32_t value) {
  set_data_source_value(id, value, false);
}

void update_enclosing_group(canvas* doc, cruiser* f) {
  if (doc == nullptr || f == nullptr) return;
  if (cruiser_group* g = find_floater_group(&doc->children, f)) update_group_bounds(g);
}

// The link a floater should follow: an exact place, or after `previous`, or
// at the front of the parent's list (the document's top list without one).
ListLinks* place_for(canvas* doc, ListLinks* place, cruiser* previous, cruiser* parent) {
  if (place != nullptr) return place;
  if (previous != nullptr) return &previous->link;
  if (parent != nullptr)
    if (ListLinks* l = child_list(parent)) return l;
  return &doc->children;
}

// Unlinks f and answers the link it followed.
ListLinks* take_out(cruiser* f) {
  if (f->link.next == nullptr) return nullptr;
  ListLinks* before = f->link.previous;
  list_remove(&f->link);
  f->link.next = nullptr;
  f->link.previous = nullptr;
  return before;
}

void put_after(ListLinks* place, cruiser* f) {
  if (place == nullptr || f == nullptr) return;
  if (f->link.next != nullptr) take_out(f);
  list_insert_after(place, &f->link);
}

void swap_tool_state(undo_stack_entry* e) {
  if (document_tool_services().get_tool_state == nullptr ||
      document_tool_services().set_tool_state == nullptr)
    return;
  uint32_t now[2];
  document_tool_services().get_tool_state(now);
  document_tool_services().set_tool_state(e->tool_state);
  e->tool_state[0] = now[0];
  e->tool_state[1] = now[1];
}

// --- Tile exchange of the saved planes ---

// The live plane a saved plane belongs to.
TilePictureRef* live_plane(undo_stack_entry* e, int i) {
  picture* t = e->target;
  switch (i) {
    case kSavedColour:
      return (e->mask_mode != 0 && e->mask_picture.IsValid()) ? &e->mask_picture : &t->colour_plane;
    case kSavedWet:
      return &t->wet_plane;
    case kSavedDepth:
      return &t->depth_plane;
    case kSavedWetPaint:
      return &t->wet_paint_plane;
    default:
      return &t->wet_paint_plane_2;
  }
}

bool plane_flag(const undo_stack_entry* e, int i) {
  switch (i) {
    case kSavedColour:
      return true;
    case kSavedWet:
      return e->has_wet != 0;
    case kSavedDepth:
      return e->has_depth != 0;
    case kSavedWetPaint:
      return e->has_wet_paint != 0;
    default:
      return e->has_wet_paint_2 != 0;
  }
}

QDRect exchange_plane_tiles(undo_stack_entry* e) {
  TileRect update{32767, 32767, -32767, -32767};
  for (int i = 0; i < kSavedPlaneCount; ++i) {
    if (!plane_flag(e, i) || !e->saved_planes[i].IsValid()) continue;
    TilePictureRef* live = live_plane(e, i);
    if (!live->IsValid()) continue;
    bool quarter = i == kSavedColour && live == &e->mask_picture;
    ExchangeSavedTiles(live->GetPicture(), e->saved_planes[i].GetPicture(), quarter, &update);
  }
  QDRect r = to_qd(update);
  return qd_rect_empty(r) ? QDRect{0, 0, 0, 0} : r;
}

// --- The selection exchange ---

// `mask_kept`: the mask's own tiles came back (or went) with the exchange,
// so the outlines are not drawn into it again.
void selection_exchange(undo_stack_entry* e, bool in_pixels, bool save_flags,
                        bool mask_kept = false) {
  canvas* doc = e->document;
  picture* target = e->target != nullptr ? e->target : doc;
  int16_t old_shown = e->saved_value_2, old_mode = e->saved_value_3;
  if (save_flags) {
    e->saved_value_2 = doc->marquee_shown;
    e->saved_value_3 = doc->selection_draw_mode;
    // A selection made from friskets has a marquee too: undone, it must
    // not leave one behind to keep the selection active.
    std::swap(e->saved_has_marquee, doc->has_marquee);
  }
  bool entry_had = !list_is_empty(&e->friskets);
  swap_lists(&e->friskets, &target->friskets);
  // A selection held by its mask alone, without outlines, is one again
  // when its mask comes back.
  const bool mask_only = mask_kept && !entry_had && old_mode != 0;
  if (!entry_had && !mask_only) {
    doc->selection_draw_mode = 0;
    doc->marquee_shown = 0;
    apply_frisket_draw_mode(doc, 0);
    return;
  }
  if (mask_kept) {
    if (mask_only) doc->selection_from_mask = 1;
  } else if (!in_pixels && (e->layer_entry == 0 || e->force_tiles != 0)) {
    render_friskets_to_mask(target);
  } else {
    doc->selection_from_mask = 1;
  }
  doc->selection_in_pixels = 0;
  if (old_mode == 0) {
    doc->selection_draw_mode = 0;
    apply_frisket_draw_mode(doc, 0);
  } else {
    selection_display_changed();
  }
  doc->marquee_shown = static_cast<uint8_t>(old_shown);
}

void swap_marquee(undo_stack_entry* e) {
  canvas* doc = e->document;
  if (!qd_rect_empty(e->saved_marquee)) {
    std::swap(e->saved_marquee, doc->marquee_rect);
  }
}

// --- The pixel exchange (the kinds of is_pixel_undo_kind) ---

void pixel_exchange(undo_stack_entry* e) {
  canvas* doc = e->document;
  if (doc == nullptr || e->target == nullptr) return;
  swap_marquee(e);
  if (!qd_rect_empty(e->saved_plane_rect)) std::swap(e->saved_plane_rect, doc->plane_rect);

  if (e->layer_entry == 0 || e->force_tiles != 0) {
    swap_tool_state(e);
    QDRect r = exchange_plane_tiles(e);
    if (e->layer_entry == 0 && e->mask_mode != 0 && !e->mask_picture.IsValid()) {
      // The selection lives in the canvas pixels and came back with them.
      if (!list_is_empty(&e->friskets)) selection_exchange(e, true, false);
      if (list_is_empty(&doc->friskets)) {
        doc->selection_in_pixels = 1;
        doc->selection_from_mask = 0;
      }
      int16_t old_mode = e->saved_value_3;
      e->saved_value_3 = doc->selection_draw_mode;
      if (old_mode != 0) {
        doc->selection_draw_mode = 2;
        apply_frisket_draw_mode(doc, 2);
      } else {
        doc->selection_draw_mode = 0;
        apply_frisket_draw_mode(doc, 0);
      }
      int16_t shown = doc->marquee_shown;
      doc->marquee_shown = static_cast<uint8_t>(e->saved_value_2);
      e->saved_value_2 = shown;
    }
    if (e->target != doc && !qd_rect_empty(r))
      r = qd_rect_offset(r, e->target->origin_h, e->target->origin_v);
    e->update_rect = r;
    return;
  }

  // A layer entry.
  picture* l = e->target;
  QDRect r{0, 0, 0, 0};
  if ((l->height == e->saved_height && l->width == e->saved_width) || e->mask_picture.IsValid()) {
    r = exchange_plane_tiles(e);
    if (!qd_rect_empty(r)) r = qd_rect_offset(r, l->origin_h, l->origin_v);
  } else {
    // The layer was resized meanwhile: the planes change places whole.
    for (int i = 0; i < kSavedPlaneCount; ++i) {
      if (!plane_flag(e, i) || !e->saved_planes[i].IsValid()) continue;
      TilePictureRef* live = live_plane(e, i);
      TilePictureRef held = *live;
      *live = e->saved_planes[i];
      e->saved_planes[i] = held;
    }
    std::swap(l->height, e->saved_height);
    std::swap(l->width, e->saved_width);
    std::swap(l->content_h, e->saved_content_h);
    std::swap(l->content_v, e->saved_content_v);
    r = QDRect{0, 0, std::max(l->height, e->saved_height), std::max(l->width, e->saved_width)};
    r = qd_rect_offset(r, l->origin_h, l->origin_v);
  }
  std::swap(l->origin_h, e->saved_origin_h);
  std::swap(l->origin_v, e->saved_origin_v);
  std::swap(l->bounds, e->saved_bounds);
  if (cruiser_group* g = find_floater_group(&doc->children, l)) update_group_bounds(g);
  e->update_rect = r;
}

// --- Floater kinds ---

void floater_out(undo_stack_entry* e) {  // kUndoFloaterAdded -> kUndoFloaterRemoved
  canvas* doc = e->document;
  cruiser* f = e->floater_link;
  if (doc == nullptr || f == nullptr) return;
  cruiser_group* group = find_floater_group(&doc->children, f);
  ListLinks* before = take_out(f);
  e->floater_place = before;
  e->floater_link = nullptr;
  // The predecessor as a floater when it is one of the same list.
  if (before != nullptr) {
    ListLinks* head = group != nullptr ? &group->children : &doc->children;
    if (before != head) e->floater_link = floater_of(before);
  }
  e->held_floater = f;
  e->option_a = doc->current_layer_options[0];
  e->option_b = doc->current_layer_options[1];
  doc->current_floater = group;
  if (group != nullptr) update_group_bounds(group);
  refresh_current(doc);
  e->kind = e->kind == kUndoPixelsFloaterAdded ? kUndoPixelsFloaterRemoved : kUndoFloaterRemoved;
}

void floater_in(undo_stack_entry* e) {  // kUndoFloaterRemoved -> kUndoFloaterAdded
  canvas* doc = e->document;
  cruiser* f = e->held_floater;
  if (doc == nullptr || f == nullptr) return;
  doc->current_floater = f;
  doc->current_layer_options[0] = e->option_a;
  doc->current_layer_options[1] = e->option_b;
  put_after(place_for(doc, e->floater_place, e->floater_link, nullptr), f);
  e->floater_link = f;
  e->held_floater = nullptr;
  e->floater_place = nullptr;
  update_enclosing_group(doc, f);
  refresh_current(doc);
  e->kind = e->kind == kUndoPixelsFloaterRemoved ? kUndoPixelsFloaterAdded : kUndoFloaterAdded;
}

void floater_moved(undo_stack_entry* e) {  // kUndoFloaterMoved
  canvas* doc = e->document;
  cruiser* f = e->held_floater;
  if (doc == nullptr || f == nullptr) return;
  ListLinks* target = place_for(doc, e->floater_place, e->floater_link, nullptr);
  ListLinks* before = take_out(f);
  put_after(target, f);
  e->floater_place = before;
  e->floater_link = nullptr;
  update_enclosing_group(doc, f);
  refresh_current(doc);
}

void floater_replaced(undo_stack_entry* e) {  // kUndoFloaterReplaced
  canvas* doc = e->document;
  cruiser* in_doc = e->floater_link;
  cruiser* held = e->held_floater;
  if (doc == nullptr || in_doc == nullptr || held == nullptr) return;
  ListLinks* place = take_out(in_doc);
  put_after(place, held);
  e->held_floater = in_doc;
  e->floater_link = held;
  if (doc->current_floater == in_doc) doc->current_floater = held;
  update_enclosing_group(doc, held);
  refresh_current(doc);
}

void apply_options_of(canvas* doc, cruiser* f) {
  auto* l = dynamic_cast<layer*>(f);
  if (l == nullptr || l->options_flag == 0) return;
  doc->current_layer_options[0] = l->masking_options[0];
  doc->current_layer_options[1] = l->masking_options[1];
}

FloaterMoveRecord* move_of(ListLinks* l) {
  return reinterpret_cast<FloaterMoveRecord*>(l);
}

void drop_exchange(undo_stack_entry* e) {  // kUndoDropped and kUndoLifted after the pixels
  canvas* doc = e->document;
  deselect_current_layer(doc);
  if (e->kind == kUndoLifted) {
    for (ListLinks* l = e->floater_moves.next; l != &e->floater_moves; l = l->next) {
      FloaterMoveRecord* m = move_of(l);
      if (m->floater == nullptr) continue;
      put_after(place_for(doc, m->place, m->previous, m->parent), m->floater);
      m->place = nullptr;
      m->floater->selected = 0;
    }
    if (e->floater_link != nullptr) {
      doc->current_floater = e->floater_link;
      apply_options_of(doc, e->floater_link);
    }
    refresh_current(doc);
    e->kind = kUndoDropped;
  } else {
    for (ListLinks* l = e->floater_moves.previous; l != &e->floater_moves; l = l->previous) {
      FloaterMoveRecord* m = move_of(l);
      if (m->floater == nullptr) continue;
      m->place = take_out(m->floater);
      list_insert_after(e->held_floaters.previous, &m->floater->link);
    }
    if (doc->current_floater != nullptr && doc->current_floater->link.next != nullptr) {
      // still in the document
    } else {
      doc->current_floater = nullptr;
    }
    refresh_current(doc);
    e->kind = kUndoLifted;
  }
}

void floaters_replaced(undo_stack_entry* e) {  // kUndoFloatersReplaced
  canvas* doc = e->document;
  for (ListLinks* l = e->floater_moves.next; l != &e->floater_moves; l = l->next) {
    FloaterMoveRecord* m = move_of(l);
    cruiser* held = m->floater;
    cruiser* other = m->previous;
    if (held == nullptr || other == nullptr) continue;
    take_out(held);  // out of held_floaters
    ListLinks* place = take_out(other);
    put_after(place, held);
    list_insert_after(e->held_floaters.previous, &other->link);
    if (doc->current_floater == other) doc->current_floater = held;
    m->floater = other;
    m->previous = held;
  }
  if (auto* t = dynamic_cast<cruiser*>(e->target); t != nullptr && t != doc) {
    if (t->kind == kFloaterGroup) update_group_bounds(t);
    doc->current_floater = t;
    apply_options_of(doc, t);
  }
  refresh_current(doc);
}

void group_exchange(undo_stack_entry* e) {  // kUndoGrouped and kUndoUngrouped
  canvas* doc = e->document;
  cruiser* group = e->held_floater != nullptr ? e->held_floater : e->floater_link;
  deselect_current_layer(doc);
  if (e->kind == kUndoGrouped) {
    for (ListLinks* l = e->floater_moves.previous; l != &e->floater_moves; l = l->previous) {
      FloaterMoveRecord* m = move_of(l);
      if (m->floater == nullptr) continue;
      ListLinks* target = place_for(doc, m->place, m->previous, m->parent ? m->parent : group);
      m->place = take_out(m->floater);
      put_after(target, m->floater);
      m->floater->selected = 0;
    }
    if (group != nullptr) {
      put_after(place_for(doc, e->floater_place,
                          e->floater_link != group ? e->floater_link : nullptr, nullptr),
                group);
      e->floater_place = nullptr;
      e->held_floater = nullptr;
      e->floater_link = group;
      update_group_bounds(group);
    }
    refresh_current(doc);
    e->kind = kUndoUngrouped;
  } else {
    if (group != nullptr) {
      e->floater_place = take_out(group);
      e->held_floater = group;
      e->floater_link = nullptr;
    }
    for (ListLinks* l = e->floater_moves.next; l != &e->floater_moves; l = l->next) {
      FloaterMoveRecord* m = move_of(l);
      if (m->floater == nullptr) continue;
      ListLinks* target = place_for(doc, m->place, m->previous, m->parent);
      m->place = take_out(m->floater);
      put_after(target, m->floater);
      m->floater->selected = 1;
    }
    if (doc->current_floater == group) doc->current_floater = nullptr;
    refresh_current(doc);
    e->kind = kUndoGrouped;
  }
}

void group_membership_exchange(undo_stack_entry* e) {  // kUndoIntoGroups and kUndoOutOfGroups
  canvas* doc = e->document;
  for (ListLinks* l = e->floater_moves.next; l != &e->floater_moves; l = l->next) {
    FloaterMoveRecord* m = move_of(l);
    cruiser* a = m->floater;
    cruiser* b = m->previous;
    if (a == nullptr || b == nullptr || a->link.next == nullptr || b->link.next == nullptr)
      continue;
    ListLinks* pa = take_out(a);
    ListLinks* pb = take_out(b);
    list_insert_after(pa, &b->link);
    list_insert_after(pb, &a->link);
  }
  cruiser* current = doc->current_floater;
  doc->current_floater = e->floater_link;
  e->floater_link = current;
  refresh_current(doc);
  e->kind = e->kind == kUndoIntoGroups ? kUndoOutOfGroups : kUndoIntoGroups;
}

// --- Single attributes ---

void layer_attributes(undo_stack_entry* e) {  // kUndoLayerAttributes
  canvas* doc = e->document;
  cruiser* f = e->floater_link;
  if (f == nullptr) return;
  int16_t dv = e->saved_height, dh = e->saved_width;
  if (dh != 0 || dv != 0) {
    offset_layer(f, -dv, -dh);
    e->saved_height = static_cast<int16_t>(-dv);
    e->saved_width = static_cast<int16_t>(-dh);
  }
  std::swap(f->name, e->saved_name);
  if (e->link_saved) {
    std::swap(f->url, e->saved_link);
    const uint32_t bits = f->flags & kFloaterMapBits;
    f->flags = (f->flags & ~kFloaterMapBits) | (e->saved_map_flags & kFloaterMapBits);
    e->saved_map_flags = bits;
  }
  if (TVXStringUTF8* second = floater_kind(f->kind).second_text(f)) {
    if (second->Length() == 0) {
      *second = e->saved_second_name;
      e->saved_second_name.Clear();
    } else {
      std::swap(*second, e->saved_second_name);
    }
  }
  if (auto* l = dynamic_cast<layer*>(f); l != nullptr && l->options_flag != 0) {
    uint8_t a = l->masking_options[0], b = l->masking_options[1];
    l->masking_options[0] = e->option_a != 0 ? 1 : 0;
    l->masking_options[1] = e->option_b != 0 ? 1 : 0;
    e->option_a = a != 0 ? 1 : 0;
    e->option_b = b != 0 ? 1 : 0;
  }
  update_enclosing_group(doc, f);
  rebuild_channel_list();
  update_layer_commands(true);
}

int32_t masking_value(const layer* l) {
  if (l->masking_options[1] == 0) return 0;
  return l->masking_options[0] != 0 ? 1 : 2;
}

void layer_masking(undo_stack_entry* e) {  // kUndoLayerMasking
  auto* l = dynamic_cast<layer*>(e->floater_link);
  if (l == nullptr) return;
  uint8_t a = l->masking_options[0], b = l->masking_options[1];
  l->masking_options[0] = e->saved_value_1 != 0 ? 1 : 0;
  l->masking_options[1] = e->saved_value_2 != 0 ? 1 : 0;
  e->saved_value_1 = a != 0 ? 1 : 0;
  e->saved_value_2 = b != 0 ? 1 : 0;
  publish(kDataSourceMasking, masking_value(l));
}

void layer_opacity(undo_stack_entry* e) {  // kUndoLayerOpacity
  auto* l = dynamic_cast<layer*>(e->floater_link);
  if (l == nullptr) return;
  uint16_t now = l->layer_opacity;
  l->layer_opacity = static_cast<uint16_t>(e->saved_value_1);
  e->saved_value_1 = static_cast<int16_t>(now);
  apply_exchanged_opacity(l);
}

void layer_feather(undo_stack_entry* e) {  // kUndoLayerFeather
  auto* p = dynamic_cast<picture*>(e->floater_link);
  if (p == nullptr) return;
  std::swap(p->feather, e->saved_word);
  set_floater_feather(p, p->feather, false);
}

void composite_method(undo_stack_entry* e) {  // kUndoCompositeMethod
  auto* l = dynamic_cast<layer*>(e->floater_link);
  if (l == nullptr) return;
  std::swap(l->composite_method, e->saved_value_1);
  std::swap(l->depth_method, e->saved_value_2);
  if (l->composite_method >= 0) publish(kDataSourceCompositeMethod, l->composite_method);
  if (l->depth_method >= 0) publish(kDataSourceDepthMethod, l->depth_method);
}

// --- Snapshots (kUndoWholePicture, kUndoResize, kUndoWholePicture2 and 3) ---

void swap_snapshot_item(UndoSnapshotItem* item) {
  if (item->channel != nullptr) {
    TilePictureRef* pic = channel_object_picture(item->channel);
    if (pic != nullptr) std::swap(*pic, item->planes[kSavedColour]);
    mask_channel* c = item->channel_geometry ? channel_from_object(item->channel) : nullptr;
    if (c != nullptr) {
      std::swap(c->width, item->channel_width);
      std::swap(c->height, item->channel_height);
      if (c->is_layer_mask != 0) {
        auto* mask = static_cast<LayerMask*>(c);
        std::swap(mask->layer_bounds, item->mask_layer_bounds);
        std::swap(mask->mask_rect, item->mask_rect);
      }
    }
    return;
  }
  picture* p = item->target;
  if (p == nullptr) return;
  TilePictureRef* live[kSavedPlaneCount] = {&p->colour_plane, &p->wet_plane, &p->depth_plane,
                                            &p->wet_paint_plane, &p->wet_paint_plane_2};
  for (int i = 0; i < kSavedPlaneCount; ++i) {
    std::swap(*live[i], item->planes[i]);
  }
  std::swap(p->height, item->height);
  std::swap(p->width, item->width);
  std::swap(p->content_h, item->content_h);
  std::swap(p->content_v, item->content_v);
  std::swap(p->origin_h, item->origin_h);
  std::swap(p->origin_v, item->origin_v);
  std::swap(p->bounds, item->bounds);
  std::swap(p->plane_rect, item->plane_rect);
  swap_lists(&p->friskets, &item->friskets);
  if (item->annotations_kept) swap_lists(&p->annotations, &item->annotations);
  if (auto* c = dynamic_cast<canvas*>(p); c != nullptr && item->view_kept)
    std::swap(c->picture_centre, item->view_centre);
  if (item->wet_area_kept && p->wet_paint_state != nullptr)
    std::swap(*p->wet_paint_state, item->wet_area);
  if (auto* c = dynamic_cast<canvas*>(p); c != nullptr && item->mosaic_kept) {
    swap_lists(&c->mosaic_lists[0], &item->mosaic[0]);
    swap_lists(&c->mosaic_lists[1], &item->mosaic[1]);
  }
  if (auto* c = dynamic_cast<canvas*>(p); c != nullptr && item->grids_kept) {
    std::swap(c->grid_settings, item->golden_grid);
    std::swap(layout_grid(c), item->layout_grid);
    std::swap(c->layout_grid_settings.enabled, item->layout_grid_enabled);
  }
}

// The tiles go back (or forward again) with a canvas that grew or shrank
// at its top or left.
void swap_mosaic_offset(undo_stack_entry* e) {
  if (e->document == nullptr) return;
  translate_mosaic(e->document, -e->mosaic_offset[0], -e->mosaic_offset[1]);
  e->mosaic_offset[0] = -e->mosaic_offset[0];
  e->mosaic_offset[1] = -e->mosaic_offset[1];
}

// Some exchanges replay their records newest first both ways and turn the
// list round for the next one. A move must turn round as well, or the redo
// would take the layers back the way the undo did.
void replay_change_records_both_ways(undo_stack_entry* e) {
  run_change_records(e, true);
  list_reverse(&e->change_records);
  for (ListLinks* l = e->change_records.next; l != &e->change_records; l = l->next) {
    UndoChangeRecord* r = record_of(l);
    if (r->record_kind != kRecordOffset && r->record_kind != kRecordMove) continue;
    auto* move = static_cast<UndoOffsetRecord*>(r);
    move->a = -move->a;
    move->b = -move->b;
  }
}

void snapshot_exchange(undo_stack_entry* e) {
  canvas* doc = e->document;
  bool view_moved = false;
  for (ListLinks* l = e->snapshots.next; l != &e->snapshots; l = l->next) {
    auto* item = reinterpret_cast<UndoSnapshotItem*>(l);
    swap_snapshot_item(item);
    view_moved = view_moved || item->view_kept;
  }
  swap_mosaic_offset(e);
  composition_grids_changed();
  if (!list_is_empty(&e->change_records) || !list_is_empty(&e->shape_outlines)) {
    replay_change_records_both_ways(e);
  }
  layer_thumbnails_invalidated(doc);
  notify(kDataSourceDocumentGeometry);
  if (view_moved) document_layout_changed(doc);
}

void update_all_group_bounds(ListLinks* head) {
  for (ListLinks* l = head->next; l != nullptr && l != head; l = l->next) {
    cruiser* f = floater_of(l);
    if (ListLinks* c = child_list(f); c != nullptr && !list_is_empty(c)) {
      update_all_group_bounds(c);
      if (f->kind == kFloaterGroup) update_group_bounds(f);
    }
  }
}

void resize_exchange(undo_stack_entry* e) {  // kUndoResize
  canvas* doc = e->document;
  for (ListLinks* l = e->snapshots.next; l != &e->snapshots; l = l->next) {
    auto* item = reinterpret_cast<UndoSnapshotItem*>(l);
    swap_snapshot_item(item);
    if (item->target != nullptr && item->target != doc && item->target->mask_entry != nullptr) {
      set_layer_needs_render(item->target, true);
    }
  }
  swap_shape_outlines(e);
  // A resized text layer keeps its old state as a change record.
  if (!list_is_empty(&e->change_records)) replay_change_records_both_ways(e);
  update_all_group_bounds(&doc->children);
  swap_mosaic_offset(e);
  std::swap(doc->resolution, e->saved_resolution);
  rebuild_channel_list();
  document_layout_changed(doc);
}

// --- Mosaic (kUndoMosaicLaid to kUndoGroutColour) ---

void mosaic_exchange(undo_stack_entry* e) {
  canvas* doc = e->document;
  QDRect r{0, 0, 0, 0};
  switch (e->kind) {
    case kUndoMosaicLaid:
      r = mosaic_unlink_records(doc, &e->mosaic_records);
      e->kind = kUndoMosaicErased;
      break;
    case kUndoMosaicErased:
      r = mosaic_relink_records(doc, &e->mosaic_records);
      e->kind = kUndoMosaicLaid;
      break;
    case kUndoMosaicColours:
      r = mosaic_swap_colours(doc, &e->mosaic_changes);
      break;
    case kUndoGroutColour: {
      auto word = static_cast<int32_t>(doc->paper_colour);
      doc->paper_colour = static_cast<uint32_t>(e->saved_word);
      e->saved_word = word;
      r = QDRect{0, 0, doc->height, doc->width};
      break;
    }
    default:
      break;
  }
  if (!qd_rect_empty(r)) {
    rerender_tiles(doc, r, false);
    mosaic_rect_changed(doc, r);
  }
}

// --- Channels and layer masks (kUndoChannelAdded to kUndoApplyLayerMask) ---

void channel_exchange(undo_stack_entry* e) {
  if (e->kind == kUndoChannelAdded) {
    if (e->channel_place != nullptr) {
      void* channel = e->channel_place;
      e->channel_place = unlink_channel_object(channel);
      e->held_channel = channel;
      e->kind = kUndoChannelRemoved;
    }
  } else if (e->held_channel != nullptr) {
    link_channel_object_after(e->channel_place, e->held_channel);
    e->channel_place = e->held_channel;
    e->held_channel = nullptr;
    e->kind = kUndoChannelAdded;
  }
  rebuild_channel_list();
}

void channel_attributes(undo_stack_entry*) {  // kUndoChannelAttributes
  rebuild_channel_list();
}

cruiser* mask_owner(undo_stack_entry* e) {
  return e->held_floater != nullptr ? e->held_floater : e->floater_link;
}

void attach_mask(cruiser* f, LayerMask* mask) {
  f->mask_entry = mask;
}

void layer_mask_exchange(undo_stack_entry* e) {  // kUndoLayerMaskAdded and kUndoLayerMaskRemoved
  cruiser* f = mask_owner(e);
  if (f == nullptr) return;
  if (e->kind == kUndoLayerMaskAdded) {
    e->layer_mask = f->mask_entry;
    f->mask_entry = nullptr;
    e->kind = kUndoLayerMaskRemoved;
  } else {
    attach_mask(f, e->layer_mask);
    e->layer_mask = nullptr;
    e->kind = kUndoLayerMaskAdded;
  }
  rebuild_channel_list();
}

void mask_transparency_exchange(
    undo_stack_entry* e) {  // kUndoMaskFromTransparency and kUndoTransparencyFromMask
  canvas* doc = e->document;
  auto* l = dynamic_cast<layer*>(e->held_floater);
  if (l == nullptr) return;
  if (e->kind == kUndoMaskFromTransparency) {
    // Redone inside an exchange: the operation must not push an entry of its
    // own (that would close this entry, empty the redo list in the middle of
    // Redo and, at a level limit of 1, delete this very entry).
    uint8_t disabled = doc != nullptr ? doc->undo_disabled : 0;
    if (doc != nullptr) doc->undo_disabled = 1;
    layer_mask_from_transparency(l);
    if (doc != nullptr) doc->undo_disabled = disabled;
    e->kind = kUndoTransparencyFromMask;
  } else {
    if (e->layer_mask != nullptr && e->layer_mask != l->mask_entry)
      delete_layer_mask_object(e->layer_mask);
    e->layer_mask = l->mask_entry;
    transparency_from_layer_mask(l);
    l->mask_entry = nullptr;
    e->kind = kUndoMaskFromTransparency;
  }
  rebuild_channel_list();
  update_layer_commands(true);
}

void apply_layer_mask_exchange(undo_stack_entry* e) {  // kUndoApplyLayerMask
  auto* l = dynamic_cast<layer*>(e->held_floater);
  if (l == nullptr) return;
  LayerMask* now = l->mask_entry;
  l->mask_entry = e->layer_mask;
  e->layer_mask = now;
  if (l->colour_plane.IsValid() && e->saved_layer_pixels.IsValid()) {
    TilePicture* a = l->colour_plane.GetPicture();
    TilePicture* b = e->saved_layer_pixels.GetPicture();
    int w = std::max(GetTilesAcross(a), GetTilesAcross(b)) * kTileSize;
    int h = std::max(GetTilesDown(a), GetTilesDown(b)) * kTileSize;
    w = std::min(w, std::min(GetTilesAcross(a), GetTilesAcross(b)) * kTileSize);
    h = std::min(h, std::min(GetTilesDown(a), GetTilesDown(b)) * kTileSize);
    std::vector<uint32_t> ra(static_cast<size_t>(w)), rb(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
      ReadPictureRow(a, y, 0, w, ra.data());
      ReadPictureRow(b, y, 0, w, rb.data());
      WritePictureRow(a, y, 0, w, rb.data());
      WritePictureRow(b, y, 0, w, ra.data());
    }
  }
  e->update_rect = l->bounds;
  MarkDocumentChanged(e->document, true);
}

// --- Change records ---

void planes_record_exchange(undo_stack_entry* e, UndoPlanesRecord* r) {
  auto* l = dynamic_cast<layer*>(r->object);
  if (l == nullptr) return;
  TilePictureRef* live[3] = {&l->colour_plane, &l->depth_plane, &l->wet_paint_plane};
  if (r->whole_planes == 0) {
    TileRect update{32767, 32767, -32767, -32767};
    for (int i = 0; i < 3; ++i)
      if (r->used[i] != 0 && live[i]->IsValid() && r->planes[i].IsValid())
        ExchangeSavedTiles(live[i]->GetPicture(), r->planes[i].GetPicture(), false, &update);
    QDRect u = to_qd(update);
    if (!qd_rect_empty(u)) {
      u = qd_rect_offset(u, l->origin_h, l->origin_v);
      e->update_rect = qd_rect_union(e->update_rect, u);
    }
    return;
  }
  for (int i = 0; i < 3; ++i) {
    if (r->used[i] == 0) continue;
    std::swap(*live[i], r->planes[i]);
  }
  std::swap(l->height, r->height);
  std::swap(l->width, r->width);
  std::swap(l->content_h, r->content_h);
  std::swap(l->content_v, r->content_v);
  std::swap(l->origin_h, r->origin_h);
  std::swap(l->origin_v, r->origin_v);
  std::swap(l->bounds, r->bounds);
  e->update_rect = qd_rect_union(e->update_rect, l->bounds);
  e->update_rect = qd_rect_union(e->update_rect, r->bounds);
  update_enclosing_group(e->document, l);
}

void apply_record(undo_stack_entry* e, UndoChangeRecord* rec, bool newest_first) {
  switch (rec->record_kind) {
    case kRecordInserted: {
      auto* r = static_cast<UndoListRecord*>(rec);
      queue* item = r->object;
      if (item == nullptr || item->link.next == nullptr) break;
      r->predecessor = item->link.previous;
      list_remove(&item->link);
      item->link.next = nullptr;
      item->link.previous = nullptr;
      r->record_kind = kRecordRemoved;
      break;
    }
    case kRecordRemoved: {
      auto* r = static_cast<UndoListRecord*>(rec);
      queue* item = r->object;
      if (item == nullptr || r->predecessor == nullptr || item->link.next != nullptr) break;
      list_insert_after(r->predecessor, &item->link);
      r->predecessor = nullptr;
      r->record_kind = kRecordInserted;
      break;
    }
    case kRecordAnnotationRemoval: {
      auto* r = static_cast<UndoAnnotationRecord*>(rec);
      PictureAnnotation* a = r->annotation;
      if (r->unlinked) {
        list_insert_after(r->predecessor, &a->link);
      } else {
        r->predecessor = a->link.previous;
        list_remove(&a->link);
        a->link.next = nullptr;
        a->link.previous = nullptr;
        // A label taken away again is no longer the one selected.
        if (selected_annotation().annotation == a) selected_annotation() = {};
      }
      r->unlinked = !r->unlinked;
      if (e->document != nullptr)
        picture_rect_invalidated(e->document,
                                 QDRect{0, 0, e->document->height, e->document->width});
      break;
    }
    case kRecordMoved: {
      auto* r = static_cast<UndoListRecord*>(rec);
      queue* item = r->object;
      if (item == nullptr || r->predecessor == nullptr || item->link.next == nullptr) break;
      ListLinks* now = item->link.previous;
      list_remove(&item->link);
      list_insert_after(r->predecessor, &item->link);
      r->predecessor = now;
      break;
    }
    case kRecordOffset: {
      auto* r = static_cast<UndoOffsetRecord*>(rec);
      auto* f = dynamic_cast<cruiser*>(r->object);
      if (f == nullptr) break;
      // Back the way the move went: a shape's path and a text layer's
      // layout with the bounds.
      offset_layer(f, newest_first ? -r->b : r->b, newest_first ? -r->a : r->a);
      break;
    }
    case kRecordMove: {
      auto* r = static_cast<UndoOffsetRecord*>(rec);
      auto* f = dynamic_cast<cruiser*>(r->object);
      if (f != nullptr) move_object_by(f, newest_first ? -r->a : r->a, newest_first ? -r->b : r->b);
      break;
    }
    case kRecordTransform: {
      auto* l = dynamic_cast<layer*>(rec->object);
      if (l != nullptr) swap_reference_transform(l, static_cast<UndoTransformRecord*>(rec));
      break;
    }
    case kRecordGroupBounds:
      if (auto* f = dynamic_cast<cruiser*>(rec->object)) update_group_bounds(f);
      break;
    case kRecordFloaterFlags: {
      auto* r = static_cast<UndoFlagsRecord*>(rec);
      if (auto* f = dynamic_cast<cruiser*>(r->object)) {
        const uint32_t now = f->flags & r->mask;
        f->flags = (f->flags & ~r->mask) | (r->bits & r->mask);
        r->bits = now;
        notify(kDataSourceFloaterList);  // the layer list shows the flags
      }
      break;
    }
    case kRecordLayerPlanes:
      planes_record_exchange(e, static_cast<UndoPlanesRecord*>(rec));
      break;
    case kRecordPlugin: {
      auto* r = static_cast<UndoPluginRecord*>(rec);
      auto* f = dynamic_cast<cruiser*>(r->object);
      if (f == nullptr) break;
      if (r->handle_1 != nullptr) plugin_layer_kind().swap_data_handle(f, &r->handle_1);
      if (r->refresh != 0) e->refresh_through_dynamic_layer = 1;
      if (r->handle_2 != nullptr || r->handle_1 != nullptr)
        plugin_layer_kind().notify_undo(r, newest_first ? 0 : 1);
      break;
    }
    case kRecordTextInserted: {
      auto* r = static_cast<UndoTextRecord*>(rec);
      auto* t = dynamic_cast<text_cruiser*>(r->object);
      int32_t end = r->position + static_cast<int32_t>(r->text.Length());
      if (t != nullptr) text_kind().delete_text(t, r->position, end);
      r->end = end;
      r->record_kind = kRecordTextDeleted;
      break;
    }
    case kRecordTextDeleted: {
      auto* r = static_cast<UndoTextRecord*>(rec);
      auto* t = dynamic_cast<text_cruiser*>(r->object);
      if (t != nullptr) text_kind().insert_text(t, r->position, r->text);
      r->end = -1;
      r->record_kind = kRecordTextInserted;
      break;
    }
    case kRecordTextState:
    case kRecordTextStyle: {
      auto* r = static_cast<UndoTextBlockRecord*>(rec);
      auto* t = dynamic_cast<text_cruiser*>(r->object);
      if (t == nullptr || r->block == nullptr) break;
      if (rec->record_kind == kRecordTextState) text_kind().swap_state(t, r->block);
      if (rec->record_kind == kRecordTextStyle) text_kind().swap_style(t, r->block);
      text_layer_state_exchanged(t);
      break;
    }
    default:
      break;
  }
}

// Kinds 30 and 31: records, the current floater, the selection.
void prepared_exchange(undo_stack_entry* e) {
  canvas* doc = e->document;
  bool newest_first = e->kind == kUndoPrepared;
  run_change_records(e, newest_first);
  if (e->command_id == kRecordCanvasRotate || e->command_id == kRecordFlipVertical ||
      e->command_id == kRecordFlipHorizontal)
    list_reverse(&e->change_records);
  if (doc == nullptr) return;
  // Taken before the deselect below, which leaves no floater current.
  cruiser* was = doc->current_floater;
  canvas* current = get_current_picture();
  if (current == nullptr || current->current_floater == nullptr ||
      current->current_floater->kind != kFloaterText)
    deselect_all_floaters();
  cruiser* now = e->floater_link;
  doc->current_floater = now;
  e->floater_link = was;
  if (was != nullptr && now != nullptr && e->command_id != kRecordScaleSelection)
    std::swap(was->mask_entry, now->mask_entry);
  if (now != nullptr && now->kind == kFloaterGroup) update_group_bounds(now);
  update_layer_commands(true);
  e->kind = newest_first ? kUndoPreparedRedone : kUndoPrepared;
  rebuild_channel_list();
  if (!list_is_empty(&e->friskets)) selection_exchange(e, e->mask_mode != 0, true);
}

}  // namespace

namespace undo_detail {

void swap_shape_outlines(undo_stack_entry* e) {
  bool swapped = false;
  for (ListLinks* l = e->shape_outlines.next; l != &e->shape_outlines; l = l->next) {
    auto* item = reinterpret_cast<UndoShapeItem*>(l);
    if (item->target != nullptr && item->data != nullptr) {
      shape_kind().swap_outline(item->target, item->data);
      swapped = true;
    }
  }
  // A group's bounds are the union of its members': an outline put back
  // inside a group leaves them as the edit left them unless they are
  // computed again (the entry does not say which groups held the shapes).
  if (!swapped || e->document == nullptr) return;
  ListLinks* head = child_list(e->document);
  for (ListLinks* l = head->next; l != nullptr && l != head; l = l->next)
    if (cruiser* f = floater_of(l); f->kind == kFloaterGroup) update_group_bounds(f);
}

void run_change_records(undo_stack_entry* e, bool newest_first) {
  swap_shape_outlines(e);
  ListLinks* head = &e->change_records;
  if (newest_first) {
    for (ListLinks* l = head->previous; l != head;) {
      ListLinks* prev = l->previous;
      apply_record(e, record_of(l), true);
      l = prev;
    }
  } else {
    for (ListLinks* l = head->next; l != head;) {
      ListLinks* next = l->next;
      apply_record(e, record_of(l), false);
      l = next;
    }
  }
}

}  // namespace undo_detail

void undo_stack_entry::exchange() {
  set_document_cursor(kBusyCursor);
  // Tiles still shared with the live planes are settled first.
  close();
  canvas* doc = document;
  switch (kind) {
    case kUndoPixels:
    case kUndoMosaicInit:
      pixel_exchange(this);
      if (kind == kUndoPixels &&
          (command_id == kRecordFlipVertical || command_id == kRecordFlipHorizontal)) {
        replay_change_records_both_ways(this);
      }
      break;
    case kUndoSelection: {
      if (doc == nullptr) break;
      const bool mask_kept = saved_planes[kSavedColour].IsValid();
      if (mask_kept) exchange_plane_tiles(this);
      selection_exchange(this, false, true, mask_kept);
      swap_marquee(this);
      // The ants follow the mask the exchange gave back.
      if (doc->has_marquee != 0 && (target == nullptr || target == doc))
        update_marquee_bounds(doc, nullptr);
      break;
    }
    case kUndoFloaterAdded:
      floater_out(this);
      break;
    case kUndoFloaterRemoved:
      floater_in(this);
      break;
    case kUndoFloaterMoved:
      floater_moved(this);
      break;
    case kUndoPixelsFloaterAdded: {
      pixel_exchange(this);
      floater_out(this);
      canvas* current = get_current_picture();
      if (current != nullptr && current->mask_rows == 0 &&
          (current->selection_in_pixels != 0 || current->selection_from_mask != 0)) {
        if (current->marquee_shown != 0) current->marquee_rect = current->plane_rect;
        // Mode 2 paints inside: the brush engine reads draw_inside with it.
        current->selection_draw_mode = 2;
        current->draw_inside = 1;
      }
      break;
    }
    case kUndoPixelsFloaterRemoved:
      pixel_exchange(this);
      floater_in(this);
      break;
    case kUndoFloaterReplaced:
      floater_replaced(this);
      break;
    case kUndoDropped:
    case kUndoLifted:
      pixel_exchange(this);
      drop_exchange(this);
      break;
    case kUndoFloatersReplaced:
      floaters_replaced(this);
      break;
    case kUndoGrouped:
    case kUndoUngrouped:
      group_exchange(this);
      break;
    case kUndoIntoGroups:
    case kUndoOutOfGroups:
      group_membership_exchange(this);
      break;
    case kUndoLayerAttributes:
      layer_attributes(this);
      break;
    case kUndoLayerMasking:
      layer_masking(this);
      break;
    case kUndoLayerOpacity:
      layer_opacity(this);
      break;
    case kUndoLayerFeather:
      layer_feather(this);
      break;
    case kUndoCompositeMethod:
      composite_method(this);
      break;
    case kUndoWholePicture:
    case kUndoWholePicture2:
    case kUndoWholePicture3:
      snapshot_exchange(this);
      break;
    case kUndoResize:
      resize_exchange(this);
      break;
    case kUndoResolution:
      if (doc == nullptr) break;
      std::swap(doc->resolution, saved_resolution);
      notify(kDataSourceDocumentGeometry);
      break;
    case kUndoMosaicLaid:
    case kUndoMosaicErased:
    case kUndoMosaicColours:
    case kUndoGroutColour:
      mosaic_exchange(this);
      break;
    case kUndoPrepared:
    case kUndoPreparedRedone:
      prepared_exchange(this);
      break;
    case kUndoShapeAttributes:
      for (ListLinks* l = shape_attributes.next; l != &shape_attributes; l = l->next) {
        auto* item = reinterpret_cast<UndoShapeItem*>(l);
        if (item->target != nullptr && item->data != nullptr)
          shape_kind().swap_attributes(item->target, item->data);
      }
      rebuild_channel_list();
      update_layer_commands(true);
      break;
    case kUndoChannelAdded:
    case kUndoChannelRemoved:
      channel_exchange(this);
      break;
    case kUndoChannelAttributes:
      channel_attributes(this);
      break;
    case kUndoLayerMaskAdded:
    case kUndoLayerMaskRemoved:
      layer_mask_exchange(this);
      break;
    case kUndoMaskFromTransparency:
    case kUndoTransparencyFromMask:
      mask_transparency_exchange(this);
      break;
    case kUndoApplyLayerMask:
      apply_layer_mask_exchange(this);
      break;
    default:
      break;  // kUndoNothing and any other number: nothing
  }
}
