#include "app/formats/tiff/TiffFormat.h"

#include <string>

#include "app/formats/FormatFiles.h"
#include "app/formats/tiff/TiffReader.h"
#include "app/formats/tiff/TiffWriter.h"
#include "platform/os/endian.h"

namespace {

void probe_tiff(const std::string& path, int16_t* height, int16_t* width) {
  probe_format_file(path, &probe_tiff_file, height, width);
}

FormatOpenResult open_tiff(const std::string& path, const FormatOpenOptions& options) {
  return open_format_file(path, options, &read_tiff_file);
}

Status save_tiff(canvas& document, OutputTarget& out, const FormatSaveOptions& options) {
  return write_tiff_file(&document, out, options.with_alpha, options.with_extras);
}

}  // namespace

ImageFormat tiff_image_format() {
  ImageFormat f = image_format_from_row(kSaveTiff);
  f.name = "TIFF";
  // Either byte order, with the version 42.
  f.signatures = {std::string("II*\0", 4), std::string("MM\0*", 4)};
  // With alpha the document's transparency is written, the layers' or
  // the first mask channel's (one visible layer keeps all it had).
  f.keeps_transparency = true;
  f.probe = &probe_tiff;
  f.open = &open_tiff;
  f.save = &save_tiff;
  f.prepares_side_data = true;
  return f;
}
