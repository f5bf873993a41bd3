#include "app/brushes/VariantFiles.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushAlerts.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantDigests.h"
#include "app/brushes/VariantXml.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "platform/os/finderinfo.h"
#include "platform/os/paths.h"
#include "rip/Tiles.h"

namespace {

// Variant files are a few kilobytes; anything far larger is not one.
constexpr std::streamsize kVariantFileSizeLimit = 1 << 20;

// The whole of a small file; false when it cannot be opened or is too
// large to be one of ours.
bool read_small_file(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  char block[4096];
  std::streamsize total = 0;
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    total += in.gcount();
    if (total > kVariantFileSizeLimit) return false;
    bytes.write(block, in.gcount());
  }
  *out = bytes.str();
  return true;
}

bool hashing_on() {
  return IsFeatureEnabled("Hashing");
}

// A saved file whose digest does not match is skipped, as if absent.
bool saved_file_usable(const std::string& path) {
  return !hashing_on() || check_variant_file_digest(path);
}

void store_saved_digest(const std::string& path) {
  if (hashing_on()) store_variant_file_digest(path);
}

// Reads the first of the paths that opens into `record`: through a copy, so
// a file that does not read completely leaves the record as it was. The
// first `saved` paths are the user's saved files, checked for their digest.
// `read_from`, when given, receives the index of the path read.
bool read_first_of(const std::string* paths, size_t count, size_t saved, const std::string& variant,
                   brush_variant* record, size_t* read_from = nullptr) {
  for (size_t i = 0; i < count; ++i) {
    if (paths[i].empty()) continue;
    if (i < saved && !saved_file_usable(paths[i])) continue;
    std::string text;
    if (!read_small_file(paths[i], &text)) continue;
    brush_variant scratch;
    copy_brush_variant(&scratch, record);
    if (!ParseVariantXml(&scratch, std::string_view(text), variant)) return false;
    copy_brush_variant(record, &scratch);
    if (read_from != nullptr) *read_from = i;
    return true;
  }
  return false;
}

}  // namespace

namespace variant_files_detail {

// True when `path` is a plain file (no link) holding `text` and marked as
// a variant file already: writing it again would change nothing in it.
bool already_written(const std::string& path, const std::string& text) {
  bw::platform::FinderInfo info;
  return bw::platform::FileHoldsExactly(path, text.data(), text.size()) &&
         bw::platform::ReadFinderInfo(path, &info) == 0 && info.type == kVariantFileType &&
         info.creator == kVariantFileCreator && info.flags == 0;
}

}  // namespace variant_files_detail

bool write_variant_text_file(const std::string& path, const std::string& text) {
  // Selecting a brush saves the one it replaces and the category's current
  // variant; at a start that selects what the last run left current these
  // are the bytes already there, and a new file synced to the disk for each
  // would only cost time.
  if (variant_files_detail::already_written(path, text)) return true;
  if (!bw::platform::WriteFileAtomically(path, text.data(), text.size())) return false;
  // The type and creator are a courtesy to other tools: never a failure.
  bw::platform::FinderInfo info;
  bw::platform::ReadFinderInfo(path, &info);
  info.type = kVariantFileType;
  info.creator = kVariantFileCreator;
  bw::platform::WriteFinderInfo(path, info);
  return true;
}

bool variant_xml_path(const std::string& category, const std::string& variant, std::string* out,
                      uint8_t location) {
  return !variant.empty() && brush_category_file_path(current_library_folder_name(), category,
                                                      variant + ".xml", out, location);
}

bool changed_variant_path(const std::string& library_folder, const std::string& category,
                          const std::string& variant, std::string* out) {
  return !variant.empty() && brush_category_file_path(library_folder, category,
                                                      "c_" + variant + ".xml", out, kUserLocation);
}

bool category_data_path(const std::string& library_folder, const std::string& category,
                        std::string* out) {
  return brush_category_file_path(library_folder, category, kCategoryDataFileName, out,
                                  kUserLocation);
}

bool ReadVariantXml(const std::string& variant, brush_variant* record, bool* changed_copy) {
  return read_library_variant(current_library_folder_name(), current_brush_category_name(), variant,
                              record, changed_copy);
}

bool read_library_variant(const std::string& library_folder, const std::string& category,
                          const std::string& variant, brush_variant* record, bool* changed_copy) {
  if (!checked_path_component(variant)) return false;
  std::string paths[3];
  const std::string file = variant + ".xml";
  changed_variant_path(library_folder, category, variant, &paths[0]);
  brush_category_file_path(library_folder, category, file, &paths[1], kUserLocation);
  brush_category_file_path(library_folder, category, file, &paths[2], kApplicationLocation);
  size_t read_from = 0;
  if (!read_first_of(paths, 3, 2, variant, record, &read_from)) return false;
  if (changed_copy != nullptr) *changed_copy = read_from == 0;
  return true;
}

bool open_and_parse_variant(const std::string& variant, brush_variant* record) {
  if (!checked_path_component(variant)) return false;
  const std::string& category = current_brush_category_name();
  std::string paths[2];
  variant_xml_path(category, variant, &paths[0], kUserLocation);
  variant_xml_path(category, variant, &paths[1], kApplicationLocation);
  return read_first_of(paths, 2, 1, variant, record);
}

bool WriteVariantXml(brush_variant* record, const std::string& path) {
  constexpr uint32_t kWrittenOwnColoursBit = 0x2;
  if ((record->pen_control_flags & kWrittenOwnColoursBit) != 0)
    current_colours(&record->foreground_color, &record->background_color);
  std::string text;
  FormatVariantXml(record, &text, false);
  if (!write_variant_text_file(path, text)) return false;
  store_saved_digest(path);
  return true;
}

bool write_category_data(const std::string& variant, const std::string& path) {
  return write_variant_text_file(path,
                                 format_category_data_xml(encode_category_variant_name(variant)));
}

bool read_category_current_variant(const std::string& library_folder, const std::string& category,
                                   std::string* variant) {
  std::string path;
  std::string text;
  if (!category_data_path(library_folder, category, &path) || !read_small_file(path, &text))
    return false;
  std::string encoded;
  if (!ReadCategoryDataXml(text, &encoded, kCategoryDataFileName)) return false;
  *variant = decode_category_variant_name(encoded);
  return true;
}

int16_t write_jpeg_companion(int32_t height, int32_t width, const uint32_t* pixels,
                             const std::string& path) {
  constexpr int64_t kCompanionMemory = 2 * 1024 * 1024;
  if (!EnsureTileMemory(GetTileManager(), kCompanionMemory)) {
    report_failure(Status::alert_with(kAlertBrushOutOfMemory));
    return 1;
  }
  if (pixels == nullptr || width <= 0 || height <= 0) return 1;
  // The JPEG writer saves it in place of the file there, or shows why not.
  return write_colour_jpeg_file(path, width, height, pixels) == 0 ? 0 : 1;
}
