// Per-thread scratch of the document model, made once for the run: the tile
// pixmaps made at application start, and the teardown at shutdown of every
// per-thread scratch (tile pixmaps, the scratch tiles of view compositing and
// the row buffers of the selection writers).
//
// The scratch is made for the default team; a thread of a larger team makes
// its own on first use (platform/threads.h).
#pragma once

#include "app/document/compositing/PixelBlocks.h"

// One 240 x 240 pixmap with its own buffer per thread, plus one 32-bit
// pixmap without a buffer. False when any allocation fails (what was made is
// kept for free_thread_scratch). Main thread, outside parallel regions.
bool init_thread_pixmaps();
// The calling thread's tile pixmap, or null.
PixmapDescriptor* thread_tile_pixmap();
// The shared 32-bit pixmap without a buffer, or null.
PixmapDescriptor* buffer_less_pixmap();
// At shutdown (and in tests): frees every per-thread scratch and clears the
// globals.
void free_thread_scratch();
