// Whole transfers on file descriptors: the system calls may move fewer bytes
// than asked or be interrupted by a signal; these go on until all is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bw::platform {

// Reads `size` bytes at `offset` until all are read or the file ends. True
// when no error occurred (`*done` may then fall short at the end of the
// file); false with errno set. `*done`, when given, is the count read.
bool ReadFullyAt(int fd, void* data, size_t size, int64_t offset, size_t* done = nullptr);

// Writes `size` bytes at `offset`. False with errno set on an error, or EIO
// when the system writes nothing without reporting one; `*done`, when given,
// is the count written.
bool WriteFullyAt(int fd, const void* data, size_t size, int64_t offset, size_t* done = nullptr);

// Reads on from the file position to the end of `fd`, appending to `*text`
// in blocks of `block` bytes or more. False with errno set on an error;
// `*text` then holds what was read before it.
bool ReadToEnd(int fd, std::string* text, size_t block);

}  // namespace bw::platform
