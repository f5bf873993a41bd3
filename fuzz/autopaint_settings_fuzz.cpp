// The 'APST' block of a document file: only a whole block is read, and what
// is read is safe for the planner (pass count 0..20, terminated names) and
// writes back to a block that reads the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/autopaint/AutoPaintingSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace bw::autopaint;
  std::vector<uint8_t> block(data, data + size);
  if (block.size() < kAutoPaintSettingsBytes) block.resize(kAutoPaintSettingsBytes, 0);
  AutoPaintingSettings s;
  if (decode_autopaint_settings(data, size, &s) != (size == kAutoPaintSettingsBytes)) std::abort();
  if (!decode_autopaint_settings(block.data(), kAutoPaintSettingsBytes, &s)) std::abort();
  if (s.smartStyle.passCount < 0 || s.smartStyle.passCount > kMaxSmartPasses) std::abort();
  if (std::memchr(s.category, 0, kBrushNameBytes) == nullptr) std::abort();
  if (s.strokeName[0] > kStrokeNameLimit) std::abort();
  std::vector<uint8_t> again(kAutoPaintSettingsBytes);
  encode_autopaint_settings(s, again.data());
  AutoPaintingSettings t;
  if (!decode_autopaint_settings(again.data(), again.size(), &t)) std::abort();
  std::vector<uint8_t> third(kAutoPaintSettingsBytes);
  encode_autopaint_settings(t, third.data());
  if (third != again) std::abort();
  return 0;
}
