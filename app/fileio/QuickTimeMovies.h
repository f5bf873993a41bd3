// Movies of other programs, in and out (platform/movie/movie_file.h reads
// and writes them).
//
// Opening a QuickTime movie makes a frame stack of it: every picture of its
// video track becomes one frame of a new frame-stack file, asked for with
// the save dialog, and the file then opens as any movie of ours does. An
// import that stops part way (a damaged picture, a full disk, a cancel)
// keeps the frames written so far in a valid file and opens it; one that
// cannot start leaves nothing behind.
//
// Saving a movie as a QuickTime movie: the save dialog names the file, the
// compression dialog (182) chooses the compressor, the quality, the frames
// per second and how often a key frame comes; every frame of the frame
// stack, read from its file in order, is compressed into one video track of
// time scale 600. The file is written beside its place and put there only
// when complete, so a failed or cancelled export leaves what was there.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/services/Status.h"
#include "platform/movie/movie_file.h"

class canvas;

namespace bw::fileio {

inline constexpr int16_t kMovieCompressionDialog = 182;
inline constexpr int16_t kMessageImportingMovie = 363;
inline constexpr int16_t kMessageCompressingMovie = 365;

// Units of 1/600 s a frame lasts at `frames_per_second`: trunc(600 / fps),
// 20 (30 frames a second) when the rate is 0 or less.
int32_t movie_frame_duration(int32_t frames_per_second);

// The compression dialog's test picture of a document of that size: its
// longer side 120 pixels, the shorter in proportion (integer division, at
// least 1).
void movie_test_image_size(int32_t height, int32_t width, int32_t* test_height,
                           int32_t* test_width);

// What the compression dialog chose; kept while the program runs.
struct MovieExportSettings {
  bw::platform::MovieCompressor compressor = bw::platform::MovieCompressor::kH264;
  int32_t quality = 75;            // 0 to 100
  int32_t frames_per_second = 15;  // 0: 30 a second
  int32_t key_frame_rate = 0;      // 0: the compressor's choice
};
MovieExportSettings& movie_export_settings();

// Dialog 182, starting from `*settings`, which takes the answer on OK; a
// cancel is kVXErrUserCancelled, a dialog that cannot be loaded message 217.
Status choose_movie_compression(MovieExportSettings* settings);

// Sets the three values when `path` is a movie with pictures; leaves them
// as they are otherwise.
void probe_quicktime_movie(const std::string& path, int32_t* height, int32_t* width,
                           int32_t* frame_count);

// A frame stack made of the movie at `path`, at `frame_stack_path` (asked
// for when empty: a cancel is kVXErrUserCancelled), opened as a document
// into `*movie`. A movie without pictures becomes an empty frame stack.
// When the import stopped part way the document is opened all the same and
// the status says why it stopped.
Status import_quicktime_movie(const std::string& path, std::string frame_stack_path,
                              canvas** movie);

// The movie document's frames as a QuickTime movie at `path` (asked for
// when empty, then the compression dialog; with a given path `settings`, or
// the remembered settings when null, are used as they stand).
Status save_frame_stack_as_movie(canvas* movie, std::string path = {},
                                 const MovieExportSettings* settings = nullptr);

// Whether the movie export can be offered: the movie files are switched on
// and this system has at least one compressor.
bool movie_export_available();

void reset_quicktime_movies_for_tests();

}  // namespace bw::fileio
