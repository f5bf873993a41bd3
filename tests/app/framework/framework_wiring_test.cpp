// What the interface framework gives the brush library: pictures of preview
// pixels and the blend of the brush previews.
#include "app/framework/wiring.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/brushes/BrushSeams.h"
#include "app/framework/NativePicture.h"
#include "app/framework/PixelHandle.h"
#include "app/services/PoofAnimation.h"
#include "app/services/ServiceSeams.h"
#include "platform/clock.h"
#include "platform/seams.h"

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

int32_t g_poof_frames = 0;
uint8_t g_poof_centre_alpha = 0;

// The shipped cloud through the framework's decoder: five frames of its own
// size, each with some cloud in its middle.
TEST(FrameworkWiring, ThePoofPlaysTheShippedPicture) {
  install_framework_services();
  ASSERT_NE(services_picture_services().decode_png, nullptr);
  g_poof_frames = 0;
  set_poof_frame_watcher(
      [](int32_t, bw::platform::WindowRef window, const bw::platform::Surface& pixels) {
        ++g_poof_frames;
        EXPECT_EQ(window->bounds.right - window->bounds.left, 96);
        EXPECT_EQ(window->bounds.bottom - window->bounds.top, 96);
        g_poof_centre_alpha = uint8_t(pixels.pixel(48, 48) >> 24);
      });
  bw::platform::SetVirtualTickCount(0);
  EXPECT_TRUE(show_poof_animation(300, 300, 0));
  bw::platform::ClearVirtualTickCount();
  set_poof_frame_watcher(nullptr);
  bw::seams::install(ServicesPictureServices{});
  EXPECT_EQ(g_poof_frames, 5);
  EXPECT_GT(g_poof_centre_alpha, 0);
}

}  // namespace
