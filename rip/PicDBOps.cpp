// Whole-picture tile operations: free, clear, resize, window tiles, content
// bounds, margins, byte inversion and dumps.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <new>
#include <vector>

#include "rip/FixedMath.h"
#include "rip/PicDB.h"
#include "rip/TileReadNote.h"
#include "rip/Tiles.h"
#include "rip/TilesInternal.h"

using namespace tiles_detail;

void DropSlotTile(TileSlot* slot) {
  if (!slot) return;
  TileManager* m = GetTileManager();
  if (Tile* t = slot->tile.load()) {
    ResetTileToFront(m, t);
    slot->tile.store(nullptr);
  }
  free_tile_in_temp_file(m, slot);
}

void ReleasePictureTiles(TilePicture* p) {
  if (!p || !p->slots) return;
  int n = p->tiles_across * p->tiles_down;
  for (int i = 0; i < n; ++i) {
    TileSlot* s = &p->slots[i];
    DropSlotTile(s);
    s->flags.store(kSlotConstant);
    s->value.store(p->fill_value);
  }
}

void FreeTilePicture(TilePicture* p) {
  if (!p) return;
  if (p->valid) {
    // An undo copy still paired with its live picture gives the live cells
    // their positions back; a live picture leaves its copy unpaired.
    if (p->source && p->source->paired == p) RestorePairedTiles(p);
    if (p->paired && p->paired->source == p) p->paired->source = nullptr;
    ReleasePictureTiles(p);
  }
  forget_tile_read_notes();
  delete[] p->slots;
  delete p;
}

void ClearTilePicture(TilePicture* p) {
  if (!p || !p->valid) return;
  int n = p->tiles_across * p->tiles_down;
  for (int i = 0; i < n; ++i) {
    TileSlot* s = &p->slots[i];
    bool constant = s->flags.load() & kSlotConstant;
    if (constant && s->value.load() == p->fill_value) continue;
    DropSlotTile(s);
    s->flags.store(kSlotConstant);
    s->value.store(p->fill_value);
  }
}

bool ResizeTileGrid(TilePicture* p, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  if (!p || !p->valid) return false;
  int old_across = p->tiles_across, old_down = p->tiles_down;
  int across = old_across + left + right, down = old_down + top + bottom;
  if (across <= 0 || down <= 0 || across > 0x7FFF || down > 0x7FFF) return false;
  auto* slots = new (std::nothrow) TileSlot[size_t(across) * size_t(down)];
  if (!slots) return false;
  for (int i = 0; i < across * down; ++i) {
    slots[i].flags.store(kSlotConstant);
    slots[i].value.store(p->fill_value);
  }
  forget_tile_read_notes();
  TileSlot* old = p->slots;
  for (int r = 0; r < old_down; ++r) {
    for (int c = 0; c < old_across; ++c) {
      TileSlot* from = &old[r * old_across + c];
      int nc = c + left, nr = r + top;
      if (nc < 0 || nr < 0 || nc >= across || nr >= down) {
        DropSlotTile(from);
        continue;
      }
      TileSlot* to = &slots[nr * across + nc];
      to->flags.store(from->flags.load());
      to->value.store(from->value.load());
      to->file_offset.store(from->file_offset.load());
      Tile* t = from->tile.load();
      to->tile.store(t);
      if (t) {
        t->owner_slot.store(to);
        t->bounds =
            TileRect{int16_t(nr * kTileSize), int16_t(nc * kTileSize),
                     int16_t(nr * kTileSize + kTileSize), int16_t(nc * kTileSize + kTileSize)};
      }
      from->tile.store(nullptr);
      from->flags.store(0);
      from->file_offset.store(0);
    }
  }
  p->slots = slots;
  p->tiles_across = int16_t(across);
  p->tiles_down = int16_t(down);
  delete[] old;
  return true;
}

void RebindPictureTiles(TilePicture* p) {
  if (!p || !p->valid) return;
  int n = p->tiles_across * p->tiles_down;
  for (int i = 0; i < n; ++i)
    if (Tile* t = p->slots[i].tile.load()) t->owner_picture = p;
}

Tile* GetWindowTile(TilePicture* p, int16_t origin_y, int16_t origin_x, bool copy_always) {
  if (!p || !p->valid) return nullptr;
  int tr = floor_div(origin_y, kTileSize), tc = floor_div(origin_x, kTileSize);
  int dy = origin_y - kTileSize * tr, dx = origin_x - kTileSize * tc;
  if (dy == 0 && dx == 0 && !copy_always)
    return FetchTile(p, int16_t(tc), int16_t(tr), false, false);
  TileManager* m = GetTileManager();
  Tile* w = get_free_tile(m, 0, 0);  // pinned for us and, after, for the caller
  if (!w) return nullptr;
  w->flags.store(kTileDiscardable);
  uint32_t first = 0;
  bool have_first = false, uniform = true;
  // The four source cells and the window rows and columns each supplies.
  for (int qy = 0; qy < 2; ++qy) {
    int wy0 = qy == 0 ? 0 : kTileSize - dy, wy1 = qy == 0 ? kTileSize - dy : kTileSize;
    if (wy0 >= wy1) continue;
    for (int qx = 0; qx < 2; ++qx) {
      int wx0 = qx == 0 ? 0 : kTileSize - dx, wx1 = qx == 0 ? kTileSize - dx : kTileSize;
      if (wx0 >= wx1) continue;
      int c = tc + qx, r = tr + qy;
      TileSlot* s = Cell(p, c, r);
      Tile* src = nullptr;
      uint32_t v = p->fill_value;
      bool constant = true;
      if (s && (s->flags.load() & kSlotConstant)) {
        v = s->value.load();
      } else if (s) {
        src = FetchTile(p, int16_t(c), int16_t(r), false, false);
        if (!src) {
          UnlockTile(w);
          return nullptr;
        }
        constant = false;
      }
      for (int y = wy0; y < wy1; ++y) {
        uint32_t* d = w->pixels + y * kTileSize;
        int sy = qy == 0 ? y + dy : y - (kTileSize - dy);
        for (int x = wx0; x < wx1; ++x) {
          int sx = qx == 0 ? x + dx : x - (kTileSize - dx);
          uint32_t val = constant ? v : src->pixels[sy * kTileSize + sx];
          d[x] = val;
          if (!have_first) {
            first = val;
            have_first = true;
          } else if (val != first) {
            uniform = false;
          }
        }
      }
      UnlockTile(src);
    }
  }
  w->constant_value = first;
  if (uniform) w->flags.fetch_or(kTileConstant);
  return w;
}

bool FindContentTileBounds(TilePicture* p, int16_t* top, int16_t* left, int16_t* bottom,
                           int16_t* right, uint32_t mask) {
  if (!p || !p->valid) return false;
  auto empty = [&](int c, int r) {
    TileSlot* s = &p->slots[r * p->tiles_across + c];
    return (s->flags.load() & kSlotConstant) && (s->value.load() & mask) == (p->fill_value & mask);
  };
  auto row_has = [&](int r, int c0, int c1) {
    for (int c = c0; c <= c1; ++c)
      if (!empty(c, r)) return true;
    return false;
  };
  auto col_has = [&](int c, int r0, int r1) {
    for (int r = r0; r <= r1; ++r)
      if (!empty(c, r)) return true;
    return false;
  };
  int across = p->tiles_across, down = p->tiles_down;
  int t = 0;
  while (t < down && !row_has(t, 0, across - 1)) ++t;
  if (t >= down) return false;
  int b = down - 1;
  while (b > t && !row_has(b, 0, across - 1)) --b;
  int l = 0;
  while (l < across && !col_has(l, t, b)) ++l;
  int rr = across - 1;
  while (rr > l && !col_has(rr, t, b)) --rr;
  *top = int16_t(t);
  *bottom = int16_t(b);
  *left = int16_t(l);
  *right = int16_t(rr);
  return true;
}

void FillPictureMargin(TilePicture* p, int16_t width, int16_t height, uint32_t value) {
  if (!p || !p->valid) return;
  int W = p->tiles_across * kTileSize, H = p->tiles_down * kTileSize;
  if (width == W && height == H) return;
  // Coordinates are 16-bit: pixels past 32,767 cannot be addressed.
  W = std::min(W, 0x7FFF);
  H = std::min(H, 0x7FFF);
  std::vector<uint32_t> buf(size_t(std::max(W, H)), value);
  for (int x = std::max<int>(width, 0); x < W; ++x)
    WritePictureColumn(p, 0, int16_t(x), int16_t(H), buf.data());
  for (int y = std::max<int>(height, 0); y < H; ++y)
    PutPictureRow(p, int16_t(y), 0, int16_t(W), buf.data());
}

void InvertBytePicture(TilePicture* p, int32_t rows, int32_t bytes) {
  if (!p || !p->valid || rows <= 0 || bytes <= 0) return;
  rows = std::min<int32_t>(rows, p->tiles_down * kTileSize);
  int last_col = std::min<int32_t>((bytes - 1) / kTileByteRow, p->tiles_across - 1);
  for (int y = 0; y < rows; ++y) {
    for (int c = 0; c <= last_col; ++c) {
      Tile* t = FetchTile(p, int16_t(c), int16_t(y / kTileSize), true, false);
      if (!t) continue;
      int end = c == (bytes - 1) / kTileByteRow ? (bytes - 1) % kTileByteRow : kTileByteRow - 1;
      auto* b = reinterpret_cast<uint8_t*>(t->pixels) + (y % kTileSize) * kTileByteRow;
      for (int i = 0; i <= end; ++i) b[i] = uint8_t(255 - b[i]);
      UnlockTile(t);
    }
  }
}

std::string DumpTile(const Tile* tile, int width, int height, bool checksum_only) {
  char num[32];
  if (!tile) return "Null Tile!";
  TileSlot* slot = tile->owner_slot.load();
  if (!slot) return "No Tile Control!";
  if (slot->flags.load() & kSlotConstant) {
    std::snprintf(num, sizeof num, "%" PRIx32, tile->constant_value);
    return std::string("Const tile, const value = ") + num + "\n";
  }
  if (!tile->pixels) return "No Data!";
  width = std::clamp(width, 0, kTileSize);
  height = std::clamp(height, 0, kTileSize);
  std::string out;
  if (checksum_only) {
    uint32_t sum = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        sum += uint32_t(y * kTileSize + x) ^ tile->pixels[y * kTileSize + x];
    std::snprintf(num, sizeof num, "%" PRIx32 "\n", sum);
    return num;
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::snprintf(num, sizeof num, "%" PRIx32 " ", tile->pixels[y * kTileSize + x]);
      out += num;
      if ((x + 1) % 30 == 0) out += "\n";
    }
    out += "\n";
  }
  return out;
}

std::string DumpPictureTiles(TilePicture* p, int width, int height, bool checksum_only) {
  std::string out;
  if (!p || !p->valid) return out;
  char num[48];
  for (int r = 0; r < p->tiles_down && r * kTileSize <= height; ++r) {
    for (int c = 0; c < p->tiles_across && c * kTileSize <= width; ++c) {
      std::snprintf(num, sizeof num, "Tile: %d,%d\n", c, r);
      out += num;
      // Loaded for reading: a dump changes nothing.
      Tile* t = load_tile(p, int16_t(c), int16_t(r), false, false);
      if (!t) {
        out += "Null Tile!";
        continue;
      }
      int w = (width / kTileSize == c) ? width % kTileSize : kTileSize;
      int h = (height / kTileSize == r) ? height % kTileSize : kTileSize;
      out += DumpTile(t, w, h, checksum_only);
      UnlockTile(t);
    }
  }
  return out;
}
