// The pictures of the paper lists: each paper applied as a surface texture
// to a small white sample. A prepared PNG for that exact paper data is
// taken when there is one (the content folder of the bundle resources,
// the papers cache, "<paper>_<digest>.png", the digest the MD5 of the
// paper's data as 16 "%2x" groups, empty when the data cannot be read);
// otherwise the paper is rendered onto a temporary 256 x 256 document.
//
// The paper library that gives a paper's data and the surface-texture
// effect that renders a sample are not built yet: until they are, a paper's
// digest is that of no data and only prepared pictures are shown. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/framework/NativePicturePromise.h"

class canvas;

namespace bw::views {

inline constexpr int32_t kTexturePreviewSide = 256;
inline constexpr int32_t kTexturePreviewLargest = 512;

// The digest part of a prepared file's name for `data`.
std::string texture_preview_digest(const std::vector<uint8_t>& data);
// Where the prepared picture of `key` with `digest` lies; empty when the
// folders are not set up or the key is no plain file name.
std::string prepared_texture_preview_path(const std::wstring& key, const std::string& digest);

class AppliedTexturePreviews : public Quarn::Brushwerk::Utility::NativePicturePromiseKeeper {
 public:
  AppliedTexturePreviews() = default;
  ~AppliedTexturePreviews() override = default;

  // The string tables' text of "Table_Entry"; a key without "_" as it is.
  std::wstring GetDisplayName(const std::wstring& key);
  std::wstring GetName(const std::wstring& key) override { return GetDisplayName(key); }
  // The prepared picture of the paper `key`; null when there is none.
  Quarn::Brushwerk::Utility::NativePicture* MakePicture(const std::wstring& key);

 protected:
  Quarn::Brushwerk::Utility::NativePicture* CreatePicture(const std::wstring& key) override {
    return MakePicture(key);
  }
};

}  // namespace bw::views
