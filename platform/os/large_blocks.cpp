#include "platform/os/large_blocks.h"

#include <malloc.h>

namespace bw::platform {

void MapLargeBlocksApart() {
  // Setting the size fixes it: the library no longer raises it as blocks
  // are freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

}  // namespace bw::platform
