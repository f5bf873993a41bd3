// The tile manager and the scratch file.
//
// The TileManager is the single owner of tile memory: every Tile record is in
// one recency list (front: first candidates for reuse; back: most recently
// handed out). New tiles are made while the budget allows, otherwise the
// least recently used tile that no one has locked is recycled, written to the
// scratch file first when modified. The budget is a share of physical memory.
//
// The scratch file is a flat array of tile-sized positions (position i at
// byte i x 230,400, position 0 never used), created on the first write-back
// in a private folder, grown 251 positions at a time, reusing freed positions
// lowest first, and deleted by close_temp_file at quit. A tile of one value
// is never written: its cell becomes constant again.
//
// Recency. "Recently used" is the use stamp of TouchTile (rip/PicDB.h):
// exact in the order of one thread's accesses, to within about 17 batches
// of 64 stamps between threads, and written once per run of accesses to one
// tile.
// The samplers' in-place reads (rip/TileReadNote.h) stamp a tile when a run
// of reads in it starts and again every 256 reads of the run.
// get_free_tile does not walk the whole list on every call: a walk keeps the
// oldest sixteenth of the unpinned tiles (at least 16, and every tile given
// up since its last use, so that freed memory is reused before the store
// grows), oldest first, and later calls take from them, skipping a tile that
// has been touched or pinned since; the list is walked again when they are used up, when a tile
// has been reset elsewhere (a tile with stamp 0 is taken first), and when no
// tile may be made. So the tile taken is the least recently used of the last
// walk that is still unused, an amortised O(1) choice. Tiles given up to the
// front of the list (ResetTileToFront: a freed picture's cells) join the
// kept ones where a walk would put them, without the walk, when nothing
// else was reset since.
//
// Threads: painting threads fault tiles in concurrently; get_free_tile and
// the counts run under the "list" section, everything touching the file's
// position map under the "file" section (rip/TileSections.h). Reads of the
// scratch file take no section: a position is read only by the thread
// loading its cell, after the write-back that filled it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rip/PicDB.h"

namespace bw::platform {
class ScratchFile;
}
struct RIPGlobals;

constexpr uint32_t kMinTiles = 8;
constexpr uint32_t kMaxTiles = 9319;
constexpr int64_t kScratchGrowth = 251;  // positions added at a time
constexpr int64_t kInitialMapCapacity = 2000;

// Called when the scratch file cannot grow; frees something (the oldest undo
// or redo entry) and answers true, or false when nothing is left to free.
// It runs only on the main thread, outside parallel regions, while the
// calling thread holds neither the list nor the file section.
using TileSpaceHandler = bool (*)();
// Called with 603 when the scratch file cannot be created.
using TileFileErrorHandler = void (*)(int16_t error);

struct TileManager {
  uint32_t max_tiles = kMinTiles;
  // SetTileResidentLimit: past this many tiles an unpinned tile is reused
  // before a new one is made.
  uint32_t resident_limit = UINT32_MAX;
  // Set when a tile could not go to the scratch file for the limit alone (no
  // file could be made, the disk is full, a write failed): from then on the
  // store grows as if there were no limit, since the limit must never lose
  // a tile, free undo history or raise an alert. Under the list section.
  bool resident_limit_failed = false;
  std::atomic<uint32_t> tile_count{0};
  int32_t percent = 75;
  std::atomic<uint8_t> file_open{0};
  std::atomic<uint8_t> tiles_lost{0};
  int32_t reserve = 5000000;
  Tile* front = nullptr;  // recency list
  Tile* back = nullptr;
  // The oldest unpinned tiles found by the last walk of the list, each with
  // its stamp at the time, oldest last; an entry whose tile has been touched
  // or pinned since is dropped when it comes up. Under the list section.
  std::vector<std::pair<Tile*, uint64_t>> candidates;
  uint64_t resets_seen = UINT64_MAX;  // TileResetCount() at that walk
  // The tiles ResetTileToFront gave up since, in order (at most
  // kMostFronted: past that the next call walks). Under the list section.
  static constexpr size_t kMostFronted = 16;
  std::vector<Tile*> fronted;

  // Scratch file.
  std::unique_ptr<bw::platform::ScratchFile> file;
  std::u16string file_name;  // stem of the file; "Temp" when empty
  int64_t map_capacity = kInitialMapCapacity;
  std::vector<uint8_t> slot_map;  // 1 while a position is in use
  int64_t slot_count = 0;         // 0 with no file, then 1 + positions added
  int64_t bytes_per_slot = 0;
  std::atomic<uint8_t> io_error{0};

  TileManager();
  ~TileManager();
};

// The one tile manager, made on first use.
TileManager* GetTileManager();
// Deletes the manager with all its tiles and its scratch file, and clears the
// hooks and settings. Tests only, with no picture left that has tiles.
void reset_tile_store_for_tests();
// Counts the resets above, so that a holder of scratch tiles can tell that
// its tiles went with an earlier store.
uint32_t tile_store_generation();

// Budget: physical memory clamped to 2^31 - 1 bytes, less 192 MiB (at least
// 16 MiB), in tiles of 230,432 bytes, times percent / 100, within 8..9,319.
uint32_t ComputeTileBudget(uint64_t physical_bytes, int32_t percent);
void ComputeTileBudget(TileManager* m);

// Modes: 0 and 2 any tile, new ones allowed; 1 reuse only; 3 only a constant
// tile of `value`. The tile is pinned for the caller (UnlockTile when done).
Tile* get_free_tile(TileManager* m, int8_t mode, uint32_t value);
// Writes a modified tile back (and with detach takes it off its cell). A
// tile someone holds pinned keeps its modified mark: the holder may still
// write into it.
bool FlushTile(TileManager* m, Tile* tile, bool detach);
void MoveTileToFront(TileManager* m, Tile* tile);
// Resets a tile given up and moves it to the front of the list, the first
// of the free tiles to be taken again.
void ResetTileToFront(TileManager* m, Tile* tile);
void MoveTileToBack(TileManager* m, Tile* tile);
void ReserveFreeTiles(TileManager* m, int16_t n);
// Deletes tiles to give memory back (never the last one). Main thread,
// outside parallel regions; inside one it frees nothing.
int32_t free_mem(TileManager* m, int32_t bytes);
// Deletes tiles until `bytes` fit in the budget beside the tiles kept; false
// when they do not. True for a null store, which holds nothing.
bool EnsureTileMemory(TileManager* m, int64_t bytes);
void SetTileMemoryPercent(int32_t percent);
// Keeps the store near `tiles` in memory where the budget would allow more:
// at that many tiles, the least recently used unpinned tile is reused
// (written to the scratch file first when modified) rather than a new one
// made, and the store grows past it, up to the budget, only while every
// tile is pinned, so nothing fails that would not fail without the limit.
// For work that passes over a picture once, such as a conversion, which then
// needs little more memory than its rows in flight. UINT32_MAX: no limit.
// A tile the limit alone would send to the scratch file that cannot be
// written there quietly stays in memory and the store grows instead, as
// without the limit, for the rest of the run (until the limit is set
// again).
void SetTileResidentLimit(uint32_t tiles);
// The limit of a run that shows nothing (a conversion, a headless script):
// about 59 MB, so a picture of up to about 3,900 x 3,900 stays wholly
// resident and a larger one costs scratch-file traffic instead of memory.
constexpr uint32_t kBatchResidentTiles = 256;
int64_t GetTileMemoryLimit();
int32_t GetTileReserve(TileManager* m);
uint8_t GetTilesLost(TileManager* m);
void SetTilesLost(TileManager* m, uint8_t lost);
int32_t memory_free_tiles(TileManager* m);
int32_t locked_tiles(TileManager* m);
int32_t free_tiles(TileManager* m);
void GetTileStats(int32_t out[3]);  // {tile count, locked, free}
bool write_dirty_buffer(TileManager* m);
Tile* AcquireScratchTile(TileManager* m);
void ReleaseScratchTile(TileManager* m, Tile* tile);
Tile* NewTile();
void DeleteTile(Tile* tile);

void SetTileSpaceHandler(TileSpaceHandler handler);
void SetTileFileErrorHandler(TileFileErrorHandler handler);
// Starts the per-thread random data and creates the tile manager with its
// budget and the scratch position map.
bool StartRasterLibrary();

// The application's calls pass the raster globals record first (see
// rip/RIPGlobals.h); these take it and ignore it.
inline TileManager* GetTileManager(RIPGlobals*) {
  return GetTileManager();
}
inline void SetTileMemoryPercent(RIPGlobals*, int32_t percent) {
  SetTileMemoryPercent(percent);
}
inline int64_t GetTileMemoryLimit(RIPGlobals*) {
  return GetTileMemoryLimit();
}
inline void GetTileStats(RIPGlobals*, int32_t out[3]) {
  GetTileStats(out);
}
inline void SetTileSpaceHandler(RIPGlobals*, TileSpaceHandler h) {
  SetTileSpaceHandler(h);
}
inline void SetTileFileErrorHandler(RIPGlobals*, TileFileErrorHandler h) {
  SetTileFileErrorHandler(h);
}
inline bool StartRasterLibrary(RIPGlobals*) {
  return StartRasterLibrary();
}

// ---- Scratch file -------------------------------------------------------

// The folder setting for the scratch file (at most 255 bytes kept). Empty,
// or not a folder: $TMPDIR, then /var/tmp. A private per-user folder is made
// inside it.
void SetScratchVolume(const char* name);
std::string GetScratchVolume();
// The stem of the scratch file's name (at most 255 UTF-16 units).
void SetTileFileName(const std::u16string& name);
inline void SetScratchVolume(RIPGlobals*, const char* name) {
  SetScratchVolume(name);
}
inline void SetTileFileName(RIPGlobals*, const std::u16string& name) {
  SetTileFileName(name);
}

bool CreateTileTempFile(TileManager* m);
bool allocate_tile_in_temp_file(TileManager* m, TileSlot* slot);
bool expand_temp_file(TileManager* m, int64_t highest_wanted);
void free_tile_in_temp_file(TileManager* m, TileSlot* slot);
bool write_tile(TileManager* m, Tile* tile, TileSlot* slot);
bool read_tile(TileManager* m, Tile* tile, int64_t offset);
bool close_temp_file(TileManager* m);
bool IsTileFileOpen(TileManager* m);
uint8_t GetTileIOError(TileManager* m);
void SetTileIOError(TileManager* m, uint8_t error);
// The scratch file's path while it is open (diagnostics and tests).
std::string GetTileFilePath(TileManager* m);
