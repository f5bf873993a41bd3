// A movie saved as numbered image files, one file per frame in any format
// the program saves, and a new movie built from such files
// (app/movies/NumberedNames.h gives the names).
//
// The first file's name must have room in its last digit run for every
// frame (alert 261 otherwise, nothing written). A save that fails, or a
// cancel in the progress dialog, stops after the current file; the files
// already written stay. The movie document keeps its own name, folder and
// file state, and shows the frame that was current before; the movie file
// is not written beyond committing the current frame.
//
// Building a movie reads the files one at a time, each into a picture of
// its own that is written into its frame and released, so one file is in
// memory beside the movie's document. An import that stops (a missing or
// unreadable file, a file of another size than the first, a frame that
// cannot be written, a cancel) leaves the movie open with the frames
// written so far: its file's header and length are cut back to them, so the
// movie file stays valid, and frame 0 is shown.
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
inline constexpr int16_t kMessageBuildingFromNumbered = 163;

// Saves every frame of `movie` as numbered files, the first at
// `first_path` in save format `format`; with an empty path, the save dialog
// asks for both (a cancel is kVXErrUserCancelled and changes nothing).
Status save_numbered_files(canvas* movie, std::string first_path = {}, int16_t format = 0);

// Builds a new movie from the numbered files `first_name` to `last_name`
// (names only) in `folder`: a movie file at `movie_path` (with an empty
// path the save dialog asks for it, then the movie options the frames shown
// and the depth; a cancel of either is kVXErrUserCancelled) of the first
// file's size, frame i the file whose number is i above the first's. The
// names must form a sequence (alert 262). The movie's document is opened
// in a window and becomes current; `*movie` (when given) receives it, also
// when the import stopped part way (the failure then says why). The
// document takes the movie file's name: a Save writes its frame back into
// the movie rather than over the first image file.
Status open_numbered_files(const std::string& first_name, const std::string& last_name,
                           const std::string& folder, canvas** movie = nullptr,
                           std::string movie_path = {});

}  // namespace movies
