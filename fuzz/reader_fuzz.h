// The common body of the image readers' fuzz targets: under the 64 MB image
// budget, the probe over the bytes (it never gives a negative size), then the
// reader over a fresh memory stream of the same bytes; a document it makes
// stays inside the size guard, goes through the format's round trip
// (fuzz/round_trip.h) when the target names one, and is released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/ImageSize.h"
#include "foundation/TVXiostream.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/round_trip.h"

namespace bwfuzz {

// `probe` (stream, &height, &width) starts from `unset` in both sides;
// `read` (stream) answers the document or why there is none.
template <class Probe, class Read>
void ProbeAndRead(const uint8_t* data, size_t size, int16_t unset, Probe probe, Read read,
                  const RoundTrip* trip = nullptr) {
  set_image_byte_budget(int64_t{64} << 20);
  std::vector<char> bytes(data, data + size);
  {
    TVXstrstream s(bytes.data(), int32_t(bytes.size()), TVXiostream::kRead);
    int16_t h = unset, w = unset;
    probe(s, &h, &w);
    Check(h >= 0 && w >= 0, "the probe gave a negative size");
  }
  TVXstrstream s(bytes.data(), int32_t(bytes.size()), TVXiostream::kRead);
  if (canvas* c = read(s).value_or(nullptr)) {
    Check(check_image_size(c->width, c->height), "a document beyond the size guard");
    if (trip != nullptr) SaveAndReadBack(c, *trip);
    release_picture(c);
  }
}

}  // namespace bwfuzz
