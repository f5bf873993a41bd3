// The byte layout of the records kept in the user's cache folder: numbers
// big-endian, a text as a 32-bit length and its bytes, a wide text as a
// 32-bit length and its characters in UTF-32 big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/endian.h"

namespace bw::platform {

inline void PutU32(std::string* out, uint32_t v) {
  char b[4];
  StoreBE32(b, v);
  out->append(b, 4);
}
inline void PutU64(std::string* out, uint64_t v) {
  char b[8];
  StoreBE64(b, v);
  out->append(b, 8);
}
inline void PutText(std::string* out, const std::string& v) {
  PutU32(out, uint32_t(v.size()));
  out->append(v);
}
inline void PutWide(std::string* out, const std::wstring& v) {
  PutU32(out, uint32_t(v.size()));
  for (const wchar_t c : v) PutU32(out, uint32_t(c));
}

// Reads a record's fields in order; each read is false, and reads nothing,
// when the record ends before the field does.
class RecordReader {
 public:
  explicit RecordReader(const std::string& bytes) : bytes_(bytes) {}
  bool u8(uint8_t* v) {
    if (bytes_.size() - at_ < 1) return false;
    *v = uint8_t(bytes_[at_++]);
    return true;
  }
  bool u32(uint32_t* v) {
    if (bytes_.size() - at_ < 4) return false;
    *v = LoadBE32(bytes_.data() + at_);
    at_ += 4;
    return true;
  }
  bool u64(uint64_t* v) {
    if (bytes_.size() - at_ < 8) return false;
    *v = LoadBE64(bytes_.data() + at_);
    at_ += 8;
    return true;
  }
  bool text(std::string* v) {
    const size_t start = at_;
    uint32_t n = 0;
    if (!u32(&n) || bytes_.size() - at_ < n) {
      at_ = start;
      return false;
    }
    v->assign(bytes_, at_, n);
    at_ += n;
    return true;
  }
  bool wide(std::wstring* v) {
    const size_t start = at_;
    uint32_t n = 0;
    if (!u32(&n) || (bytes_.size() - at_) / 4 < n) {
      at_ = start;
      return false;
    }
    v->resize(n);
    for (uint32_t i = 0; i < n; ++i, at_ += 4) (*v)[i] = wchar_t(LoadBE32(bytes_.data() + at_));
    return true;
  }
  // Every byte was read.
  bool done() const { return at_ == bytes_.size(); }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

}  // namespace bw::platform
