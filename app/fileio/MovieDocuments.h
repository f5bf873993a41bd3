// Movie documents made from File New and saved as animated GIF files: the movie's file is asked for
// with the save dialog (in the movies' remembered folder), then the new document becomes a movie of
// the frames asked for, all in the paper colour (app/formats/framestack/FrameStackFiles.h). The
// frames shown and how each is stored come from the movie options dialog
// (app/formats/framestack/MovieOptions.h) after the file was asked for; a movie made
// at a path given shows two frames, the current one last, each the 32-bit pixel word.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/services/Status.h"

class canvas;

namespace bw::fileio {

// The movie file a new movie goes into; false when the user cancelled or no
// dialog can be shown (then reported).
bool ask_movie_file_path(std::string* path);
// The same question for a movie file of Mac type `type` (another program's
// movie, an animated GIF file).
bool ask_movie_save_path(uint32_t type, std::string* path);
// Makes the new document a movie of `frames` frames at `path` (asked for,
// then the options, when empty); a cancelled question is
// kVXErrUserCancelled, an options dialog that cannot be loaded message 217.
Status make_new_movie(canvas* document, int32_t frames, std::string path);

// The movie as one animated GIF file at `path` (asked for with the save
// dialog when empty; cancelled: kVXErrUserCancelled), in place only when
// written whole.
Status save_movie_as_animated_gif(canvas* movie, std::string path);

}  // namespace bw::fileio
