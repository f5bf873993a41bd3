// What the interface framework gives the brush library: pictures of preview
// pixels and the blend of the brush previews.
#include "app/framework/framework_wiring.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/brushes/BrushPreviewSeams.h"
#include "app/framework/NativePicture.h"
#include "app/framework/PixelHandle.h"
#include "platform/os/seams.h"

namespace ut = Quarn::Brushwerk::Utility;

namespace {

TEST(FrameworkWiring, PreviewPicturesKeepACopyOfTheirPixels) {
  install_framework_services();
  const BrushFrameworkServices& pictures = brush_framework_services();
  ASSERT_NE(pictures.picture_from_pixels, nullptr);
  std::vector<uint32_t> pixels = {1, 2, 3, 4, 5, 6};
  ut::NativePicture* made = pictures.picture_from_pixels(pixels.data(), 3, 2);
  pixels[0] = 9;
  const auto* picture = dynamic_cast<const ut::PixelPicture*>(made);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width(), 3);
  EXPECT_EQ(picture->height(), 2);
  EXPECT_EQ(picture->pixels(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
  pictures.delete_picture(made);
  // No pixels or no area: an empty picture.
  for (const auto& [data, w, h] :
       {std::tuple{static_cast<const uint32_t*>(nullptr), 3, 2}, {pixels.data(), 0, 2}}) {
    ut::NativePicture* empty = pictures.picture_from_pixels(data, w, h);
    EXPECT_TRUE(dynamic_cast<const ut::PixelPicture*>(empty)->pixels().empty());
    pictures.delete_picture(empty);
  }
  EXPECT_EQ(pictures.blend_color_into_pixel_handle, &blend_color_into_pixel_handle);
}

}  // namespace
