// The command-line tools' PNG output: 8-bit rows encoded in memory and saved
// as every file of the application is (one hidden temporary beside the
// file, renamed over it), so an output that cannot be written whole leaves
// the file it would have replaced as it was.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <string>

#include "platform/os/paths.h"

namespace bw_tools {

// `rows` holds `height` rows of `width` pixels of `channels` bytes each
// (1 grey, 3 RGB, 4 RGBA), top row first.
inline bool write_png_file(const std::string& path, int32_t width, int32_t height, int channels,
                           const uint8_t* rows) {
  const int colour = channels == 1   ? PNG_COLOR_TYPE_GRAY
                     : channels == 3 ? PNG_COLOR_TYPE_RGB
                                     : PNG_COLOR_TYPE_RGBA;
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, size_t size) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), size);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colour, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t stride = size_t(width) * size_t(channels);
  for (int32_t y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rows + stride * size_t(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bw::platform::WriteFileAtomically(path, bytes.data(), bytes.size());
}

}  // namespace bw_tools
