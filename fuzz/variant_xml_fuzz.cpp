// Brush definition and category data files: whatever the file holds,
// reading it never goes wrong, and a definition that reads completely is
// written as a file that reads back, without a single error, as the same
// record, which is written as the same bytes again (a value the first read
// refused leaves its field at a value the writer can write).
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/VariantXml.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/variant_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  std::string encoded;
  if (ReadCategoryDataXml(input, &encoded, "CategoryData.xml"))
    bwfuzz::Check(encode_category_variant_name(decode_category_variant_name(encoded)).size() <=
                      encoded.size(),
                  "a decoded name grew");

  brush_variant v;
  if (!ParseVariantXml(&v, input, "fuzz")) return 0;
  bwfuzz::Check(v.active_reader == nullptr, "a reader was left behind");
  bwfuzz::CheckVariantRoundTrip(&v);
  return 0;
}
