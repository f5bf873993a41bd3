// Brush definition and category data files: whatever the file holds,
// reading it never goes wrong, and a definition that reads completely is
// written as a file that reads completely again, without a single error
// when the first read had none, as does the file written from that. (A
// value the first read refused leaves its field at the default, and the
// default profile, 0, has no name to be written under.)
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/VariantXml.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  std::string encoded;
  if (ReadCategoryDataXml(input, &encoded, "CategoryData.xml"))
    bwfuzz::Check(encode_category_variant_name(decode_category_variant_name(encoded)).size() <=
                      encoded.size(),
                  "a decoded name grew");

  brush_variant v;
  std::vector<int16_t> first_errors;
  if (!ParseVariantXml(&v, input, "fuzz", &first_errors)) return 0;
  bwfuzz::Check(v.active_reader == nullptr, "a reader was left behind");
  std::string first;
  FormatVariantXml(&v, &first, false);

  brush_variant again;
  std::vector<int16_t> errors;
  bwfuzz::Check(ParseVariantXml(&again, std::string_view(first), "fuzz", &errors),
                "a written definition does not read");
  if (first_errors.empty()) bwfuzz::Check(errors.empty(), "a written definition reads with errors");
  std::string second;
  FormatVariantXml(&again, &second, false);
  brush_variant third;
  bwfuzz::Check(ParseVariantXml(&third, std::string_view(second), "fuzz"),
                "a rewritten definition does not read");
  return 0;
}
