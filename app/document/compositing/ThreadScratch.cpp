#include "app/document/compositing/ThreadScratch.h"

#include <omp.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "app/document/compositing/SelectionRows.h"
#include "app/document/model/DocumentDataSources.h"
#include "rip/PicDB.h"

namespace {

struct ThreadPixmap {
  PixmapDescriptor pixmap;
  std::unique_ptr<uint32_t[]> buffer;
};

struct PixmapSet {
  std::vector<ThreadPixmap> per_thread;
  std::unique_ptr<PixmapDescriptor> buffer_less;
};

PixmapSet& pixmaps() {
  static PixmapSet set;
  return set;
}

}  // namespace

bool init_thread_pixmaps() {
  PixmapSet& s = pixmaps();
  if (!s.per_thread.empty()) return s.buffer_less != nullptr;
  const int threads = std::max(omp_get_max_threads(), 1);
  try {
    s.per_thread.resize(static_cast<size_t>(threads));
  } catch (const std::bad_alloc&) {
    return false;
  }
  bool ok = true;
  for (ThreadPixmap& t : s.per_thread) {
    t.buffer.reset(new (std::nothrow) uint32_t[size_t(kTileWords)]);
    if (t.buffer == nullptr) {
      ok = false;
      continue;
    }
    init_pixmap32(&t.pixmap, kTileSize, kTileSize, t.buffer.get());
  }
  s.buffer_less.reset(new (std::nothrow) PixmapDescriptor());
  if (s.buffer_less == nullptr) return false;
  init_pixmap32(s.buffer_less.get(), 0, 0, nullptr);
  return ok;
}

PixmapDescriptor* thread_tile_pixmap() {
  PixmapSet& s = pixmaps();
  const auto i = static_cast<size_t>(omp_get_thread_num());
  if (i >= s.per_thread.size() || s.per_thread[i].buffer == nullptr) return nullptr;
  return &s.per_thread[i].pixmap;
}

PixmapDescriptor* buffer_less_pixmap() {
  return pixmaps().buffer_less.get();
}

void free_thread_scratch() {
  PixmapSet& s = pixmaps();
  s.per_thread.clear();
  s.per_thread.shrink_to_fit();
  s.buffer_less.reset();
  free_thread_scratch_tiles(&picture_thread_scratch());
  free_row_buffers();
}
