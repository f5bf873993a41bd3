// The options a movie is made or opened with: how many frames are shown
// (2 to 5, the current one included) and, for a new movie, how each frame
// is stored (depth codes 1 to 4, app/formats/framestack/FrameStackFiles.h).
// Asked in dialog 169 for a new movie and 170 for one opened, both with
// the menus off while they are up.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/NumberedDialogs.h"
#include "app/services/Status.h"

inline constexpr int16_t kNewMovieOptionsDialog = 169;
inline constexpr int16_t kOpenMovieOptionsDialog = 170;

// The radios start at *shown and *depth_code (out of range: the first);
// OK stores the choices (the depth only for a new movie) and succeeds,
// Cancel is kVXErrUserCancelled and changes nothing, a dialog that cannot
// be loaded or shown is message 217.
Status choose_movie_options(bool for_open, int16_t* shown, int16_t* depth_code);
