// Save As of a movie document: dialog 177 asks what to write, then the
// choice is carried out. Choices: 0 the movie file under another name (a
// copy of every frame, which the movie then goes on in; the file it was
// opened from stays as it was), 1 a QuickTime movie for other programs
// (app/fileio/QuickTimeMovies.h; dimmed without the movie files or a
// compressor), 2 every frame as numbered image
// files (app/movies/NumberedFiles.h), 3 an animated GIF file. The choice is
// remembered while the program runs.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/services/Status.h"

class canvas;

namespace movies {

inline constexpr int16_t kMovieSaveAsDialog = 177;
inline constexpr int16_t kSaveMovieAsPicture = 0;
inline constexpr int16_t kSaveMovieAsMovieFile = 1;
inline constexpr int16_t kSaveMovieAsNumberedFiles = 2;
inline constexpr int16_t kSaveMovieAsAnimatedGif = 3;

// Dialog 177 with the radio of `*choice` checked: true with the choice on
// OK; false on Cancel, or when the dialog cannot be loaded (alert 217).
bool save_movie_as_dialog(int16_t* choice);

// Choice 0: the movie's frames, the current one committed first, copied to
// `path` (asked for with the save dialog when empty: a cancel is
// kVXErrUserCancelled); the document then names that file, which heads the
// recent documents.
Status save_movie_file_as(canvas* movie, std::string path);

// Commits the current frame, asks the choice and carries it out; true when
// written.
bool save_movie_as(canvas* movie);

void reset_movie_save_as_for_tests();

}  // namespace movies
