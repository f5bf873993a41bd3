// The spine debug view's frame writer: primitives drawn into the frame and
// the frame written as a numbered PNG file.
#include "BrushEngine/DeformableMedia/SpineDebugFrames.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/toolbox/surface.h"

namespace spine_debug_frames_test {
namespace {

namespace fs = std::filesystem;

TEST(SpineDebugFrames, PrimitivesAreDrawnAndEachFrameIsWrittenInTurn) {
  const fs::path dir = fs::temp_directory_path() / ("bw_spine_" + std::to_string(getpid()));
  fs::create_directories(dir);
  SpineDebugFrameWriter writer(dir.string());
  writer.Open(20);
  for (int frame = 0; frame < 2; ++frame) {
    writer.BeginFrame();
    writer.Polyline({{2, 10}, {18, 10}}, kSpineRed, 3.0);
    writer.Ellipse({10, 4}, 8, 2, 0.0, kSpineGrey);
    const bw::platform::Surface& s = *writer.surface();
    EXPECT_EQ(s.pixel(10, 10) & 0xFFFFFF, 0xC80000u);
    EXPECT_EQ(s.pixel(10, 11) & 0xFFFFFF, 0xC80000u);  // the line's width
    EXPECT_EQ(s.pixel(10, 13) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(s.pixel(12, 4) & 0xFFFFFF, 0xA0A096u);  // inside the ellipse
    EXPECT_EQ(s.pixel(10, 6) & 0xFFFFFF, 0xFFFFFFu);  // above its short axis
    writer.EndFrame(0, 0);
  }
  EXPECT_EQ(writer.frames_written(), 2);
  std::ifstream png(writer.frame_path(2), std::ios::binary);
  char signature[8] = {};
  png.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  fs::remove_all(dir);

  // A folder that is not there: the frames are dropped, nothing fails.
  SpineDebugFrameWriter lost((dir / "missing").string());
  lost.Open(8);
  lost.BeginFrame();
  lost.EndFrame(0, 0);
  EXPECT_EQ(lost.frames_written(), 0);
}

}  // namespace
}  // namespace spine_debug_frames_test
