#include "app/workspace/ContentDigests.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/brushes/BrushLibraryFolders.h"
#include "app/formats/FileDigest.h"
#include "app/services/ContentFolders.h"
#include "app/services/MessageBoxes.h"
#include "app/services/StringTables.h"
#include "app/workspace/ContentsManager.h"
#include "platform/os/file_stamp.h"
#include "platform/os/folder_entries.h"
#include "platform/os/paths.h"
#include "platform/os/record_bytes.h"
#include "platform/os/text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLibraryFolderName = "Brushwerk Brushes";
constexpr const char* kDialogsFolderName = "Dialogs";
constexpr const char* kMismatchKey = "Error Messages|Hashing Mismatch";

struct DigestListState {
  bool loaded = false;
  std::map<std::string, Digest16> entries;
};

DigestListState& digest_list_state() {
  static DigestListState s;
  return s;
}

std::optional<Digest16> lookup_listed_digest(const std::string& key) {
  DigestListState& s = digest_list_state();
  if (!s.loaded) load_digest_list_from(digest_list_path());
  const auto it = s.entries.find(key);
  if (it == s.entries.end()) return std::nullopt;
  return it->second;
}

// What the last starts digested of the shipped files (reading and hashing
// each of them at every start was most of the check's cost), kept in the
// user's cache folder. An entry stands only while the file's size,
// modification and status change times (nanoseconds), inode and device are
// those recorded; any other file, and a missing, damaged or other layout's
// record, is digested again.
//
// The file: "BWCD", the layout's version, the entry count, then per file its
// path, size, modification and change times, inode, device, whether it could
// be digested and the 16 digest bytes. Numbers big-endian, the path as a
// 32-bit length and its bytes.
namespace digest_record {

constexpr uint32_t kMagic = 0x42574344;  // 'BWCD'
constexpr uint32_t kLayout = 1;

struct Entry {
  bw::platform::FileStamp signature;
  std::optional<Digest16> digest;
  bool used = false;  // looked up this run; the others are not written again
};

// A file changed within this long of being digested is not recorded.
int64_t settled_ns = bw::platform::kStampSettleNs;

struct Record {
  bool read = false;
  bool changed = false;
  std::map<std::string, Entry> entries;
};

Record& record() {
  static Record r;
  return r;
}

std::string record_path() {
  return bw::platform::UserCacheDir() + "/content-digests";
}

bool parse(const std::string& bytes, std::map<std::string, Entry>* out) {
  bw::platform::RecordReader in(bytes);
  uint32_t magic = 0, layout = 0, count = 0;
  if (!in.u32(&magic) || magic != kMagic || !in.u32(&layout) || layout != kLayout ||
      !in.u32(&count))
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::string path;
    Entry e;
    uint8_t digested = 0;
    Digest16 digest{};
    if (!in.text(&path) || !in.stamp(&e.signature) || !in.u8(&digested) || digested > 1 ||
        !in.raw(digest.data(), digest.size()))
      return false;
    if (digested == 1) e.digest = digest;
    (*out)[std::move(path)] = e;
  }
  return in.done();
}

std::string bytes_of(const std::map<std::string, Entry>& entries) {
  using bw::platform::PutU32;
  std::string out;
  PutU32(&out, kMagic);
  PutU32(&out, kLayout);
  PutU32(&out, uint32_t(entries.size()));
  for (const auto& [path, e] : entries) {
    bw::platform::PutText(&out, path);
    bw::platform::PutStamp(&out, e.signature);
    out.push_back(char(e.digest ? 1 : 0));
    const Digest16 digest = e.digest.value_or(Digest16{});
    out.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  }
  return out;
}

void read_record() {
  Record& r = record();
  if (r.read) return;
  r.read = true;
  std::string bytes;
  std::map<std::string, Entry> entries;
  if (bw::platform::ReadWholeFile(record_path(), &bytes) && parse(bytes, &entries))
    r.entries = std::move(entries);
}

// DigestFileHead of the file, from the record while the file is as recorded.
// `name` in the folder open as `folder_fd`, when given, is the same file:
// its stamp is taken through the folder.
std::optional<Digest16> head_digest(const std::string& path, int folder_fd = AT_FDCWD,
                                    const char* name = nullptr) {
  read_record();
  Record& r = record();
  bw::platform::FileStamp signature;
  if (!bw::platform::ReadFileStampAt(folder_fd, name != nullptr ? name : path.c_str(),
                                     &signature)) {
    if (r.entries.erase(path) != 0) r.changed = true;
    return DigestFileHead(path.c_str());
  }
  if (const auto it = r.entries.find(path);
      it != r.entries.end() && it->second.signature == signature) {
    it->second.used = true;
    return it->second.digest;
  }
  const Entry e{signature, DigestFileHead(path.c_str()), true};
  // A file changed just now, or while it was read, is not recorded.
  if (bw::platform::StampHeldWhileRead(path, signature, settled_ns)) {
    r.entries[path] = e;
    r.changed = true;
  } else if (r.entries.erase(path) != 0) {
    r.changed = true;
  }
  return e.digest;
}

}  // namespace digest_record

}  // namespace

void save_content_digest_record() {
  using namespace digest_record;
  Record& r = record();
  r.changed |= std::erase_if(r.entries, [](const auto& entry) { return !entry.second.used; }) != 0;
  for (auto& [path, e] : r.entries) e.used = false;
  if (!r.changed) return;
  r.changed = false;
  const std::string bytes = bytes_of(r.entries);
  bw::platform::WriteFileUnlessHolding(record_path(), bytes.data(), bytes.size());
}

namespace {

std::string with_slash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Whether the name's extension, as std::filesystem takes it (from the last
// "." on; none when that "." leads the name), is "XML" in any case.
bool has_xml_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot != 4) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
  return upper(name[dot + 1]) == 'X' && upper(name[dot + 2]) == 'M' && upper(name[dot + 3]) == 'L';
}

// Calls `visit(name, is_folder, folder_fd)` for each entry of the folder
// `name` in the folder open as `at` (AT_FDCWD: `name` is a path) but "."
// and "..", in the order the system lists them, until it returns false;
// false then. `folder_fd` is the folder, open while `visit` runs. A folder
// that cannot be opened has no entries. `is_folder` follows links, and an
// entry that cannot be looked at is no folder, as with std::filesystem's
// is_directory.
template <typename Visit>
bool for_each_folder_entry(int at, const char* name, Visit visit) {
  bw::platform::FolderEntries folder(at, name);
  while (const dirent64* entry = folder.next()) {
    const std::string_view entry_name(entry->d_name);
    if (entry_name == "." || entry_name == "..") continue;
    bool is_folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      is_folder = ::fstatat(folder.fd(), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    if (!visit(entry_name, is_folder, folder.fd())) return false;
  }
  return true;
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// file_digest_matches of the key and the path as UTF-8. Its two texts give
// ASCII back as it stands while the system encoding keeps ASCII, which
// saves converting every shipped name twice each way; any other name takes
// the conversions.
// `name` in the folder open as `folder_fd` is the file at `path`.
bool matches(const std::string& key, const std::string& path, int folder_fd, const char* name) {
  if (is_ascii(key) && is_ascii(path) && bw::platform::SystemEncodingKeepsAscii())
    return digests_equal(digest_record::head_digest(path, folder_fd, name),
                         lookup_listed_digest(key));
  TVXStringUTF8 k, p;
  k.AssignUTF8(key.c_str());
  p.AssignUTF8(path.c_str());
  return file_digest_matches(k, p);
}

}  // namespace

size_t parse_digest_list(const uint8_t* bytes, size_t length) {
  if (bytes == nullptr || length < 4) return 0;
  const uint32_t count = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) |
                         (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
  size_t entered = 0;
  size_t offset = 4;
  for (uint32_t i = 0; i < count && length - offset >= kDigestListRecordBytes; ++i) {
    const char* name = reinterpret_cast<const char*>(bytes + offset);
    const std::string key(name, strnlen(name, kDigestListNameBytes));
    Digest16 digest{};
    std::copy_n(bytes + offset + kDigestListNameBytes, digest.size(), digest.begin());
    digest_list_state().entries[key] = digest;
    ++entered;
    offset += kDigestListRecordBytes;
  }
  return entered;
}

void load_digest_list_from(const std::string& path) {
  DigestListState& s = digest_list_state();
  if (s.loaded) return;
  s.loaded = true;
  if (path.empty()) return;
  std::string bytes;
  // What could be read of a file that failed part way is entered too.
  bw::platform::ReadWholeFile(path, &bytes);
  parse_digest_list(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string digest_list_path() {
  ContentsManager& manager = GetContentsManager();
  if (!manager.IsInitialised()) return {};
  TVXStringUTF8 folder;
  if (!manager.GetDigestListFile().GetAppFolderPath(folder)) return {};
  return with_slash(folder.ToStdString()) +
         ContentFolders::GetContentPath(kContentDigestList, 0).ToStdString();
}

bool file_digest_matches(const TVXStringUTF8& key, const TVXStringUTF8& path) {
  // The shipped lists hold the older head fingerprint of each file.
  return digests_equal(digest_record::head_digest(path.UTF8CString()),
                       lookup_listed_digest(key.ToStdString()));
}

bool digest_brush_library(const std::string& brushes_folder) {
  const std::string library = with_slash(brushes_folder);
  return for_each_folder_entry(
      AT_FDCWD, brushes_folder.c_str(), [&](std::string_view category, bool is_folder, int at) {
        if (!is_folder) return true;
        const std::string category_name(category);
        const std::string category_folder = library + category_name;
        const std::string key_start = category_name + "_";
        return for_each_folder_entry(
            at, category_name.c_str(), [&](std::string_view file, bool file_is_folder, int in) {
              if (file_is_folder || !has_xml_extension(file)) return true;
              const std::string file_name(file);
              return matches(key_start + file_name, category_folder + "/" + file_name, in,
                             file_name.c_str());
            });
      });
}

bool digest_content_folders() {
  std::string root;
  if (!brush_library_root_path(&root, 0)) return true;
  return digest_brush_library(with_slash(root) + kLibraryFolderName);
}

bool check_folder_xml_digests(const TVXStringUTF8& folder) {
  const std::string path = folder.ToStdString();
  const std::string prefix = with_slash(path);
  return for_each_folder_entry(
      AT_FDCWD, path.c_str(), [&](std::string_view file, bool is_folder, int in) {
        if (is_folder || !has_xml_extension(file)) return true;
        const std::string file_name(file);
        return matches(file_name, prefix + file_name, in, file_name.c_str());
      });
}

bool check_resource_xml_digests() {
  std::string folder;
  if (!content_folder_path(kFolderResourcesSubfolder, &folder)) return true;
  TVXStringUTF8 text;
  text.AssignUTF8(folder.c_str());
  if (!check_folder_xml_digests(text)) return false;
  const std::string dialogs = with_slash(folder) + kDialogsFolderName + "/";
  std::error_code ec;
  if (!fs::is_directory(dialogs, ec)) return true;
  text.AssignUTF8(dialogs.c_str());
  return check_folder_xml_digests(text);
}

bool check_shipped_content_digests() {
  const bool matched = check_resource_xml_digests() && digest_content_folders();
  save_content_digest_record();
  if (matched) return true;
  const std::wstring text =
      Quarn::Brushwerk::Utility::GetTableString(GetStringTables(), kMismatchKey);
  ShowAlertText(text, TVXStringUTF8());
  return false;
}

void reset_content_digests_for_tests() {
  digest_list_state() = DigestListState();
  digest_record::record() = digest_record::Record();
  digest_record::settled_ns = bw::platform::kStampSettleNs;
}

void set_content_digest_settling_for_tests(int64_t ns) {
  digest_record::settled_ns = ns;
}
