#include "app/framework/NativePicture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/os/endian.h"
#include "platform/os/paths.h"
#include "platform/toolbox/cg/picture_codecs.h"

namespace Quarn::Brushwerk::Utility {

namespace {

namespace cg = bw::platform::cg;

// The glows of the pressed and the hover looks: colour, scale, blur radius.
struct GlowLook {
  double red, green, blue, scale, radius;
};
constexpr GlowLook kOrangeGlow{1.0, 0.5826, 0.0221, 1.1, 3.0};
constexpr GlowLook kBlueGlow{0.0629, 0.3551, 0.9377, 1.08, 4.0};

cg::ArgbImage decode_bytes(const uint8_t* data, size_t size, bool pngFirst) {
  cg::ArgbImage image = pngFirst ? cg::DecodePngBytes(data, size) : cg::DecodeJpegBytes(data, size);
  if (image.IsEmpty())
    image = pngFirst ? cg::DecodeJpegBytes(data, size) : cg::DecodePngBytes(data, size);
  return image;
}

// True when `length` bytes hold `height` rows `rowPixels` apart of `width`
// pixels each: the last row needs only its own pixels.
bool raw_rows_fit(size_t length, int32_t width, int32_t height, int32_t rowPixels) {
  if (rowPixels < width || uint32_t(width) > cg::kMaxPictureSide ||
      uint32_t(height) > cg::kMaxPictureSide)
    return false;
  const uint64_t needed = (uint64_t(height - 1) * uint64_t(rowPixels) + uint64_t(width)) * 4;
  return uint64_t(length) >= needed;
}

template <typename PixelOf>
NativePicture* from_raw_rows(const void* bytes, int32_t width, int32_t height, int32_t rowPixels,
                             PixelOf pixelOf) {
  cg::ArgbImage image = cg::MakeArgbImage(width, height);
  const auto* data = static_cast<const uint8_t*>(bytes);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = data + size_t(y) * size_t(rowPixels) * 4;
    for (int32_t x = 0; x < width; ++x)
      image.pixels[size_t(y) * size_t(width) + size_t(x)] = pixelOf(row + size_t(x) * 4);
  }
  return NativePicture::FromImage(image);
}

NativePicture* derived(const cg::ArgbImage* image, cg::ArgbImage (*effect)(const cg::ArgbImage&)) {
  return NativePicture::FromImage(image == nullptr ? cg::ArgbImage{} : effect(*image));
}

std::vector<uint8_t> read_whole_file(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  *ok = in.good() || in.eof();
  return bytes;
}

// The decodable files of a folder in ascending width, equal widths in
// name order (sub-folders are passed over).
std::vector<NativePicture::Variant> read_variant_folder(const std::string& path) {
  std::error_code error;
  std::vector<std::string> files;
  for (std::filesystem::directory_iterator it(path, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code kind_error;
    if (it->is_directory(kind_error)) continue;
    files.push_back(it->path().string());
  }
  // The walk order of a folder is the file system's; name order makes
  // equal widths resolve the same way everywhere.
  std::sort(files.begin(), files.end());
  std::vector<NativePicture::Variant> variants;
  for (const std::string& file : files) {
    NativePicture* loaded = LoadNativePicture(file, 0, true);
    if (loaded == nullptr) continue;
    variants.push_back({loaded->GetWidth(), loaded->GetHeight(), file});
    delete loaded;
  }
  std::stable_sort(variants.begin(), variants.end());
  return variants;
}

}  // namespace

NativePicture::NativePicture() = default;

NativePicture::NativePicture(const NativePicture* other) {
  if (other != nullptr && other->image_ != nullptr)
    image_ = std::make_unique<cg::ArgbImage>(*other->image_);
}

NativePicture::~NativePicture() {
  Clear();
}

NativePicture& NativePicture::operator=(const NativePicture& other) {
  if (&other == this) return *this;
  if (other.image_ == nullptr) {
    Clear();
    return *this;
  }
  // The blocks of the old image and buffer are reused: lists reassign their
  // entries' pictures at every redraw.
  pixelDataSize_ = -1;
  if (image_ != nullptr)
    *image_ = *other.image_;
  else
    image_ = std::make_unique<cg::ArgbImage>(*other.image_);
  return *this;
}

void NativePicture::SetImage(cg::ArgbImage image) {
  Clear();
  if (!image.IsEmpty()) image_ = std::make_unique<cg::ArgbImage>(std::move(image));
}

NativePicture* NativePicture::FromImage(const cg::ArgbImage& image) {
  auto* picture = new NativePicture();
  picture->SetImage(image);
  return picture;
}

NativePicture* NativePicture::FromData(const void* bytes, size_t length, int32_t width,
                                       int32_t height, int32_t rowPixels, bool hasAlpha,
                                       bool invertAlpha) {
  if (bytes == nullptr) return nullptr;
  if (width < 1 || height < 1) {
    cg::ArgbImage image = decode_bytes(static_cast<const uint8_t*>(bytes), length, false);
    return image.IsEmpty() ? nullptr : FromImage(image);
  }
  if (!raw_rows_fit(length, width, height, rowPixels)) return nullptr;
  return from_raw_rows(bytes, width, height, rowPixels, [=](const uint8_t* p) {
    const uint32_t alpha = invertAlpha ? 255u - p[3] : p[3];
    return (hasAlpha ? alpha : 0xFFu) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  });
}

NativePicture* NativePicture::FromRGBXData(const void* bytes, size_t length, int32_t width,
                                           int32_t height, int32_t rowPixels) {
  if (bytes == nullptr) return nullptr;
  if (width < 1 || height < 1) {
    cg::ArgbImage image = decode_bytes(static_cast<const uint8_t*>(bytes), length, false);
    return image.IsEmpty() ? nullptr : FromImage(image);
  }
  if (!raw_rows_fit(length, width, height, rowPixels)) return nullptr;
  return from_raw_rows(bytes, width, height, rowPixels, [](const uint8_t* p) {
    return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  });
}

NativePicture* NativePicture::CropCentered(const NativePicture* picture, int32_t width,
                                           int32_t height) {
  if (picture == nullptr || picture->image_ == nullptr) return nullptr;
  const int32_t x = picture->GetWidth() > width ? (picture->GetWidth() - width) / 2 : 0;
  const int32_t y = picture->GetHeight() > height ? (picture->GetHeight() - height) / 2 : 0;
  cg::ArgbImage cut = cg::CropArgbImage(*picture->image_, x, y, width, height);
  return cut.IsEmpty() ? nullptr : FromImage(cut);
}

NativePicture* NativePicture::Clone() const {
  auto* clone = new NativePicture(this);
  clone->variants_ = variants_;
  if (pixelDataSize_ >= 0 && clone->GetPixels() != nullptr)
    std::memcpy(clone->pixels_.data(), pixels_.data(),
                std::min(pixels_.size(), clone->pixels_.size()));
  return clone;
}

NativePicture* NativePicture::CreateOrangeGlow() const {
  return derived(image_.get(), [](const cg::ArgbImage& image) {
    return cg::GlowImage(image, kOrangeGlow.red, kOrangeGlow.green, kOrangeGlow.blue,
                         kOrangeGlow.scale, kOrangeGlow.radius);
  });
}

NativePicture* NativePicture::CreateBlueGlow() const {
  return derived(image_.get(), [](const cg::ArgbImage& image) {
    return cg::GlowImage(image, kBlueGlow.red, kBlueGlow.green, kBlueGlow.blue, kBlueGlow.scale,
                         kBlueGlow.radius);
  });
}

NativePicture* NativePicture::CreateWithOpacity(float alpha) const {
  return FromImage(image_ == nullptr ? cg::ArgbImage{} : cg::AlphaScaledImage(*image_, alpha));
}

NativePicture* NativePicture::CreateTinted(const uint32_t& color) const {
  if (image_ == nullptr) return new NativePicture();
  return FromImage(cg::ColorBiasedImage(*image_, double((color >> 16) & 0xFF) / 255.0,
                                        double((color >> 8) & 0xFF) / 255.0,
                                        double(color & 0xFF) / 255.0));
}

int32_t NativePicture::GetWidth() const {
  return image_ == nullptr ? 0 : image_->width;
}

int32_t NativePicture::GetHeight() const {
  return image_ == nullptr ? 0 : image_->height;
}

const uint8_t* NativePicture::GetPixels() {
  if (image_ == nullptr) return nullptr;
  if (pixelDataSize_ < 0) {
    pixels_.resize(image_->pixels.size() * 4);
    uint8_t* out = pixels_.data();
    for (const uint32_t p : image_->pixels) {
      const uint32_t a = p >> 24;
      uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (a != 255) {
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
      }
      // Bytes red, green, blue, 0 in memory: one little-endian word.
      bw::platform::StoreLE32(out, r | g << 8 | b << 16);
      out += 4;
    }
    pixelDataSize_ = int32_t(pixels_.size());
  }
  return pixels_.data();
}

int32_t NativePicture::GetPixelDataSize() {
  if (pixelDataSize_ < 0) GetPixels();
  return pixelDataSize_;
}

int32_t NativePicture::SelectVariant(int32_t size, bool byWidth) {
  const auto fits = [&](const Variant& v) { return byWidth ? v.width >= size : v.height > size; };
  const auto found = std::find_if(variants_.begin(), variants_.end(), fits);
  if (found != variants_.end() && !(image_ != nullptr && image_->width == found->width)) {
    Clear();
    if (NativePicture* loaded = LoadNativePicture(found->path, 0, true)) {
      image_ = std::move(loaded->image_);
      delete loaded;
    }
  }
  return byWidth ? GetWidth() : GetHeight();
}

void NativePicture::CompositeCentered(const NativePicture* overlay, float scale, float alpha) {
  if (overlay == nullptr || overlay->image_ == nullptr || image_ == nullptr) return;
  const double w = double(GetWidth()) * double(scale);
  const double h = w * double(overlay->GetHeight()) / double(overlay->GetWidth());
  const double x = (double(GetWidth()) - w) * 0.5;
  const double y = (double(GetHeight()) - h) * 0.5;
  cg::DrawArgbImageOver(*image_, *overlay->image_, x, y, w, h, alpha);
  // The buffer showed the image before the overlay.
  pixelDataSize_ = -1;
}

bool NativePicture::SaveAsPNG(const std::string& path, std::string* error) const {
  if (image_ == nullptr) {
    if (error != nullptr) *error = "the picture holds no image";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!cg::EncodePngBytes(*image_, &bytes)) {
    if (error != nullptr) *error = "cannot encode the picture as PNG";
    return false;
  }
  return bw::platform::WriteFileAtomically(path, bytes.data(), bytes.size(), error);
}

bool NativePicture::Differs(NativePicture* other) {
  if (other == this) return false;
  if (other == nullptr) return true;
  if (GetWidth() != other->GetWidth() || GetHeight() != other->GetHeight()) return true;
  const int32_t size = GetPixelDataSize();
  if (size <= 0 || size != other->GetPixelDataSize()) return true;
  return std::memcmp(GetPixels(), other->GetPixels(), size_t(size)) != 0;
}

void NativePicture::Clear() {
  image_.reset();
  pixels_.clear();
  pixels_.shrink_to_fit();
  pixelDataSize_ = -1;
}

NativePicture* LoadNativePicture(const std::string& path, int32_t size, bool byWidth) {
  if (path.empty()) return nullptr;
  if (bw::platform::IsFolderPath(path)) {
    auto* picture = new NativePicture();
    picture->variants_ = read_variant_folder(path);
    // Size 0 asks for the largest variant. Compared by height, the widest
    // width would choose nothing in a folder of square pictures (no variant
    // is taller than it is wide), so the widest is chosen by width.
    if (size > 0)
      picture->SelectVariant(size, byWidth);
    else if (!picture->variants_.empty())
      picture->SelectVariant(picture->variants_.back().width, true);
    if (picture->IsValid()) return picture;
    delete picture;
    return nullptr;
  }
  bool read = false;
  const std::vector<uint8_t> bytes = read_whole_file(path, &read);
  if (!read || bytes.empty()) return nullptr;
  cg::ArgbImage image = decode_bytes(bytes.data(), bytes.size(), true);
  return image.IsEmpty() ? nullptr : NativePicture::FromImage(image);
}

PixelPicture::PixelPicture(const uint32_t* pixels, int32_t width, int32_t height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  pixels_.assign(pixels, pixels + size_t(width) * size_t(height));
  cg::ArgbImage image = cg::MakeArgbImage(width, height);
  image.pixels = pixels_;
  SetImage(std::move(image));
}

}  // namespace Quarn::Brushwerk::Utility
