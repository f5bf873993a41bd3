// The tile store's scratch file: positions, growth, write-back and reading.
#include <omp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/os/scratch_file.h"
#include "platform/os/text.h"
#include "rip/TileSections.h"
#include "rip/Tiles.h"
#include "rip/TilesInternal.h"

using bw::rip::SectionLock;
using bw::rip::TileSection;
using namespace tiles_detail;

namespace {

std::mutex g_settings_mutex;
std::string g_scratch_volume;

std::string Utf16ToUtf8(const std::u16string& s) {
  return bw::platform::UTF16ToUTF8Lenient(s.data(), s.size());
}

// The file's stem: the configured name made safe as one path component.
std::string FileStem(const std::u16string& name) {
  std::string s = Utf16ToUtf8(name);
  for (char& ch : s)
    if (ch == '/' || ch == '\0') ch = '_';
  if (s.empty() || s == "." || s == "..") s = "Temp";
  return s;
}

// Under the file section. `alert`: a file that cannot be made raises the
// tile-file alert.
bool CreateLocked(TileManager* m, bool alert = true) {
  std::string volume;
  {
    std::lock_guard<std::mutex> g(g_settings_mutex);
    volume = g_scratch_volume;
  }
  if (m->file_name.empty()) m->file_name = u"Temp";
  std::string folder = bw::platform::PrivateScratchFolder(volume);
  std::unique_ptr<bw::platform::ScratchFile> f;
  if (!folder.empty()) f = bw::platform::ScratchFile::Create(folder, FileStem(m->file_name));
  if (!f) {
    if (alert)
      if (TileFileErrorHandler h = CurrentTileFileErrorHandler()) h(603);
    return false;
  }
  static std::once_flag warned;
  if (bw::platform::IsOnMemoryFileSystem(folder))
    std::call_once(warned, [&] {
      std::fprintf(stderr,
                   "brushwerk: the scratch folder %s is in memory (tmpfs); tiles moved "
                   "there free no memory\n",
                   folder.c_str());
    });
  m->file = std::move(f);
  m->bytes_per_slot = kTileBytes;
  m->file_open.store(1);
  std::fill(m->slot_map.begin(), m->slot_map.end(), 0);
  m->slot_count = 1;
  return true;
}

// Under the file section.
bool ExpandLocked(TileManager* m, int64_t wanted) {
  if (wanted + 1 <= m->slot_count) return true;
  if (!m->file_open.load() && !CreateLocked(m)) return false;
  if (wanted + 1 > m->map_capacity) {
    int64_t cap = std::max(2 * m->map_capacity, (3 * (wanted + 1)) / 2);
    try {
      m->slot_map.resize(size_t(cap), 0);  // keeps the entries in use
    } catch (const std::bad_alloc&) {
      return false;
    }
    m->map_capacity = cap;
  }
  int64_t old = m->slot_count;
  m->slot_count = wanted + 1;
  int64_t want = (wanted + 1 - old) * kTileBytes;
  int64_t got = m->file->Reserve(old * kTileBytes, want);
  if (got < want) {
    m->slot_count = old + got / kTileBytes;
    return false;
  }
  return true;
}

enum class Alloc { kDone, kNoFile, kNoSpace };

// The lowest free position for `slot`, growing the file when none is left.
// With `may_ask`, the space handler is asked to free something when the
// file cannot grow (only where that is safe).
Alloc AllocatePosition(TileManager* m, TileSlot* slot, bool may_ask) {
  for (;;) {
    {
      SectionLock file(TileSection::File);
      for (int64_t i = 1; i < m->slot_count; ++i) {
        if (m->slot_map[size_t(i)] == 0) {
          m->slot_map[size_t(i)] = 1;
          slot->file_offset.store(i * kTileBytes);
          slot->flags.fetch_or(kSlotStored);
          return Alloc::kDone;
        }
      }
      if (ExpandLocked(m, m->slot_count + kScratchGrowth - 1)) continue;
      // A file that cannot be made is not cured by freeing undo history.
      if (!m->file_open.load()) return Alloc::kNoFile;
    }
    if (!may_ask || !RunSpaceHandler()) return Alloc::kNoSpace;
  }
}

}  // namespace

namespace tiles_detail {

bool OpenScratchFileQuietly(TileManager* m) {
  if (m->file_open.load()) return true;
  SectionLock file(TileSection::File);
  return m->file_open.load() || CreateLocked(m, false);
}

WriteBack WriteTileBack(TileManager* m, Tile* tile, TileSlot* slot, bool defer_space) {
  // The mark is taken before the pixels are looked at: a writer that marks
  // the tile while they are copied out sets it again, and its write is not
  // dropped with an unmodified tile. A failure puts the mark back. Whoever
  // holds the tile pinned may write on without marking it again (a writer
  // marks once, before its first write): a held tile stays marked, so that
  // its eviction writes it once more rather than drop what was written
  // since.
  const bool held = tile->pins.load(std::memory_order_acquire) > 0;
  if (!held) tile->flags.fetch_and(~kTileModified);
  // What the cell holds of its own (its value or its position) is its
  // pixels from now on, not those of an undo copy it was paired with.
  uint32_t v = 0;
  if (IsTileUniform(tile, &v)) {
    slot->value.store(v);
    slot->flags.fetch_or(kSlotConstant);
    slot->flags.fetch_and(~kSlotPaired);
    tile->constant_value = v;
    tile->flags.fetch_or(kTileConstant);
    free_tile_in_temp_file(m, slot);
    return WriteBack::kDone;
  }
  if (!(slot->flags.load() & kSlotStored)) {
    Alloc a = AllocatePosition(m, slot, !defer_space);
    if (a == Alloc::kNoSpace && defer_space) {
      tile->flags.fetch_or(kTileModified);
      return WriteBack::kNeedSpace;
    }
    if (a == Alloc::kNoSpace) {
      tile->flags.fetch_or(kTileModified);
      // The disk is full and the space handler freed nothing: the pixels
      // stay in memory, still modified (the tile is not reused), and the
      // user is told, since painting that needs another tile now fails.
      if (TileFileErrorHandler h = CurrentTileFileErrorHandler()) h(603);
      return WriteBack::kNoSpace;
    }
    if (a != Alloc::kDone) {
      // No scratch file could be made (the alert was raised then): the cell
      // reads as the lost-tile marker and the tile, now constant, holds that
      // value too.
      uint32_t marker = LostTileMarker(tile->owner_picture);
      std::fill(tile->pixels, tile->pixels + kTileWords, marker);
      tile->reduced_stamp.store(0, std::memory_order_release);
      slot->value.store(marker);
      slot->flags.fetch_or(kSlotConstant | kSlotLost);
      tile->constant_value = marker;
      tile->flags.fetch_and(~kTileModified);
      tile->flags.fetch_or(kTileConstant | kTileLost);
      m->tiles_lost.store(1);
      return WriteBack::kLost;
    }
  }
  SectionLock file(TileSection::File);
  slot->flags.fetch_and(~kSlotLost);
  bool ok = m->file && m->file->WriteAt(tile->pixels, size_t(kTileBytes), slot->file_offset.load());
  if (!ok) {
    // The pixels stay in memory, still modified, so nothing is dropped.
    tile->flags.fetch_or(kTileModified);
    m->io_error.store(1);
    return WriteBack::kIOError;
  }
  slot->flags.fetch_and(~kSlotPaired);
  return WriteBack::kDone;
}

}  // namespace tiles_detail

void SetScratchVolume(const char* name) {
  std::lock_guard<std::mutex> g(g_settings_mutex);
  g_scratch_volume = name ? std::string(name).substr(0, 255) : std::string();
}

std::string GetScratchVolume() {
  std::lock_guard<std::mutex> g(g_settings_mutex);
  return g_scratch_volume;
}

void SetTileFileName(const std::u16string& name) {
  TileManager* m = GetTileManager();
  SectionLock file(TileSection::File);
  m->file_name = name.substr(0, 255);
}

bool CreateTileTempFile(TileManager* m) {
  SectionLock file(TileSection::File);
  return CreateLocked(m);
}

bool expand_temp_file(TileManager* m, int64_t highest_wanted) {
  SectionLock file(TileSection::File);
  return ExpandLocked(m, highest_wanted);
}

bool allocate_tile_in_temp_file(TileManager* m, TileSlot* slot) {
  if (!slot) return false;
  return AllocatePosition(m, slot, true) == Alloc::kDone;
}

void free_tile_in_temp_file(TileManager* m, TileSlot* slot) {
  if (!slot) return;
  SectionLock file(TileSection::File);
  slot->flags.fetch_and(~kSlotStored);
  if (m->bytes_per_slot > 0) {
    int64_t pos = slot->file_offset.load() / m->bytes_per_slot;
    if (pos > 0 && pos < m->map_capacity) m->slot_map[size_t(pos)] = 0;
  }
  slot->file_offset.store(0);
}

bool write_tile(TileManager* m, Tile* tile, TileSlot* slot) {
  return WriteTileBack(m, tile, slot, false) == WriteBack::kDone;
}

// No section: the position was written before its cell lost its tile, and
// only the thread that loads the cell reads it (rip/PicDBRows.cpp); the file
// is closed only at quit, with no painting thread running. Loads of different
// cells read at once.
bool read_tile(TileManager* m, Tile* tile, int64_t offset) {
  if (offset == 0 || !tile) return false;
  if (!m->file || !m->file->ReadAt(tile->pixels, size_t(kTileBytes), offset)) {
    m->io_error.store(1);
    return false;
  }
  return true;
}

bool close_temp_file(TileManager* m) {
  SectionLock file(TileSection::File);
  if (!m->file_open.load()) return true;
  bool deleted = m->file && m->file->CloseAndDelete();
  m->file.reset();
  m->file_open.store(0);
  m->slot_count = 0;
  return deleted;
}

bool IsTileFileOpen(TileManager* m) {
  return m->file_open.load() != 0;
}
uint8_t GetTileIOError(TileManager* m) {
  return m->io_error.load();
}
void SetTileIOError(TileManager* m, uint8_t error) {
  m->io_error.store(error);
}

std::string GetTileFilePath(TileManager* m) {
  SectionLock file(TileSection::File);
  return m->file ? m->file->path() : std::string();
}
