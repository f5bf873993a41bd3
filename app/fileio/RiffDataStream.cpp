#include "app/fileio/RiffDataStream.h"

#include <iostream>

namespace bw::fileio {

void CRiffDataStream::Read(void* buffer, int32_t count) {
  if (count < 0) {
    stream_->setstate(std::ios::failbit);
    return;
  }
  stream_->read(static_cast<char*>(buffer), count);
}

void CRiffDataStream::Write(const void* buffer, int32_t count) {
  if (count < 0) {
    stream_->setstate(std::ios::failbit);
    return;
  }
  stream_->write(static_cast<const char*>(buffer), count);
}

void CRiffDataStream::Seek(int32_t offset, int16_t origin) {
  const std::ios::seekdir dir = origin == 2   ? std::ios::end
                                : origin == 1 ? std::ios::cur
                                              : std::ios::beg;
  stream_->seekg(std::streamoff(int64_t(offset)), dir);
}

int64_t CRiffDataStream::Tell() {
  return int64_t(stream_->tellg());
}

bool CRiffDataStream::HasFailed() {
  return stream_->fail();
}

void CRiffDataStream::ClearError() {
  stream_->clear();
}

}  // namespace bw::fileio
