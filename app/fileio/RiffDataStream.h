// Byte streams of native documents: the memory stream buffer documents are
// serialised into, and the IDataStream wrapper that hands a standard stream
// to the native-format I/O interface (platform/os/riffio.h).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <sstream>

#include "platform/os/riffio.h"

namespace bw::fileio {

// A string buffer open for input, output and binary data whose written bytes
// can be taken out without copying them.
class mystringbuf : public std::stringbuf {
 public:
  mystringbuf() : std::stringbuf(std::ios::in | std::ios::out | std::ios::binary) {}
  // The first written byte, and the count written (write position minus
  // start).
  const char* written_start() const { return pbase(); }
  size_t written_count() const { return size_t(pptr() - pbase()); }
};

// Wraps a stream it does not own; Release deletes the wrapper only.
class CRiffDataStream final : public bw::platform::IDataStream {
 public:
  explicit CRiffDataStream(std::iostream* stream) : stream_(stream) {}
  void Read(void* buffer, int32_t count) override;
  void Write(const void* buffer, int32_t count) override;
  void Seek(int32_t offset, int16_t origin) override;
  int64_t Tell() override;
  bool HasFailed() override;
  void ClearError() override;
  void Release() override { delete this; }

 private:
  std::iostream* stream_;
};

}  // namespace bw::fileio
