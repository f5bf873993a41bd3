#include "app/formats/jpeg/JpegFormat.h"

#include <string>

#include "app/formats/FormatFiles.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "platform/os/endian.h"

namespace {

void probe_jpeg(const std::string& path, int16_t* height, int16_t* width) {
  probe_format_file(path, &probe_jpeg_file, height, width);
}

FormatOpenResult open_jpeg(const std::string& path, const FormatOpenOptions& options) {
  set_jpeg_clear_top_byte(options.strip_selection);
  return format_open_result(
      decode_jpeg_file(path.c_str(), options.revert, options.cm_option_1, options.interactive));
}

Status save_jpeg(canvas& document, OutputTarget& out, const FormatSaveOptions& options) {
  // A quality or smoothing given with the save is for this file alone.
  const JpegSaveOptions shared = jpeg_save_options();
  if (options.quality >= 0.0f) jpeg_save_options().quality = options.quality;
  if (options.smoothing >= 0.0f) jpeg_save_options().smoothing = options.smoothing;
  Status result = write_jpeg_file(&document, out, options.with_alpha, options.with_extras);
  jpeg_save_options() = shared;
  return result;
}

}  // namespace

ImageFormat jpeg_image_format() {
  ImageFormat f = image_format_from_row(kSaveJpeg);
  f.name = "JPEG";
  // Start of image and the first marker's lead byte.
  f.signatures = {std::string("\xFF\xD8\xFF", 3)};
  f.probe = &probe_jpeg;
  f.open = &open_jpeg;
  f.save = &save_jpeg;
  f.set_save_quality = [](float quality) { jpeg_save_options().quality = quality; };
  return f;
}
