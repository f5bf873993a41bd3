// A window's content as an image, and an image written as a PNG file: the
// pixels come back as they were, and a failed write leaves nothing.
#include "platform/toolbox/window_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/forks.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window_classes.h"
#include "tests/support/test_env.h"

namespace window_capture_test {
namespace {

namespace bp = bw::platform;
namespace cg = bw::platform::cg;
namespace fs = std::filesystem;

class WindowCapture : public ::testing::Test {
 protected:
  void TearDown() override { bp::reset_windows_for_tests(); }
};

TEST_F(WindowCapture, AWindowsSurfaceComesBackOpaqueWithWhiteWhereItDoesNotReach) {
  bp::WindowRef window = bp::NewWindow({100, 100, 104, 103}, "Shot", false, 0, false, false, 0);
  bp::WindowRef other = bp::NewWindow({0, 30, 50, 80}, "Other", true, 0, true, false, 0);
  // Three columns of two rows: red, green, blue over black, grey, white;
  // the window's fourth column has no pixels behind it. The top byte of
  // a surface's words is not shown, so it does not count.
  bp::Surface surface(3, 2);
  const uint32_t pixels[] = {0x00FF0000, 0x0000FF00, 0x120000FF,
                             0x00000000, 0x00808080, 0x00FFFFFF};
  std::copy(std::begin(pixels), std::end(pixels), surface.pixels());
  window->surface = &surface;

  bp::CocoaWindow wrapped = bp::WrapCarbonWindow(window);
  const cg::ArgbImage image = bp::CaptureWindowImage(wrapped);
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 3);
  EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                                 0xFF000000, 0xFF808080, 0xFFFFFFFF, 0xFFFFFFFF,
                                                 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
  // Taking the picture shows the window in front.
  EXPECT_TRUE(bp::IsWindowVisible(window));
  EXPECT_EQ(bp::FrontWindow(), window);

  bp::HideCocoaWindow(wrapped);
  EXPECT_FALSE(bp::IsWindowVisible(window));
  bp::ShowCocoaWindow(wrapped);
  EXPECT_TRUE(bp::IsWindowVisible(window));
  EXPECT_EQ(bp::FrontWindow(), window);

  // A released wrap, or one whose window is gone, names nothing.
  bp::CocoaWindow released = wrapped;
  bp::ReleaseCocoaWindow(&released);
  EXPECT_TRUE(bp::CaptureWindowImage(released).IsEmpty());
  EXPECT_TRUE(bp::IsWindowVisible(window));  // the window itself stays
  window->surface = nullptr;
  bp::DisposeWindow(window);
  EXPECT_TRUE(bp::CaptureWindowImage(wrapped).IsEmpty());
  bp::ShowCocoaWindow(wrapped);  // nothing to show
  EXPECT_EQ(bp::FrontWindow(), other);
}

TEST_F(WindowCapture, AWindowWithoutPixelsOfItsOwnGivesWhatTheToolboxDrawsForIt) {
  bp::WindowRef window = nullptr;
  const QDRect bounds{200, 200, 240, 260};
  ASSERT_EQ(bp::CreateNewWindow(bp::kDocumentWindowClass, 0, &bounds, &window), bp::kNoErr);
  const cg::ArgbImage image = bp::CaptureWindowImage(bp::WrapCarbonWindow(window));
  ASSERT_EQ(image.width, 60);
  ASSERT_EQ(image.height, 40);
  // Erased with the window's theme brush: one opaque colour all over.
  for (uint32_t p : image.pixels) ASSERT_EQ(p, image.pixels.front());
  EXPECT_EQ(image.pixels.front() >> 24, 0xFFu);
}

TEST(PngExport, AnImageRoundTripsThroughItsFileAndAFailedWriteLeavesNothing) {
  cg::ArgbImage image = cg::MakeArgbImage(3, 2);
  image.pixels = {0xFFFF0000, 0x8000FF00, 0x00000000, 0xFF0000FF, 0x40FFFFFF, 0xFF123456};
  const fs::path dir = bwtest::FreshDir("png-export");
  const fs::path path = dir / "shot.png";
  ASSERT_EQ(cg::ExportImageAsPNG(image, path.string()), bp::kNoErr);
  const std::string bytes = bwtest::ReadFileBytes(path);
  const cg::ArgbImage back =
      cg::DecodePngBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, image.pixels);

  // A second export replaces the file whole; the folder keeps no temporary.
  cg::ArgbImage one = cg::MakeArgbImage(1, 1);
  one.pixels = {0xFF00FF00};
  ASSERT_EQ(cg::ExportImageAsPNG(one, path.string()), bp::kNoErr);
  const std::string again = bwtest::ReadFileBytes(path);
  EXPECT_EQ(cg::DecodePngBytes(reinterpret_cast<const uint8_t*>(again.data()), again.size()).pixels,
            one.pixels);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  struct Case {
    const char* name;
    fs::path path;
    const cg::ArgbImage* image;
    int16_t status;
  };
  const cg::ArgbImage empty;
  const Case cases[] = {
      {"a folder that does not exist", dir / "missing" / "shot.png", &image, bp::kDirNFErr},
      {"a file where the folder should be", path / "shot.png", &image, bp::kDirNFErr},
      {"an empty image", dir / "empty.png", &empty, bp::kParamErr},
      {"no path", fs::path(), &image, bp::kParamErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cg::ExportImageAsPNG(*c.image, c.path.string()), c.status);
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_FALSE(fs::exists(dir / "empty.png"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  // A folder it may not write into: the permission error, nothing written.
  if (::geteuid() != 0) {
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(cg::ExportImageAsPNG(image, (locked / "shot.png").string()), bp::kPermErr);
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(locked));
  }
}

}  // namespace
}  // namespace window_capture_test
