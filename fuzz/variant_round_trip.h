// The round trip both brush definition targets hold a record to: written,
// it reads back without a fault as the same record ("read, write, read"),
// and that record is written as the same bytes ("write, read, write").
// The same record means the same bytes in every written field; the version
// is not compared, as the writer always writes the current one.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/VariantFields.h"
#include "app/brushes/VariantXml.h"
#include "fuzz/fuzz_support.h"

namespace bwfuzz {

// The first written field in which the two records differ; null when none.
inline const VariantField* FirstWrittenDifference(const brush_variant& a, const brush_variant& b) {
  for (const VariantField* field : variant_fields_in_writer_order()) {
    if (field->form == VariantValueForm::kVersion) continue;
    const auto* pa = reinterpret_cast<const unsigned char*>(&a) + field->offset;
    const auto* pb = reinterpret_cast<const unsigned char*>(&b) + field->offset;
    if (std::memcmp(pa, pb, storage_size(field->storage)) != 0) return field;
  }
  return nullptr;
}

// `v` is the record as read or converted; the writer clears its stale
// plug-in identity first, as it does for every record it writes.
inline void CheckVariantRoundTrip(brush_variant* v) {
  std::string first;
  FormatVariantXml(v, &first, false);
  brush_variant again;
  std::vector<int16_t> errors;
  Check(ParseVariantXml(&again, std::string_view(first), "fuzz", &errors),
        "a written definition does not read");
  Check(errors.empty(), "a written definition reads with errors");
  // Stale plug-in identity reads back as written (a code of four spaces)
  // and is cleared again by every write.
  brush_variant read_back = again;
  clear_stale_plugin_identity(&read_back);
  if (const VariantField* field = FirstWrittenDifference(*v, read_back)) {
    std::fprintf(
        stderr, "%s: \"%s\"\n", field->attribute,
        first.substr(first.find(std::string("\t\t") + field->attribute + "=\""), 60).c_str());
    Finding("read, write, read gives another record");
  }
  std::string second;
  FormatVariantXml(&again, &second, false);
  Check(second == first, "write, read, write gives other bytes");
}

}  // namespace bwfuzz
