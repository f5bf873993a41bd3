#include "app/formats/png/PngFormat.h"

#include <string>

#include "app/formats/FormatFiles.h"
#include "app/formats/png/PngFiles.h"
#include "platform/os/endian.h"

namespace {

void probe_png(const std::string& path, int16_t* height, int16_t* width) {
  probe_format_file(path, &probe_png_file, height, width);
}

FormatOpenResult open_png(const std::string& path, const FormatOpenOptions& options) {
  return open_format_file(path, options, &read_png_file);
}

Status save_png(canvas& document, OutputTarget& out, const FormatSaveOptions& options) {
  return write_png_file(&document, out, options.with_alpha, options.with_extras);
}

}  // namespace

ImageFormat png_image_format() {
  ImageFormat f = image_format_from_row(kSavePng);
  f.name = "PNG";
  f.signatures = {std::string("\x89PNG\r\n\x1A\n", 8)};
  // With alpha the composite's transparency is written (one visible layer
  // keeps all it had).
  f.keeps_transparency = true;
  f.probe = &probe_png;
  f.open = &open_png;
  f.save = &save_png;
  return f;
}
