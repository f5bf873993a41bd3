// JPEG codec handles: one handle per encoding or decoding run over the JPEG
// library, opened in one call that does all the set-up and header work, fed
// or drained one row at a time, and closed in one call. Every codec error
// sets the handle's failed flag instead of ending the program; sources and
// destinations are file objects, streams or caller-supplied byte callbacks;
// an ICC profile travels in APP2 segments of at most 64,768 bytes each.
//
// Rows are the system's 32-bit pixels (blue in byte 0, green 1, red 2) for
// colour and 1 byte per pixel for grey. A colour decoder leaves the fourth
// byte of each output pixel for the caller to set.
//
// The library recovers from errors by jumping back to a point set in the
// calling frame: every call into it is made from a function whose frames
// hold no object with a destructor, and no callback lets a C++ exception
// through.
//
// Handles are used on the main thread, each by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/VXStatus.h"

class IVXFile;
class TVXiostream;

// Where a decoder's bytes come from: `read` fills up to `count` bytes and
// sets *actual (kVXErrEndOfFile at the end, any other non-zero status is a
// read error); `rewind` goes back to the first byte.
struct JpegInput {
  VXStatus (*read)(void* context, void* buffer, uint32_t count, uint32_t* actual) = nullptr;
  VXStatus (*rewind)(void* context) = nullptr;
  void* context = nullptr;
};
// Where an encoder's bytes go: `write` answers false on failure; `flush`
// (may be null) at the end, false on failure.
struct JpegOutput {
  bool (*write)(void* context, const void* data, size_t size) = nullptr;
  bool (*flush)(void* context) = nullptr;
  void* context = nullptr;
};

// A byte range read as a file (the bytes stay the caller's).
struct JpegMemoryInput {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
  JpegInput input();
};

struct JpegCodecParts;

struct JpegCodecHandle {
  uint32_t width = 0;       // decoder: output width
  uint32_t height = 0;      // decoder: output height
  uint32_t row_bytes = 0;   // decoder: output width x output components
  uint32_t components = 0;  // decoder: components stored in the file
  int32_t failed = 0;       // 1 once the codec reported an error
  // Decoder: the file's colour space (the library's J_COLOR_SPACE value).
  int32_t colour_space = 0;
  // Decoder: the JFIF density unit (0 none, 1 per inch, 2 per cm) and the
  // horizontal density.
  uint8_t density_unit = 0;
  uint16_t x_density = 0;
  // Decoder: the file is coded in progressive scans (decoded whole before
  // the first row comes out).
  bool progressive = false;
  JpegCodecParts* parts = nullptr;
};

// The library's colour-space codes the callers look at.
inline constexpr int32_t kJpegColourGrey = 1;
inline constexpr int32_t kJpegColourRGB = 2;
inline constexpr int32_t kJpegColourYCbCr = 3;

// The largest chunk of a profile in one APP2 segment.
inline constexpr uint32_t kJpegProfileChunk = 64768;

// Opens a decoder on the file (open for reading), the stream or the input;
// null only when memory is short. Check `failed`.
JpegCodecHandle* OpenJpegDecompressor(IVXFile* file);
JpegCodecHandle* OpenJpegDecompressorOn(const JpegInput& input);
// 0 when one row (row_bytes) was placed in `row`; non-zero after the last
// row or once the decoder failed (the row untouched).
int32_t ReadJpegRow(JpegCodecHandle* h, void* row);
// The profile collected from the file's APP2 segments, when there is one
// and its segments are numbered 1..N in file order with the count N in each
// (a profile with missing, repeated or reordered segments is dropped). The
// bytes live until the handle is closed.
bool GetJpegIccProfile(JpegCodecHandle* h, const uint8_t** bytes, uint32_t* length);
// Whether the codec counted a warning (a truncated file) so far.
bool JpegHadWarnings(const JpegCodecHandle* h);
// The text of the last error or warning of the codec ("" for none).
const char* JpegLastMessage(const JpegCodecHandle* h);
int32_t CloseJpegDecompressor(JpegCodecHandle* h);

// Opens an encoder on the file when given, else on the stream; the other
// variant on an output. `components` and `colour_space` describe the input
// (3 and kJpegColourRGB: 32-bit pixels; 1 and kJpegColourGrey: bytes).
// quality and smoothing are fractions 0..1, density pixels per inch. The
// profile bytes stay the caller's and must live until the handle closes.
JpegCodecHandle* OpenJpegCompressor(IVXFile* file, TVXiostream* stream, uint32_t width,
                                    uint32_t height, int32_t components, int32_t colour_space,
                                    bool progressive, float quality, float smoothing,
                                    int16_t density, uint32_t profile_length,
                                    const uint8_t* profile);
JpegCodecHandle* OpenJpegCompressorOn(const JpegOutput& output, uint32_t width, uint32_t height,
                                      int32_t components, int32_t colour_space, bool progressive,
                                      float quality, float smoothing, int16_t density,
                                      uint32_t profile_length, const uint8_t* profile);
// 0 when the row was accepted; non-zero after the last row or once the
// encoder failed.
int32_t WriteJpegRow(JpegCodecHandle* h, const void* row);
// True when the codec counted a warning or failed; finishes and frees.
bool CloseJpegCompressor(JpegCodecHandle* h);
