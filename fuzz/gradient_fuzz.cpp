// Stored gradients: any bytes read as a 'QZRA' resource give a ramp or a
// refusal with a reason, and a ramp read back writes the same stored form.
#include <string>
#include <vector>

#include "app/materials/GradientRamp.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  const std::optional<GradientRamp> read = read_gradient_resource(data, size, &why);
  if (!read) {
    bwfuzz::Check(!why.empty(), "a refusal without a reason");
    return 0;
  }
  const std::vector<uint8_t> stored = write_gradient_resource(*read);
  const std::optional<GradientRamp> again =
      read_gradient_resource(stored.data(), stored.size(), &why);
  bwfuzz::Check(again.has_value() && write_gradient_resource(*again) == stored,
                "a gradient read back does not write the same stored form");
  return 0;
}
