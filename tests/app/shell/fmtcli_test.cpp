// The fmtcli program as a user runs it: its command line, exit status and
// what it leaves on disk.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/document/model/PictureCreation.h"
#include "app/formats/png/PngFiles.h"
#include "support/saved_file.h"
#include "support/test_env.h"
#include "support/tool_run.h"

namespace {

namespace fs = std::filesystem;

using bwtest::ToolRun;

std::string quoted(const std::string& s) {
  return bwtest::shell_quoted(s);
}

ToolRun fmtcli(const std::string& arguments) {
  return bwtest::run_tool("fmtcli", arguments);
}

TEST(Fmtcli, HelpAndVersionAnswerOnStandardOutput) {
  const ToolRun help = fmtcli("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: fmtcli open FILE", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("png"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
  const ToolRun version = fmtcli("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("fmtcli (Brushwerk) ", 0), 0u) << version.out;
  EXPECT_EQ(version.out.back(), '\n');
  // A wrong command line still gets the usage on stderr and status 2.
  const ToolRun wrong = fmtcli("--no-such-option");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_NE(wrong.err.find("usage:"), std::string::npos);
}

// Converting a file onto itself, under its own name or another one, is
// refused and leaves it as it was.
TEST(Fmtcli, ConvertRefusesToWriteOverItsInput) {
  const fs::path dir = bwtest::FreshDir("fmtcli_same");
  const fs::path in = dir / "in.png";
  canvas* c = NewPicture(4, 3, in.c_str(), 0xFF336699u, false);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(bwtest::SaveDocument(c, write_png_file, false, false), 0);
  release_picture(c);
  const std::string before = bwtest::ReadFileBytes(in);
  fs::create_symlink("in.png", dir / "alias.tif");
  for (const fs::path& out : {in, dir / "alias.tif", dir / "." / "in.png"}) {
    SCOPED_TRACE(out);
    const ToolRun run =
        fmtcli("convert " + quoted(in.string()) + " " + quoted(out.string()) + " --format tiff");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "fmtcli: " + out.string() + ": the output is the input file\n");
    EXPECT_EQ(bwtest::ReadFileBytes(in), before);
  }
  EXPECT_TRUE(fs::is_symlink(dir / "alias.tif"));
  // Another name converts.
  const ToolRun run = fmtcli("convert " + quoted(in.string()) + " " +
                             quoted((dir / "out.tif").string()) + " --format tiff");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "out.tif"));
}

}  // namespace
