#include "app/fileio/NativeImageFormat.h"

#include <string>

#include <fstream>

#include "app/fileio/NativeDocument.h"
#include "app/fileio/RiffThumbnail.h"

namespace bw::fileio {
namespace {

void probe_native(const std::string& path, int16_t* height, int16_t* width) {
  *height = 0;
  *width = 0;
  std::fstream file(path, std::ios::in | std::ios::binary);
  if (file && !open_riff_through_riffio(&file, width, height)) *width = *height = 0;
}

FormatOpenResult open_native(const std::string& path, const FormatOpenOptions& options) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {nullptr, FormatStatus::kCannotOpen};
  RiffReadOptions read;
  read.revert = options.revert;
  read.read_records = options.read_records;
  read.strip_selection = options.strip_selection;
  read.ask_about_paths = options.interactive;
  read.reuse_answer = options.reuse_answer;
  read.cm_current_picture = options.cm_option_1;
  read.cm_interactive = options.interactive;
  bool declined = false;
  read.declined = &declined;
  canvas* c = ReadRiffDocument(&file, path.c_str(), read);
  if (c == nullptr && declined) return {nullptr, FormatStatus::kDeclined};
  return {c, c != nullptr ? FormatStatus::kOk : FormatStatus::kFailed};
}

// The document's records go with a save that asked its warnings; the
// reduced picture always does.
Status save_native(canvas& document, OutputTarget& out, const FormatSaveOptions& options) {
  return write_riff_document(&document, out, options.with_extras, true);
}

}  // namespace

ImageFormat native_image_format() {
  ImageFormat f = image_format_from_row(kSaveNative);
  f.name = "native";
  // The header's version word, big-endian: the two versions the reader takes.
  f.signatures = {std::string("\0\x02\0\0", 4), std::string("\0\x02\x20\0", 4)};
  f.keeps_layers = true;
  f.keeps_mosaics = true;
  f.probe = &probe_native;
  f.open = &open_native;
  f.save = &save_native;
  return f;
}

}  // namespace bw::fileio
