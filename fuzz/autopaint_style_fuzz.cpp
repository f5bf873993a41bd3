// Auto-painting style and smart-stroke style files: whatever a file holds,
// reading it never goes wrong, names stay inside their fields and a
// smart-stroke style never has more than twenty passes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/autopaint/StyleFiles.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bw::autopaint;
  const std::string path = bwfuzz::ScratchFolder() + "/style.xml";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  AutoPaintingStyle style = base_style();
  std::string name;
  if (read_style_file(path, &style, &name)) {
    if (std::strlen(style.category) > 255 || std::strlen(style.variant) > 255) std::abort();
  }
  SmartStrokeStyle smart;
  if (read_smart_stroke_file(path, &smart, &name)) {
    if (smart.passCount < 0 || smart.passCount > kMaxSmartPasses) std::abort();
    for (int i = 0; i < kMaxSmartPasses; ++i)
      if (std::memchr(smart.category[i], 0, kBrushNameBytes) == nullptr) std::abort();
  }
  return 0;
}
