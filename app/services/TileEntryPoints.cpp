#include "app/services/TileEntryPoints.h"

#include "rip/RIPGlobals.h"
#include "rip/Tiles.h"

bool write_one_dirty_tile() {
  TileManager* m = GetTileManager(GetRIPGlobals());
  return m != nullptr && write_dirty_buffer(m);
}

void set_tiles_lost_flag(bool lost) {
  if (TileManager* m = GetTileManager(GetRIPGlobals())) SetTilesLost(m, lost ? 1 : 0);
}

void set_scratch_error_flag(bool error) {
  if (TileManager* m = GetTileManager(GetRIPGlobals())) SetTileIOError(m, error ? 1 : 0);
}

bool scratch_error_flag() {
  TileManager* m = GetTileManager(GetRIPGlobals());
  return m != nullptr && GetTileIOError(m) != 0;
}
