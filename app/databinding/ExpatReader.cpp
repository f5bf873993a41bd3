#include "app/databinding/ExpatReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "foundation/TextEncoding.h"
#include "platform/os/fd_io.h"

namespace Quarn::Brushwerk::Framework {

namespace {

constexpr int kChunkSize = 1024;

class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool Feed(XML_Parser parser, int fd) {
  const off_t total = ::lseek(fd, 0, SEEK_END);
  if (total < 0) return false;
  int64_t position = 0;
  for (;;) {
    void* buffer = XML_GetBuffer(parser, kChunkSize);
    if (buffer == nullptr) return false;
    const int64_t remaining = static_cast<int64_t>(total) - position;
    const size_t want = remaining < kChunkSize ? static_cast<size_t>(remaining) : kChunkSize;
    size_t got = 0;
    if (want > 0 && (!bw::platform::ReadFullyAt(fd, buffer, want, position, &got) || got != want))
      return false;
    position += static_cast<int64_t>(got);
    const bool final = position == static_cast<int64_t>(total);
    if (XML_ParseBuffer(parser, static_cast<int>(got), final ? 1 : 0) != XML_STATUS_OK)
      return false;
    if (final) return true;
  }
}

}  // namespace

bool ParseXmlFileWithExpat(XML_Parser parser, const std::string& path,
                           XML_StartElementHandler start, XML_EndElementHandler end,
                           XML_CharacterDataHandler characters, void* user) {
  OpenFile file(path);
  if (file.fd() < 0) return false;
  XML_Parser used = parser != nullptr ? parser : XML_ParserCreate(nullptr);
  if (used == nullptr) return false;
  XML_SetElementHandler(used, start, end);
  XML_SetCharacterDataHandler(used, characters);
  XML_SetUserData(used, user);
  const bool ok = Feed(used, file.fd());
  if (parser == nullptr) XML_ParserFree(used);
  return ok;
}

int ReadExpatAttributes(const XML_Char** attributes, std::map<std::string, std::string>* out) {
  int count = 0;
  for (; attributes != nullptr && attributes[0] != nullptr; attributes += 2, ++count)
    if (out != nullptr) out->emplace(attributes[0], attributes[1]);
  return count;
}

int ReadExpatAttributesWide(const XML_Char** attributes,
                            std::map<std::wstring, std::wstring>* out) {
  int count = 0;
  for (; attributes != nullptr && attributes[0] != nullptr; attributes += 2, ++count)
    if (out != nullptr) out->emplace(UTF8ToWString(attributes[0]), UTF8ToWString(attributes[1]));
  return count;
}

}  // namespace Quarn::Brushwerk::Framework
