// The textcli program as a user runs it: the record it prints and the
// picture it draws.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/document/model/Picture.h"
#include "app/formats/png/PngFiles.h"
#include "foundation/TVXiostream.h"
#include "platform/os/fonts.h"
#include "rip/PicDB.h"
#include "support/file_size_limit.h"
#include "support/read_result.h"
#include "support/test_env.h"
#include "support/tool_run.h"

namespace textcli_test {
namespace {

namespace fs = std::filesystem;

using bwtest::ToolRun;

std::string quoted(const std::string& s) {
  return bwtest::shell_quoted(s);
}

ToolRun textcli(const std::string& arguments) {
  return bwtest::run_tool("textcli", arguments);
}

bool HaveSans() {
  return bw::platform::OpenFontFace("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0) >= 0;
}

TEST(Textcli, PrintsTheRecordInHex) {
  if (!HaveSans()) GTEST_SKIP() << "no DejaVu Sans";
  const ToolRun run = textcli("record --text Hi --font 'DejaVu Sans'");
  ASSERT_EQ(run.status, 0) << run.err;
  // Version 4, 153 bytes, 2 bytes of text, 11 of font name.
  EXPECT_EQ(run.out.rfind("00 04 00 99 00 02 00 0b", 0), 0u) << run.out;
  size_t bytes = 0;
  for (char c : run.out) bytes += c == ' ' || c == '\n' ? 1 : 0;
  EXPECT_EQ(bytes, 153u);
}

TEST(Textcli, RendersTheTextIntoAPicture) {
  if (!HaveSans()) GTEST_SKIP() << "no DejaVu Sans";
  const fs::path out = bwtest::FreshDir("textcli_render") / "text.png";
  const ToolRun run = textcli("render " + quoted(out.string()) +
                              " --text 'Hello' --size 40 --colour ff0000 --width 200 --height 80");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string bytes = bwtest::ReadFileBytes(out);
  TVXstrstream s(const_cast<char*>(bytes.data()), int32_t(bytes.size()), TVXiostream::kRead);
  canvas* c = bwtest::ShownOnFailure(read_png_file(s, out.c_str(), false, false, false, false));
  ASSERT_NE(c, nullptr);
  int red = 0;
  for (int16_t y = 0; y < 80; ++y)
    for (int16_t x = 0; x < 200; ++x)
      red += (GetPicturePixel(colour_plane_of(c), y, x) & 0x00FFFFFFu) == 0x00FF0000u ? 1 : 0;
  EXPECT_GT(red, 50);
  release_picture(c);
}

// A picture that cannot be written whole leaves the file it would have
// replaced (a full disk here is a file-size limit).
TEST(Textcli, ARenderThatCannotBeWrittenKeepsThePreviousFile) {
  if (!HaveSans()) GTEST_SKIP() << "no DejaVu Sans";
  const fs::path out = bwtest::FreshDir("textcli_full") / "text.png";
  bwtest::WriteFileBytes(out, "previous");
  ToolRun run;
  {
    const bwtest::FileSizeLimit limit(200);
    run = textcli("render " + quoted(out.string()) + " --text 'Hello' --size 40 --width 200");
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(bwtest::ReadFileBytes(out), "previous");
  EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), {}), 1);
}

TEST(Textcli, RefusesAWrongCommandLine) {
  for (const char* args : {"", "paint", "render", "record --size"}) {
    const ToolRun run = textcli(args);
    EXPECT_EQ(run.status, 2) << args;
    EXPECT_NE(run.err.find("usage:"), std::string::npos) << args;
  }
}

}  // namespace
}  // namespace textcli_test
