// Looking into a native document without opening it: its header and the
// preview thumbnail of its canvas section, and its picture size measured
// through the native-format I/O interface.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/riffio.h"

namespace bw::fileio {

// A preview image: height x width 32-bit pixels, rows top to bottom.
struct RiffThumbnail {
  int16_t height = 0;
  int16_t width = 0;
  std::vector<uint32_t> pixels;
};

// Reads the first section header and its thumbnail; a file without one
// falls back to the file's preview resources, which files on this system
// do not carry, so the answer is then empty.
std::optional<RiffThumbnail> ReadRiffHeader(std::istream* in);
// The 'RETP' chunk of the section whose (host-order) header is given: the
// chunks are walked from its first chunk to its next section or, in the last
// section, to the end of the stream. A chunk length below 1 ends the walk.
// Empty when there is none or it is damaged (a rectangle that does not match
// its data, or data past the chunk or the file).
std::optional<RiffThumbnail> ReadRiffThumbnail(std::istream* in,
                                               const bw::platform::RIFF_Header& header);
// The picture size of a native file measured through riffOpenFile over a
// CRiffDataStream the caller keeps; false when the file is not one.
bool open_riff_through_riffio(std::iostream* stream, int16_t* width, int16_t* height);

}  // namespace bw::fileio
