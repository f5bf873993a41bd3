// "LanguageMap.xml": whatever the file holds, reading it never goes wrong,
// and a code is always given (the folder name when nothing matches).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/services/LanguageSelection.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = bwfuzz::ScratchFolder() + "/LanguageMap.xml";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  if (map_language_code("fr.lproj", path).empty()) std::abort();
  return 0;
}
