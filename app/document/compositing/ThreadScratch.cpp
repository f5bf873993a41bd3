#include "app/document/compositing/ThreadScratch.h"

#include <array>
#include <memory>
#include <new>

#include "app/document/compositing/SelectionRows.h"
#include "app/document/model/DocumentDataSources.h"
#include "platform/os/threads.h"
#include "rip/PicDB.h"

namespace {

struct ThreadPixmap {
  PixmapDescriptor pixmap;
  std::unique_ptr<uint32_t[]> buffer;
};

struct PixmapSet {
  bool made = false;
  std::array<ThreadPixmap, bw::platform::kMaxTeamThreads> per_thread;
  std::unique_ptr<PixmapDescriptor> buffer_less;
};

// A slot's pixmap with its own buffer; false when memory is short.
bool make_pixmap(ThreadPixmap& t) {
  t.buffer.reset(new (std::nothrow) uint32_t[size_t(kTileWords)]);
  if (t.buffer == nullptr) return false;
  init_pixmap32(&t.pixmap, kTileSize, kTileSize, t.buffer.get());
  return true;
}

PixmapSet& pixmaps() {
  static PixmapSet set;
  return set;
}

}  // namespace

bool init_thread_pixmaps() {
  PixmapSet& s = pixmaps();
  if (s.made) return s.buffer_less != nullptr;
  s.made = true;
  // Each thread makes its 230 KB pixmap at its first use: made here for the
  // whole team they cost a mapping each at start-up, and a run that never
  // composites on some threads never needs theirs.
  s.buffer_less.reset(new (std::nothrow) PixmapDescriptor());
  if (s.buffer_less == nullptr) return false;
  init_pixmap32(s.buffer_less.get(), 0, 0, nullptr);
  return true;
}

PixmapDescriptor* thread_tile_pixmap() {
  PixmapSet& s = pixmaps();
  const int slot = bw::platform::team_slot();
  if (!s.made || slot < 0) return nullptr;
  // Every thread makes its own on first use; only this thread touches its
  // slot.
  ThreadPixmap& t = s.per_thread[size_t(slot)];
  if (t.buffer == nullptr && !make_pixmap(t)) return nullptr;
  return &t.pixmap;
}

PixmapDescriptor* buffer_less_pixmap() {
  return pixmaps().buffer_less.get();
}

void free_thread_scratch() {
  PixmapSet& s = pixmaps();
  for (ThreadPixmap& t : s.per_thread) t.buffer.reset();
  s.made = false;
  s.buffer_less.reset();
  free_thread_scratch_tiles(&picture_thread_scratch());
  free_row_buffers();
}
