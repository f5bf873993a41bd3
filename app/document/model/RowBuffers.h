// The per-thread row buffers shared by the selection row writers and the
// display compositor: each thread of the team owns one block split into four
// buffers (a to d). ensure_row_buffers replaces every thread's block and runs
// only outside parallel regions; a writer whose own buffers are short grows
// only its own thread's block (ensure_own_row_buffers), so writers are safe on
// compositing worker threads.
#pragma once

#include <cstdint>

// The table has a slot for every thread a team can have (platform/os/threads.h);
// a thread's buffers stay null until ensure_row_buffers or its own
// ensure_own_row_buffers.
//
// Every thread's block (those of the default team and any made since)
// replaced by one of 4 x n pixels. False inside a parallel region (nothing
// changes) and on allocation failure (that thread and the later ones are
// left without buffers).
bool ensure_row_buffers(int32_t n);
// The calling thread's buffers (null before it has any) and capacity.
uint32_t* row_buffer_a();
uint32_t* row_buffer_b();
uint32_t* row_buffer_c();
uint32_t* row_buffer_d();
int32_t row_buffer_capacity();
// Frees every block (shutdown, tests).
void free_row_buffers();
// The calling thread's buffers hold at least n pixels; only its own block is
// touched, so this is safe on any thread of a team.
bool ensure_own_row_buffers(int32_t n);
