#include "app/scriptcore/ScriptRecord.h"

#include <bit>
#include <cstring>
#include <type_traits>

#include "platform/os/endian.h"

namespace bw::scriptcore {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::LoadLE16;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;
using bw::platform::StoreLE16;

static_assert(sizeof(ScriptRecordHeader) == 8 && std::is_standard_layout_v<ScriptRecordHeader>);

int32_t stored_piece_size(int16_t kind, int32_t count) {
  if (count < 0) return -1;
  switch (kind) {
    case kSwapRaw:
      return count;
    case kSwapInt16:
      return count % 2 == 0 ? count : -1;
    case kSwapInt32:
    case kSwapInt32Value:
    case kSwapInt32Other:
      return count % 4 == 0 ? count : -1;
    case kSwapExtended:
      return count == 8 ? kExtendedBytes : -1;
    case kSwapHeader:
      return count == kScriptRecordHeaderBytes ? count : -1;
    case kSwapExtendedBlock:
      return count == kExtendedBlockBytes ? kStoredExtendedBlockBytes : -1;
    default:
      return -1;
  }
}

bool store_piece(const void* piece, int32_t count, int16_t kind, uint8_t* out) {
  if (stored_piece_size(kind, count) < 0) return false;
  const auto* p = static_cast<const uint8_t*>(piece);
  switch (kind) {
    case kSwapRaw:
      if (count > 0) std::memcpy(out, p, static_cast<size_t>(count));
      return true;
    case kSwapInt16:
      for (int32_t i = 0; i < count; i += 2) {
        uint16_t v;
        std::memcpy(&v, p + i, 2);
        StoreBE16(out + i, v);
      }
      return true;
    case kSwapInt32:
    case kSwapInt32Value:
    case kSwapInt32Other:
      for (int32_t i = 0; i < count; i += 4) {
        uint32_t v;
        std::memcpy(&v, p + i, 4);
        StoreBE32(out + i, v);
      }
      return true;
    case kSwapExtended: {
      double v;
      std::memcpy(&v, p, 8);
      double_to_extended(v, out);
      return true;
    }
    case kSwapHeader: {
      ScriptRecordHeader h;
      std::memcpy(&h, p, sizeof h);
      StoreBE16(out, static_cast<uint16_t>(h.type));
      StoreBE16(out + 2, h.flags);
      StoreBE32(out + 4, static_cast<uint32_t>(h.length));
      return true;
    }
    case kSwapExtendedBlock:
      StoreBE32(out, 0);
      for (size_t i = 0; i < 33; ++i) {
        double v;
        std::memcpy(&v, p + 4 + 8 * i, 8);
        double_to_extended(v, out + 4 + kExtendedBytes * i);
      }
      return true;
    default:
      return false;
  }
}

bool load_piece(const uint8_t* stored, int32_t count, int16_t kind, void* piece) {
  if (stored_piece_size(kind, count) < 0) return false;
  auto* p = static_cast<uint8_t*>(piece);
  switch (kind) {
    case kSwapRaw:
      if (count > 0) std::memcpy(p, stored, static_cast<size_t>(count));
      return true;
    case kSwapInt16:
      for (int32_t i = 0; i < count; i += 2) {
        const uint16_t v = LoadBE16(stored + i);
        std::memcpy(p + i, &v, 2);
      }
      return true;
    case kSwapInt32:
    case kSwapInt32Value:
    case kSwapInt32Other:
      for (int32_t i = 0; i < count; i += 4) {
        const uint32_t v = LoadBE32(stored + i);
        std::memcpy(p + i, &v, 4);
      }
      return true;
    case kSwapExtended: {
      const double v = extended_to_double(stored);
      std::memcpy(p, &v, 8);
      return true;
    }
    case kSwapHeader: {
      ScriptRecordHeader h;
      h.type = static_cast<int16_t>(LoadBE16(stored));
      h.flags = LoadBE16(stored + 2);
      h.length = static_cast<int32_t>(LoadBE32(stored + 4));
      std::memcpy(p, &h, sizeof h);
      return true;
    }
    case kSwapExtendedBlock:
      std::memset(p, 0, 4);
      for (size_t i = 0; i < 33; ++i) {
        const double v = extended_to_double(stored + 4 + kExtendedBytes * i);
        std::memcpy(p + 4 + 8 * i, &v, 8);
      }
      return true;
    default:
      return false;
  }
}

bool script_header_valid(const ScriptRecordHeader& h) {
  return h.type >= 0 && h.type < kScriptRecordTypeCount && h.length >= kScriptRecordHeaderBytes &&
         h.length < kScriptRecordMaxLength && (h.length & 1) == 0;
}

}  // namespace bw::scriptcore
