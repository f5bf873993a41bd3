// The auto-painting's resources from outside: the smart strokes' seed
// positions ('PST2', the first byte 'S') and underpainting presets ('UPPS',
// 'U'). Whatever the bytes, the seeds read stay within the resource and
// inside [0, 1), and a preset is taken only at its exact size.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/autopaint/SmartStrokes.h"
#include "app/autopaint/Underpainting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bw::autopaint;
  if (size < 1) return 0;
  const uint8_t* body = data + 1;
  const size_t n = size - 1;
  if (data[0] == 'S') {
    std::vector<double> seeds;
    const bool ok = parse_smart_stroke_seeds(body, n, &seeds);
    if (ok != !seeds.empty()) std::abort();
    if (n >= 2 && seeds.size() / 2 > (n - 2) / kSeedRecordBytes) std::abort();
    for (double v : seeds)
      if (!(v >= 0.0 && v < 1.0)) std::abort();
  } else {
    UnderpaintingSettings s;
    const bool ok = decode_underpainting_preset(body, n, &s);
    if (ok != (n == kUnderpaintingPresetBytes)) std::abort();
  }
  return 0;
}
