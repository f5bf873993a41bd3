#include "app/document/model/FloaterGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Status.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

using namespace bw::scriptcore;

namespace {

constexpr uint32_t kDefaultOutsideColour = 0x606060;

struct GeometryState {
  uint32_t outside_colour = kDefaultOutsideColour;
  uint32_t* row_block = nullptr;
  uint8_t* mask_block = nullptr;
  CompositeBuffers buffers;
};

GeometryState& geo() {
  static GeometryState s;
  return s;
}

int16_t shape_method(const cruiser* f) {
  return static_cast<int16_t>((f->flags & kShapeMethodMask) >> kShapeMethodShift);
}

}  // namespace

// --- Bounds and offsets ---

void update_group_bounds(cruiser* floater) {
  if (floater == nullptr || floater->bounds_frozen != 0) return;
  ListLinks* head = child_list(floater);
  if (head == nullptr) return;
  QDRect u{0, 0, 0, 0};
  bool any = false;
  for (ListLinks* l = head->next; l != nullptr && l != head; l = l->next) {
    cruiser* child = floater_of(l);
    if (is_container(child)) update_group_bounds(child);
    qd_rect_union_into(&u, &any, child->bounds);
  }
  if (!any) return;
  floater->bounds = u;
  if (floater->kind == kFloaterGroup) {
    floater->origin_h = u.left;
    floater->origin_v = u.top;
  }
}

void get_layer_bounds(cruiser* floater, QDRect* result) {
  if (floater->kind == kFloaterGroup) {
    update_group_bounds(floater);
  } else if (floater->kind == kFloaterShape) {
    shape_kind().compute_bounds(static_cast<shape*>(floater));
  }
  *result = floater->bounds;
}

// --- Classification ---

bool floater_needs_full_composite(const cruiser* floater) {
  if ((floater->flags & kFloaterHidden) != 0) return true;
  switch (floater->kind) {
    case kFloaterGroup:
      return false;
    case kFloaterShape: {
      auto* s = static_cast<const shape*>(floater);
      const int16_t method = shape_method(floater);
      return ((floater->flags & kFloaterShapeFilled) != 0 && s->fill_opacity != 0xFFFF) ||
             ((floater->flags & kFloaterShapeStroked) != 0 && s->stroke_opacity != 0xFFFF) ||
             (method != 0 && method != 8);
    }
    case kFloaterText: {
      const TextLayerAttributes a =
          text_layer_attributes(static_cast<const text_cruiser*>(floater));
      return a.opacity < 1.0f || (a.shadow_kind != 0 && a.shadow_opacity < 1.0f);
    }
    default: {
      if (floater->mask_enabled != 0 || floater->full_composite != 0) return true;
      auto* l = dynamic_cast<const layer*>(floater);
      return l != nullptr &&
             (l->masking_options[0] != 0 || l->layer_opacity != 0xFFFF || l->composite_method != 0);
    }
  }
}

namespace {

int32_t rasterize_walk(cruiser* root, bool include_hidden, bool marked_only, Status* failure) {
  ListLinks* head = root != nullptr ? child_list(root) : nullptr;
  if (head == nullptr) return 0;
  int32_t rendered = 0;
  LayerIterator it;
  layer_iter_init(&it, head, false, true);
  while (cruiser* f = layer_iter_next(&it)) {
    if (f->kind != kFloaterShape) continue;
    reserve_tile_memory();
    auto* sh = static_cast<shape*>(f);
    if (marked_only && (f->flags & kFloaterAsPixels) == 0) continue;
    if ((f->flags & kFloaterHidden) != 0 && !include_hidden) continue;
    const bool filled = (f->flags & kFloaterShapeFilled) != 0;
    const bool stroked = (f->flags & kFloaterShapeStroked) != 0 && sh->stroke_width >= 1;
    if (!filled && !stroked) continue;
    if (sh->render_excluded == 1) continue;
    layer* fill = nullptr;
    layer* stroke = nullptr;
    const bool ok = shape_kind().render_layers(sh, &fill, &stroke);
    // The shape keeps whatever the renderer returned, in place of the old.
    if (sh->fill_raster != fill) release_cruiser(std::exchange(sh->fill_raster, fill));
    if (sh->stroke_raster != stroke) release_cruiser(std::exchange(sh->stroke_raster, stroke));
    if (ok)
      ++rendered;
    else if (failure != nullptr && failure->ok())
      *failure = Status::alert(kAlertOutOfMemory);
    if (!marked_only) f->flags |= kFloaterAsPixels;
  }
  return rendered;
}

bool text_needs_pixels(const text_cruiser* text) {
  const TextLayerAttributes a = text_layer_attributes(text);
  return (a.blur > 0.0f && a.mode != 2) || a.shadow_setting == 2 ||
         (a.shadow_blur > 0.0f && a.shadow_mode != 2);
}

}  // namespace

int32_t rasterize_shapes(cruiser* root, bool include_hidden, Status* failure) {
  return rasterize_walk(root, include_hidden, false, failure);
}

int32_t rasterize_marked_shapes(cruiser* root, Status* failure) {
  return rasterize_walk(root, false, true, failure);
}

int32_t classify_vector_floaters(cruiser* root, bool drop_rasters) {
  ListLinks* head = root != nullptr ? child_list(root) : nullptr;
  if (head == nullptr) return 0;
  LayerIterator it;
  layer_iter_init(&it, head, false, false);
  while (cruiser* f = layer_iter_next_backward(&it)) f->flags &= ~kFloaterAsPixels;

  // Top of the stack first: everything met before F lies above it.
  std::vector<std::pair<cruiser*, bool>> above;
  int32_t vectors = 0;
  layer_iter_init(&it, head, false, false);
  while (cruiser* f = layer_iter_next_backward(&it)) {
    bool needs = false;
    const bool hidden = (f->flags & kFloaterHidden) != 0;
    switch (f->kind) {
      case kFloaterPixel: {
        auto* l = dynamic_cast<layer*>(f);
        const bool clipped_plain = l != nullptr && l->layer_opacity == 0xFFFF &&
                                   l->composite_method == 0 && l->feather == 0 &&
                                   has_selected_frisket_with_points(l);
        needs = !clipped_plain;
        break;
      }
      case kFloaterShape:
      case kFloaterText: {
        if (hidden) break;
        if (drop_rasters && f->kind == kFloaterShape) {
          auto* sh = static_cast<shape*>(f);
          release_cruiser(std::exchange(sh->fill_raster, nullptr));
          release_cruiser(std::exchange(sh->stroke_raster, nullptr));
        }
        for (const auto& [a, a_needs] : above) {
          if (!qd_rects_intersect(a->bounds, f->bounds)) continue;
          if (a->kind == kFloaterPixel ||
              ((a->kind == kFloaterShape || a->kind == kFloaterText) && a_needs)) {
            needs = true;
            break;
          }
        }
        if (!needs) needs = floater_needs_full_composite(f);
        if (!needs && f->kind == kFloaterText)
          needs = text_needs_pixels(static_cast<text_cruiser*>(f));
        break;
      }
      default:
        break;  // groups, plug-in and wet-media layers
    }
    if (needs)
      f->flags |= kFloaterAsPixels;
    else
      ++vectors;
    above.emplace_back(f, needs);
  }
  return vectors;
}

int32_t discard_shape_rasters(cruiser* root) {
  return classify_vector_floaters(root, true);
}

bool render_text_for_output(text_cruiser* text, picture* destination) {
  base_undo_stack_entry* entry = prepare_undo(kRecordTextOutput, nullptr);
  const bool ok = text_kind().render_for_output(text, destination);
  // Only the entry made here is taken back; without one no other entry is
  // touched.
  if (entry != nullptr) discard_undo_entry(entry);
  return ok;
}

// --- Rows ---

uint32_t outside_canvas_colour() {
  return geo().outside_colour;
}

void set_outside_canvas_colour(uint32_t colour) {
  geo().outside_colour = colour;
}

void composite_layer_row_clipped(picture* p, int16_t y, int16_t x, int16_t count,
                                 uint32_t* buffer) {
  if (count <= 0) return;
  const uint32_t outside = geo().outside_colour;
  const int32_t x0 = x;
  const int32_t x1 = x0 + count;
  if (p == nullptr || y < 0 || y >= p->height || x0 >= p->width || x1 <= 0) {
    std::fill(buffer, buffer + count, outside);
    return;
  }
  const int32_t left = x0 < 0 ? -x0 : 0;
  const int32_t right = x1 > p->width ? x1 - p->width : 0;
  std::fill(buffer, buffer + left, outside);
  std::fill(buffer + (count - right), buffer + count, outside);
  const int32_t inside = count - left - right;
  if (inside > 0)
    composite_layer_row(p, y, static_cast<int16_t>(x0 + left), static_cast<int16_t>(inside),
                        buffer + left, false, false, false);
}

void reset_composite_cache() {
  reset_impasto_line_cache();
}

CompositeBuffers& composite_buffers() {
  return geo().buffers;
}

int32_t alloc_composite_buffers() {
  GeometryState& g = geo();
  if (g.row_block != nullptr) return 1;
  // Zeroed by the allocator: fresh pages stay untouched until a composite
  // writes them (a start composites nothing).
  g.row_block = static_cast<uint32_t*>(
      std::calloc(4 * static_cast<size_t>(kCompositeRowPixels), sizeof(uint32_t)));
  g.mask_block = static_cast<uint8_t*>(std::calloc(kCompositeMaskBytes, 1));
  if (g.row_block == nullptr || g.mask_block == nullptr) {
    free_composite_buffers();
    return 0;
  }
  g.buffers.layer_row = g.row_block;
  g.buffers.layer_row2 = g.row_block + kCompositeRowPixels;
  g.buffers.depth_line = g.row_block + 2 * kCompositeRowPixels;
  g.buffers.depth_prev_line = g.row_block + 3 * kCompositeRowPixels;
  g.buffers.mask_row = g.mask_block;
  return 1;
}

void free_composite_buffers() {
  GeometryState& g = geo();
  std::free(g.row_block);
  std::free(g.mask_block);
  g.row_block = nullptr;
  g.mask_block = nullptr;
  g.buffers = CompositeBuffers{};
}

// --- Accessors ---

bool floater_render_stale(cruiser* floater) {
  if (floater->render_cache != nullptr) return floater->render_cache_stale != 0;
  if (floater->render_cache_stale == kRenderCacheFailed) return false;
  floater->render_cache_stale = 1;
  return true;
}

picture* get_layer_render_cache(const cruiser* floater) {
  return floater->render_cache;
}

int32_t get_tile_reserve() {
  return GetTileReserve(GetTileManager());
}

void reserve_tile_memory() {
  TileManager* m = GetTileManager();
  EnsureTileMemory(m, GetTileReserve(m));
}

bool resize_tile_grid_by(TilePicture* p, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return ResizeTileGrid(p, static_cast<int16_t>(top), static_cast<int16_t>(left),
                        static_cast<int16_t>(bottom), static_cast<int16_t>(right));
}

TextLayerAttributes text_layer_attributes(const text_cruiser* text) {
  return text_kind().attributes(text);
}

float text_set_opacity(const text_cruiser* text) {
  return text_layer_attributes(text).opacity;
}
float text_set_blur(const text_cruiser* text) {
  return text_layer_attributes(text).blur;
}
uint8_t text_set_mode(const text_cruiser* text) {
  return text_layer_attributes(text).mode;
}
float shadow_set_opacity(const text_cruiser* text) {
  return text_layer_attributes(text).shadow_opacity;
}
float shadow_set_blur(const text_cruiser* text) {
  return text_layer_attributes(text).shadow_blur;
}
uint8_t shadow_set_mode(const text_cruiser* text) {
  return text_layer_attributes(text).shadow_mode;
}

void reset_floater_geometry_for_tests() {
  free_composite_buffers();
  geo().outside_colour = kDefaultOutsideColour;
}

void qd_rect_union_into(QDRect* into, bool* set, const QDRect& r) {
  if (!*set) {
    *into = r;
    *set = true;
    return;
  }
  into->top = std::min(into->top, r.top);
  into->left = std::min(into->left, r.left);
  into->bottom = std::max(into->bottom, r.bottom);
  into->right = std::max(into->right, r.right);
}
