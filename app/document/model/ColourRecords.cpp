#include "app/document/model/ColourRecords.h"

#include "platform/os/endian.h"

std::vector<uint8_t> encode_colour_record(bool current, uint32_t rgb) {
  std::vector<uint8_t> out(kColourRecordBytes, 0);
  bw::platform::StoreBE16(out.data(), uint16_t(kRecordColour));
  bw::platform::StoreBE16(out.data() + 2, current ? 1 : 0);
  bw::platform::StoreBE32(out.data() + 4, uint32_t(kColourRecordBytes));
  bw::platform::StoreBE32(out.data() + 8, rgb & 0x00FFFFFFu);
  return out;
}

bool decode_colour_record(const uint8_t* bytes, size_t size, bool* current, uint32_t* rgb) {
  if (bytes == nullptr || size != kColourRecordBytes ||
      int16_t(bw::platform::LoadBE16(bytes)) != kRecordColour)
    return false;
  const uint32_t colour = bw::platform::LoadBE32(bytes + 8);
  if (colour > 0x00FFFFFFu) return false;
  *current = (bw::platform::LoadBE16(bytes + 2) & 1) != 0;
  *rgb = colour;
  return true;
}
