#include "app/fileio/RiffThumbnail.h"

#include <istream>

#include "app/fileio/NativeFormat.h"
#include "app/fileio/RiffDataStream.h"
#include "platform/os/endian.h"

namespace bw::fileio {
namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;

constexpr int32_t kThumbnailHead = 8;
// The preview's longer side is at most 120 pixels; a little room is left for
// files of other writers.
constexpr int32_t kMaxThumbnailSide = 1024;

bool read_at(std::istream* in, int64_t at, void* data, int64_t size) {
  in->clear();
  in->seekg(at);
  if (!*in) return false;
  in->read(static_cast<char*>(data), size);
  return in->gcount() == size;
}

}  // namespace

std::optional<RiffThumbnail> ReadRiffThumbnail(std::istream* in,
                                               const bw::platform::RIFF_Header& header) {
  if (in == nullptr) return std::nullopt;
  in->clear();
  in->seekg(0, std::ios::end);
  const int64_t size = int64_t(in->tellg());
  if (size <= 0) return std::nullopt;
  int64_t position = header.first_chunk;
  const int64_t end =
      header.next_section != 0 ? std::min<int64_t>(header.next_section, size) : size;
  if (position <= 0) return std::nullopt;
  while (position < end) {
    uint8_t head[kRiffChunkHeaderSize];
    if (!read_at(in, position, head, sizeof head)) return std::nullopt;
    const int64_t length = int32_t(LoadBE32(head));
    if (length < 1) return std::nullopt;
    if (LoadBE32(head + 4) == chunk::kPreview) {
      const int64_t data_offset = LoadBE16(head + 10);
      const int64_t data_size = int32_t(LoadBE32(head + 12));
      // The data must lie inside the chunk and the file before anything is
      // allocated for it.
      if (data_size < kThumbnailHead || data_offset < kRiffChunkHeaderSize ||
          data_offset + data_size > length || position + length > size)
        return std::nullopt;
      std::vector<uint8_t> data(static_cast<size_t>(data_size));
      if (!read_at(in, position + data_offset, data.data(), data_size)) return std::nullopt;
      RiffThumbnail t;
      const auto top = int16_t(LoadBE16(data.data())), left = int16_t(LoadBE16(data.data() + 2));
      const auto bottom = int16_t(LoadBE16(data.data() + 4));
      const auto right = int16_t(LoadBE16(data.data() + 6));
      const int32_t h = int32_t(bottom) - top, w = int32_t(right) - left;
      if (h <= 0 || w <= 0 || h > kMaxThumbnailSide || w > kMaxThumbnailSide ||
          int64_t(h) * w * 4 + kThumbnailHead > data_size)
        return std::nullopt;
      t.height = int16_t(h);
      t.width = int16_t(w);
      t.pixels.resize(size_t(h) * size_t(w));
      for (size_t i = 0; i < t.pixels.size(); ++i)
        t.pixels[i] = LoadBE32(data.data() + kThumbnailHead + 4 * i);
      return t;
    }
    position += length;
    if (position <= 0) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<RiffThumbnail> ReadRiffHeader(std::istream* in) {
  if (in == nullptr) return std::nullopt;
  uint8_t bytes[64];
  if (!read_at(in, 0, bytes, sizeof bytes)) return std::nullopt;
  const bw::platform::RIFF_Header header = bw::platform::riff_header_from_bytes(bytes);
  return ReadRiffThumbnail(in, header);
}

bool open_riff_through_riffio(std::iostream* stream, int16_t* width, int16_t* height) {
  if (stream == nullptr) return false;
  // The wrapper stays ours: the opener never releases it.
  CRiffDataStream data(stream);
  bw::platform::IRiffReader* reader = bw::platform::riffOpenFile(&data);
  if (reader == nullptr) return false;
  int16_t rows = 0, columns = 0;
  reader->GetSize(&rows, &columns);
  reader->Release();
  if (width != nullptr) *width = columns;
  if (height != nullptr) *height = rows;
  return true;
}

}  // namespace bw::fileio
