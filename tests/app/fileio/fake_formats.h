// Stand-ins of the image formats for the tests of the open and save paths,
// which run without the formats area: a format with the real one's code,
// file type and extension and only the entries a test gives it.
#pragma once

#include "app/formats/registry/FormatRegistry.h"
#include "platform/os/endian.h"

namespace fake_formats {

inline ImageFormat Format(int16_t code, uint32_t type, const char* extension) {
  ImageFormat f;
  f.name = extension + 1;
  f.save_format = code;
  f.types = {type};
  f.extensions = {extension};
  return f;
}

// PNG keeps the composite's transparency with the alpha option, as the real
// one does.
inline ImageFormat Png() {
  ImageFormat f = Format(kSavePng, bw::platform::FourCC("PNGf"), ".png");
  f.keeps_transparency = true;
  return f;
}
inline ImageFormat Jpeg() {
  return Format(kSaveJpeg, bw::platform::FourCC("JPEG"), ".jpg");
}

}  // namespace fake_formats
