#include "app/document/model/MosaicEdit.h"

#include <algorithm>
#include <new>

#include "app/document/model/MosaicGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/TileRen.h"
#include "app/document/model/VlrStore.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "rip/QDRects.h"

namespace {

namespace sc = bw::scriptcore;

MosaicOptions g_options;
std::vector<MosaicTile*> g_guards;

// A tile cut below this (twice 2 square pixels, 16.16) is not laid.
constexpr int32_t kSmallestTileArea2 = 4 << 16;

MosaicUndoNode* node_of(ListLinks* l) {
  return reinterpret_cast<MosaicUndoNode*>(l);
}

MosaicUndoNode* new_node(MosaicTile* tile) {
  auto* n = new (std::nothrow) MosaicUndoNode{};
  if (n != nullptr) n->tile = tile;
  return n;
}

QDRect unite(const QDRect& a, bool* any, const QDRect& b) {
  if (!*any) {
    *any = true;
    return b;
  }
  return qd_rect_union(a, b);
}

undo_stack_entry* top_entry(canvas* c) {
  return dynamic_cast<undo_stack_entry*>(GetCurrentUndoRecord(c));
}

void put16(std::vector<uint8_t>* r, int32_t v) {
  uint8_t b[2];
  bw::platform::StoreBE16(b, uint16_t(v));
  r->insert(r->end(), b, b + 2);
}
void put32(std::vector<uint8_t>* r, int32_t v) {
  uint8_t b[4];
  bw::platform::StoreBE32(b, uint32_t(v));
  r->insert(r->end(), b, b + 4);
}

void write_record(int16_t type, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> record;
  record.reserve(8 + payload.size());
  put16(&record, type);
  put16(&record, 0);
  put32(&record, int32_t(8 + payload.size()));
  record.insert(record.end(), payload.begin(), payload.end());
  WriteScriptField(record.data(), int32_t(record.size()), sc::kSwapRaw);
}

}  // namespace

QDRect tile_shape_rect(const MosaicTile* tile) {
  if (tile == nullptr || tile->shape == nullptr) return {0, 0, 0, 0};
  return tile_bounds_rect(tile->shape->bounds);
}

TilePoint tile_location(const MosaicTile* tile) {
  const int32_t* b = tile->shape->bounds;
  return {int32_t((int64_t(b[0]) + b[2]) / 2), int32_t((int64_t(b[1]) + b[3]) / 2)};
}

QDRect mosaic_unlink_records(canvas* c, ListLinks* records) {
  (void)c;
  QDRect r{0, 0, 0, 0};
  bool any = false;
  for (ListLinks* l = records->next; l != records; l = l->next) {
    MosaicUndoNode* n = node_of(l);
    n->place = n->tile->links.previous;
    list_remove(&n->tile->links);
    r = unite(r, &any, tile_shape_rect(n->tile));
  }
  return r;
}

QDRect mosaic_relink_records(canvas* c, ListLinks* records) {
  (void)c;
  QDRect r{0, 0, 0, 0};
  bool any = false;
  // The other way round: a tile's place may be a tile taken out after it.
  for (ListLinks* l = records->previous; l != records; l = l->previous) {
    MosaicUndoNode* n = node_of(l);
    list_insert_after(n->place, &n->tile->links);
    r = unite(r, &any, tile_shape_rect(n->tile));
  }
  return r;
}

QDRect mosaic_swap_colours(canvas* c, ListLinks* changes) {
  (void)c;
  QDRect r{0, 0, 0, 0};
  bool any = false;
  for (ListLinks* l = changes->next; l != changes; l = l->next) {
    MosaicUndoNode* n = node_of(l);
    std::swap(n->tile->colour, n->colour);
    r = unite(r, &any, tile_shape_rect(n->tile));
  }
  return r;
}

void mosaic_free_records(ListLinks* records, bool owned) {
  while (!list_is_empty(records)) {
    ListLinks* l = records->next;
    list_remove(l);
    MosaicUndoNode* n = node_of(l);
    if (owned) vlr_free_record(n->tile);
    delete n;
  }
}

MosaicOptions& mosaic_options() {
  return g_options;
}

bool add_laid_tile(canvas* c, MosaicTile* tile, QDRect* painted) {
  *painted = {0, 0, 0, 0};
  ListLinks* head = &c->mosaic_lists[kMosaicTileRing];
  for (ListLinks* l = head->next; l != head && tile->shape != nullptr; l = l->next) {
    const MosaicTile* other = tile_of(l);
    if (other->outline == nullptr) continue;
    const int32_t* a = other->outline->bounds;
    const int32_t* b = tile->shape->bounds;
    if (a[0] > b[2] || b[0] > a[2] || a[1] > b[3] || b[1] > a[3]) continue;
    cut_tile_by_outline(tile, other);
  }
  if (tile->shape == nullptr || polygon_area2(tile->shape) < kSmallestTileArea2) {
    vlr_free_record(tile);
    return false;
  }
  if (tile->outline != nullptr) mosaic_free(tile->outline);
  tile->outline = offset_polygon(tile->shape, mosaic_settings().values[kStyleGrout]);
  if (tile->outline == nullptr) {
    vlr_free_record(tile);
    return false;
  }
  polygon_orient(tile->outline, 1);
  polygon_orient(tile->shape, 1);
  append_tile(c, tile);
  QDRect rect;
  if (render_tile_coverage(c, tile->shape, &rect)) {
    composite_coverage(c, tile->colour, rect, QDRect{0, 0, c->height, c->width});
    *painted = rect;
  }
  return true;
}

void add_made_tile(canvas* c, MosaicTile* tile) {
  append_tile(c, tile);
}

void write_lay_tiles_record(canvas* c, const std::vector<MosaicTile*>& tiles) {
  std::vector<uint8_t> payload;
  put32(&payload, int32_t(tiles.size()));
  for (const MosaicTile* t : tiles) {
    put32(&payload, int32_t(t->colour & 0x00FFFFFFu));
    const TileStyle* style = find_tile_style(c, t->style_id);
    const int32_t* values = style != nullptr ? style->values : mosaic_settings().values;
    for (int i = 0; i < kTileStyleValues; ++i) put32(&payload, values[i]);
    const int16_t k = t->shape != nullptr ? t->shape->n : 0;
    const int16_t m = t->outline != nullptr ? t->outline->n : 0;
    put16(&payload, k);
    put16(&payload, m);
    for (const TilePolygon* p : {t->shape, t->outline}) {
      if (p == nullptr) continue;
      const TilePoint* v = tile_vertices(p);
      for (int16_t i = 0; i < p->n; ++i) {
        put32(&payload, v[i].x);
        put32(&payload, v[i].y);
      }
    }
  }
  write_record(sc::kRecordLayTiles, payload);
}

bool record_laid_tiles(canvas* c, const std::vector<MosaicTile*>& tiles) {
  if (tiles.empty()) return true;
  write_lay_tiles_record(c, tiles);
  if (!push_undo_entry(c, kUndoMosaicLaid, sc::kRecordLayTiles, false)) return false;
  undo_stack_entry* e = top_entry(c);
  if (e == nullptr) return false;
  for (MosaicTile* t : tiles) {
    MosaicUndoNode* n = new_node(t);
    if (n == nullptr) return false;
    list_insert_after(e->mosaic_records.previous, &n->links);
  }
  return true;
}

bool erase_tile_into_undo(canvas* c, MosaicTile* tile, bool* pushed) {
  if (!*pushed) {
    if (!push_undo_entry(c, kUndoMosaicErased, sc::kRecordEraseTiles, false)) return false;
    *pushed = true;
  }
  undo_stack_entry* e = top_entry(c);
  MosaicUndoNode* n = e != nullptr && e->kind == kUndoMosaicErased ? new_node(tile) : nullptr;
  if (n == nullptr) return false;
  n->place = tile->links.previous;
  list_remove(&tile->links);
  list_insert_after(e->mosaic_records.previous, &n->links);
  return true;
}

bool recolour_tile_with_undo(canvas* c, MosaicTile* tile, uint32_t colour, bool* pushed) {
  if (!*pushed) {
    if (!push_undo_entry(c, kUndoMosaicColours, sc::kRecordColorTiles, false)) return false;
    *pushed = true;
  }
  undo_stack_entry* e = top_entry(c);
  MosaicUndoNode* n = e != nullptr && e->kind == kUndoMosaicColours ? new_node(tile) : nullptr;
  if (n == nullptr) return false;
  n->colour = tile->colour;
  tile->colour = colour & 0x00FFFFFFu;
  list_insert_after(e->mosaic_changes.previous, &n->links);
  return true;
}

bool clear_tiles_into_undo(canvas* c) {
  ListLinks* head = &c->mosaic_lists[kMosaicTileRing];
  g_guards.clear();
  if (list_is_empty(head)) return true;
  bool pushed = false;
  while (!list_is_empty(head)) {
    if (!erase_tile_into_undo(c, tile_of(head->next), &pushed)) {
      // Without undo the tiles still go, as the user asked.
      ListLinks* l = head->next;
      list_remove(l);
      vlr_free_record(tile_of(l));
    }
  }
  return true;
}

void fill_canvas_with_grout(canvas* c, bool all_bytes) {
  TilePicture* pixels = colour_plane_of(c);
  if (pixels == nullptr) return;
  std::vector<uint32_t> row(static_cast<size_t>(std::max<int16_t>(c->width, 0)));
  const uint32_t grout = all_bytes ? c->paper_colour : (c->paper_colour & 0x00FFFFFFu);
  for (int16_t y = 0; y < c->height; ++y) {
    if (all_bytes) {
      std::fill(row.begin(), row.end(), grout);
    } else {
      ReadPictureRow(pixels, y, 0, c->width, row.data());
      for (uint32_t& p : row) p = (p & 0xFF000000u) | grout;
    }
    WritePictureRow(pixels, y, 0, c->width, row.data());
  }
  inval_picture_rect(c, QDRect{0, 0, c->height, c->width});
}

bool init_mosaic(canvas* c) {
  fill_canvas_with_grout(c, false);
  if (!alloc_tile_coverage(c)) return false;
  write_grout_record(sc::kRecordInitMosaic, c->paper_colour);
  return true;
}

void write_grout_record(int16_t type, uint32_t grout) {
  std::vector<uint8_t> payload;
  put32(&payload, int32_t(grout & 0x00FFFFFFu));
  write_record(type, payload);
}

void write_respect_edge_record(bool on) {
  std::vector<uint8_t> payload;
  put16(&payload, on ? 1 : 0);
  write_record(sc::kRecordRespectEdge, payload);
}

void write_plain_mosaic_record(int16_t type) {
  write_record(type, {});
}

void write_mosaic_record(int16_t type, const std::vector<uint8_t>& payload) {
  write_record(type, payload);
}

bool lay_edge_tiles(canvas* c) {
  if (count_tiles(c) > 0 || !g_guards.empty()) return false;
  const int32_t w = int32_t(c->width) << 16, h = int32_t(c->height) << 16;
  const int32_t four = 4 << 16;
  // {x0, y0, x1, y1} of each guard's quadrilateral: top, bottom, left, right.
  const int32_t boxes[4][4] = {
      {0, -four, w, 0}, {0, h, w, h + four}, {-four, 0, 0, h}, {w, 0, w + four, h}};
  const int16_t style = find_or_add_tile_style(c, mosaic_settings().values);
  for (const auto& b : boxes) {
    MosaicTile* t = vlr_new_record();
    TilePolygon* p = t != nullptr ? vlr_new_polygon(4) : nullptr;
    if (p == nullptr) {
      vlr_free_record(t);
      break;
    }
    TilePoint* v = tile_vertices(p);
    v[0] = {b[0], b[3]};
    v[1] = {b[2], b[3]};
    v[2] = {b[2], b[1]};
    v[3] = {b[0], b[1]};
    v[4] = v[0];
    polygon_compute_bounds(p);
    t->shape = p;
    t->colour = c->paper_colour & 0x00FFFFFFu;
    t->style_id = style;
    QDRect painted;
    if (add_laid_tile(c, t, &painted)) g_guards.push_back(t);
  }
  return true;
}

void remove_edge_tiles(canvas* c) {
  (void)c;
  for (MosaicTile* t : g_guards) {
    list_remove(&t->links);
    vlr_free_record(t);
  }
  g_guards.clear();
}

bool is_guard_tile(const MosaicTile* tile) {
  return std::find(g_guards.begin(), g_guards.end(), tile) != g_guards.end();
}

void forget_edge_tiles() {
  g_guards.clear();
}

void reset_mosaic_edit_for_tests() {
  g_options = MosaicOptions{};
  g_guards.clear();
}
