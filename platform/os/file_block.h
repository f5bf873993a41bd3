// A file's whole content in pages of its own, for the records of a hundred
// kilobytes and more that every start reads (the string tables' record).
// The pages are made present when they are mapped, in one system call: a
// std::string of that size takes a page fault per 4 KB page, first in the
// zero fill of its resize and again in the read of a fresh buffer.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace bw::platform {

struct FileBlock {
  // Holds the bytes (null when there are none); copies share them.
  std::shared_ptr<const void> holder;
  std::string_view bytes;
};

// What ReadWholeFile reads of `path`, the same bytes and the same failures:
// false when it cannot be opened or read (then `out` is empty).
bool ReadFileBlock(const std::string& path, FileBlock* out);

}  // namespace bw::platform
