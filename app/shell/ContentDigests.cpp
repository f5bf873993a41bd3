#include "app/shell/ContentDigests.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "app/brushes/BrushLibraryFolders.h"
#include "app/formats/FileDigest.h"
#include "app/services/ContentFolders.h"
#include "app/services/MessageBoxes.h"
#include "app/services/StringTables.h"
#include "app/shell/ContentsManager.h"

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

bool has_xml_extension(const fs::path& file) {
  std::string ext = file.extension().string();
  if (ext.size() < 2) return false;
  ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  return ext == "XML";
}

bool is_plain_file(const fs::directory_entry& entry) {
  std::error_code ec;
  return !entry.is_directory(ec);
}

bool matches(const std::string& key, const fs::path& file) {
  TVXStringUTF8 k, p;
  k.AssignUTF8(key.c_str());
  p.AssignUTF8(file.string().c_str());
  return file_digest_matches(k, p);
}

std::string with_slash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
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
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  parse_digest_list(bytes.data(), bytes.size());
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
  return digests_equal(DigestFileHead(path.UTF8CString()), lookup_listed_digest(key.ToStdString()));
}

bool digest_brush_library(const std::string& brushes_folder) {
  std::error_code ec;
  for (const fs::directory_entry& category : fs::directory_iterator(brushes_folder, ec)) {
    std::error_code kind;
    if (!category.is_directory(kind)) continue;
    const std::string category_name = category.path().filename().string();
    std::error_code inner;
    for (const fs::directory_entry& file : fs::directory_iterator(category.path(), inner)) {
      if (!is_plain_file(file) || !has_xml_extension(file.path())) continue;
      if (!matches(category_name + "_" + file.path().filename().string(), file.path()))
        return false;
    }
  }
  return true;
}

bool digest_content_folders() {
  std::string root;
  if (!brush_library_root_path(&root, 0)) return true;
  return digest_brush_library(with_slash(root) + kLibraryFolderName);
}

bool check_folder_xml_digests(const TVXStringUTF8& folder) {
  std::error_code ec;
  for (const fs::directory_entry& file : fs::directory_iterator(folder.ToStdString(), ec)) {
    if (!is_plain_file(file) || !has_xml_extension(file.path())) continue;
    if (!matches(file.path().filename().string(), file.path())) return false;
  }
  return true;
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
  if (check_resource_xml_digests() && digest_content_folders()) return true;
  const std::wstring text =
      Quarn::Brushwerk::Utility::GetTableString(GetStringTables(), kMismatchKey);
  ShowAlertText(text, TVXStringUTF8());
  return false;
}

void reset_content_digests_for_tests() {
  digest_list_state() = DigestListState();
}
