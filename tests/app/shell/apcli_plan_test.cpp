// apcli's plan command as a user runs it: the smart strokes traced over a
// picture from the shipped seed positions, the same on every run, and the
// errors of a file that is no picture and of a bad number.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/PictureCreation.h"
#include "app/formats/png/PngFiles.h"
#include "rip/PicDB.h"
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

}  // namespace
