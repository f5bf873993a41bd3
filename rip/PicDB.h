// Tile pictures: every raster plane is a grid of 240 x 240 tiles of 32-bit
// values. A grid cell (TileSlot) holds one constant value, or a tile in
// memory, or a position in the scratch file, or a tile and a position. Tiles
// in memory belong to the tile manager (rip/Tiles.h), which keeps them under a
// memory budget and recycles the least recently used.
//
// Pixels enter and leave a picture only through the row, column, rectangle,
// value and tile operations below. They may be called from painting threads
// concurrently (on different rows); everything else here is main-thread only.
//
// Pinning. A tile handed to a caller (FetchTile, GetPictureTile,
// GetWindowTile, the tile manager's get_free_tile and AcquireScratchTile) is
// already locked for that caller, so that no other thread can take it between
// the hand-over and the caller's own LockTile; the caller gives it back with
// one UnlockTile when it no longer uses the tile's memory. LockTile and
// UnlockTile count, so independent users of one tile do not unlock each
// other.
//
// Writing. A writer marks the tile modified (a write fetch, or
// MarkTileModified) while it holds its pin and before its first write, and
// writes only while it holds that pin: the write-back before a tile is
// reused and the kept reduced copies (below) rely on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Geometry.
constexpr int kTileSize = 240;                     // pixels across and down
constexpr int kTileWords = kTileSize * kTileSize;  // 57,600
constexpr int32_t kTileBytes = kTileWords * 4;     // 230,400
constexpr int32_t kTileRecordBytes = 230432;       // what one tile counts in the budget
constexpr int kTileByteRow = kTileSize * 4;        // 960 samples a row in 8-bit pictures

// Tile flags.
constexpr uint32_t kTileFree = 0x1;
constexpr uint32_t kTileLocked = 0x4;  // reported while the tile is pinned
constexpr uint32_t kTileModified = 0x8;
constexpr uint32_t kTileHeld = 0x40;
constexpr uint32_t kTileDiscardable = 0x80;
constexpr uint32_t kTileConstant = 0x8000;
constexpr uint32_t kTileLost = 0x80000;

// Slot (cell) flags.
constexpr uint32_t kSlotConstant = 0x8000;
constexpr uint32_t kSlotStored = 0x10000;
constexpr uint32_t kSlotSaved = 0x20000;
constexpr uint32_t kSlotPaired = 0x40000;
constexpr uint32_t kSlotLost = 0x80000;

// Pixel kinds and their lost-tile markers.
constexpr int8_t kPixelARGB = 0;
constexpr int8_t kPixelInt32 = 2;
constexpr int8_t kPixelFloat = 3;
constexpr int8_t kPixel10Bit = 5;
constexpr uint32_t kLostMarkerARGB = 0x00FF003F;
constexpr uint32_t kLostMarker10Bit = 0x3FF000FF;

struct TilePicture;
struct TileSlot;

// A pixel rectangle {top, left, bottom, right}; bottom and right exclusive.
struct TileRect {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  friend bool operator==(const TileRect&, const TileRect&) = default;
};

// The fields every access reads come first; the fields accesses write (pins,
// use stamp) sit on their own cache line, so that threads reading one tile
// do not take the readers' line away from each other.
struct Tile {
  std::atomic<TileSlot*> owner_slot{nullptr};  // the cell served; null while free
  std::atomic<uint32_t> flags{kTileFree};
  // Bumped whenever the tile leaves its cell (ResetTile), before its pixels
  // can change for another cell: unpinned reads check it (ReadResidentTile).
  std::atomic<uint32_t> generation{0};
  uint32_t* pixels = nullptr;  // kTileWords words, never shared
  TilePicture* owner_picture = nullptr;
  TileRect bounds;
  uint32_t constant_value = 0;
  // The stamp of a reduced copy kept elsewhere (StampTileForReducedCopy);
  // 0 once the pixels may have changed since.
  std::atomic<uint64_t> reduced_stamp{0};
  // Lock count. Negative while the tile manager is taking the tile away from
  // its cell (see rip/Tiles.cpp).
  alignas(64) std::atomic<int32_t> pins{0};
  std::atomic<uint64_t> use_stamp{0};  // eviction key; 0 after a reset
  // The tile manager's recency list.
  Tile* prev = nullptr;
  Tile* next = nullptr;
};

struct TileSlot {
  std::atomic<Tile*> tile{nullptr};
  std::atomic<uint32_t> flags{0};
  std::atomic<uint32_t> value{0};       // the constant value when constant
  std::atomic<int64_t> file_offset{0};  // scratch position in bytes; 0 = none
};

struct TilePicture {
  uint8_t valid = 0;
  int8_t kind = 0;
  int16_t tiles_across = 0;
  int16_t tiles_down = 0;
  double range_low = 0;
  double range_high = 0;
  uint32_t fill_value = 0;
  TileSlot* slots = nullptr;      // row-major, tiles_across x tiles_down
  TilePicture* paired = nullptr;  // live picture: its undo copy holding paired data
  TilePicture* source = nullptr;  // undo copy: the live picture it was saved from
};

// ---- Tiles and tile pictures --------------------------------------------

// Sets up `picture` with every cell constant at `fill`. False (valid 0) when
// the slot array cannot be allocated or a size is negative.
bool InitTilePicture(TilePicture* picture, int16_t width, int16_t height, int32_t fill, int8_t kind,
                     double range_low, double range_high);
// A new record set up with InitTilePicture; returned even when that failed
// (valid stays 0). Null only when the record itself cannot be allocated.
TilePicture* CreateTilePicture(int16_t width, int16_t height, int32_t fill, int8_t kind,
                               double range_low, double range_high);
// The same with the model's kind, fill value and range.
TilePicture* NewTilePicture(int16_t width, int16_t height, const TilePicture* model);

int8_t GetPictureKind(const TilePicture* p);
// The value range of a numeric picture (kinds 2 and 3); 0 for none.
double GetPictureRangeMin(const TilePicture* p);
double GetPictureRangeMax(const TilePicture* p);
uint32_t GetPictureFillValue(const TilePicture* p);
int16_t GetTilesAcross(const TilePicture* p);
int16_t GetTilesDown(const TilePicture* p);
TileSlot* GetTileSlot(TilePicture* p, int32_t n);  // no bounds check
bool TileSlotHasFlags(const TileSlot* slot, uint32_t mask);
uint32_t* GetTilePixels(Tile* tile);
// The tile's flags, with kTileLocked while it is pinned.
uint32_t GetTileFlags(const Tile* tile);
void LockTile(Tile* tile);    // one more pin
void UnlockTile(Tile* tile);  // one pin less
// Marks the tile as used now. "Now" is a use stamp: each thread takes stamps
// from the process-wide use counter 64 at a time and hands them out in order,
// so the stamps one thread gives are strictly increasing, while stamps of
// different threads are ordered only to within about 17 batches (a thread
// takes a new batch when the counter has run 16 batches past its own; equal
// or crossing stamps only affect which of two recently used tiles goes
// first).
// Touching the tile the calling thread touched last, with its stamp or a
// later one in place, changes nothing: a run of accesses to one tile writes
// its stamp once, also while other threads touch it between them.
void TouchTile(Tile* tile);
uint64_t CurrentUseCounter();
// How many times ResetTile has run (the tile manager's hint that a tile with
// stamp 0 may be waiting).
uint64_t TileResetCount();
void MarkTileModified(TileSlot* slot, Tile* tile);
// MarkTileModified for cell (c, r) and the tile it has in memory, for a
// writer that holds that tile pinned; nothing for a cell off the grid or
// without a tile.
void MarkCellModified(TilePicture* p, int16_t c, int16_t r);
// Kept reduced copies. A cache of reduced copies of tiles (the zoomed-out
// view's) asks for a stamp before it reduces a tile and keeps the copy with
// it; the copy stands while the tile's stamp is still that one. Every write
// access to the pixels clears the stamp: MarkTileModified, which the write
// fetches (FetchTile, GetPictureTile, load_tile with `for_writing`) and the
// row, column and rectangle writes call, and ResetTile, when the tile leaves
// its cell. Stamps come from one process-wide counter, so a tile made later
// at the same address never shows an old copy's stamp.
//
// This holds because of how pixels are written: a writer holds a pin on the
// tile from before it marks the tile modified until after its last write,
// and writers never run while a view is drawn (both start on the main
// thread, and parallel regions do not nest). So a stamp is given only to a
// tile that nobody else has pinned (`own_pins` is the caller's): a stroke
// that keeps its tiles pinned between redraws never has them kept. Answers
// the stamp, or 0 when the tile is pinned by others, not in a cell, or a
// discardable copy.
uint64_t StampTileForReducedCopy(Tile* tile, int32_t own_pins);
bool ReducedCopyStands(const Tile* tile, uint64_t stamp);
// Whether all kTileWords words are equal; `value` gets the first word.
bool IsTileUniform(const Tile* tile, uint32_t* value);
void ResetTile(Tile* tile);
// The lost-tile marker of a picture's kind (the fill value for kinds 2 and 3).
uint32_t LostTileMarker(const TilePicture* p);

// ---- Loading tiles ------------------------------------------------------

// The tile of cell (c, r), in memory and pinned for the caller, or null.
// For writing the cell is materialised (filled with its constant value
// unless `no_fill`) and marked modified.
Tile* load_tile(TilePicture* p, int16_t c, int16_t r, bool for_writing, bool no_fill);
Tile* FetchTile(TilePicture* p, int16_t c, int16_t r, bool for_writing, bool no_fill);
// Under the slot section: false (with the tile in *out) when the cell already
// has a tile; otherwise gives it one from the tile manager (maybe null).
bool GetTileOPMSafe(Tile** out, TileSlot* slot, int8_t mode, uint32_t value);
// Like FetchTile for reading or writing with fill; `lock_tile`, when given,
// is kept from eviction while loading. The answer is pinned.
Tile* GetPictureTile(TilePicture* p, int16_t r, int16_t c, bool for_writing, Tile* lock_tile);

// Reads from the tile of cell (c, r) without pinning it, when the cell has a
// tile in memory: read(pixels) copies what the caller needs out of the tile's
// words and may run more than once. The copy counts only when the tile still
// served the cell, unchanged, after the read; otherwise, and when the cell
// has no tile ready, the answer is false and the caller takes the pinned way
// (GetPictureTile). No process-wide state is written: the tile's use stamp
// at most (TouchTile). Tiles are only deleted outside parallel regions, so a
// tile taken away during the read is still memory that can be read.
template <class ReadFn>
bool ReadResidentTile(TileSlot* slot, ReadFn read) {
  Tile* t = slot->tile.load(std::memory_order_acquire);
  if (!t) return false;
  const uint32_t g = t->generation.load(std::memory_order_acquire);
  // owner_slot is published after the pixels are in (load_tile).
  if (t->owner_slot.load(std::memory_order_acquire) != slot) return false;
  read(static_cast<const uint32_t*>(t->pixels));
  // Pairs with the release fence in ResetTile: if the read saw any pixel
  // written for another cell, it sees the new generation here. The thread
  // sanitizer does not model fences: its build reads the generation back
  // with a release read-modify-write, which the reset's acquire increment
  // orders against (the two are equivalent; the fence costs no locked
  // instruction on the hot path).
#if defined(__SANITIZE_THREAD__)
  const uint32_t now = t->generation.fetch_add(0, std::memory_order_acq_rel);
#else
  std::atomic_thread_fence(std::memory_order_acquire);
  const uint32_t now = t->generation.load(std::memory_order_relaxed);
#endif
  if (now != g || slot->tile.load(std::memory_order_relaxed) != t) return false;
  TouchTile(t);
  return true;
}

// ---- Rows, columns, values ----------------------------------------------
// Each answers true when every part of the request was served. A part whose
// tile cannot be had is skipped (read: that part of the buffer is left as it
// was; write: nothing stored there) and the answer is false. The unclipped
// operations do nothing and answer false for a request outside the grid.

bool GetPictureRow(TilePicture* p, int16_t y, int16_t x, int16_t count, uint32_t* buf);
bool ReadPictureRow(TilePicture* p, int32_t y, int32_t x, int32_t count, uint32_t* buf);
bool ReadPictureRowClipped(TilePicture* p, int16_t y, int16_t x, int16_t count, uint32_t* buf);
bool PutPictureRow(TilePicture* p, int16_t y, int16_t x, int16_t count, const uint32_t* buf);
bool WritePictureRow(TilePicture* p, int32_t y, int32_t x, int32_t count, const uint32_t* buf);
bool PutPictureRowTopByte(TilePicture* p, int16_t y, int16_t x, int16_t count, const uint32_t* buf);
bool PutPictureRowColor(TilePicture* p, int16_t y, int16_t x, int16_t count, const uint32_t* buf);
bool ReadPictureColumn(TilePicture* p, int16_t y, int16_t x, int16_t count, uint32_t* buf);
bool ReadPictureColumnClipped(TilePicture* p, int16_t y, int16_t x, int16_t count, uint32_t* buf);
bool WritePictureColumn(TilePicture* p, int16_t y, int16_t x, int16_t count, const uint32_t* buf);
// 8-bit pictures: x and count in bytes, 960 bytes to a tile row.
bool GetPictureRowBytes(TilePicture* p, int16_t y, int16_t x, int16_t count, uint8_t* buf,
                        bool invert);
bool PutPictureRowBytes(TilePicture* p, int16_t y, int16_t x, int16_t count, const uint8_t* buf);
bool ReadByteRowIntoChannel(TilePicture* p, int16_t y, int16_t x, int16_t count, uint32_t* buf,
                            int lane, bool invert);
bool WriteByteRowFromChannel(TilePicture* p, int16_t y, int16_t x, int16_t count,
                             const uint32_t* buf, int lane, bool invert);
bool ReadByteColumnIntoChannel(TilePicture* p, int16_t y, int16_t x, int16_t count, uint32_t* buf,
                               int lane);
bool WriteByteColumnFromChannel(TilePicture* p, int16_t y, int16_t x, int16_t count,
                                const uint32_t* buf, int lane);
// One word / one byte (in bits 24-31). 0 when the tile cannot be had; `ok`,
// when given, tells that case apart from a real 0.
uint32_t GetPicturePixel(TilePicture* p, int16_t y, int16_t x, bool* ok = nullptr);
uint32_t GetPictureByte(TilePicture* p, int16_t y, int16_t x, bool* ok = nullptr);
// A rectangle to or from a packed buffer of (right - left) words a row.
bool ReadPictureRect(TilePicture* p, const TileRect& rect, uint32_t* buf);
bool WritePictureRect(TilePicture* p, const TileRect& rect, const uint32_t* buf);

// Rows written one after another down a picture, as a reader decoding a file
// makes them. A row write on its own (WritePictureRow) pins and unpins every
// tile it crosses; the writer keeps the tiles of the tile row at hand pinned
// (and marked modified) until a row of another tile row comes, so a band of
// 240 rows pins each of its tiles once. Answers as WritePictureRow does. A
// tile that cannot be had while the band holds its others (a small budget)
// is tried again after the band's pins are given up. One writer per picture
// at a time; the pins go with Finish or the writer.
//
// A reader that writes every row from the top, each over the same columns,
// says so with `whole_rows` (first column and count): a constant cell whose
// tile lies within those columns is then taken without being filled with its
// value first, as the rows will cover it. Rows that break the promise (out
// of order, narrower) and the rows left at Finish are filled then, so the
// picture holds what plain row writes would have left.
//
// A picture of at least kStreamedRowWriterBytes of tiles does not stay in
// the processor's caches while it is filled: its rows are stored past them,
// so that the tiles' old contents are not read in only to be overwritten.
constexpr int64_t kStreamedRowWriterBytes = int64_t{16} << 20;
class TileRowWriter {
 public:
  explicit TileRowWriter(TilePicture* p) : p_(p) {}
  TileRowWriter(TilePicture* p, int32_t whole_rows_x, int32_t whole_rows_count)
      : p_(p), whole_x_(whole_rows_x), whole_count_(whole_rows_count) {}
  ~TileRowWriter() { Finish(); }
  TileRowWriter(const TileRowWriter&) = delete;
  TileRowWriter& operator=(const TileRowWriter&) = delete;

  // Row y from x: each word stored is (buf[i] & keep) | set.
  bool Write(int32_t y, int32_t x, int32_t count, const uint32_t* buf, uint32_t keep = ~0u,
             uint32_t set = 0u);
  // Unpins the band.
  void Finish();

 private:
  Tile* BandTile(int32_t c);
  // Fills the rows from next_row_ down of the tiles taken unfilled (from the
  // row being written for those from column `from_col` on, which it has not
  // reached yet), and takes no more of them in this band.
  void FillUnwrittenRows(int32_t from_col = INT32_MAX);
  TilePicture* p_;
  int32_t band_ = -1;
  Tile** tiles_ = nullptr;       // one per cell of the band's row, null until pinned
  uint8_t* unfilled_ = nullptr;  // 1 for a tile taken unfilled
  int32_t across_ = 0;
  int32_t whole_x_ = 0, whole_count_ = 0;  // the promised columns; none when 0
  bool whole_band_ = false;                // the promise still holds in this band
  int32_t next_row_ = 0;                   // the band's first row not written in order
  bool in_row_ = false;                    // row next_row_ - 1 is being written
  bool streamed_ = false;                  // rows bypass the caches (a large picture)
};

// Spans of a row pointing straight into locked tiles (see GetPictureRowSpans).
class TileLockList {
 public:
  TileLockList() = default;
  ~TileLockList();
  TileLockList(const TileLockList&) = delete;
  TileLockList& operator=(const TileLockList&) = delete;

  // Unlocks, then makes room for n spans.
  bool Reserve(int32_t n);
  // Unlocks every tile of the list (once) and empties it.
  void UnlockAll();
  void Reset() { UnlockAll(); }

  int32_t SpanCount() const { return span_count_; }
  uint32_t* SpanStart(int32_t i) const { return starts_[i]; }
  uint32_t* SpanEnd(int32_t i) const { return ends_[i]; }
  Tile* LockedTile(int32_t i) const { return locked_[i]; }  // null-terminated

  // Stepping: Current() is the word at hand; Advance() moves to the next one,
  // false at the end of the last span.
  uint32_t* Current() const { return current_; }
  bool Advance();

 private:
  friend bool GetPictureRowSpans(TilePicture*, int16_t, int16_t, int16_t, uint32_t*, TileLockList*);
  void FreeHeap();
  uint32_t** starts_ = nullptr;
  uint32_t** ends_ = nullptr;
  uint32_t* current_end_ = nullptr;
  int32_t span_count_ = 0;
  uint32_t* current_ = nullptr;
  Tile** locked_ = nullptr;
  alignas(void*) unsigned char inline_[60 * sizeof(void*)] = {};
  unsigned char* heap_ = nullptr;
  int32_t current_span_ = 0;
  uint32_t capacity_ = 0;
  bool on_heap_ = false;
};

// Row y from x as spans: parts outside the picture go to `buf` as the fill
// value, parts inside point into the cells' tiles, which stay locked until
// the list is reset, reserved again or destroyed. False when a tile could not
// be had (no further tile spans are made then).
bool GetPictureRowSpans(TilePicture* p, int16_t y, int16_t x, int16_t count, uint32_t* buf,
                        TileLockList* list);

// ---- Tile plane combiners -----------------------------------------------

// Combines up to five tiles covering the same pixels into `out`, taking every
// `step`-th pixel of `rect` (pixels within the tile).
using TileCombineProc = void (*)(const Tile* t0, const Tile* t1, const Tile* t2, const Tile* t3,
                                 const Tile* t4, uint32_t* out, int16_t src_row_step,
                                 int16_t out_row_step, int16_t step, const TileRect& rect);
void combine_tiles_2(const Tile*, const Tile*, const Tile*, const Tile*, const Tile*, uint32_t*,
                     int16_t, int16_t, int16_t, const TileRect&);
void combine_tiles_3(const Tile*, const Tile*, const Tile*, const Tile*, const Tile*, uint32_t*,
                     int16_t, int16_t, int16_t, const TileRect&);
void combine_tiles_4(const Tile*, const Tile*, const Tile*, const Tile*, const Tile*, uint32_t*,
                     int16_t, int16_t, int16_t, const TileRect&);
void combine_tiles_5(const Tile*, const Tile*, const Tile*, const Tile*, const Tile*, uint32_t*,
                     int16_t, int16_t, int16_t, const TileRect&);
// The combiner for 2..5 planes; null for any other count.
TileCombineProc GetTileCombineProc(int planes);

// ---- Tile snapshots for undo --------------------------------------------

void CopyPictureTile(TilePicture* live, TilePicture* copy, int16_t c, int16_t r);
// A pixel copy CopyPictureTile handed to its caller: the live tile and its
// undo copy, each locked once for it.
struct DeferredTileCopy {
  Tile* from = nullptr;
  Tile* to = nullptr;
  int16_t column = 0, row = 0;  // the cell
};
// While a list is set, CopyPictureTile on the calling thread (only) marks the
// copy's cell saved and appends the copy to the list instead of making it, so
// that the painters of a stroke share the copying out: the holder of the list
// copies every pixel of `to` from `from` before `from` is written or `to` is
// read, then unlocks both (finish_deferred_tile_copy). Null stops deferring.
void set_deferred_tile_copies(std::vector<DeferredTileCopy>* list);
// Copies the whole tile, streamed, and unlocks both tiles.
void finish_deferred_tile_copy(const DeferredTileCopy& copy);
bool SavePictureTiles(TilePicture* live, bool exchange, TilePicture* copy, int16_t r0, int16_t c0,
                      int16_t r1, int16_t c1);
bool SwapTileSlots(TileSlot* live_cell, TileSlot* copy_cell);
bool UnswapTileSlots(TileSlot* live_cell, TileSlot* copy_cell);
bool RestorePairedTiles(TilePicture* copy);
void FlushPictureInFileOrder(TilePicture* p);
TileRect GetSavedTileBounds(TilePicture* copy);
bool ReadRowPreferSaved(TilePicture* copy, TilePicture* live, int16_t y, int16_t x, int16_t count,
                        uint32_t* buf);

// ---- Whole-picture operations -------------------------------------------

// Releases the picture's tiles and positions and frees the slots and the
// record (also a record whose set-up failed). An undo copy still paired with
// its live picture gives the positions back first.
void FreeTilePicture(TilePicture* p);
void ReleasePictureTiles(TilePicture* p);
void DropSlotTile(TileSlot* slot);
void ClearTilePicture(TilePicture* p);
bool ResizeTileGrid(TilePicture* p, int16_t top, int16_t left, int16_t bottom, int16_t right);
void RebindPictureTiles(TilePicture* p);
// A tile holding the 240 x 240 pixels from `origin_y`, `origin_x`, pinned for
// the caller (UnlockTile when done); null when none can be had.
Tile* GetWindowTile(TilePicture* p, int16_t origin_y, int16_t origin_x, bool copy_always);
bool FindContentTileBounds(TilePicture* p, int16_t* top, int16_t* left, int16_t* bottom,
                           int16_t* right, uint32_t mask);
void FillPictureMargin(TilePicture* p, int16_t width, int16_t height, uint32_t value);
void InvertBytePicture(TilePicture* p, int32_t rows, int32_t bytes);
std::string DumpTile(const Tile* tile, int width, int height, bool checksum_only);
std::string DumpPictureTiles(TilePicture* p, int width, int height, bool checksum_only);
