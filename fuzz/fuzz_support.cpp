#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace bwfuzz {

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/bw_fuzz_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) Finding("cannot make a scratch folder");
    return pattern;
  }();
  return folder;
}

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return bool(out);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace bwfuzz
