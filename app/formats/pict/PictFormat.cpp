#include "app/formats/pict/PictFormat.h"

#include <string>

#include "app/formats/FormatFiles.h"
#include "app/formats/pict/PictFiles.h"
#include "platform/os/endian.h"

namespace pict_format_detail {

void probe_pict(const std::string& path, int16_t* height, int16_t* width) {
  probe_format_file(path, &probe_pict_file, height, width);
}

FormatOpenResult open_pict(const std::string& path, const FormatOpenOptions& options) {
  return open_format_file(path, options, &read_pict_file);
}

Status save_pict(canvas& document, OutputTarget& out, const FormatSaveOptions& options) {
  return write_pict_file(&document, out, options.with_extras);
}

}  // namespace pict_format_detail

ImageFormat pict_image_format() {
  ImageFormat f = image_format_from_row(kSavePict);
  f.name = "PICT";
  // No signature: a picture file starts with 512 bytes of anything.
  f.probe = &pict_format_detail::probe_pict;
  f.open = &pict_format_detail::open_pict;
  f.save = &pict_format_detail::save_pict;
  f.prepares_side_data = true;
  return f;
}
