#include "rip/ShapeScratchBuffer.h"

#include "platform/os/memory.h"

namespace {
bw::platform::Ptr g_shape_scratch = nullptr;
}  // namespace

bool shape_scratch_buffer_init() {
  if (g_shape_scratch == nullptr) g_shape_scratch = bw::platform::NewPtr(kShapeScratchBufferBytes);
  return g_shape_scratch != nullptr;
}

uint8_t* shape_scratch_buffer() {
  return reinterpret_cast<uint8_t*>(g_shape_scratch);
}

void reset_shape_scratch_buffer_for_tests() {
  bw::platform::DisposePtr(g_shape_scratch);
  g_shape_scratch = nullptr;
}
