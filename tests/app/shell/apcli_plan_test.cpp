// apcli's plan command as a user runs it: the smart strokes traced over a
// picture from the shipped seed positions, the same on every run, and the
// errors of a file that is no picture and of a bad number.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/png/PngFiles.h"
#include "foundation/TVXiostream.h"
#include "rip/PicDB.h"
#include "support/read_result.h"
#include "support/saved_file.h"
#include "support/test_env.h"
#include "support/tool_run.h"

namespace {

namespace fs = std::filesystem;

// Two flat halves: strokes run down beside the edge between them.
bool WriteHalves(const fs::path& path) {
  canvas* c = NewPicture(60, 80, path.c_str(), 0xFF202020u, false);
  if (c == nullptr) return false;
  std::vector<uint32_t> row(80, 0xFFE0E0E0u);
  for (int y = 0; y < 60; ++y) WritePictureRow(colour_plane_of(c), y, 40, 40, row.data());
  const bool written = bwtest::SaveDocument(c, write_png_file, false, false) == 0;
  release_picture(c);
  return written;
}

TEST(ApcliPlan, TracesTheShippedSeedsTheSameEveryRun) {
  const fs::path dir = bwtest::FreshDir("apcli_plan");
  ASSERT_TRUE(WriteHalves(dir / "halves.png"));
  const std::string src = bwtest::shell_quoted((dir / "halves.png").string());
  const std::string out = bwtest::shell_quoted((dir / "strokes.png").string());
  const bwtest::ToolRun first = bwtest::run_tool("apcli", "plan " + src + " --json --out " + out);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out.rfind("{\"strokes\": 256, ", 0), 0u) << first.out;
  EXPECT_TRUE(fs::exists(dir / "strokes.png"));
  const bwtest::ToolRun again = bwtest::run_tool("apcli", "plan " + src + " --json");
  EXPECT_EQ(again.out, first.out);

  const bwtest::ToolRun bad = bwtest::run_tool("apcli", "plan " + out + "x");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("apcli: "), std::string::npos);
  EXPECT_NE(bad.err.find("not a PNG picture"), std::string::npos) << bad.err;
  const bwtest::ToolRun number = bwtest::run_tool("apcli", "plan " + src + " --size lots");
  EXPECT_EQ(number.status, 2);
  EXPECT_NE(number.err.find("apcli: lots: not a number"), std::string::npos) << number.err;
}

// A flat picture of one colour.
bool WriteFlat(const fs::path& path, uint32_t colour) {
  canvas* c = NewPicture(20, 30, path.c_str(), colour, false);
  if (c == nullptr) return false;
  const bool written = bwtest::SaveDocument(c, write_png_file, false, false) == 0;
  release_picture(c);
  return written;
}

uint32_t FirstPixel(const fs::path& path) {
  const std::string bytes = bwtest::ReadFileBytes(path);
  TVXstrstream s(const_cast<char*>(bytes.data()), int32_t(bytes.size()), TVXiostream::kRead);
  canvas* c = bwtest::ShownOnFailure(read_png_file(s, path.c_str(), false, false, false, false));
  if (c == nullptr) return 0;
  const uint32_t pixel = GetPicturePixel(colour_plane_of(c), 0, 0) & 0x00FFFFFFu;
  release_picture(c);
  return pixel;
}

// Full weights take the source's colours; the dialog's defaults keep the
// picture as it was; weights out of range are a usage error.
TEST(ApcliMatch, MovesThePictureTowardsTheSourcesColours) {
  const fs::path dir = bwtest::FreshDir("apcli_match");
  ASSERT_TRUE(WriteFlat(dir / "dark.png", 0xFF203040u));
  ASSERT_TRUE(WriteFlat(dir / "bright.png", 0xFFE0C0A0u));
  const std::string dark = bwtest::shell_quoted((dir / "dark.png").string());
  const std::string bright = bwtest::shell_quoted((dir / "bright.png").string());
  const std::string out = bwtest::shell_quoted((dir / "out.png").string());
  const bwtest::ToolRun full = bwtest::run_tool(
      "apcli", "match " + dark + " " + bright + " --weights 1,0,1,0,1 --out " + out);
  ASSERT_EQ(full.status, 0) << full.err;
  const uint32_t matched = FirstPixel(dir / "out.png");
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(int((matched >> shift) & 0xFF), int((0xE0C0A0u >> shift) & 0xFF), 4) << shift;

  const bwtest::ToolRun neutral =
      bwtest::run_tool("apcli", "match " + dark + " " + bright + " --out " + out);
  ASSERT_EQ(neutral.status, 0) << neutral.err;
  const uint32_t kept = FirstPixel(dir / "out.png");
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(int((kept >> shift) & 0xFF), int((0x203040u >> shift) & 0xFF), 4) << shift;

  const bwtest::ToolRun bad = bwtest::run_tool(
      "apcli", "match " + dark + " " + bright + " --weights 2,0,0,0,1 --out " + out);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("apcli: 2,0,0,0,1: "), std::string::npos) << bad.err;
}

}  // namespace
