// The decoders and the encoder of the interface's pictures: PNG through
// libpng's simplified reader and writer, JPEG through libjpeg. Both give
// unpremultiplied 0xAARRGGBB images, every colour space taken as sRGB; a
// JPEG is opaque. Bytes that do not decode give an empty image; libjpeg's
// errors come back through a jump inside this file's C frames only, so no
// C++ exception ever crosses the libraries. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/cg/argb_image.h"

namespace bw::platform::cg {

// Sides above this are refused: no interface picture comes near it, and a
// forged header must not make the decoder ask for gigabytes.
inline constexpr uint32_t kMaxPictureSide = 16384;

ArgbImage DecodePngBytes(const uint8_t* data, size_t size);
ArgbImage DecodeJpegBytes(const uint8_t* data, size_t size);

// A colour icon resource ('cicn', platform/toolbox/cg/color_icon.cpp):
// its indexed pixels (1 to 8 bits) through its colour table, transparent
// where the mask is clear. Damaged or short bytes give an empty image.
ArgbImage DecodeColorIconBytes(const uint8_t* data, size_t size);

// The PNG file of `image` (8-bit RGBA, not interlaced); false for an empty
// image or a failed encoding.
bool EncodePngBytes(const ArgbImage& image, std::vector<uint8_t>* out);

// Writes `image` as a PNG file at `path` through the save path every writer
// takes (platform/os/save_file.h: a temporary beside the file, synced, then
// renamed over it), so a failure leaves the file that was there, or none.
// 0, or the file system's code: kParamErr (-50) for an empty image or a
// failed encoding, kDirNFErr (-120) when the folder does not exist, else
// the code of the failed step (kPermErr, kDskFulErr ...).
int16_t ExportImageAsPNG(const ArgbImage& image, const std::string& path);

}  // namespace bw::platform::cg
