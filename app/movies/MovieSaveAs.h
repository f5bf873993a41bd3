// Save As of a movie document: dialog 177 asks what to write, then the
// choice is carried out. Choices: 0 the document as Save As writes any
// picture (the movie's current frame, or the frames kept in place when the
// movie's own file is chosen), 1 a movie file of another program (shown
// dimmed: this build has no movie encoder), 2 every frame as numbered image
// files (app/movies/NumberedFiles.h), 3 an animated GIF file. The choice is
// remembered while the program runs.
//
// Main thread only.
#pragma once

#include <cstdint>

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

// Commits the current frame, asks the choice and carries it out; true when
// written.
bool save_movie_as(canvas* movie);

void reset_movie_save_as_for_tests();

}  // namespace movies
