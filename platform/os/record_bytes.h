// The byte layout of the records kept in the user's cache folder: numbers
// big-endian, a text as a 32-bit length and its bytes, a wide text as a
// 32-bit length and its characters in UTF-32 big-endian, a file stamp as
// five 64-bit numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/os/endian.h"
#include "platform/os/file_stamp.h"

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
inline void PutText(std::string* out, std::string_view v) {
  PutU32(out, uint32_t(v.size()));
  out->append(v);
}
inline void PutWide(std::string* out, const std::wstring& v) {
  PutU32(out, uint32_t(v.size()));
  for (const wchar_t c : v) PutU32(out, uint32_t(c));
}

// A file stamp as its size, modification and change times, inode and
// device, 64 bits each.
inline void PutStamp(std::string* out, const FileStamp& v) {
  PutU64(out, v.size);
  PutU64(out, uint64_t(v.modified_ns));
  PutU64(out, uint64_t(v.changed_ns));
  PutU64(out, v.inode);
  PutU64(out, v.device);
}

// Reads a record's fields in order; each read is false, and reads nothing,
// when the record ends before the field does. The bytes are not copied: they
// must outlive the reader.
class RecordReader {
 public:
  explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}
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
    v->assign(bytes_.data() + at_, n);
    at_ += n;
    return true;
  }
  // A text as a view into the bytes, not copied.
  bool text(std::string_view* v) {
    const size_t start = at_;
    uint32_t n = 0;
    if (!u32(&n) || bytes_.size() - at_ < n) {
      at_ = start;
      return false;
    }
    *v = bytes_.substr(at_, n);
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
    const char* in = bytes_.data() + at_;
    wchar_t* out = v->data();
    for (uint32_t i = 0; i < n; ++i, in += 4) out[i] = wchar_t(LoadBE32(in));
    at_ += size_t(n) * 4;
    return true;
  }
  // Passes over a wide text without decoding it.
  bool skip_wide() {
    const size_t start = at_;
    uint32_t n = 0;
    if (!u32(&n) || (bytes_.size() - at_) / 4 < n) {
      at_ = start;
      return false;
    }
    at_ += size_t(n) * 4;
    return true;
  }
  bool stamp(FileStamp* v) {
    if (bytes_.size() - at_ < 40) return false;
    uint64_t modified = 0, changed = 0;
    u64(&v->size);
    u64(&modified);
    u64(&changed);
    u64(&v->inode);
    u64(&v->device);
    v->modified_ns = int64_t(modified);
    v->changed_ns = int64_t(changed);
    return true;
  }
  // `n` bytes as they stand.
  bool raw(void* v, size_t n) {
    if (bytes_.size() - at_ < n) return false;
    std::memcpy(v, bytes_.data() + at_, n);
    at_ += n;
    return true;
  }
  // Every byte was read.
  bool done() const { return at_ == bytes_.size(); }
  // How many bytes were read so far.
  size_t offset() const { return at_; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

}  // namespace bw::platform
