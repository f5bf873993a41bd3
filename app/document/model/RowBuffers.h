// The per-thread row buffers shared by the selection row writers and the
// display compositor: each thread of the team owns one block split into four
// buffers (a to d). ensure_row_buffers replaces every thread's block and runs
// only outside parallel regions; a writer whose own buffers are short grows
// only its own thread's block (ensure_own_row_buffers), so writers are safe on
// compositing worker threads.
#pragma once

#include <cstdint>

// Makes the per-thread buffer table (once, sized by the thread count at that
// moment); the buffers themselves stay null until ensure_row_buffers.
void init_row_buffer_table();
// Every thread's block replaced by one of 4 x n pixels. False inside a
// parallel region (nothing changes) and on allocation failure (that thread
// and the later ones are left without buffers).
bool ensure_row_buffers(int32_t n);
// The calling thread's buffers (null before it has any) and capacity.
uint32_t* row_buffer_a();
uint32_t* row_buffer_b();
uint32_t* row_buffer_c();
uint32_t* row_buffer_d();
int32_t row_buffer_capacity();
// Frees every block and the table (shutdown, tests).
void free_row_buffers();
// The calling thread's buffers hold at least n pixels; only its own block is
// touched, so this is safe on any thread of a team.
bool ensure_own_row_buffers(int32_t n);
