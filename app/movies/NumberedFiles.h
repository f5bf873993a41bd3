// A movie saved as numbered image files, one file per frame in any format
// the program saves (app/movies/NumberedNames.h gives the names).
//
// The first file's name must have room in its last digit run for every
// frame (alert 261 otherwise, nothing written). A save that fails, or a
// cancel in the progress dialog, stops after the current file; the files
// already written stay. The movie document keeps its own name, folder and
// file state, and shows the frame that was current before; the movie file
// is not written beyond committing the current frame.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/services/Status.h"

class canvas;

namespace movies {

inline constexpr int16_t kAlertNoRoomForFrames = 261;
inline constexpr int16_t kAlertNotASequence = 262;
inline constexpr int16_t kMessageSavingNumbered = 165;

// Saves every frame of `movie` as numbered files, the first at
// `first_path` in save format `format`; with an empty path, the save dialog
// asks for both (a cancel is kVXErrUserCancelled and changes nothing).
Status save_numbered_files(canvas* movie, std::string first_path = {}, int16_t format = 0);

}  // namespace movies
