#include "app/brushes/VariantFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushAlerts.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/brushes/VariantDigests.h"
#include "app/brushes/VariantXml.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "platform/os/file_stamp.h"
#include "platform/os/finderinfo.h"
#include "platform/os/paths.h"
#include "rip/Tiles.h"

namespace {

// Variant files are a few kilobytes; anything far larger is not one.
constexpr size_t kVariantFileSizeLimit = 1 << 20;

// The whole of a small file; false when it cannot be opened or is too
// large to be one of ours. A read that fails part way gives what came
// before it (a folder opens and gives nothing), as the stream reader this
// replaces did: a brush switch reads a few of these, and the stream's set-up
// cost more than the reading.
// `absent`, when given, is set when the file is not there (ENOENT), as
// against there and unreadable.
bool read_small_file(const std::string& path, std::string* out, bool* absent = nullptr) {
  if (absent != nullptr) *absent = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (absent != nullptr) *absent = errno == ENOENT;
    return false;
  }
  std::string bytes;
  char block[4096];
  bool fits = true;
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (bytes.size() + size_t(n) > kVariantFileSizeLimit) {
      fits = false;
      break;
    }
    bytes.append(block, size_t(n));
  }
  ::close(fd);
  if (!fits) return false;
  *out = std::move(bytes);
  return true;
}

// The category record texts whose reading is kept: more than a library
// has categories.
constexpr size_t kCategoryTextsKept = 64;

// The category records still to be written, by path (see
// note_category_current_variant).
std::map<std::string, std::string>& held_category_data() {
  static std::map<std::string, std::string> s;
  return s;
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

// While the brushes folders are held (a brush switch), the variant files
// read are kept with what was found (no file, or a saved file whose digest
// does not match, is kept as nothing): a switch reads its variant's file to
// load it and again for the differences from it that the script records
// get, and nothing writes the library between. A write or a removal of a
// brush file moves the hold's epoch on, which lets them go.
struct HeldReads {
  uint64_t epoch = 0;
  std::map<std::pair<std::string, bool>, std::optional<std::string>> texts;  // path, saved
};

HeldReads& held_reads() {
  static HeldReads s;
  return s;
}

int64_t variant_settle_ns();

// Across switches: what each variant file read held, or that it was not
// there, with the stamps that stand for it. A play switches between a dozen
// variants again and again, each time trying the changed copy and the
// user's definition (mostly not there) before the application's file.
// - A file there holds the same text while it keeps its own settled stamp:
//   a write in place moves its times, a replacement (even by a link to the
//   old file) or a new mark its inode or status change time.
// - A file not there stays away while its folder keeps its settled stamp:
//   adding, renaming or removing a name moves the folder's times. The
//   folder's stamp is read once under a hold of the brushes folders (a
//   switch), and our own writes move the hold's epoch on.
struct KnownVariantFile {
  bool there = false;
  bw::platform::FileStamp stamp;  // the file's when there, else its folder's
  std::string text;
};
constexpr size_t kKnownVariantFilesKept = 256;

struct KnownVariantFiles {
  std::map<std::string, KnownVariantFile> files;
};

KnownVariantFiles& known_variant_files() {
  static KnownVariantFiles s;
  return s;
}

// The stamp of the folder holding `path` (to its last slash), read once
// under a hold; false when it cannot be read.
bool folder_stamp_of(const std::string& path, bw::platform::FileStamp* out) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  return held_brush_item_stamp(path.substr(0, slash + 1), out);
}

// read_small_file, answered from what the file or its folder was last found
// to hold while their stamps stand for it. Under a hold the stamps are the
// ones the switch already took: the check that the variant is there looked
// at the same file a moment before.
bool read_known_variant_file(const std::string& path, std::string* text) {
  KnownVariantFiles& known = known_variant_files();
  const int64_t settle = variant_settle_ns();
  const auto found = known.files.find(path);
  if (found != known.files.end()) {
    const KnownVariantFile& k = found->second;
    if (!k.there) {
      if (bw::platform::FileStamp folder; folder_stamp_of(path, &folder) && k.stamp == folder)
        return false;
    } else if (bw::platform::FileStamp now; held_brush_item_stamp(path, &now) && now == k.stamp) {
      *text = k.text;
      return true;
    }
  }
  // Both stamps are taken before the file is opened: a name added after
  // them moves the folder's.
  bw::platform::FileStamp folder;
  const bool folder_stamped = folder_stamp_of(path, &folder);
  bw::platform::FileStamp before;
  errno = 0;
  const bool stamped = bw::platform::ReadFileStamp(path, &before);
  // A name the stat does not find is not opened.
  bool absent = !stamped && errno == ENOENT;
  const bool read = !absent && read_small_file(path, text, &absent);
  auto keep = [&](KnownVariantFile k) {
    if (known.files.size() >= kKnownVariantFilesKept) known.files.clear();
    known.files[path] = std::move(k);
  };
  if (read && stamped && bw::platform::StampHeldWhileRead(path, before, settle))
    keep(KnownVariantFile{true, before, *text});
  else if (!read && absent && !stamped && folder_stamped &&
           bw::platform::StampSettled(folder, settle))
    keep(KnownVariantFile{false, folder, {}});
  else if (found != known.files.end())
    known.files.erase(path);
  return read;
}

// The text of a variant file, false when it does not read; a user's saved
// file (`saved`) whose digest does not match does not read either.
bool read_variant_text(const std::string& path, bool saved, std::string* text) {
  const uint64_t epoch = brush_folders_hold_epoch();
  HeldReads& held = held_reads();
  if (epoch == 0 || held.epoch != epoch) held = HeldReads{epoch, {}};
  const auto key = std::make_pair(path, saved);
  if (epoch != 0) {
    if (const auto kept = held.texts.find(key); kept != held.texts.end()) {
      if (!kept->second) return false;
      *text = *kept->second;
      return true;
    }
  }
  // The digest is judged only of a file that is there: most of the paths
  // tried (a changed copy, the user's definition) are not.
  const bool read = read_known_variant_file(path, text) && !(saved && !saved_file_usable(path));
  if (epoch != 0) held.texts[key] = read ? std::optional<std::string>(*text) : std::nullopt;
  return read;
}

// Reads the first of the paths that opens into `record`: through a copy, so
// a file that does not read completely leaves the record as it was. The
// first `saved` paths are the user's saved files, checked for their digest.
// `read_from`, when given, receives the index of the path read.
bool read_first_of(const std::string* paths, size_t count, size_t saved, const std::string& variant,
                   brush_variant* record, size_t* read_from = nullptr) {
  for (size_t i = 0; i < count; ++i) {
    if (paths[i].empty()) continue;
    std::string text;
    if (!read_variant_text(paths[i], i < saved, &text)) continue;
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

// Files found holding a text and marked, with their stamps then: while a
// file keeps its stamp it holds the same. A play's end writes back the
// records of a dozen categories that their files mostly hold already, and
// each is then looked at with one stat rather than read with its mark. A
// stamp is trusted only once settled (a change within one tick of the
// clock need not move it); a file replaced, even by a link to the old
// one, has another inode or status change time.
struct WrittenFile {
  bw::platform::FileStamp stamp;
  std::string text;
};
constexpr size_t kWrittenFilesKept = 64;

struct WrittenFiles {
  std::map<std::string, WrittenFile> files;
  // The current variant each category record file named, with its stamp
  // when read: a play's switches read the records of a dozen categories
  // again and again, and a record whose file keeps its settled stamp is not
  // opened again.
  std::map<std::string, std::pair<bw::platform::FileStamp, std::string>> current_variants;
  int64_t settle_ns = bw::platform::kStampSettleNs;
};

WrittenFiles& written_files() {
  static WrittenFiles s;
  return s;
}

}  // namespace variant_files_detail

namespace {

int64_t variant_settle_ns() {
  return variant_files_detail::written_files().settle_ns;
}

}  // namespace

namespace variant_files_detail {

// True when `path` is a plain file (no link) holding `text` and marked as
// a variant file already: writing it again would change nothing in it.
bool already_written(const std::string& path, const std::string& text) {
  WrittenFiles& known = written_files();
  bw::platform::FileStamp stamp;
  const bool stamped = bw::platform::ReadFileStamp(path, &stamp);
  const auto found = known.files.find(path);
  if (stamped && found != known.files.end() && found->second.stamp == stamp &&
      found->second.text == text)
    return true;
  bw::platform::FinderInfo info;
  const bool holds = bw::platform::FileHoldsExactly(path, text.data(), text.size()) &&
                     bw::platform::ReadFinderInfo(path, &info) == 0 &&
                     info.type == kVariantFileType && info.creator == kVariantFileCreator &&
                     info.flags == 0;
  if (holds && stamped && bw::platform::StampHeldWhileRead(path, stamp, known.settle_ns)) {
    if (known.files.size() >= kWrittenFilesKept) known.files.clear();
    known.files[path] = WrittenFile{stamp, text};
  } else if (found != known.files.end()) {
    known.files.erase(found);
  }
  return holds;
}

}  // namespace variant_files_detail

bool write_variant_text_file(const std::string& path, const std::string& text) {
  // Selecting a brush saves the one it replaces and the category's current
  // variant; at a start that selects what the last run left current these
  // are the bytes already there, and a new file synced to the disk for each
  // would only cost time.
  if (variant_files_detail::already_written(path, text)) return true;
  note_brush_files_changed();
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
  held_category_data().erase(path);
  return write_variant_text_file(path,
                                 format_category_data_xml(encode_category_variant_name(variant)));
}

void note_category_current_variant(const std::string& variant, const std::string& path) {
  if (variant_saving_suspended())
    held_category_data()[path] = variant;
  else
    write_category_data(variant, path);
}

void write_held_category_data() {
  // Each record leaves the map before it is written: a write may come back
  // here through a read, and then finds only the records not yet written.
  auto& held = held_category_data();
  while (!held.empty()) {
    auto node = held.extract(held.begin());
    write_category_data(node.mapped(), node.key());
  }
}

bool held_category_current_variant(const std::string& path, std::string* variant) {
  const auto& held = held_category_data();
  const auto found = held.find(path);
  if (found == held.end()) return false;
  *variant = found->second;
  return true;
}

void forget_held_category_data_for_tests() {
  held_category_data().clear();
  variant_files_detail::written_files() = variant_files_detail::WrittenFiles{};
  known_variant_files() = KnownVariantFiles{};
}

void set_variant_files_settle_time_for_tests(int64_t nanoseconds) {
  variant_files_detail::written_files().settle_ns = nanoseconds;
}

bool read_category_current_variant(const std::string& library_folder, const std::string& category,
                                   std::string* variant) {
  std::string path;
  std::string text;
  if (!category_data_path(library_folder, category, &path)) return false;
  if (const auto held = held_category_data().find(path); held != held_category_data().end())
    write_category_data(std::string(held->second), path);
  auto& known = variant_files_detail::written_files();
  bw::platform::FileStamp stamp;
  const bool stamped = bw::platform::ReadFileStamp(path, &stamp);
  const auto found = known.current_variants.find(path);
  if (stamped && found != known.current_variants.end() && found->second.first == stamp) {
    *variant = found->second.second;
    return true;
  }
  // The stamp is kept only when the file kept it while it was read.
  auto keep = [&](const std::string& named) {
    if (!stamped || !bw::platform::StampHeldWhileRead(path, stamp, known.settle_ns)) return;
    if (known.current_variants.size() >= kCategoryTextsKept) known.current_variants.clear();
    known.current_variants[path] = {stamp, named};
  };
  if (!read_small_file(path, &text)) return false;
  // A played script's switches read the records of a dozen categories
  // again and again, each the same few lines: a text read well once reads
  // the same again (the reader looks at nothing else), and is not parsed.
  static std::map<std::string, std::string> read_well;
  if (const auto well = read_well.find(text); well != read_well.end()) {
    *variant = well->second;
    keep(*variant);
    return true;
  }
  std::string encoded;
  if (!ReadCategoryDataXml(text, &encoded, kCategoryDataFileName)) return false;
  *variant = decode_category_variant_name(encoded);
  if (read_well.size() >= kCategoryTextsKept) read_well.clear();
  read_well.emplace(std::move(text), *variant);
  keep(*variant);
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
