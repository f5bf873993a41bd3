// The shell's report of a scratch-file error from the tile store.
//
// Start-up installs ShowTileFileError with SetTileFileErrorHandler
// (rip/Tiles.h) before StartRasterLibrary; the tile store calls it with 603
// when it cannot create its scratch file. It shows the alert whose key is
// TileFileErrorAlertKey(error) through the alert service (ShowAlertByKey).
// Defined by the shell together with its start-up phases. The tile store
// may call it from a painting thread, while it holds its own sections: the
// shell must hand the alert to the main event loop rather than show it there
// and then, and must not call back into the tile store.
#pragma once

#include <cstdint>
#include <string>

void ShowTileFileError(int16_t error);

// The main loop's half: shows the alerts of the errors reported since the
// last call, in order. Main thread.
void show_pending_tile_file_errors();

// "Str#|1_{number}" with the decimal error number, e.g. "Str#|1_603".
inline std::string TileFileErrorAlertKey(int16_t error) {
  return "Str#|1_" + std::to_string(error);
}
