// Stored weaves: any bytes read as a 'WEAV' resource give a weave that
// renders flat and shaded inside its drawdown, or a refusal with a reason,
// and a weave read back writes the same stored form.
#include <vector>

#include "app/materials/Weave.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Result<std::unique_ptr<WeaveRecord>> read = weave_from_resource(data, size, "fuzz");
  if (!read.ok()) {
    bwfuzz::Check(!read.status().ok(), "a refusal without a status");
    return 0;
  }
  WeaveRecord& weave = *read.value();
  const std::vector<uint8_t> stored = weave_to_resource(weave);
  Result<std::unique_ptr<WeaveRecord>> again =
      weave_from_resource(stored.data(), stored.size(), "");
  bwfuzz::Check(again.ok() && weave_to_resource(*again.value()) == stored,
                "a weave read back does not write the same stored form");
  std::vector<uint32_t> pixels(40 * 40);
  for (int16_t style : {kWeaveFlat, kWeaveShaded}) {
    weave.style = style;
    render_weave(weave, WeaveRect{-7, -5, 33, 35}, pixels.data(), 40);
  }
  return 0;
}
