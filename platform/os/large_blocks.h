// How the process's heap holds large blocks.
#pragma once

namespace bw::platform {

// For the application's process, before anything is allocated: every block
// of 128 KB or more (tiles, view bands, decoded pictures) is mapped for
// itself and its pages go back to the system when it is freed. The C
// library's default raises that size to the largest block freed so far (up
// to 32 MB); start-up frees a few blocks of a megabyte or two, after which
// such blocks came from the heap and stayed resident once freed: about 5 MB
// of the peak of a headless run that opens a large picture and saves it.
void MapLargeBlocksApart();

}  // namespace bw::platform
