// Per-thread scratch of the document model, made once for the run: the tile
// pixmaps, and the teardown at shutdown of every per-thread scratch (tile
// pixmaps, the scratch tiles of view compositing and the row buffers of the
// selection writers).
//
// Each thread makes its tile pixmap on its first use (platform/os/threads.h).
#pragma once

#include "app/document/compositing/PixelBlocks.h"

// Makes the 32-bit pixmap without a buffer and lets each thread make its
// 240 x 240 pixmap with its own buffer. False when memory is short. Main
// thread, outside parallel regions.
bool init_thread_pixmaps();
// The calling thread's tile pixmap (made on its first call), or null before
// init_thread_pixmaps and when memory is short.
PixmapDescriptor* thread_tile_pixmap();
// The shared 32-bit pixmap without a buffer, or null.
PixmapDescriptor* buffer_less_pixmap();
// At shutdown (and in tests): frees every per-thread scratch and clears the
// globals.
void free_thread_scratch();
