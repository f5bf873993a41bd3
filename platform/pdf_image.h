// One image written as a one-page PDF document, the form in which pictures
// are offered to other programs through the clipboard.
//
// The page is the image's size with one point per pixel. The colours go in
// a DeviceRGB image and, when any pixel is not opaque, the alpha in a soft
// mask; the image streams are deflated. Numbers are written without the
// locale.
#pragma once

#include <cstdint>
#include <vector>

namespace bw::platform {

// `rgba` holds width x height pixels, rows packed top-down, 4 bytes each
// (red, green, blue, straight alpha). False for an empty or oversized image
// or when memory is short.
bool EncodeImagePDF(int32_t width, int32_t height, const uint8_t* rgba, std::vector<uint8_t>* out);

}  // namespace bw::platform
