// The tile store's idle-time write-back and its two error flags, as the
// event loop uses them between events. The flags are atomics of the tile
// manager: painting threads set them while the main thread reads them.
#pragma once

// Hands one dirty tile to the write-back: false when none is left or no
// scratch file is open.
bool write_one_dirty_tile();
void set_tiles_lost_flag(bool lost);
void set_scratch_error_flag(bool error);
bool scratch_error_flag();
