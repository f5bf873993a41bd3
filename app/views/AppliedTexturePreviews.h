// The pictures of the paper lists: each paper applied as a surface texture
// to a small white sample. A prepared PNG for that exact paper data is
// taken when there is one (the content folder of the bundle resources,
// the papers cache, "<paper>_<digest>.png", the digest the MD5 of the
// paper's data as 16 "%2x" groups, empty when the data cannot be read);
// otherwise the paper is rendered onto a temporary 256 x 256 document.
//
// The paper library and the surface-texture effect sit above the views:
// their owners fill AppliedTextureServices from their install functions.
// Without them only prepared pictures are shown. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/framework/NativePicturePromise.h"

class canvas;

namespace bw::views {

struct AppliedTextureServices {
  // The data of the paper `name` of the current paper library.
  std::function<bool(const std::wstring& name, std::vector<uint8_t>* data)> load_paper_resource;
  std::function<std::wstring()> current_paper_name;
  // Makes the paper `name` of the library current; false when it has none.
  std::function<bool(const std::wstring& name)> set_current_paper;
  // Gives `document` the current paper's data and applies the paper to it
  // as a surface texture.
  std::function<bool(canvas* document)> apply_current_paper_texture;
};
void set_applied_texture_services(AppliedTextureServices services);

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
  // The prepared picture of the paper `key`, else a render of it; null when
  // neither can be made. The current paper is the same afterwards.
  Quarn::Brushwerk::Utility::NativePicture* MakePicture(const std::wstring& key);

 protected:
  Quarn::Brushwerk::Utility::NativePicture* CreatePicture(const std::wstring& key) override {
    return MakePicture(key);
  }
};

void reset_applied_texture_previews_for_tests();

}  // namespace bw::views
