#include "app/shell/ContentDigests.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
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
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLibraryFolderName = "Brushwerk Brushes";
constexpr const char* kDialogsFolderName = "Dialogs";
constexpr const char* kMismatchKey = "Error Messages|Hashing Mismatch";
constexpr const char* kVariantMismatchKey = "Error Messages|Variant Digest Mismatch";
constexpr const char* kRejectedSuffix = ".rejected";

struct DigestListState {
  bool loaded = false;
  std::map<std::string, Digest16> entries;
};

DigestListState& digest_list_state() {
  static DigestListState s;
  return s;
}

// The comparison every check shares: a missing digest counts as sixteen
// zero bytes on either side.
bool digests_equal(const std::optional<Digest16>& computed, const std::optional<Digest16>& listed) {
  const Digest16 a = computed.value_or(Digest16{});
  const Digest16 b = listed.value_or(Digest16{});
  return a == b;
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
  return digests_equal(DigestFile(path.UTF8CString()), lookup_listed_digest(key.ToStdString()));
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

namespace {

TVXString255 resource_name_of(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  TVXString255 s;
  s.Assign(name.data(), uint32_t(std::min(name.size(), size_t(255))));
  return s;
}

std::optional<Digest16> stored_digest(TVXResourceMap* map, const std::string& path) {
  if (map == nullptr) return std::nullopt;
  TVXResource* r = nullptr;
  if (map->GetByName(kVariantDigestType, resource_name_of(path), &r, true) != kVXNoErr ||
      r == nullptr)
    return std::nullopt;
  std::optional<Digest16> out;
  if (r->Data() != nullptr && r->Size() >= 16) {
    Digest16 d{};
    std::memcpy(d.data(), r->Data(), d.size());
    out = d;
  }
  r->Release();
  return out;
}

TVXResourceMap* primary_map() {
  ContentsManager& manager = GetContentsManager();
  if (!manager.IsInitialised()) return nullptr;
  return ResourceMapOf(manager.GetPrimaryResourceFile().GetRefNum());
}

}  // namespace

bool check_variant_digest_in(TVXResourceMap* map, const std::string& path) {
  std::error_code ec;
  // Without the store (the primary resource file not open) nothing can be
  // judged: the file is used as it is.
  if (map == nullptr || !fs::exists(path, ec)) return true;
  if (digests_equal(DigestFile(path.c_str()), stored_digest(map, path))) return true;
  // The user's own file: kept aside rather than deleted.
  fs::rename(path, path + kRejectedSuffix, ec);
  const std::wstring text =
      Quarn::Brushwerk::Utility::GetTableString(GetStringTables(), kVariantMismatchKey);
  TVXStringUTF8 name;
  name.AssignUTF8(fs::path(path).filename().string().c_str());
  ShowAlertText(text, name);
  return false;
}

bool store_variant_digest_in(TVXResourceMap* map, const std::string& path) {
  if (map == nullptr) return false;
  const std::optional<Digest16> digest = DigestFile(path.c_str());
  if (!digest) return false;
  const TVXString255 name = resource_name_of(path);
  TVXResource* old = nullptr;
  while (map->GetByName(kVariantDigestType, name, &old, false) == kVXNoErr && old != nullptr) {
    map->Remove(old);
    old->Release();
    old = nullptr;
  }
  void* data = VXMemMgr::NewPtr(uint32_t(digest->size()));
  if (data == nullptr) return false;
  std::memcpy(data, digest->data(), digest->size());
  auto* r = new TVXResource(data, uint32_t(digest->size()), map->UniqueId(kVariantDigestType),
                            kVariantDigestType, name);
  const bool added = map->Add(r) == kVXNoErr;
  if (added) map->WriteResource(r);
  r->Release();
  return added && map->Update() == kVXNoErr;
}

bool check_variant_file_digest(const TVXStringUTF8& path) {
  return check_variant_digest_in(primary_map(), path.ToStdString());
}

void store_variant_file_digest(const TVXStringUTF8& path) {
  store_variant_digest_in(primary_map(), path.ToStdString());
}

void reset_content_digests_for_tests() {
  digest_list_state() = DigestListState();
}
