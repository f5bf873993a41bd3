// Brush records of the older library format: the first 452 bytes are the
// record (a shorter input is padded with zeros), up to 63 more its name.
// Whatever the record holds, the converted variant is one its definition
// file holds: written, it reads back without an error as the same record,
// which is written as the same bytes again.
#include <algorithm>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/VariantComparison.h"
#include "app/services/Status.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/variant_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> record(data, data + std::min(size, kLegacyVariantRecordSize));
  record.resize(kLegacyVariantRecordSize, 0);
  const size_t name_size =
      size > kLegacyVariantRecordSize ? std::min<size_t>(size - kLegacyVariantRecordSize, 63) : 0;
  const std::string name(
      reinterpret_cast<const char*>(data) + std::min(size, kLegacyVariantRecordSize), name_size);
  brush_variant v;
  Status replaced;
  bwfuzz::Check(ConvertLegacyVariant(&v, record, name, &replaced), "a whole record was refused");
  bwfuzz::CheckVariantRoundTrip(&v);
  return 0;
}
