#include "app/formats/bmp/BmpFormat.h"

#include <string>

#include "app/formats/FormatFiles.h"
#include "app/formats/bmp/BmpFiles.h"
#include "platform/os/endian.h"

namespace bmp_format_detail {

void probe_bmp(const std::string& path, int16_t* height, int16_t* width) {
  probe_format_file(path, &probe_bmp_file, height, width);
}

FormatOpenResult open_bmp(const std::string& path, const FormatOpenOptions& options) {
  return open_format_file(path, options, &read_bmp_file);
}

Status save_bmp(canvas& document, OutputTarget& out, const FormatSaveOptions& options) {
  return write_bmp_file(&document, out, options.with_extras);
}

}  // namespace bmp_format_detail

ImageFormat bmp_image_format() {
  ImageFormat f = image_format_from_row(kSaveBmp);
  f.name = "BMP";
  f.signatures = {"BM"};
  f.probe = &bmp_format_detail::probe_bmp;
  f.open = &bmp_format_detail::open_bmp;
  f.save = &bmp_format_detail::save_bmp;
  f.prepares_side_data = true;
  return f;
}
