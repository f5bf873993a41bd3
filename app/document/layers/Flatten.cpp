#include "app/document/layers/Flatten.h"

#include <algorithm>
#include <new>
#include <utility>

#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/layers/FloaterCopy.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoStack.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/CompositeMethods.h"
#include "rip/RIPGlobals.h"
#include "rip/Renderer.h"
#include "rip/Tiles.h"

namespace {

CompositeProgress g_progress;
bool g_collapsing = false;
bool g_dont_confirm = false;

// The collapse question: 1 goes on, 2 stops, 4 asks no more in this run.
constexpr int16_t kCollapseDialog = 205;
constexpr int16_t kDontShowItem = 4;

constexpr int32_t kDepthAddParameter = 0x78000;

void count_step(bool report) {
  ++g_progress.done;
  if (report && g_progress.total > 0)
    update_progress(static_cast<float>(g_progress.done) / static_cast<float>(g_progress.total));
}

bool uses_source_alpha(const layer* l) {
  return l->masking_options[1] != 0;
}
bool source_alpha_is_coverage(const layer* l) {
  return l->masking_options[0] != 0;
}

bool has_enabled_mask(const cruiser* f) {
  return f->mask_entry != nullptr && f->mask_enabled != 0;
}

// The colour row of `count` canvas pixels from (x, y) of a picture's planes,
// clipped to the planes: the columns [first, first + n) of the span that
// lie inside. False when none do.
bool plane_span(const picture* p, int32_t y, int32_t x, int32_t count, int32_t* first, int32_t* n) {
  const int32_t py = y - p->origin_v;
  if (py < 0 || py >= p->height) return false;
  const int32_t px = x - p->origin_h;
  const int32_t start = std::max<int32_t>(0, -px);
  const int32_t end = std::min<int32_t>(count, p->width - px);
  if (end <= start) return false;
  *first = start;
  *n = end - start;
  return true;
}

// The part of that row both pictures hold: columns [first, first + n) of the
// span. False when they share none.
bool shared_span(const picture* a, const picture* b, int32_t y, int32_t x, int32_t count,
                 int32_t* first, int32_t* n) {
  int32_t afirst = 0, an = 0, bfirst = 0, bn = 0;
  if (!plane_span(a, y, x, count, &afirst, &an) || !plane_span(b, y, x, count, &bfirst, &bn))
    return false;
  *first = std::max(afirst, bfirst);
  *n = std::min(afirst + an, bfirst + bn) - *first;
  return *n > 0;
}

// Merges every row of a rendered picture (a shape's fill or stroke, a text
// or shadow layer) over the target.
void merge_picture_into(picture* from, picture* target) {
  auto* l = dynamic_cast<layer*>(from);
  if (l == nullptr || !from->colour_plane.IsValid() || !target->colour_plane.IsValid()) return;
  const QDRect b = from->bounds;
  const int32_t w = b.right - b.left;
  if (w <= 0) return;
  std::vector<uint32_t> src, dst;
  try {
    src.resize(size_t(w));
    dst.resize(size_t(w));
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int32_t y = b.top; y < b.bottom; ++y) {
    int32_t s0 = 0, n = 0;
    if (!shared_span(from, target, y, b.left, w, &s0, &n)) continue;
    const int32_t x = b.left + s0;
    ReadPictureRow(from->colour_plane.GetPicture(), y - from->origin_v, x - from->origin_h, n,
                   src.data());
    ReadPictureRow(target->colour_plane.GetPicture(), y - target->origin_v, x - target->origin_h, n,
                   dst.data());
    CallCompositePrologue(GetRIPGlobals(), x, y);
    merge_row_over(src.data(), dst.data(), n, uses_source_alpha(l), source_alpha_is_coverage(l),
                   l->layer_opacity, false, true);
    WritePictureRow(target->colour_plane.GetPicture(), y - target->origin_v, x - target->origin_h,
                    n, dst.data());
  }
}

// Layer masks are not applied into the rendered pixels of shapes, text and
// layers yet: that waits for the selection commands.
void composite_shape(shape* s, picture* target) {
  const bool filled = (s->flags & kFloaterShapeFilled) != 0;
  const bool stroked = (s->flags & kFloaterShapeStroked) != 0 && s->stroke_width > 0;
  if (s->point_count <= 1 || !(filled || stroked)) return;
  shape_layer_invalidated(s);
  invalidate_floater(get_current_picture(), s);
  layer* fill = nullptr;
  layer* stroke = nullptr;
  if (!shape_kind().render_layers(s, &fill, &stroke)) return;
  for (layer* p : {fill, stroke}) {
    if (p == nullptr) continue;
    merge_picture_into(p, target);
    count_step(true);
    release_layer(p);
  }
}

Status composite_text(text_cruiser* t, picture* target) {
  if (text_kind().is_empty(t)) return Status::success();
  const TextLayerAttributes a = text_layer_attributes(t);
  if (!(a.opacity > 0.0f) && !(a.shadow_kind != 0 && a.shadow_opacity > 0.0f))
    return Status::success();
  invalidate_floater(get_current_picture(), t);
  if (!EnsureTileMemory(GetTileManager(), get_tile_reserve()))
    return Status::alert(kAlertOutOfMemory);
  layer* text = nullptr;
  layer* shadow = nullptr;
  bool shadow_first = false;
  if (!text_kind().rasterize_into_layers(t, &text, &shadow, &shadow_first))
    return Status::success();
  layer* order[2] = {shadow_first ? shadow : text, shadow_first ? text : shadow};
  for (layer* p : order) {
    if (p == nullptr) continue;
    merge_picture_into(p, target);
    count_step(true);
  }
  release_layer(text);
  release_layer(shadow);
  return Status::success();
}

void composite_pixels(layer* f, picture* target, bool apply_masks, bool report) {
  layer* source = f;
  // A liquid ink layer with its mask on is drawn from its rendered copy.
  if (apply_masks && has_enabled_mask(f) && f->kind == kFloaterLiquidInk) {
    if (auto* cache = dynamic_cast<layer*>(get_layer_render_cache(f))) source = cache;
  }
  if (!source->colour_plane.IsValid() || !target->colour_plane.IsValid()) return;
  const QDRect b = f->bounds;
  const int32_t w = b.right - b.left;
  const int32_t h = b.bottom - b.top;
  if (w <= 0 || h <= 0) return;
  uint32_t* rows = new (std::nothrow) uint32_t[size_t(w) * 3];
  if (rows == nullptr) return;
  uint32_t* src = rows;
  uint32_t* tgt = rows + w;
  uint32_t* depth = rows + 2 * w;

  select_layer_composite_kernel(source, true);
  const bool with_depth = source->depth_plane.IsValid() && target->depth_plane.IsValid() &&
                          f->kind != kFloaterWaterColour && f->kind != kFloaterLiquidInk;
  const bool skip = f->composite_method != 9;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t y = b.top + i;
    int32_t s0 = 0, n = 0;
    if (!shared_span(source, target, y, b.left, w, &s0, &n)) continue;
    const int32_t x = b.left + s0;
    get_layer_row_wet(source, static_cast<int16_t>(y - source->origin_v),
                      static_cast<int16_t>(x - source->origin_h), static_cast<int16_t>(n), src);
    ReadPictureRow(target->colour_plane.GetPicture(), y - target->origin_v, x - target->origin_h, n,
                   tgt);
    CallCompositePrologue(GetRIPGlobals(), x - target->origin_h, y - target->origin_v);
    merge_row_over(src, tgt, n, uses_source_alpha(f), source_alpha_is_coverage(f), f->layer_opacity,
                   true, skip);
    WritePictureRow(target->colour_plane.GetPicture(), y - target->origin_v, x - target->origin_h,
                    n, tgt);
    if (with_depth) {
      ReadPictureRow(source->depth_plane.GetPicture(), y - source->origin_v, x - source->origin_h,
                     n, tgt);
      ReadPictureRow(target->depth_plane.GetPicture(), y - target->origin_v, x - target->origin_h,
                     n, depth);
      Renderer::depth_composite_add(depth, tgt, src, kDepthAddParameter, n);
      WritePictureRow(target->depth_plane.GetPicture(), y - target->origin_v, x - target->origin_h,
                      n, depth);
    }
  }
  delete[] rows;
  count_step(report);
}

// Walks the members of a container, into groups and pixel layers with
// children.
template <typename Fn>
void for_members(cruiser* container, Fn&& fn) {
  ListLinks* head = child_list(container);
  if (head == nullptr) return;
  for (cruiser* c = first_child(container); c != nullptr; c = next_floater(c, head)) {
    fn(c);
    if (is_container(c)) for_members(c, fn);
  }
}

// The attributes a layer made from a group (or any floater) takes.
void take_attributes(layer* l, cruiser* from, uint16_t opacity) {
  l->selected = from->selected;
  l->name = from->name;
  l->layer_opacity = opacity;
  l->nesting_depth = from->nesting_depth;
  l->expanded = from->expanded;
  l->masking_options[0] = 0;
  l->masking_options[1] = 1;
}

// A member that could not be composited fails the whole copy: a copy
// missing it would lose its pixels where the copy stands for the floater.
Result<layer*> flatten_into_new_layer(cruiser* g, bool apply_masks, bool report) {
  layer* l = new_layer_for_rect(get_current_picture(), g->bounds, kTransparentFill);
  if (l == nullptr) return Status::alert(kAlertOutOfMemory);
  prepare_target_layer(l, g);
  if (Status composited = CompositeDepthLayers(g, l, apply_masks, report); !composited.ok()) {
    release_layer(l);
    return composited;
  }
  return l;
}

}  // namespace

CompositeProgress& composite_progress() {
  return g_progress;
}
bool collapse_in_progress() {
  return g_collapsing;
}

void reset_flatten_for_tests() {
  g_progress = CompositeProgress{};
  g_collapsing = false;
  g_dont_confirm = false;
}

void merge_row_over(const uint32_t* source, uint32_t* destination, int32_t count,
                    bool use_source_alpha, bool source_alpha_is_coverage, uint16_t opacity,
                    bool use_kernel, bool skip_kernel_over_transparent) {
  CompositeKernel kernel = use_kernel ? GetCompositeKernel(GetRIPGlobals()) : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t s = source[i];
    uint32_t& d = destination[i];
    const uint32_t top = s >> 24;
    const uint32_t a = !use_source_alpha ? 255u : (source_alpha_is_coverage ? top : 255u - top);
    const uint32_t o = (a * opacity + 0x8000u) >> 16;
    if (o == 0) continue;
    const uint32_t dest_opacity = 255u - (d >> 24);
    const uint32_t copied = (s & 0x00FFFFFFu) | ((255u - o) << 24);
    if (use_kernel) {
      if (dest_opacity == 0 && skip_kernel_over_transparent) {
        d = copied;
      } else {
        kernel(&d, &source[i], 1);
      }
      continue;
    }
    if (o == 255 || dest_opacity == 0) {
      d = copied;
      continue;
    }
    uint32_t r, f;
    if (dest_opacity == 255) {
      r = 255;
      f = o * 257;
    } else {
      r = o + (((255u - o) * dest_opacity * 257u) >> 16);
      f = (o * 65536u) / r;
    }
    uint32_t out = (255u - r) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int32_t sc = static_cast<int32_t>((s >> shift) & 0xFF);
      const int32_t dc = static_cast<int32_t>((d >> shift) & 0xFF);
      const int32_t c = dc + ((((sc - dc) * static_cast<int32_t>(f)) + 0x3FFF) >> 16);
      out |= (static_cast<uint32_t>(c) & 0xFF) << shift;
    }
    d = out;
  }
}

void prepare_target_layer(layer* target, const cruiser* source) {
  target->origin_h = static_cast<int16_t>(source->bounds.left - target->content_h);
  target->origin_v = static_cast<int16_t>(source->bounds.top - target->content_v);
  target->bounds = source->bounds;
  target->masking_options[1] = 1;
  canvas* document = get_current_picture();
  if (document != nullptr && document->depth_plane.IsValid() &&
      document_wet_media_services().ensure_depth_plane &&
      document_wet_media_services().ensure_depth_plane(target))
    target->depth_method = 1;
}

Status CompositeDepthLayers(cruiser* floater, picture* target, bool apply_masks,
                            bool report_progress) {
  if (floater == nullptr || target == nullptr) return Status::success();
  Status failed;
  switch (floater->kind) {
    case kFloaterGroup: {
      ListLinks* head = child_list(floater);
      for (cruiser* c = first_child(floater); c != nullptr; c = next_floater(c, head)) {
        Status member = CompositeDepthLayers(c, target, apply_masks, true);
        if (failed.ok()) failed = std::move(member);
      }
      update_group_bounds(floater);
      canvas* document = get_current_picture();
      if (document != nullptr && document->current_floater == floater)
        invalidate_floater(document, floater);
      break;
    }
    case kFloaterShape:
      composite_shape(static_cast<shape*>(floater), target);
      break;
    case kFloaterText:
      failed = composite_text(static_cast<text_cruiser*>(floater), target);
      break;
    default:
      if (auto* l = dynamic_cast<layer*>(floater))
        composite_pixels(l, target, apply_masks, report_progress);
      break;
  }
  return failed;
}

int16_t count_composite_steps(cruiser* group) {
  if (group == nullptr) return 0;
  int32_t steps = 0;
  for_members(group, [&](cruiser* f) {
    switch (f->kind) {
      case kFloaterGroup:
        break;
      case kFloaterText: {
        auto* t = static_cast<text_cruiser*>(f);
        if (text_kind().is_empty(t)) break;
        const TextLayerAttributes a = text_layer_attributes(t);
        if (a.opacity > 0.0f) ++steps;
        if (a.shadow_kind != 0 && a.shadow_opacity > 0.0f) ++steps;
        break;
      }
      case kFloaterShape: {
        auto* s = static_cast<shape*>(f);
        if (s->point_count <= 1) break;
        if ((f->flags & kFloaterShapeFilled) != 0) ++steps;
        if ((f->flags & kFloaterShapeStroked) != 0 && s->stroke_width > 0) ++steps;
        break;
      }
      default:
        ++steps;
        break;
    }
  });
  if (group->kind == kFloaterGroup) update_group_bounds(group);
  return static_cast<int16_t>(std::min<int32_t>(steps, INT16_MAX));
}

bool can_collapse_group(cruiser* group) {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  if (group == nullptr) group = document->current_floater;
  if (group == nullptr || group->kind != kFloaterGroup) return false;
  bool watercolour = false;
  for_members(group,
              [&](cruiser* f) { watercolour = watercolour || f->kind == kFloaterWaterColour; });
  return !watercolour;
}

Result<layer*> collapse_group_to_layer(cruiser* group, int16_t method, int16_t depth_method,
                                       bool keep, uint16_t opacity, bool full) {
  if (group == nullptr || group->kind != kFloaterGroup || !can_collapse_group(group))
    return Status::from_code(kVXErrUserCancelled);
  canvas* document = get_current_picture();
  const int16_t total = count_composite_steps(group);
  layer* l = new_layer_for_rect(document, group->bounds, kTransparentFill);
  if (l == nullptr) return Status::alert(kAlertOutOfMemory);
  prepare_target_layer(l, group);
  g_progress.done = 0;
  g_progress.total = total;
  TVXStringUTF8 caption;
  if (!localized_string(1, 479, &caption)) caption = TVXStringUTF8("Collapsing");
  begin_progress(caption);
  g_collapsing = true;
  const Status composited = CompositeDepthLayers(group, l, true, true);
  g_collapsing = false;
  end_progress();
  // A member left out would be lost with the group: the group stays.
  if (!composited.ok()) {
    release_layer(l);
    return composited;
  }

  // The layer takes the group's place; undo can put the group back.
  ListLinks* before = group->link.previous;
  new_undo_change_record_for_layers(l, document);
  const bool removed_for_undo = new_undo_queue_record_for_layers(group, document);
  if (!removed_for_undo) unlink_floater(group);
  if (before != nullptr) list_insert_after(before, &l->link);

  take_attributes(l, group, full ? 0xFFFF : opacity);
  if (l->name.Length() == 0) set_default_layer_name(l, document);
  if (!keep) {
    l->composite_method = method;
    l->depth_method = depth_method;
  }
  const bool was_current = document != nullptr && document->current_floater == group;
  if (!removed_for_undo) {
    // Nothing holds the group for undo: it goes now.
    if (was_current) document->current_floater = nullptr;
    release_cruiser(group);
  }
  if (l->selected != 0 && was_current) SetCurrentFloater(document, l);
  rebuild_channel_list();
  update_layer_commands(false);
  command_states_changed();
  invalidate_floater(document, l);
  return l;
}

Result<layer*> flatten_group_copy(cruiser* group) {
  if (group == nullptr || group->kind != kFloaterGroup)
    return Status::from_code(kVXErrUserCancelled);
  count_composite_steps(group);
  g_progress.done = 0;
  g_progress.total = -1;
  Result<layer*> flattened = flatten_into_new_layer(group, true, true);
  if (!flattened.ok()) return flattened;
  layer* l = flattened.value();
  take_attributes(l, group, 0xFFFF);
  canvas* document = get_current_picture();
  if (l->selected != 0 && document != nullptr && document->current_floater == group)
    SetCurrentFloater(document, l);
  return l;
}

picture* rebuild_layer_render_cache(cruiser* floater) {
  if (floater == nullptr) return nullptr;
  release_layer_render_cache(floater);
  if (floater->kind == kFloaterPixel) return dynamic_cast<picture*>(floater);
  const uint8_t full = floater->full_composite;
  floater->full_composite = 0;
  g_progress.done = 0;
  g_progress.total = -1;
  const Result<layer*> flattened = flatten_into_new_layer(floater, false, false);
  floater->full_composite = full;
  if (!flattened.ok()) {
    // The display asked, and can only draw without it: the user is told here,
    // once, and every later band and redraw draws without it until the floater
    // changes.
    floater->render_cache_stale = kRenderCacheFailed;
    report_failure(flattened.status());
    return nullptr;
  }
  layer* l = flattened.value();
  if (floater->kind == kFloaterShape)
    l->composite_method = static_cast<int16_t>(floater->flags >> 26);
  take_attributes(l, floater, 0xFFFF);
  l->note.Clear();
  set_layer_needs_render(floater, false);
  floater->render_cache = l;
  return l;
}

void release_layer_render_cache(cruiser* floater) {
  if (floater == nullptr) return;
  if (floater->render_cache == nullptr) {
    // Released because the floater changed: a failed rebuild may be tried again.
    if (floater->render_cache_stale == kRenderCacheFailed) floater->render_cache_stale = 1;
    return;
  }
  picture* cache = floater->render_cache;
  cache->mask_entry = nullptr;  // the floater's, it stays with it
  release_picture(cache);
  floater->render_cache = nullptr;
  set_layer_needs_render(floater, true);
}

layer* merge_layers_copy(const std::vector<layer*>& layers) {
  if (layers.empty() || layers.front() == nullptr) return nullptr;
  layer* first = layers.front();
  first->set_plain(true);
  const QDRect own = first->bounds;
  cruiser* c = copy_layer(first, &own);
  first->set_plain(false);
  auto* copy = dynamic_cast<layer*>(c);
  if (copy == nullptr) {
    release_cruiser(c);
    return nullptr;
  }
  QDRect united = copy->bounds;
  for (size_t k = 1; k < layers.size(); ++k) {
    layer* m = layers[k];
    if (m == nullptr || !m->colour_plane.IsValid()) continue;
    const QDRect b = m->bounds;
    united.top = std::min(united.top, b.top);
    united.left = std::min(united.left, b.left);
    united.bottom = std::max(united.bottom, b.bottom);
    united.right = std::max(united.right, b.right);
    const int32_t w = b.right - b.left;
    if (w <= 0) continue;
    uint32_t* rows = new (std::nothrow) uint32_t[size_t(w) * 2];
    if (rows == nullptr) continue;
    for (int32_t y = b.top; y < b.bottom; ++y) {
      int32_t s0 = 0, n = 0;
      if (!shared_span(m, copy, y, b.left, w, &s0, &n)) continue;
      const int32_t x = b.left + s0;
      get_layer_row_wet(m, static_cast<int16_t>(y - m->origin_v),
                        static_cast<int16_t>(x - m->origin_h), static_cast<int16_t>(n), rows);
      ReadPictureRow(copy->colour_plane.GetPicture(), y - copy->origin_v, x - copy->origin_h, n,
                     rows + w);
      merge_row_over(rows, rows + w, n, uses_source_alpha(m), source_alpha_is_coverage(m),
                     m->layer_opacity, false, true);
      WritePictureRow(copy->colour_plane.GetPicture(), y - copy->origin_v, x - copy->origin_h, n,
                      rows + w);
    }
    delete[] rows;
  }
  copy->bounds = united;
  return copy;
}

bool confirm_collapse(cruiser* floater) {
  if (floater == nullptr || g_dont_confirm) return true;
  namespace bp = bw::platform;
  const auto text = [](const wchar_t* key) {
    return WStringToUTF8(GetStringTables().Lookup(L"Collapse", key));
  };
  bp::ModalDialog dialog;
  dialog.resource_id = kCollapseDialog;
  dialog.title = text(L"Title");
  dialog.items.push_back(bp::make_dialog_item(1, bp::DialogItemKind::kButton, text(L"Collapse")));
  dialog.items.push_back(
      bp::make_dialog_item(2, bp::DialogItemKind::kButton,
                           WStringToUTF8(GetStringTables().Lookup(L"Dialogs", L"Cancel"))));
  dialog.items.push_back(
      bp::make_dialog_item(3, bp::DialogItemKind::kStaticText, text(L"Message")));
  dialog.items.push_back(
      bp::make_dialog_item(kDontShowItem, bp::DialogItemKind::kCheckBox, text(L"Dont_Show")));
  const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
  // Where no dialog can be shown the collapse goes on without asking.
  if (result == bp::ModalDialogResult::kUnavailable) return true;
  if (const bp::DialogItem* box = dialog.Find(kDontShowItem); box != nullptr && box->checked)
    g_dont_confirm = true;
  return result == bp::ModalDialogResult::kConfirmed;
}

bool group_needs_conversion(cruiser* floater) {
  if (floater == nullptr) return false;
  if (floater->kind == kFloaterGroup) {
    ListLinks* head = child_list(floater);
    for (cruiser* c = first_child(floater); c != nullptr; c = next_floater(c, head))
      if (group_needs_conversion(c)) return true;
    return false;
  }
  if (floater->kind == kFloaterPixel) {
    auto* l = dynamic_cast<layer*>(floater);
    return l != nullptr && l->reference != 0 && l->reference_kind > 0;
  }
  return true;
}
