#include "app/document/model/Mosaic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/document/model/Picture.h"
#include "app/document/model/VlrStore.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

MosaicSettings g_settings;

constexpr int16_t kVersionStyled = -2;
constexpr int16_t kVersionPlain = -1;
constexpr int16_t kMessageUnreadableMosaic = 558;
constexpr int16_t kMessageMemory = 11;
constexpr size_t kStyleBytes = 2 + 4 * kTileStyleValues;

size_t polygon_block_bytes(int32_t n) {
  return sizeof(TilePolygon) + sizeof(TilePoint) * size_t(n + 1);
}

int32_t mosaic_fixed_mul(int32_t a, int32_t b) {
  return int32_t((int64_t(a) * b) >> 16);
}

// Bytes in order, big-endian; a read past the end fails and stays failed.
class MosaicBlockReader {
 public:
  MosaicBlockReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  int16_t i16() { return int16_t(take(2)); }
  int32_t i32() { return int32_t(take(4)); }

 private:
  uint32_t take(size_t n) {
    if (!ok_ || size_ - at_ < n) {
      ok_ = false;
      return 0;
    }
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | data_[at_ + i];
    at_ += n;
    return v;
  }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool ok_ = true;
};

void mosa_put16(std::vector<uint8_t>* out, int32_t v) {
  out->push_back(uint8_t(uint32_t(v) >> 8));
  out->push_back(uint8_t(v));
}
void mosa_put32(std::vector<uint8_t>* out, int32_t v) {
  const auto u = uint32_t(v);
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(u >> shift));
}

// A polygon of k vertices read from the block, closed and bounded; null
// (with *full set when the store is the reason) otherwise.
TilePolygon* read_mosaic_polygon(MosaicBlockReader* r, int16_t k, bool* full) {
  TilePolygon* p = vlr_new_polygon(k);
  if (p == nullptr) {
    *full = true;
    return nullptr;
  }
  TilePoint* v = tile_vertices(p);
  for (int16_t i = 0; i < k; ++i) {
    v[i].x = r->i32();
    v[i].y = r->i32();
  }
  v[k] = v[0];
  polygon_compute_bounds(p);
  return p;
}

void scale_mosaic_polygon(TilePolygon* p, int32_t sx, int32_t sy) {
  if (p == nullptr) return;
  TilePoint* v = tile_vertices(p);
  for (int16_t i = 0; i <= p->n; ++i) {
    v[i].x = mosaic_fixed_mul(v[i].x, sx);
    v[i].y = mosaic_fixed_mul(v[i].y, sy);
  }
  polygon_compute_bounds(p);
}

}  // namespace

MosaicSettings& mosaic_settings() {
  return g_settings;
}

void reset_mosaic_for_tests() {
  g_settings = MosaicSettings{};
  // The table outlives the reset: a document still open holds its records.
  create_mosaic_vlr_table();
}

int32_t mosaic_polygon_limit() {
  // The block with its header must stay below one page's data area.
  const int64_t room = int64_t(kMosaicPageBytes) - kVlrHeaderBytes - kVlrMinimumLeftover -
                       int64_t(sizeof(TilePolygon));
  return int32_t(std::min<int64_t>(room / int64_t(sizeof(TilePoint)) - 1, INT16_MAX - 1));
}

MosaicTile* vlr_new_record() {
  void* block = VLRALLOC(mosaic_vlr_table(), int32_t(sizeof(MosaicTile)));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, sizeof(MosaicTile));
  return static_cast<MosaicTile*>(block);
}

// The size is worked out in full width and the count checked first: an
// int16 size wrapped round for large counts and the vertex writes ran past
// an undersized block.
TilePolygon* vlr_new_polygon(int32_t n) {
  if (n < 0 || n > mosaic_polygon_limit()) return nullptr;
  const size_t bytes = polygon_block_bytes(n);
  void* block = VLRALLOC(mosaic_vlr_table(), int32_t(bytes));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, bytes);
  auto* p = static_cast<TilePolygon*>(block);
  p->n = int16_t(n);
  return p;
}

TilePolygon* copy_tile_polygon(const TilePolygon* p) {
  TilePolygon* copy = vlr_new_polygon(p->n);
  if (copy != nullptr) std::memcpy(copy, p, polygon_block_bytes(p->n));
  return copy;
}

TileStyle* vlr_new_style_record() {
  return static_cast<TileStyle*>(VLRALLOC(mosaic_vlr_table(), int32_t(sizeof(TileStyle))));
}

void vlr_free_record(MosaicTile* tile) {
  if (tile == nullptr) return;
  if (tile->shape != nullptr) mosaic_free(tile->shape);
  if (tile->outline != nullptr) mosaic_free(tile->outline);
  tile->shape = tile->outline = nullptr;
  mosaic_free(tile);
}

void polygon_compute_bounds(TilePolygon* p) {
  const TilePoint* v = tile_vertices(p);
  if (p->n <= 0) {
    std::fill(p->bounds, p->bounds + 4, 0);
    return;
  }
  int32_t b[4] = {v[0].x, v[0].y, v[0].x, v[0].y};
  for (int16_t i = 1; i < p->n; ++i) {
    b[0] = std::min(b[0], v[i].x);
    b[1] = std::min(b[1], v[i].y);
    b[2] = std::max(b[2], v[i].x);
    b[3] = std::max(b[3], v[i].y);
  }
  std::copy(b, b + 4, p->bounds);
}

void polygon_reverse(TilePolygon* p) {
  TilePoint* v = tile_vertices(p);
  for (int i = 0; i < (p->n + 1) / 2; ++i) std::swap(v[i], v[p->n - i]);
}

namespace {

// The trapezoid sum in floating point, square pixels.
double polygon_trapezoid_sum(const TilePolygon* p) {
  const TilePoint* v = tile_vertices(p);
  double sum = 0;
  const double y0 = v[0].y / 65536.0;
  for (int16_t i = 0; i < p->n; ++i) {
    const double dx = (v[i + 1].x - double(v[i].x)) / 65536.0;
    sum += dx * (v[i + 1].y / 65536.0 + v[i].y / 65536.0 - 2 * y0);
  }
  return sum;
}

}  // namespace

int polygon_orient(TilePolygon* p, int want) {
  const int have = polygon_trapezoid_sum(p) >= 0 ? 1 : 0;
  if (have != want) polygon_reverse(p);
  return have;
}

int32_t polygon_area2(const TilePolygon* p) {
  const TilePoint* v = tile_vertices(p);
  const bool small =
      p->bounds[2] - p->bounds[0] <= (128 << 16) && p->bounds[3] - p->bounds[1] <= (128 << 16);
  if (small) {
    // In 16.16 throughout: each factor below 256 px keeps the product in range.
    int64_t sum = 0;
    for (int16_t i = 0; i < p->n; ++i)
      sum += mosaic_fixed_mul(v[i + 1].x - v[i].x, v[i + 1].y + v[i].y - 2 * v[0].y);
    return int32_t(std::min<int64_t>(std::llabs(sum), int64_t(32767) << 16));
  }
  const double area = std::min(std::fabs(polygon_trapezoid_sum(p)), 32767.0);
  return int32_t(area * 65536.0);
}

bool point_in_polygon(TilePoint pt, const TilePolygon* p) {
  const TilePoint* v = tile_vertices(p);
  bool inside = false;
  for (int16_t i = 0; i < p->n; ++i) {
    TilePoint a = v[i], b = v[i + 1];
    if (a.y == b.y) continue;
    if (a.y > b.y) std::swap(a, b);
    // Lower end point excluded, upper included.
    if (pt.y <= a.y || pt.y > b.y) continue;
    bool right = a.x > pt.x && b.x > pt.x;
    if (!right) {
      const double cross =
          double(b.x - a.x) * double(pt.y - a.y) - double(b.y - a.y) * double(pt.x - a.x);
      right = cross > 0;
    }
    if (right) inside = !inside;
  }
  return inside;
}

MosaicTile* find_tile_at_point(canvas* c, TilePoint pt) {
  ListLinks* head = &c->mosaic_lists[kMosaicTileRing];
  for (ListLinks* l = head->next; l != head; l = l->next) {
    MosaicTile* t = tile_of(l);
    const TilePolygon* s = t->shape;
    if (s == nullptr) continue;
    if (pt.x < s->bounds[0] || pt.x > s->bounds[2] || pt.y < s->bounds[1] || pt.y > s->bounds[3])
      continue;
    if (point_in_polygon(pt, s)) return t;
  }
  return nullptr;
}

int16_t find_or_add_tile_style(canvas* c, const int32_t values[kTileStyleValues]) {
  ListLinks* head = &c->mosaic_lists[kMosaicStyleRing];
  if (head->next == nullptr) list_init(head);
  int16_t largest = 0;
  for (ListLinks* l = head->next; l != head; l = l->next) {
    TileStyle* s = style_of(l);
    if (std::equal(values, values + kTileStyleValues, s->values)) return s->id;
    largest = std::max(largest, s->id);
  }
  TileStyle* s = vlr_new_style_record();
  if (s == nullptr || largest == INT16_MAX) return -1;
  s->id = int16_t(largest + 1);
  s->reserved = 0;
  std::copy(values, values + kTileStyleValues, s->values);
  list_insert_after(head->previous, &s->links);
  return s->id;
}

TileStyle* find_tile_style(canvas* c, int16_t id) {
  if (c == nullptr) return nullptr;
  ListLinks* head = &c->mosaic_lists[kMosaicStyleRing];
  for (ListLinks* l = head->next; l != head; l = l->next)
    if (style_of(l)->id == id) return style_of(l);
  return nullptr;
}

int32_t count_tiles(const canvas* c) {
  return list_count(&c->mosaic_lists[kMosaicTileRing]);
}

void append_tile(canvas* c, MosaicTile* tile) {
  ListLinks* head = &c->mosaic_lists[kMosaicTileRing];
  list_insert_after(head->previous, &tile->links);
}

bool alloc_tile_coverage(canvas* c) {
  // A constant picture is what filling every row gives, without the rows.
  if (c->mosaic_coverage != nullptr) FreeTilePicture(c->mosaic_coverage);
  c->mosaic_coverage = nullptr;
  if (!EnsureTileMemory(GetTileManager(), int64_t(c->width) * 4)) return false;
  TilePicture* p = CreateTilePicture(c->width, c->height, int32_t(0xFF000000u), 0, 0, 0);
  if (p == nullptr) return false;
  if (p->valid == 0) {
    FreeTilePicture(p);
    return false;
  }
  c->mosaic_coverage = p;
  return true;
}

void scale_mosaic(canvas* c, int32_t old_height, int32_t old_width, int32_t new_height,
                  int32_t new_width) {
  if (old_width <= 0 || old_height <= 0) return;
  const auto sx = int32_t((int64_t(new_width) << 16) / old_width);
  const auto sy = int32_t((int64_t(new_height) << 16) / old_height);
  ListLinks* styles = &c->mosaic_lists[kMosaicStyleRing];
  for (ListLinks* l = styles->next; l != styles; l = l->next) {
    int32_t* v = style_of(l)->values;
    for (int i : {kStyleWidth, kStyleLength, kStyleGrout}) v[i] = mosaic_fixed_mul(v[i], sx);
  }
  ListLinks* tiles = &c->mosaic_lists[kMosaicTileRing];
  for (ListLinks* l = tiles->next; l != tiles; l = l->next) {
    scale_mosaic_polygon(tile_of(l)->shape, sx, sy);
    scale_mosaic_polygon(tile_of(l)->outline, sx, sy);
  }
}

void translate_tile_polygon(TilePolygon* p, int32_t dx, int32_t dy) {
  TilePoint* v = tile_vertices(p);
  for (int16_t i = 0; i <= p->n; ++i) {
    v[i].x += dx;
    v[i].y += dy;
  }
  p->bounds[0] += dx;
  p->bounds[1] += dy;
  p->bounds[2] += dx;
  p->bounds[3] += dy;
}

void translate_mosaic(canvas* c, int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  ListLinks* tiles = &c->mosaic_lists[kMosaicTileRing];
  for (ListLinks* l = tiles->next; l != tiles; l = l->next) {
    if (tile_of(l)->shape != nullptr) translate_tile_polygon(tile_of(l)->shape, dx, dy);
    if (tile_of(l)->outline != nullptr) translate_tile_polygon(tile_of(l)->outline, dx, dy);
  }
}

void free_mosaic_rings(ListLinks rings[2]) {
  ListLinks* tiles = &rings[kMosaicTileRing];
  while (!list_is_empty(tiles)) {
    ListLinks* l = tiles->next;
    list_remove(l);
    vlr_free_record(tile_of(l));
  }
  ListLinks* styles = &rings[kMosaicStyleRing];
  while (!list_is_empty(styles)) {
    ListLinks* l = styles->next;
    list_remove(l);
    mosaic_free(l);
  }
}

bool copy_mosaic_rings(const canvas* c, ListLinks rings[2]) {
  list_init(&rings[kMosaicTileRing]);
  list_init(&rings[kMosaicStyleRing]);
  const ListLinks* tiles = &c->mosaic_lists[kMosaicTileRing];
  for (const ListLinks* l = tiles->next; l != tiles; l = l->next) {
    const MosaicTile* from = reinterpret_cast<const MosaicTile*>(l);
    MosaicTile* copy = vlr_new_record();
    if (copy == nullptr) {
      free_mosaic_rings(rings);
      return false;
    }
    copy->colour = from->colour;
    copy->style_id = from->style_id;
    copy->flags = from->flags;
    list_insert_after(rings[kMosaicTileRing].previous, &copy->links);
    copy->shape = from->shape != nullptr ? copy_tile_polygon(from->shape) : nullptr;
    copy->outline = from->outline != nullptr ? copy_tile_polygon(from->outline) : nullptr;
    if ((from->shape != nullptr && copy->shape == nullptr) ||
        (from->outline != nullptr && copy->outline == nullptr)) {
      free_mosaic_rings(rings);
      return false;
    }
  }
  const ListLinks* styles = &c->mosaic_lists[kMosaicStyleRing];
  for (const ListLinks* l = styles->next; l != styles; l = l->next) {
    TileStyle* copy = vlr_new_style_record();
    if (copy == nullptr) {
      free_mosaic_rings(rings);
      return false;
    }
    const TileStyle* from = reinterpret_cast<const TileStyle*>(l);
    copy->id = from->id;
    copy->reserved = from->reserved;
    std::copy(from->values, from->values + kTileStyleValues, copy->values);
    list_insert_after(rings[kMosaicStyleRing].previous, &copy->links);
  }
  return true;
}

void free_mosaic_lists(canvas* c) {
  free_mosaic_rings(c->mosaic_lists);
  if (c->mosaic_coverage != nullptr) FreeTilePicture(c->mosaic_coverage);
  c->mosaic_coverage = nullptr;
}

bool write_mosaic_chunk(const canvas* c, std::vector<uint8_t>* out) {
  out->clear();
  const ListLinks* styles = &c->mosaic_lists[kMosaicStyleRing];
  const ListLinks* tiles = &c->mosaic_lists[kMosaicTileRing];
  int32_t style_count = 0;
  for (ListLinks* l = styles->next; l != nullptr && l != styles; l = l->next) ++style_count;
  // A tile without its shape or outline cannot be read back: it is left out.
  int32_t tile_count = 0;
  size_t bytes = 8 + kStyleBytes * size_t(style_count);
  for (ListLinks* l = tiles->next; l != tiles; l = l->next) {
    const MosaicTile* t = tile_of(l);
    if (t->shape == nullptr || t->outline == nullptr) continue;
    ++tile_count;
    bytes += 10 + 8 * size_t(t->shape->n + t->outline->n);
  }
  if (!EnsureTileMemory(GetTileManager(), int64_t(bytes))) return false;
  out->reserve(bytes);
  mosa_put16(out, kVersionStyled);
  mosa_put16(out, style_count);
  mosa_put32(out, tile_count);
  for (ListLinks* l = styles->next; l != nullptr && l != styles; l = l->next) {
    const TileStyle* s = style_of(l);
    mosa_put16(out, s->id);
    for (int32_t v : s->values) mosa_put32(out, v);
  }
  for (ListLinks* l = tiles->next; l != tiles; l = l->next) {
    const MosaicTile* t = tile_of(l);
    if (t->shape == nullptr || t->outline == nullptr) continue;
    mosa_put32(out, int32_t(t->colour));
    mosa_put16(out, t->style_id);
    mosa_put16(out, t->shape->n);
    mosa_put16(out, t->outline->n);
    for (const TilePolygon* p : {t->shape, t->outline}) {
      const TilePoint* v = tile_vertices(p);
      for (int16_t i = 0; i < p->n; ++i) {
        mosa_put32(out, v[i].x);
        mosa_put32(out, v[i].y);
      }
    }
  }
  return true;
}

Status read_mosaic_chunk(canvas* c, const uint8_t* data, size_t size, Status* warning) {
  *warning = Status::success();
  MosaicBlockReader r(data, size);
  const int16_t version = r.i16();
  if (!r.ok() || (version != kVersionStyled && version != kVersionPlain))
    return Status::alert(kMessageUnreadableMosaic, kVXErrGeneral, "'MOSA'");
  ListLinks* styles = &c->mosaic_lists[kMosaicStyleRing];
  if (styles->next == nullptr) list_init(styles);
  int32_t tile_count = 0;
  if (version == kVersionStyled) {
    const int16_t style_count = r.i16();
    tile_count = r.i32();
    for (int16_t i = 0; i < style_count && r.ok(); ++i) {
      TileStyle* s = vlr_new_style_record();
      if (s == nullptr) {
        *warning = Status::alert(kMessageMemory);
        // The styles cannot be skipped by count alone: the tiles behind them
        // would be read from the wrong place.
        return Status::success();
      }
      s->id = r.i16();
      s->reserved = 0;
      for (int32_t& v : s->values) v = r.i32();
      if (!r.ok()) {
        mosaic_free(s);
        break;
      }
      list_insert_after(styles->previous, &s->links);
    }
    if (!r.ok()) {
      *warning = Status::alert(kMessageUnreadableMosaic, kVXErrGeneral, "'MOSA'");
      return Status::success();
    }
  } else {
    tile_count = r.i32();
  }
  for (int32_t i = 0; i < tile_count && r.ok(); ++i) {
    MosaicTile* t = vlr_new_record();
    if (t == nullptr) {
      *warning = Status::alert(kMessageMemory);
      break;
    }
    t->colour = uint32_t(r.i32());
    if (version == kVersionStyled) {
      t->style_id = r.i16();
    } else {
      int32_t values[kTileStyleValues];
      for (int32_t& v : values) v = r.i32();
      t->style_id = r.ok() ? find_or_add_tile_style(c, values) : int16_t(-1);
    }
    const int16_t k = r.i16();
    const int16_t m = r.i16();
    bool full = false;
    if (r.ok() && k >= 2 && k <= kMosaicMaxVertices && m >= 1 && m <= kMosaicMaxVertices &&
        size_t(k + m) * 8 <= size) {
      t->shape = read_mosaic_polygon(&r, k, &full);
      if (t->shape != nullptr) t->outline = read_mosaic_polygon(&r, m, &full);
    }
    if (full) {
      vlr_free_record(t);
      *warning = Status::alert(kMessageMemory);
      break;
    }
    if (!r.ok() || t->outline == nullptr) {
      // Implausible counts or a block cut short: the tiles so far stay.
      vlr_free_record(t);
      *warning = Status::alert(kMessageUnreadableMosaic, kVXErrGeneral, "'MOSA'");
      break;
    }
    append_tile(c, t);
  }
  if (count_tiles(c) > 0 && !alloc_tile_coverage(c) && warning->ok())
    *warning = Status::alert(kMessageMemory);
  return Status::success();
}
