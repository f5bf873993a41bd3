// The native-format I/O interface: the 64-byte section header of native
// documents, its byte-order conversion, the resolution it carries, and a small
// reader that measures a native file through an abstract byte stream.
//
// Everything else about the native format (streams, chunks, the row codec)
// lives in app/fileio; this is the part the open dialog and the image browser
// reach without opening a document.
//
// Header fields (offsets in the stored 64 bytes, big-endian on disk):
//
//   0 int32 version        14 int32 x3 stream offsets   36 int16 top
//   4 int16 rows           26 int32 directory offset    38 int16 left
//   6 int16 columns        30 int16 resolution high     40 float extra
//   8 uint16 flags         32 int16 resolution low      44 int16 x4 wet rectangle
//  10 int16 pixel kind     34 int16 Huffman node count  52 int32 first chunk
//  12 int16 levels                                      56 int32 next section
//                                                       60 int32 layer value
#pragma once

#include <cstddef>
#include <cstdint>

namespace bw::platform {

inline constexpr size_t kRiffHeaderSize = 64;

struct RIFF_Header {
  int32_t version = 0;
  int16_t rows = 0;
  int16_t columns = 0;
  uint16_t flags = 0;
  int16_t pixel_kind = 0;
  int16_t levels = 0;
  int32_t stream_offsets[3] = {0, 0, 0};
  int32_t directory_offset = 0;
  int16_t resolution_high = 0;
  int16_t resolution_low = 0;
  int16_t node_count = 0;
  int16_t top = 0;
  int16_t left = 0;
  float extra = 0.0f;
  int16_t wet_rect[4] = {0, 0, 0, 0};
  int32_t first_chunk = 0;
  int32_t next_section = 0;
  int32_t layer_value = 0;
};

// The header from / to its 64 stored (big-endian) bytes.
RIFF_Header riff_header_from_bytes(const uint8_t* bytes);
void riff_header_to_bytes(const RIFF_Header& header, uint8_t* bytes);

// Converts the 64-byte image of a header between host order and big-endian,
// field by field at each field's width, in place. Its own inverse; nothing
// changes on a big-endian host.
void riffByteSwapHeader(uint8_t* header);

// Converts a preview payload (four int16, then 32-bit pixels) between host
// and file order in place. Only whole fields inside `size` bytes are touched.
void riffByteSwapPixMap(uint8_t* data, int32_t size);

// The 16.16 resolution of header offsets 30 and 32 (72.0 for 0x0048, 0).
double getPictureResolution(const RIFF_Header& header);

// An abstract byte stream. Read and Write report nothing themselves: callers
// ask HasFailed afterwards.
class IDataStream {
 public:
  virtual ~IDataStream() = default;
  virtual void Read(void* buffer, int32_t count) = 0;
  virtual void Write(const void* buffer, int32_t count) = 0;
  // origin: 0 beginning, 1 current position, 2 end.
  virtual void Seek(int32_t offset, int16_t origin) = 0;
  virtual int64_t Tell() = 0;
  virtual bool HasFailed() = 0;
  virtual void ClearError() = 0;
  virtual void Release() = 0;
};

// What riffOpenFile hands back: the picture's size, then Release (which
// deletes it). The stream stays the caller's.
class IRiffReader {
 public:
  virtual ~IRiffReader() = default;
  virtual void Release() = 0;
  virtual void GetSize(int16_t* rows, int16_t* columns) const = 0;
};

// Reads the first section header from the stream's start and checks it: a
// known version (0x20000 or 0x22000), a canvas pixel kind (0 or 7), rows and
// columns above 0. Null when the stream fails or the header is not a native
// canvas header.
IRiffReader* riffOpenFile(IDataStream* stream);

}  // namespace bw::platform
