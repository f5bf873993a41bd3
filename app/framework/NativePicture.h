// The picture every interface element draws: button faces, badges, list
// previews, palette icons, brush and layer thumbnails. It holds one image of
// unpremultiplied 0xAARRGGBB pixels (platform/toolbox/cg/argb_image.h) and what the
// interface needs around it: decoding JPEG or PNG bytes and files, raw
// 32-bit pixels, folders of size variants, a centred cut, derived copies
// (glows, opacity, tint), drawing an overlay in its middle, a pixel buffer
// built on demand for comparisons, and saving as PNG.
//
// A picture is valid exactly when it holds an image; without one its sizes
// are 0. The pixel buffer is a cache of the image: red, green, blue and an
// ignored byte per pixel, drawn over black (so a translucent pixel's colour
// is scaled by its alpha), rows of exactly width x 4 bytes. It is built by
// GetPixels or GetPixelDataSize, and dropped whenever the image changes
// (Clear, SelectVariant loading another file, CompositeCentered,
// assignment). The data size is -1 while no buffer is built.
//
// Constructors return a picture the caller owns and deletes through the
// virtual destructor, or null where stated; the derived copies return a
// picture without an image when the effect gives none. Paths are UTF-8.
// Main thread only; a picture is never shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/cg/argb_image.h"

namespace Quarn::Brushwerk::Utility {

class NativePicture {
 public:
  // One decodable file of a variant folder, with the size of its image.
  // Variants compare by width alone.
  struct Variant {
    int32_t width = 0;
    int32_t height = 0;
    std::string path;
    bool operator<(const Variant& other) const { return width < other.width; }
  };

  NativePicture();
  // A copy of `other`'s image (none for null); the variants are not copied.
  explicit NativePicture(const NativePicture* other);
  virtual ~NativePicture();
  NativePicture(const NativePicture&) = delete;
  // Replaces the image by a copy of `other`'s.
  NativePicture& operator=(const NativePicture& other);

  // A picture holding a copy of `image` (an empty image gives an empty
  // picture).
  static NativePicture* FromImage(const bw::platform::cg::ArgbImage& image);
  // With `width` or `height` below 1: decodes `length` encoded bytes, JPEG
  // tried first, then PNG; null when neither decodes. Otherwise raw pixels
  // in the application's layout (a little-endian word of blue, green, red
  // and 255 minus alpha when `invertAlpha`, else alpha), rows `rowPixels`
  // apart; without `hasAlpha` the pixels are opaque. Null when the bytes
  // are fewer than the rows need or `rowPixels` is below `width`.
  static NativePicture* FromData(const void* bytes, size_t length, int32_t width, int32_t height,
                                 int32_t rowPixels, bool hasAlpha, bool invertAlpha);
  // The same for raw pixels in the order red, green, blue and an ignored
  // byte (opaque); encoded bytes as FromData.
  static NativePicture* FromRGBXData(const void* bytes, size_t length, int32_t width,
                                     int32_t height, int32_t rowPixels);
  // The middle `width` x `height` of `picture`: from x = (picture width -
  // width) / 2 when the picture is wider, else 0, and y likewise; the cut
  // ends at the picture's edges. Null when nothing is left.
  static NativePicture* CropCentered(const NativePicture* picture, int32_t width, int32_t height);

  // A deep copy: variants, image and, when built, the pixel buffer.
  NativePicture* Clone() const;
  // Glow copies for the pressed (orange) and hover (blue) looks; larger
  // than the picture by the blur's reach on each side.
  NativePicture* CreateOrangeGlow() const;
  NativePicture* CreateBlueGlow() const;
  // A copy with every alpha times `alpha` (0..1).
  NativePicture* CreateWithOpacity(float alpha) const;
  // A copy with the colour 0x00RRGGBB added to every pixel, cut to full.
  NativePicture* CreateTinted(const uint32_t& color) const;

  int32_t GetWidth() const;
  int32_t GetHeight() const;
  bool IsValid() const { return image_ != nullptr; }
  // The held image; null without one.
  const bw::platform::cg::ArgbImage* GetImage() const { return image_.get(); }
  const std::vector<Variant>& GetVariants() const { return variants_; }

  // The pixel buffer, built on first use; null without an image.
  const uint8_t* GetPixels();
  int32_t GetPixelDataSize();

  // Holds the variant that fits `size`: by width the first (narrowest) at
  // least `size` wide, else the first taller than `size` (an equal height
  // does not fit). No fitting variant leaves the picture as it is, and the
  // held variant is not read again. The held image's width (by width) or
  // height; 0 without an image.
  int32_t SelectVariant(int32_t size, bool byWidth);

  // Draws `overlay` in the middle, `scale` times this picture's width wide
  // and as tall as its proportions make it, at `alpha`. Nothing for null.
  void CompositeCentered(const NativePicture* overlay, float scale, float alpha);

  // Writes the image as a PNG file through the application's save (a
  // temporary beside the target, synced and renamed over it); false without
  // an image or when the save fails, with `error` (when given) saying why.
  bool SaveAsPNG(const std::string& path, std::string* error = nullptr) const;

  // True when the pixels of the two pictures differ (or either has none);
  // a picture never differs from itself, and that answer builds nothing.
  bool Differs(NativePicture* other);

  // Drops the image and the pixel buffer; the variants stay.
  void Clear();

 protected:
  void SetImage(bw::platform::cg::ArgbImage image);

 private:
  friend NativePicture* LoadNativePicture(const std::string& path, int32_t size, bool byWidth);

  std::vector<Variant> variants_;
  std::unique_ptr<bw::platform::cg::ArgbImage> image_;
  std::vector<uint8_t> pixels_;
  int32_t pixelDataSize_ = -1;
};

// A picture read from an image file (PNG tried first, then JPEG; the name
// does not matter) or from a folder of size variants: every file of the
// folder that decodes is a variant (sub-folders are passed over, the files
// walked in name order), and the one that fits `size` (SelectVariant) is
// held; with `size` 0 the widest. Null for an unreadable path, a file that
// does not decode or a folder without a decodable picture.
NativePicture* LoadNativePicture(const std::string& path, int32_t size, bool byWidth);

// A picture made of 32-bit pixels (0xAARRGGBB, rows top first), copied in;
// an empty picture (0 x 0) for no pixels or a side that is not positive.
class PixelPicture : public NativePicture {
 public:
  PixelPicture(const uint32_t* pixels, int32_t width, int32_t height);
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint32_t> pixels_;
};

}  // namespace Quarn::Brushwerk::Utility
