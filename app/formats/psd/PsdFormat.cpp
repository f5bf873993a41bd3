#include "app/formats/psd/PsdFormat.h"

#include <string>

#include "app/formats/FormatFiles.h"
#include "app/formats/psd/PsdReader.h"
#include "app/formats/psd/PsdWriter.h"
#include "platform/os/endian.h"

namespace {

void probe_psd(const std::string& path, int16_t* height, int16_t* width) {
  probe_format_file(path, &probe_photoshop_file, height, width);
}

FormatOpenResult open_psd(const std::string& path, const FormatOpenOptions& options) {
  return open_format_file(
      path, options,
      options.reuse_answer ? &read_psd_reusing_paths_answer : &read_psd_for_dispatch);
}

// The registry's saves write PackBits channels.
Status save_psd(canvas& document, OutputTarget& out, const FormatSaveOptions& options) {
  return write_photoshop_file(&document, out, options.with_alpha, options.with_extras, false);
}

}  // namespace

ImageFormat psd_image_format() {
  ImageFormat f = image_format_from_row(kSavePhotoshop);
  f.name = "psd";
  f.signatures = {std::string("8BPS", 4)};
  f.keeps_layers = true;
  f.keeps_selection_as_path_only = true;
  f.probe = &probe_psd;
  f.open = &open_psd;
  f.save = &save_psd;
  f.prepares_side_data = true;
  return f;
}
