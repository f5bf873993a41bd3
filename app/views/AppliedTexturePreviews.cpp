#include "app/views/AppliedTexturePreviews.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentPreview.h"
#include "app/formats/FileDigest.h"
#include "app/framework/NativePicture.h"
#include "app/services/ContentFolders.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"

namespace bw::views {
namespace applied_texture_previews_detail {

namespace ut = Quarn::Brushwerk::Utility;

AppliedTextureServices& services() {
  static AppliedTextureServices s;
  return s;
}

struct CanvasRelease {
  void operator()(canvas* c) const { release_picture(c); }
};

// The composite of the document's middle, at most 512 x 512.
ut::NativePicture* composite_picture(canvas* document) {
  const int16_t height = int16_t(document->height);
  const int16_t width = int16_t(document->width);
  if (height <= 0 || width <= 0) return nullptr;
  std::vector<uint32_t> pixels(size_t(height) * size_t(width), 0xFFFFFFFFu);
  bw::fileio::composite_document_reduced(
      document, QDRect{0, 0, height, width},
      bw::fileio::PreviewPixelMap{pixels.data(), width, height, width}, 1 << 16);
  std::unique_ptr<ut::NativePicture> whole(ut::PixelPicture::FromData(
      pixels.data(), pixels.size() * sizeof(uint32_t), width, height, width, false, false));
  if (!whole || (width <= kTexturePreviewLargest && height <= kTexturePreviewLargest))
    return whole.release();
  return ut::PixelPicture::CropCentered(whole.get(), kTexturePreviewLargest,
                                        kTexturePreviewLargest);
}

}  // namespace applied_texture_previews_detail

using namespace applied_texture_previews_detail;

void set_applied_texture_services(AppliedTextureServices s) {
  services() = std::move(s);
}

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
  const AppliedTextureServices& s = services();
  std::vector<uint8_t> data;
  std::string digest;
  if (s.load_paper_resource && s.load_paper_resource(key, &data))
    digest = texture_preview_digest(data);
  if (const std::string path = prepared_texture_preview_path(key, digest); !path.empty())
    if (ut::NativePicture* prepared = ut::LoadNativePicture(path, 0, true)) return prepared;

  if (!s.current_paper_name || !s.set_current_paper || !s.apply_current_paper_texture)
    return nullptr;
  std::unique_ptr<canvas, CanvasRelease> sample(
      NewPicture(kTexturePreviewSide, kTexturePreviewSide, "Dummy", 0xFFFFFFFFu, false));
  if (!sample) return nullptr;
  sample->resolution = 72.0f;
  sample->paper_colour = 0xFFFFFF;
  const std::wstring previous = s.current_paper_name();
  ut::NativePicture* picture = nullptr;
  if (s.set_current_paper(key) && s.apply_current_paper_texture(sample.get()))
    picture = composite_picture(sample.get());
  sample.reset();
  s.set_current_paper(previous);
  return picture;
}

void reset_applied_texture_previews_for_tests() {
  services() = AppliedTextureServices{};
}

}  // namespace bw::views
