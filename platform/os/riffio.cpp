#include "platform/os/riffio.h"

#include <bit>

#include "platform/os/endian.h"

namespace bw::platform {

namespace {

// Field widths of the header in order: 2 or 4 bytes each, 64 bytes in all.
constexpr uint8_t kFieldWidths[] = {4, 2, 2, 2, 2, 2, 4, 4, 4, 4, 2, 2,
                                    2, 2, 2, 4, 2, 2, 2, 2, 4, 4, 4};

constexpr bool widths_cover_header() {
  size_t sum = 0;
  for (uint8_t w : kFieldWidths) sum += w;
  return sum == kRiffHeaderSize;
}
static_assert(widths_cover_header());

class HeaderReader final : public IRiffReader {
 public:
  explicit HeaderReader(const RIFF_Header& header) : header_(header) {}
  void Release() override { delete this; }
  void GetSize(int16_t* rows, int16_t* columns) const override {
    if (rows) *rows = header_.rows;
    if (columns) *columns = header_.columns;
  }

 private:
  RIFF_Header header_;
};

}  // namespace

RIFF_Header riff_header_from_bytes(const uint8_t* b) {
  RIFF_Header h;
  h.version = int32_t(LoadBE32(b + 0));
  h.rows = int16_t(LoadBE16(b + 4));
  h.columns = int16_t(LoadBE16(b + 6));
  h.flags = LoadBE16(b + 8);
  h.pixel_kind = int16_t(LoadBE16(b + 10));
  h.levels = int16_t(LoadBE16(b + 12));
  for (int i = 0; i < 3; ++i) h.stream_offsets[i] = int32_t(LoadBE32(b + 14 + 4 * i));
  h.directory_offset = int32_t(LoadBE32(b + 26));
  h.resolution_high = int16_t(LoadBE16(b + 30));
  h.resolution_low = int16_t(LoadBE16(b + 32));
  h.node_count = int16_t(LoadBE16(b + 34));
  h.top = int16_t(LoadBE16(b + 36));
  h.left = int16_t(LoadBE16(b + 38));
  h.extra = LoadBEFloat(b + 40);
  for (int i = 0; i < 4; ++i) h.wet_rect[i] = int16_t(LoadBE16(b + 44 + 2 * i));
  h.first_chunk = int32_t(LoadBE32(b + 52));
  h.next_section = int32_t(LoadBE32(b + 56));
  h.layer_value = int32_t(LoadBE32(b + 60));
  return h;
}

void riff_header_to_bytes(const RIFF_Header& h, uint8_t* b) {
  StoreBE32(b + 0, uint32_t(h.version));
  StoreBE16(b + 4, uint16_t(h.rows));
  StoreBE16(b + 6, uint16_t(h.columns));
  StoreBE16(b + 8, h.flags);
  StoreBE16(b + 10, uint16_t(h.pixel_kind));
  StoreBE16(b + 12, uint16_t(h.levels));
  for (int i = 0; i < 3; ++i) StoreBE32(b + 14 + 4 * i, uint32_t(h.stream_offsets[i]));
  StoreBE32(b + 26, uint32_t(h.directory_offset));
  StoreBE16(b + 30, uint16_t(h.resolution_high));
  StoreBE16(b + 32, uint16_t(h.resolution_low));
  StoreBE16(b + 34, uint16_t(h.node_count));
  StoreBE16(b + 36, uint16_t(h.top));
  StoreBE16(b + 38, uint16_t(h.left));
  StoreBEFloat(b + 40, h.extra);
  for (int i = 0; i < 4; ++i) StoreBE16(b + 44 + 2 * i, uint16_t(h.wet_rect[i]));
  StoreBE32(b + 52, uint32_t(h.first_chunk));
  StoreBE32(b + 56, uint32_t(h.next_section));
  StoreBE32(b + 60, uint32_t(h.layer_value));
}

void riffByteSwapHeader(uint8_t* header) {
  if constexpr (std::endian::native == std::endian::big) return;
  // Reading a field big-endian and storing it little-endian reverses its
  // bytes: the conversion in either direction on a little-endian host.
  uint8_t* p = header;
  for (uint8_t w : kFieldWidths) {
    if (w == 2)
      StoreLE16(p, LoadBE16(p));
    else
      StoreLE32(p, LoadBE32(p));
    p += w;
  }
}

void riffByteSwapPixMap(uint8_t* data, int32_t size) {
  if constexpr (std::endian::native == std::endian::big) return;
  if (data == nullptr || size <= 0) return;
  int32_t at = 0;
  for (int i = 0; i < 4 && at + 2 <= size; ++i, at += 2) StoreLE16(data + at, LoadBE16(data + at));
  for (; at + 4 <= size; at += 4) StoreLE32(data + at, LoadBE32(data + at));
}

double getPictureResolution(const RIFF_Header& header) {
  const uint32_t fixed =
      (uint32_t(uint16_t(header.resolution_high)) << 16) | uint16_t(header.resolution_low);
  return double(fixed) / 65536.0;
}

IRiffReader* riffOpenFile(IDataStream* stream) {
  if (stream == nullptr) return nullptr;
  uint8_t bytes[kRiffHeaderSize];
  stream->Seek(0, 0);
  if (stream->HasFailed()) return nullptr;
  stream->Read(bytes, int32_t(kRiffHeaderSize));
  if (stream->HasFailed()) return nullptr;
  const RIFF_Header header = riff_header_from_bytes(bytes);
  if (header.version != 0x20000 && header.version != 0x22000) return nullptr;
  if (header.pixel_kind != 0 && header.pixel_kind != 7) return nullptr;
  if (header.rows <= 0 || header.columns <= 0) return nullptr;
  return new HeaderReader(header);
}

}  // namespace bw::platform
