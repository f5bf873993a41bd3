// The shape renderer's span scratch buffer: one process-wide 8192-byte block
// made once at start-up.
#pragma once

#include <cstdint>

constexpr int32_t kShapeScratchBufferBytes = 8192;

// Allocates the block when it does not exist yet; true when it exists
// afterwards. Start-up stops (code 11) when this fails.
bool shape_scratch_buffer_init();

// The block, or null before a successful init.
uint8_t* shape_scratch_buffer();

// Releases the block.
void reset_shape_scratch_buffer_for_tests();
