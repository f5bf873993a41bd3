// Shared helpers of the fuzz targets (fuzz/*_fuzz.cpp).
//
// Every target defines LLVMFuzzerTestOneInput. Built with clang and
// -fsanitize=fuzzer it is a libFuzzer program (`./test.sh --fuzz SECONDS`);
// in the test build the same entry is linked with replay_main.cpp, which
// feeds it every file of the target's corpus, so a fault once fixed stays
// fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bwfuzz {

// A fault the reader must never show: reported like a sanitizer finding so
// that libFuzzer keeps the input.
[[noreturn]] inline void Finding(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

inline void Check(bool ok, const char* what) {
  if (!ok) Finding(what);
}

// A private folder for targets that read through files, made once per
// process below TMPDIR (or /tmp).
const std::string& ScratchFolder();

// The text cut at each '\n' (the newlines dropped; a last line without one
// kept, an empty one after a final newline too).
std::vector<std::string> Lines(const std::string& text);

// Writes `size` bytes to `path`, replacing it; false when it cannot.
bool WriteBytes(const std::string& path, const uint8_t* data, size_t size);
// The whole file at `path` (empty when it cannot be read).
std::string ReadBytes(const std::string& path);

// Consumes the input front to back: bytes, then zeros once it is used up.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  size_t Left() const { return at_ < size_ ? size_ - at_ : 0; }
  const uint8_t* Rest() const { return data_ + (at_ < size_ ? at_ : size_); }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() { return uint16_t(Byte() << 8 | Byte()); }
  uint32_t Long() { return uint32_t(Word()) << 16 | Word(); }
  // Up to `n` bytes as text.
  std::string Text(size_t n) {
    n = n < Left() ? n : Left();
    std::string s(reinterpret_cast<const char*>(Rest()), n);
    at_ += n;
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace bwfuzz
