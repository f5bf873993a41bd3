// Movie files of other programs: reading every video frame of one, and
// writing frames into a new one, through the system's codec libraries.
//
// Frames on our side are rows of 32-bit pixel words 0xAARRGGBB from the top
// row down, as the frame-stack files hold them; what is read comes back
// opaque. Files written are QuickTime movies with one video track whose
// time scale is 600 units a second; every frame lasts the same number of
// units.
//
// Nothing here asks the user or shows anything: failures come back as a
// reason in words for the caller to show. One object is used by one thread
// at a time; the codecs run on that thread only.
//
// The system's codec libraries are loaded by the first call of any function
// here (from any thread, once), not linked into the programs. Where they
// cannot be loaded, every call fails as it does for a file it cannot use,
// with that reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bw::platform {

// Whether the codec libraries are loaded (loading them if no call has yet);
// false with why not in `*why`.
bool MovieLibrariesAvailable(std::string* why);

// Tests: from the next call on, the libraries are looked for under `names`
// (the utility, scaling, codec and container libraries, in that order; an
// empty list or a missing entry keeps the usual name).
void SetMovieLibraryNamesForTests(const std::vector<std::string>& names);

// A movie's picture: its size, its number of video samples (frames) and
// how long the first lasts (units of 1/600 s; 0 when the file does not say).
struct MovieStreamInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t frame_count = 0;
  int32_t first_duration = 0;
};

// True, with `*info` set, when `path` is a QuickTime movie (or one of its
// kin: MPEG-4, 3GPP) with a video track; false and `*info` untouched
// otherwise (a still picture is no movie). Counts the samples without
// decoding them.
bool ProbeMovieFile(const std::string& path, MovieStreamInfo* info);

class MovieFrameReader {
 public:
  // Null, with why in `*why`, when the file is no movie with a video track
  // whose codec this system can decode.
  static std::unique_ptr<MovieFrameReader> Open(const std::string& path, std::string* why);
  ~MovieFrameReader();
  MovieFrameReader(const MovieFrameReader&) = delete;
  MovieFrameReader& operator=(const MovieFrameReader&) = delete;

  int32_t width() const;
  int32_t height() const;
  // The next frame into `pixels` (width × height words); false at the end
  // of the movie, or on a damaged sample (then `failed()` and `why()`).
  bool Next(uint32_t* pixels);
  bool failed() const;
  const std::string& why() const;

 private:
  struct State;
  explicit MovieFrameReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The compressors a movie can be written with.
enum class MovieCompressor : int16_t {
  kH264 = 0,        // small files for every player; lossy
  kMotionJpeg = 1,  // every frame a picture of its own; lossy
  kPng = 2,         // every frame exact
  kAnimation = 3,   // run-length frames, exact; small for flat colour
};
inline constexpr int16_t kMovieCompressorCount = 4;

struct MovieEncoding {
  MovieCompressor compressor = MovieCompressor::kH264;
  // 0 (smallest file) to 100 (best picture); the exact compressors ignore it.
  int32_t quality = 75;
  // Units of 1/600 s each frame lasts (at least 1).
  int32_t frame_duration = 20;
  // A key frame at least every this many frames (0: the compressor's choice).
  int32_t key_frame_rate = 0;
};

// Whether this system's libraries have the compressor.
bool MovieCompressorAvailable(MovieCompressor compressor);

// Where a movie's bytes go: written in order, with a few earlier bytes
// written again at the end (the track's sizes). `PutAt` never leaves a gap:
// `offset` is at most the end written so far.
class MovieSink {
 public:
  virtual ~MovieSink() = default;
  virtual bool PutAt(int64_t offset, const uint8_t* data, size_t size) = 0;
};

class MovieFrameWriter {
 public:
  // A movie of `width` × `height` frames written into `sink` (which must
  // outlive the writer). Null with why when the compressor is missing or
  // refuses the size.
  static std::unique_ptr<MovieFrameWriter> Create(MovieSink* sink, int32_t width, int32_t height,
                                                  const MovieEncoding& encoding, std::string* why);
  ~MovieFrameWriter();
  MovieFrameWriter(const MovieFrameWriter&) = delete;
  MovieFrameWriter& operator=(const MovieFrameWriter&) = delete;

  // Adds one frame (width × height words); false with why on a failure.
  bool Write(const uint32_t* pixels);
  // Flushes the compressor and completes the file; false with why. No frame
  // may follow.
  bool Finish();
  const std::string& why() const;

 private:
  struct State;
  explicit MovieFrameWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace bw::platform
