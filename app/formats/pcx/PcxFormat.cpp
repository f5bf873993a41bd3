#include "app/formats/pcx/PcxFormat.h"

#include <string>

#include "app/formats/FormatFiles.h"
#include "app/formats/pcx/PcxFiles.h"
#include "platform/os/endian.h"

namespace pcx_format_detail {

void probe_pcx(const std::string& path, int16_t* height, int16_t* width) {
  probe_format_file(path, &probe_pcx_file, height, width);
}

FormatOpenResult open_pcx(const std::string& path, const FormatOpenOptions& options) {
  return open_format_file(path, options, &read_pcx_file);
}

Status save_pcx(canvas& document, OutputTarget& out, const FormatSaveOptions& options) {
  return write_pcx_file(&document, out, options.with_extras);
}

}  // namespace pcx_format_detail

ImageFormat pcx_image_format() {
  ImageFormat f = image_format_from_row(kSavePcx);
  f.name = "PCX";
  // Manufacturer 10, a version, run-length encoding.
  for (const char version : {0, 2, 3, 4, 5}) f.signatures.push_back({'\x0A', version, '\x01'});
  f.probe = &pcx_format_detail::probe_pcx;
  f.open = &pcx_format_detail::open_pcx;
  f.save = &pcx_format_detail::save_pcx;
  f.prepares_side_data = true;
  return f;
}
