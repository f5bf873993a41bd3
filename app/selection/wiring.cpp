#include "app/selection/wiring.h"

#include "BrushEngine/Source/DabMethodTable.h"
#include "BrushEngine/Source/Nozzles.h"
#include "BrushEngine/Source/PaintTargets.h"
#include "BrushEngine/Source/TexturedTriangles.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/SelectionSeams.h"
#include "app/document/view/ViewDraw.h"
#include "app/fileio/NativeRecordHooks.h"
#include "app/selection/ChannelDisplay.h"
#include "app/selection/Frisket.h"
#include "app/selection/FrisketGeometry.h"
#include "app/selection/FrisketOutline.h"
#include "app/selection/FrisketRaster.h"
#include "app/selection/FrisketWalks.h"
#include "app/selection/LayerMasks.h"
#include "app/selection/MaskChannels.h"
#include "app/selection/NativeMaskRecords.h"
#include "app/selection/QzktBlock.h"
#include "app/selection/SelectionQueries.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/StrokeSelection.h"
#include "platform/seams.h"

namespace {

// Copies of the document's selected friskets: a top-level frisket that is
// selected, or a group holding a selected member, goes whole.
bool copy_selected_friskets(picture* copy, canvas* document) {
  if (copy == nullptr || document == nullptr) return false;
  ListLinks chosen;
  list_init(&chosen);
  for (ListLinks* l = document->friskets.next; l != &document->friskets; l = l->next) {
    const frisket* f = frisket_of(l);
    if (!frisket_in_selection(f)) continue;
    frisket* c = copy_frisket(f);
    if (c == nullptr) {
      free_frisket_list(&chosen);
      return false;
    }
    append_frisket(&chosen, c);
  }
  while (!list_is_empty(&chosen)) {
    ListLinks* l = chosen.next;
    list_remove(l);
    list_insert_after(copy->friskets.previous, l);
  }
  return true;
}

// The byte plane of a channel entry of kind 2, 3 or 4.
TilePicture* entry_plane(const channel_entry* e) {
  if (e == nullptr || e->mask == nullptr) return nullptr;
  if (e->kind == kChannelLayerMask) return static_cast<LayerMask*>(e->mask)->plane.GetPicture();
  if (e->kind == kChannelMask || e->kind == kChannelLayerBound2)
    return static_cast<mask_channel*>(e->mask)->plane.GetPicture();
  return nullptr;
}

int16_t selected_kind(canvas* document) {
  const channel_entry* e = selected_channel_entry(document);
  return e != nullptr ? e->kind : int16_t(kChannelCanvas);
}

}  // namespace

void install_selection_services() {
  // The friskets a native document keeps for each layer: all of them, curved
  // ones by their control points.
  NativeSelectionRecordServices records;
  records.pack_friskets = [](picture* p) -> std::vector<uint8_t> {
    if (p == nullptr || list_is_empty(&p->friskets)) return {};
    std::optional<QzktBlock> block = pack_frisket_list(&p->friskets, 0, true);
    return block ? block->stored() : std::vector<uint8_t>{};
  };
  records.read_friskets = [](picture* p, const std::vector<uint8_t>& stored) {
    return p != nullptr &&
           read_qzkt_paths(&p->friskets, QzktBlock::from_stored(stored), true, nullptr);
  };
  // Its mask channels and layer mask.
  fill_native_mask_record_services(&records);
  bw::seams::install(records);

  bw::seams::register_table<SelectionEffectServices>("SelectionEffectServices", "fxclassic");
  bw::seams::register_table<LayerMaskHostServices>("LayerMaskHostServices", "pluginhost");
  // The document's selection tables: their frisket members are filled here;
  // masks, channels and rendering come with the rest of the area, which is
  // therefore not marked wired yet.
  DocumentSelectionServices document;
  document.has_selected_frisket_with_points = [](picture* l) {
    return l != nullptr && has_selected_frisket_with_points(&l->friskets);
  };
  document.free_frisket_list = [](picture* p) {
    if (p != nullptr) free_frisket_list(&p->friskets);
  };
  document.translate_selected_friskets = [](picture* p, int32_t dh, int32_t dv) {
    if (p != nullptr) translate_selected_friskets(&p->friskets, LongPoint{dh, dv});
  };
  document.copy_frisket_list = [](picture* copy, const picture* source) {
    return copy != nullptr && source != nullptr &&
           copy_frisket_list(&copy->friskets, &source->friskets);
  };
  document.floater_has_active_frisket = [](cruiser* floater) {
    auto* p = dynamic_cast<picture*>(floater);
    return p != nullptr && has_active_frisket(&p->friskets);
  };
  document.copy_selected_friskets = &copy_selected_friskets;
  document.transform_frisket_points = &transform_frisket_points;
  document.add_outline_frisket = [](picture* l, const LongPoint points[5],
                                    const TVXStringUTF8& name) {
    add_outline_frisket(l, points, name);
  };
  document.render_friskets_to_mask = [](cruiser* floater, const QDRect&) {
    if (auto* p = dynamic_cast<picture*>(floater)) render_friskets_to_mask(p, &p->friskets);
  };
  // Mask channels and the channel list.
  document.new_first_channel = [](canvas* c, const TVXStringUTF8& name) {
    channel_entry* e = new_channel_entry(c, nullptr, kChannelCanvas, name, nullptr);
    if (e != nullptr) select_channel(c, e);
    return e != nullptr;
  };
  document.free_channel_list = &free_channel_list;
  document.rebuild_channel_list = [] { rebuild_channel_list(get_current_picture()); };
  document.mask_channel_plane = [](picture* p) -> TilePicture* {
    if (p == nullptr || p->channels.next == nullptr || list_is_empty(&p->channels)) return nullptr;
    return mask_channel_of(p->channels.next)->plane.GetPicture();
  };
  // Layer masks.
  document.release_layer_mask = [](cruiser* floater) {
    if (auto* l = dynamic_cast<layer*>(floater)) {
      free_layer_mask(l);
    } else if (floater != nullptr) {
      delete_layer_mask_object(static_cast<LayerMask*>(floater->mask_entry));
      floater->mask_entry = nullptr;
    }
  };
  document.copy_layer_mask_to = [](cruiser* source, cruiser* copy, const QDRect& clip) {
    copy_layer_mask_to(dynamic_cast<layer*>(source), dynamic_cast<layer*>(copy), clip);
  };
  // A document has a current layer when one of its layers is current (the
  // canvas itself is current otherwise).
  document.has_current_layer = [](canvas* document) {
    return document != nullptr && document->current_floater != nullptr;
  };
  // The selection as other areas ask about it (New Layer's area, the
  // script player's requirements, a recording's reference rectangle).
  document.has_active_selection = [](canvas* document, bool* floating) {
    return document_has_active_selection(document, floating);
  };
  document.selection_bounds = &document_selection_bounds;
  document.is_layer_mask_selected = [](canvas* document) {
    return document != nullptr &&
           is_layer_mask_selected(document, dynamic_cast<layer*>(document->current_floater));
  };
  document.delete_current_layer_mask = [](canvas* document) {
    delete_current_layer_mask(document);
  };
  document.copy_layer_mask_area = [](layer* l, const QDRect& area) {
    copy_layer_mask_area(l, area, false);
  };
  document.current_channel_kind = [](canvas* document) -> int16_t {
    channel_entry* e = selected_channel_entry(document);
    return e != nullptr ? e->kind : int16_t(kChannelCanvas);
  };
  // Clear with a channel current clears only that channel (to 255).
  document.clear_current_channel = [](canvas* document, const QDRect& rect) {
    channel_entry* e = selected_channel_entry(document);
    if (e == nullptr || e->mask == nullptr) return;
    if (e->kind == kChannelLayerMask) {
      auto* m = static_cast<LayerMask*>(e->mask);
      const QDRect o = channel_origin(m);
      fill_channel_rect(m, QDRect{int16_t(rect.top - o.top), int16_t(rect.left - o.left),
                                  int16_t(rect.bottom - o.top), int16_t(rect.right - o.left)});
    } else if (e->kind == kChannelMask || e->kind == kChannelLayerBound2) {
      fill_channel_rect(static_cast<mask_channel*>(e->mask), rect);
    }
    inval_picture_rect(document, rect);
  };
  document.restore_friskets_into_selection = [](cruiser* floater) {
    if (auto* p = dynamic_cast<picture*>(floater)) restore_friskets_into_selection(p);
  };
  bw::seams::install(document);

  // The compositor reads an enabled layer mask straight from its plane.
  DisplaySelectionServices display;
  display.layer_mask = [](const cruiser* floater, LayerMaskPlane* out) {
    auto* m = floater != nullptr ? static_cast<LayerMask*>(floater->mask_entry) : nullptr;
    if (m == nullptr || m->enabled == 0 || !m->plane.IsValid() || out == nullptr) return false;
    const QDRect r = channel_origin(m);
    *out = LayerMaskPlane{m->plane.GetPicture(), r.left, r.top};
    return true;
  };
  // Every reader of the current channel's kind takes the channel list's
  // numbering: 0 composite, 1 layer transparency, 2 mask channel, 3 layer
  // channel, 4 layer mask.
  display.current_channel_kind = [] { return selected_kind(get_current_picture()); };
  display.channel_value_wrapped = [](picture* l, int16_t x, int16_t y) -> uint32_t {
    channel_entry* e = selected_channel_entry(get_current_picture());
    if (e == nullptr || e->mask == nullptr || l == nullptr) return 0;
    if (e->kind == kChannelLayerMask)
      return uint32_t(layer_mask_value(static_cast<LayerMask*>(e->mask), x + l->bounds.left,
                                       y + l->bounds.top))
             << 24;
    if (e->kind != kChannelMask && e->kind != kChannelLayerBound2) return 0;
    return uint32_t(get_channel_value_wrapped(l, static_cast<mask_channel*>(e->mask), x, y)) << 24;
  };
  // The view's drawing of channels and layer masks.
  display.channel_entry = [](const LayerMask* entry, ChannelEntryView* out) {
    mask_channel* c = display_channel(entry);
    if (c == nullptr || out == nullptr || !c->plane.IsValid()) return false;
    out->plane = c->plane.GetPicture();
    out->visible = c->visible;
    out->applies = c->is_layer_mask ? static_cast<const LayerMask*>(c)->enabled : uint8_t(0);
    out->opacity = c->opacity;
    out->colour = c->colour;
    return true;
  };
  display.set_channel_owner = [](LayerMask* entry, cruiser* owner) {
    if (mask_channel* c = display_channel(entry)) c->owner = dynamic_cast<picture*>(owner);
  };
  display.active_layer_mask = [](const cruiser* f) {
    return display_handle(get_active_layer_mask(f));
  };
  display.has_visible_layer_mask = [](const canvas* c) { return picture_shows_layer_mask(c); };
  display.selected_channel = [](const canvas* c) -> LayerMask* {
    const ChannelSelection* s = c != nullptr ? c->channel_selection : nullptr;
    const channel_entry* e = s != nullptr ? s->selected : nullptr;
    if (e == nullptr || e->mask == nullptr) return nullptr;
    if (e->kind == kChannelLayerMask) return static_cast<LayerMask*>(e->mask);
    if (e->kind == kChannelMask || e->kind == kChannelLayerBound2)
      return display_handle(static_cast<mask_channel*>(e->mask));
    return nullptr;
  };
  display.next_channel = [](const picture* p, LayerMask* after) -> LayerMask* {
    if (p == nullptr) return nullptr;
    const ListLinks* head = &p->channels;
    const ListLinks* next = after != nullptr ? display_channel(after)->next : head->next;
    return next == head || next == nullptr
               ? nullptr
               : display_handle(mask_channel_of(const_cast<ListLinks*>(next)));
  };
  display.mask_recorded_rect = [](const LayerMask* entry, QDRect* out) {
    const mask_channel* c = display_channel(entry);
    if (c == nullptr || !c->is_layer_mask || out == nullptr) return false;
    *out = static_cast<const LayerMask*>(c)->layer_bounds;
    return true;
  };
  display.copy_layer_mask_area = [](cruiser* f, const QDRect& bounds, bool force) {
    auto* l = dynamic_cast<layer*>(f);
    if (l == nullptr) return;
    if (l->mask_entry != nullptr) copy_layer_mask_area(l, bounds, force);
    l->mask_area_synced = 1;
  };
  bw::seams::install(display);

  bw::seams::install(
      channel_kind_services{[] { return int8_t(selected_kind(get_current_picture())); }});
  bw::seams::install(
      nozzle_services{[](canvas* front) { return entry_plane(selected_channel_entry(front)); }});
  // The stroke-selection command strokes the selected paths.
  StrokeSelectionServices stroke_selection;
  stroke_selection.has_outline = [](canvas* document) {
    return document != nullptr && has_selected_outline(&document->friskets);
  };
  stroke_selection.for_each_selected_polyline = [](canvas* document, OutlinePolylineFn fn,
                                                   void* context) {
    if (document != nullptr) for_each_selected_outline(&document->friskets, fn, context);
  };
  bw::seams::install(stroke_selection);
  BrushToolChannelServices brush_tool_channels;
  brush_tool_channels.current_channel_entry_kind = [](bool* hidden) -> int16_t {
    canvas* document = get_current_picture();
    channel_entry* e = selected_channel_entry(document);
    if (hidden != nullptr) *hidden = e != nullptr && !channel_entry_visible(document, e);
    return e != nullptr ? e->kind : int16_t(kChannelCanvas);
  };
  brush_tool_channels.current_channel_entry = [](canvas* document) -> void* {
    channel_entry* e = selected_channel_entry(document);
    return e != nullptr ? static_cast<channel_object*>(e) : nullptr;
  };
  brush_tool_channels.paint_origin_h = &paint_origin_h;
  brush_tool_channels.paint_origin_v = &paint_origin_v;
  bw::seams::install(brush_tool_channels);
  // The engine holds channel entries as channel_object pointers.
  paint_target_services targets;
  targets.channel_kind = [](const void* o) -> int8_t {
    auto* c = static_cast<const channel_object*>(o);
    return c != nullptr && c->is_entry ? static_cast<const channel_entry*>(c)->kind : int8_t(0);
  };
  targets.channel_plane = [](const void* o) -> TilePicture* {
    auto* c = static_cast<const channel_object*>(o);
    return c != nullptr && c->is_entry ? entry_plane(static_cast<const channel_entry*>(c))
                                       : nullptr;
  };
  bw::seams::install(targets);
  // The per-point helpers read the stroke-channel slot's kind the same way.
  per_point_services per_point = bw::seams::current<per_point_services>();
  per_point.channel_kind = targets.channel_kind;
  bw::seams::install(per_point);

  UndoSelectionServices undo;
  undo.free_frisket_list = [](ListLinks* list) { free_frisket_list(list); };
  undo.copy_frisket_list = [](ListLinks* to, const ListLinks* from) {
    return copy_frisket_list(to, from);
  };
  // The undo code holds channels and entries as channel_object pointers.
  undo.current_channel_entry = [](canvas* document) -> void* {
    channel_entry* e = selected_channel_entry(document);
    return e != nullptr ? static_cast<channel_object*>(e) : nullptr;
  };
  undo.channel_kind = [](void* o) -> int8_t {
    auto* c = static_cast<channel_object*>(o);
    if (c == nullptr) return -1;
    if (c->is_entry) return static_cast<channel_entry*>(c)->kind;
    const mask_channel* m = static_cast<mask_channel*>(c);
    return m->owner != nullptr && dynamic_cast<const canvas*>(m->owner) == nullptr
               ? kChannelLayerBound2
               : kChannelMask;
  };
  undo.channel_picture = [](void* o) -> TilePictureRef* {
    mask_channel* c = channel_from_object(o);
    return c != nullptr ? &c->plane : nullptr;
  };
  undo.channel_layer = [](void* o) -> picture* {
    auto* c = static_cast<channel_object*>(o);
    if (c == nullptr) return nullptr;
    if (c->is_entry) return static_cast<channel_entry*>(c)->owner_layer;
    return static_cast<mask_channel*>(c)->owner;
  };
  undo.channel_count = [](canvas* document) {
    return document != nullptr ? mask_channel_count(document) : 0;
  };
  undo.channel_at = [](canvas* document, int32_t index) -> void* {
    if (document == nullptr || index < 0) return nullptr;
    for (ListLinks* l = document->channels.next; l != &document->channels; l = l->next)
      if (index-- == 0) return static_cast<channel_object*>(mask_channel_of(l));
    return nullptr;
  };
  // A channel out of its owner's list answers the node before it (the list
  // head when it was first), which puts it back in place.
  undo.unlink_channel = [](canvas*, void* channel) -> void* {
    mask_channel* c = channel_from_object(channel);
    if (c == nullptr) return nullptr;
    ListLinks* before = c->previous;
    list_remove(c);
    return before;
  };
  undo.link_channel_after = [](canvas*, void* before, void* channel) {
    mask_channel* c = channel_from_object(channel);
    if (c != nullptr && before != nullptr) list_insert_after(static_cast<ListLinks*>(before), c);
  };
  undo.free_channel = [](void* channel) { free_mask_channel(channel_from_object(channel)); };
  undo.channel_origin = [](void* o) -> LongPoint {
    auto* c = static_cast<channel_object*>(o);
    if (c == nullptr || !c->is_entry) return LongPoint{0, 0};
    auto* e = static_cast<channel_entry*>(c);
    if (e->kind != kChannelLayerMask) return LongPoint{0, 0};
    const QDRect r = channel_origin(static_cast<LayerMask*>(e->mask));
    return LongPoint{r.left, r.top};
  };
  undo.attach_layer_mask = [](cruiser* floater, LayerMask* mask) {
    if (floater != nullptr) floater->mask_entry = mask;
  };
  undo.free_layer_mask = &delete_layer_mask_object;
  undo.mask_from_transparency = [](layer* l) {
    canvas* document = get_current_picture();
    const QDRect whole =
        document != nullptr ? QDRect{0, 0, document->height, document->width} : l->bounds;
    layer_mask_from_transparency(l, l, whole, true);
  };
  undo.transparency_from_mask = [](layer* l) { transparency_from_layer_mask(l); };
  undo.render_friskets_to_mask = [](canvas*, picture* target, const QDRect&) {
    if (target != nullptr) render_friskets_to_mask(target, &target->friskets);
  };
  bw::seams::install(undo);
}

void reset_selection_for_tests() {
  reset_frisket_walks_for_tests();
  reset_frisket_geometry_for_tests();
  reset_frisket_raster_for_tests();
}
