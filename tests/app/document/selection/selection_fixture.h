// Friskets built by hand, and a current document, for the selection tests.
#pragma once

#include <initializer_list>
#include <optional>
#include <vector>

#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/QzktBlock.h"
#include "app/document/tree_fixture.h"
#include "app/document/view/EditArea.h"
#include "rip/PicDB.h"

namespace seltest {

constexpr int32_t kPx = 65536;

// A closed path through the points (pixels); the closing point is added.
inline frisket* path(std::initializer_list<LongPoint> pixels, uint16_t flags = 0) {
  frisket* f = frisket_init();
  for (const LongPoint& p : pixels) f->points.push_back({p.x * kPx, p.y * kPx});
  f->points.push_back(f->points.front());
  f->point_count = int16_t(pixels.size());
  f->flags = flags;
  f->opacity = kFrisketFullOpacity;
  compute_frisket_bounds(f);
  return f;
}

inline frisket* square(int x, int y, int size, uint16_t flags = 0) {
  return path({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}}, flags);
}

// One square outline packed as a selection library entry stores it (empty
// when it cannot be packed).
inline std::vector<uint8_t> square_block(int x, int y, int side) {
  ListLinks list;
  list_init(&list);
  append_frisket(&list, square(x, y, side));
  std::optional<QzktBlock> block = pack_frisket_list(&list, 0, true);
  free_frisket_list(&list);
  return block ? block->stored() : std::vector<uint8_t>{};
}

inline frisket* group(std::initializer_list<frisket*> members, bool open, uint16_t flags = 0) {
  frisket* g = frisket_init();
  g->group = 1;
  g->open = open ? 1 : 0;
  g->flags = flags;
  for (frisket* m : members) append_frisket(&g->children, m);
  compute_frisket_bounds(g);
  return g;
}

// A current document whose friskets the selection code owns.
using SelectionDocument = doctest::Document;

// Makes the document's channel entry of that kind current and shown, as the
// Channels palette would: 0 the composite, 1 the current layer's own
// transparency, 2 a new mask channel of the canvas, 3 a new channel of the
// current layer, 4 the current layer's layer mask (made, filled with 0, when
// it has none). The entry, or null.
inline channel_entry* select_channel_kind(canvas* document, int16_t kind) {
  auto* l = dynamic_cast<layer*>(document->current_floater);
  if (kind == kChannelLayerBound) {
    channel_entry* e = new_channel_entry(document, l, kChannelLayerBound, TVXStringUTF8(), nullptr);
    if (e != nullptr) select_channel(document, e);
    return e;
  }
  mask_channel* shown = nullptr;
  if (kind == kChannelMask) {
    shown = add_mask_channel(document, document, TVXStringUTF8());
  } else if (kind == kChannelLayerBound2 && l != nullptr) {
    shown = add_mask_channel(document, l, TVXStringUTF8());
  } else if (kind == kChannelLayerMask && l != nullptr) {
    if (l->mask_entry == nullptr && !create_layer_mask(l, l->bounds, l->bounds, 0)) return nullptr;
    shown = l->mask_entry;
  }
  rebuild_channel_list(document);
  channel_entry* e =
      kind == kChannelCanvas ? get_channel_entry_at(document, 0) : entry_for_mask(document, shown);
  if (shown != nullptr) shown->visible = 1;
  if (e != nullptr) select_channel(document, e);
  return e;
}

// A 64 x 48 opaque black document at 100 %, shown in `view` through its
// `visible` rectangle; false when its colour plane cannot be made.
inline bool show_small_document(canvas* c, EditArea* view, QDRect visible) {
  static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
  c->height = 48;
  c->width = 64;
  if (!c->colour_plane.Create(c, 64, 48, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0))
    return false;
  set_view_transform(&c->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
  view->document = c;
  view->visible = visible;
  c->edit_area = view;
  return true;
}

// The records written while it is installed as write_script_field: one per
// header piece.
inline int& records() {
  static int n = 0;
  return n;
}
inline void count_record(const void*, int32_t, int16_t kind) {
  if (kind == 6) ++records();
}

}  // namespace seltest
