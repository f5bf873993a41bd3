#include "app/views/AppliedTexturePreviews.h"

#include <cstdio>
#include <optional>

#include "app/formats/FileDigest.h"
#include "app/framework/NativePicture.h"
#include "app/services/ContentFolders.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"

namespace bw::views {
namespace ut = Quarn::Brushwerk::Utility;

std::string texture_preview_digest(const std::vector<uint8_t>& data) {
  static const uint8_t kNothing = 0;
  const std::optional<Digest16> digest =
      DigestBuffer(data.empty() ? &kNothing : data.data(), data.size());
  if (!digest) return {};
  std::string out;
  for (uint8_t byte : *digest) {
    char two[4];
    std::snprintf(two, sizeof two, "%2x", unsigned(byte));
    out += two;
  }
  return out;
}

std::string prepared_texture_preview_path(const std::wstring& key, const std::string& digest) {
  const std::string name = WStringToUTF8(key);
  // A paper's name comes from its library: it never leads out of the cache.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
  std::string folder, cache;
  if (!content_folder_path(kFolderBundleResources, &folder)) return {};
  if (!content_name(kContentPapersCache, 0, &cache) || !usable_folder_name(cache)) return {};
  if (folder.back() != '/') folder += '/';
  return folder + cache + "/" + name + "_" + digest + ".png";
}

std::wstring AppliedTexturePreviews::GetDisplayName(const std::wstring& key) {
  return ut::GetTableStringWide(GetStringTables(), key, L'_');
}

ut::NativePicture* AppliedTexturePreviews::MakePicture(const std::wstring& key) {
  const std::string path = prepared_texture_preview_path(key, "");
  return path.empty() ? nullptr : ut::LoadNativePicture(path, 0, true);
}

}  // namespace bw::views
