#include "app/brushes/VariantDigests.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/formats/FileDigest.h"
#include "app/services/MessageBoxes.h"
#include "app/services/StringTables.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kVariantMismatchKey = "Error Messages|Variant Digest Mismatch";
constexpr const char* kRejectedSuffix = ".rejected";

int16_t& digest_file_ref() {
  static int16_t ref = 0;
  return ref;
}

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

TVXResourceMap* digest_map() {
  const int16_t file = digest_file_ref();
  return file > 0 ? ResourceMapOf(file) : nullptr;
}

}  // namespace

int16_t variant_digest_file() {
  return digest_file_ref();
}

void set_variant_digest_file(int16_t ref_num) {
  digest_file_ref() = ref_num;
}

bool check_variant_digest_in(TVXResourceMap* map, const std::string& path) {
  std::error_code ec;
  // Without the store (the primary resource file not open) nothing can be
  // judged: the file is used as it is.
  if (map == nullptr || !fs::exists(path, ec)) return true;
  const std::optional<Digest16> stored = stored_digest(map, path);
  if (digests_equal(DigestFile(path.c_str()), stored)) return true;
  // A digest stored by an earlier version covers only the first 1,024 bytes
  // of a file over 524,288 bytes: it is taken once and replaced by the
  // whole-file digest, so later edits anywhere in the file are noticed.
  if (stored && digests_equal(DigestFileHead(path.c_str()), stored)) {
    store_variant_digest_in(map, path);
    return true;
  }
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
  // The file is written whole (Update), never the digest into it in place.
  const bool stored = map->Add(r) == kVXNoErr && map->Update() == kVXNoErr;
  r->Release();
  return stored;
}

bool check_variant_file_digest(const std::string& path) {
  return check_variant_digest_in(digest_map(), path);
}

void store_variant_file_digest(const std::string& path) {
  store_variant_digest_in(digest_map(), path);
}
