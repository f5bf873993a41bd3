#include "app/formats/targa/TargaFormat.h"

#include <string>

#include "app/document/model/Picture.h"
#include "app/formats/FormatFiles.h"
#include "app/formats/targa/TargaFiles.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/endian.h"

namespace targa_format_detail {

void probe_targa(const std::string& path, int16_t* height, int16_t* width) {
  probe_format_file(path, &probe_targa_file, height, width);
}

FormatOpenResult open_targa(const std::string& path, const FormatOpenOptions& options) {
  return open_format_file(path, options, &read_targa_file);
}

Status save_targa(canvas& document, OutputTarget& out, const FormatSaveOptions& options) {
  // The file's name is its identifier.
  return write_targa_file(&document, out, options.with_alpha, options.with_extras,
                          options.file_name.c_str());
}

}  // namespace targa_format_detail

ImageFormat targa_image_format() {
  ImageFormat f = image_format_from_row(kSaveTarga);
  f.name = "Targa";
  // With alpha the document's transparency is written, the layers' or
  // the first mask channel's (one visible layer keeps all it had).
  f.keeps_transparency = true;
  f.probe = &targa_format_detail::probe_targa;
  f.open = &targa_format_detail::open_targa;
  f.save = &targa_format_detail::save_targa;
  f.prepares_side_data = true;
  return f;
}
