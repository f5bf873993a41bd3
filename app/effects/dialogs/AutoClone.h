// Auto Clone: dabs of the current variant at random places over the
// selection (or the whole canvas) until the user clicks; with a cloning
// variant they take their colour from the clone source, a rough clone
// without strokes. The run is one undo entry; the script command
// "auto_clone <count>" (record 73) replays the same number of dabs.
//
// An area whose dabs would not fit the tile memory at once is painted in
// pieces of a grid, row by row: the first piece paints for a second (or,
// replayed, its share of the count), every later one as many dabs.
// A refused run records nothing.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

namespace bw::effectsdialogs {

inline constexpr int16_t kAutoCloneUndoKind = 73;
// The bytes one 240 x 240 tile takes in the tile memory.
inline constexpr int64_t kAutoCloneTileBytes = 230400;

// The test's stand-in for the tile memory limit (0: the store's own).
struct AutoCloneLimits {
  int64_t tile_memory = 0;
};
AutoCloneLimits& auto_clone_limits();

// Whether the dabs over `r` (canvas pixels) fit the tile memory; `out`
// receives the rectangle grown by the dab's extent.
bool fits_in_tile_memory(const QDRect& r, QDRect* out);

// The grid of pieces an area is painted in: rows x columns.
struct AutoClonePieces {
  int32_t rows = 1;
  int32_t columns = 1;
};
// Splits `area` until every piece fits (or no more pieces can be made):
// a piece wider than high gains a column, otherwise a row, each while the
// target has tiles for it (`tiles_across`, `tiles_down`).
AutoClonePieces auto_clone_pieces(const QDRect& area, int32_t tiles_across, int32_t tiles_down,
                                  bool (*fits)(const QDRect&, QDRect*));

// Paints over `area` (canvas pixels) and answers the dabs painted (0 when
// refused); `update` receives the rectangle painted. Replaying paints `n`
// dabs (a multiple of the pieces), otherwise until a click.
int32_t auto_clone_paint(const QDRect& area, QDRect* update, bool replaying, int32_t n);

// The menu command.
Status auto_clone_command();

void register_auto_clone();
void reset_auto_clone_for_tests();

}  // namespace bw::effectsdialogs
