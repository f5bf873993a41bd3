// The Movie menu and the commands that change a movie's frames as a whole:
// Add Frames, Delete Frames and Erase Frames rearrange the frames inside the
// frame-stack file through its one frame buffer (the file is grown once
// before and cut once after), Clear New Frames toggles whether the new
// frame after the last starts in the paper colour.
//
// Added and erased frames are empty: a 32-bit movie's hold the paper colour
// with an opaque top byte, the other depths' bytes 0xFF. The dialogs keep
// their values while the program runs: Add Frames (178) its count
// (1 to 1000), its position mode (0 before frame N, 1 after it, 2 at the
// start, 3 at the end) and its frame; Delete (179) and Erase (180) take a
// first and a last frame. A number outside its range beeps and the dialog
// stays open.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/services/Status.h"

class canvas;

namespace movies {

inline constexpr int16_t kAddFramesDialog = 178;
inline constexpr int16_t kDeleteFramesDialog = 179;
inline constexpr int16_t kEraseFramesDialog = 180;
inline constexpr int16_t kInsertMovieDialog = 181;
inline constexpr int16_t kAlertBadFrameRange = 360;
inline constexpr int16_t kAlertInsertIntoItself = 354;
inline constexpr int16_t kAlertOtherSize = 308;
inline constexpr int16_t kAlertOtherDepth = 310;
inline constexpr int32_t kMostAddedFrames = 1000;

// The Movie menu's codes: 1 Add Frames, 2 Delete Frames, 3 Erase Frames,
// 4 Go To Frame, 6 Clear New Frames, 7 Insert Movie, 9 Apply Script To
// Movie, 10 Apply Stroke To Movie (app/movies/MovieFrameOperations.h), 11
// Set Grain Position, 12 Set Movie Clone Source; the codes 1-4, 6, 7, 9 and
// 10 do nothing without a movie, 5 and 8 nothing at all.
void movie_command(int32_t code);

// The position a mode and a frame give in a movie of `count` frames.
int32_t frame_position(int32_t mode, int32_t frame, int32_t count);

bool add_frames_dialog(int32_t* count, int32_t* mode, int32_t* frame);
void add_frames(int32_t n, int32_t position);
bool frame_range_dialog(int16_t dialog_id, int32_t* first, int32_t* last);
void delete_frames(int32_t first, int32_t n);
void erase_frames(int32_t first, int32_t n);
// Insert Movie (dialog 181: radios 3-6 the position modes, 7 the frame): the
// frames of another movie file of the same size and depth go in at
// `position`. A file stored in the other byte order is turned round as its
// frames are copied, so its colours stay.
bool insert_movie_dialog(int32_t* mode, int32_t* frame);
void insert_movie(int32_t position);
// The same with the file given (tests; the command asks for it).
void insert_movie_file(const std::string& path, int32_t position);

// Make Nozzle From Movie: the frames laid out as an image-hose document of
// rows x columns cells (frame g at column g mod columns, row g / columns),
// named "image hose <n> items (height <h>, width <w>)" so that the nozzle
// definition recognises the grid. The grid: with a = the frame count, b =
// the integer square root lowered until it divides a, and a raised by 1
// while a / (b x b) >= 3; rows b, columns a / b. The new document, or why
// not (no movie, no memory, a document too large).
struct NozzleGrid {
  int32_t rows = 0, columns = 0;
};
NozzleGrid nozzle_grid_for(int32_t frames);
Result<canvas*> make_nozzle_from_movie();

void reset_movie_editing_for_tests();

}  // namespace movies
