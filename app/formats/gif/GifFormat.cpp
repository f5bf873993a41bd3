#include "app/formats/gif/GifFormat.h"

#include <string>

#include "app/formats/FormatFiles.h"
#include "app/formats/gif/GifFiles.h"
#include "platform/os/endian.h"

namespace gif_format_detail {

void probe_gif(const std::string& path, int16_t* height, int16_t* width) {
  probe_format_file(path, &probe_gif_file, height, width);
}

FormatOpenResult open_gif(const std::string& path, const FormatOpenOptions& options) {
  return open_format_file(path, options, &read_gif_file);
}

Status save_gif(canvas& document, OutputTarget& out, const FormatSaveOptions& options) {
  return write_gif_file(&document, out, options.with_alpha, options.with_extras);
}

}  // namespace gif_format_detail

ImageFormat gif_image_format() {
  ImageFormat f = image_format_from_row(kSaveGif);
  f.name = "GIF";
  f.signatures = {"GIF87a", "GIF89a"};
  f.probe = &gif_format_detail::probe_gif;
  f.open = &gif_format_detail::open_gif;
  f.save = &gif_format_detail::save_gif;
  f.prepares_side_data = true;
  return f;
}
