// Images of the interface's pictures and the effects drawn from them: a
// block of 32-bit pixels 0xAARRGGBB, rows top first and exactly `width`
// pixels long, kept unpremultiplied (the colour of a translucent pixel is
// its own, not scaled by its alpha). Every colour is taken as sRGB.
//
// The effects are own kernels in floating point with fixed operation order,
// so a result is the same on every machine; drawing an image over another
// goes through cairo, which wants premultiplied pixels: the conversion
// happens only there. An image with a side below 1 is empty, and every
// effect of an empty image is empty. Any thread; no shared state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bw::platform::cg {

struct ArgbImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width * height, unpremultiplied

  bool IsEmpty() const { return width < 1 || height < 1; }
  uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// A transparent image of the size; empty for a side below 1.
ArgbImage MakeArgbImage(int32_t width, int32_t height);

// The image as drawn over opaque white: one 0x00RRGGBB pixel per pixel,
// each component c * alpha + 255 * (1 - alpha), rounded.
std::vector<uint32_t> PixelsOverWhite(const ArgbImage& image);

// The part of `image` inside (x, y, width, height), the rectangle first cut
// to the image; empty when nothing is left.
ArgbImage CropArgbImage(const ArgbImage& image, int32_t x, int32_t y, int32_t width,
                        int32_t height);

// A glow around the picture's shape: each pixel's luminance (Rec. 709
// weights) times `red`, `green`, `blue` (0..1), the alpha kept; scaled by
// `scale` in both directions; every colour component raised to the power
// 0.5; and a Gaussian blur of standard deviation `radius`. The result grows
// by the blur's reach, ceil(3 * radius), on each side, and the scaled shape
// sits in its middle.
ArgbImage GlowImage(const ArgbImage& image, double red, double green, double blue, double scale,
                    double radius);

// Each pixel's alpha times `alpha` (cut to 0..1), rounded.
ArgbImage AlphaScaledImage(const ArgbImage& image, double alpha);

// `red`, `green` and `blue` (0..1) added to each pixel's colour, cut to
// full; the alpha kept.
ArgbImage ColorBiasedImage(const ArgbImage& image, double red, double green, double blue);

// Draws `overlay`, scaled into the rectangle (x, y, width, height) of
// `base` with bilinear filtering, over `base` at `alpha` (0..1), in place.
// Nothing happens for an empty image or a rectangle without area.
void DrawArgbImageOver(ArgbImage& base, const ArgbImage& overlay, double x, double y, double width,
                       double height, double alpha);

}  // namespace bw::platform::cg
