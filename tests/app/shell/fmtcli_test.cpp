// The fmtcli program as a user runs it: its command line, exit status and
// what it leaves on disk.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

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

// A 3 x 4 picture written as a PNG file.
bool WriteSmallPng(const fs::path& path) {
  canvas* c = NewPicture(4, 3, path.c_str(), 0xFF336699u, false);
  if (c == nullptr) return false;
  const bool written = bwtest::SaveDocument(c, write_png_file, false, false) == 0;
  release_picture(c);
  return written;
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
  ASSERT_TRUE(WriteSmallPng(in));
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

// Without --format the output's name says what to write; a name no writer
// claims is a usage error that says so.
TEST(Fmtcli, ConvertTakesTheFormatFromTheOutputsName) {
  const fs::path dir = bwtest::FreshDir("fmtcli_by_name");
  const fs::path in = dir / "in.png";
  ASSERT_TRUE(WriteSmallPng(in));
  const ToolRun tiff =
      fmtcli("convert " + quoted(in.string()) + " " + quoted((dir / "b.tif").string()));
  EXPECT_EQ(tiff.status, 0) << tiff.err;
  const std::string bytes = bwtest::ReadFileBytes(dir / "b.tif");
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_TRUE(bytes.compare(0, 4, "MM\0*", 4) == 0 || bytes.compare(0, 4, "II*\0", 4) == 0);
  const ToolRun unknown =
      fmtcli("convert " + quoted(in.string()) + " " + quoted((dir / "b.xyz").string()));
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("b.xyz: no writer"), std::string::npos) << unknown.err;
  EXPECT_FALSE(fs::exists(dir / "b.xyz"));
}

// An EPS file takes its PostScript from the application's string tables
// and its plates from the shipped separations, which the tool opens itself.
TEST(Fmtcli, ConvertWritesAnEpsSetWithItsPlates) {
  const fs::path dir = bwtest::FreshDir("fmtcli_eps");
  const fs::path in = dir / "in.png";
  ASSERT_TRUE(WriteSmallPng(in));
  const ToolRun eps =
      fmtcli("convert " + quoted(in.string()) + " " + quoted((dir / "b.eps").string()));
  EXPECT_EQ(eps.status, 0) << eps.err;
  EXPECT_EQ(bwtest::ReadFileBytes(dir / "b.eps").rfind("%!PS-Adobe-3.0 EPSF-3.0\r", 0), 0u);
  for (const char* plate : {"b.eps.C", "b.eps.M", "b.eps.Y", "b.eps.K"})
    EXPECT_TRUE(fs::exists(dir / plate)) << plate;
}

// The RGBA pixels of a PNG file; empty when it cannot be read.
std::vector<uint8_t> PngPixels(const fs::path& path) {
  const std::string bytes = bwtest::ReadFileBytes(path);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  return rgba;
}

// A watercolour wash played from a script shows in the picture the program
// saves, and the tool merges the saved native file's layers to the same
// pixels (a wash is laid over by dye, which needs the pigment tables).
TEST(Fmtcli, AWatercolourWashMergesAsTheProgramSavedIt) {
  const fs::path dir = bwtest::FreshDir("fmtcli_wash");
  std::string script =
      "new width 160 height 120 resolution 72.00000 width_unit 1 height_unit 1 "
      "resolution_unit 1 paper_color red 255 green 255 blue 255\n"
      "start_random 1234567 7654321\n"
      "variant \"Brushwerk Brushes\" \"Watercolour\" \"Wash Round\"\n"
      "color red 200 green 40 blue 40\n"
      "stroke_start\n";
  // Recorded points are in the watercolour layer's coordinates, 50 pixels
  // past the canvas's corner.
  for (int x = 80; x <= 180; x += 4)
    script += "pnt x " + std::to_string(x) + ".00 y 110.00 time " + std::to_string(x) +
              " prs 0.80 tlt 0.20 brg 0.30\n";
  script +=
      "stroke_end\n"
      "save_as \"wash.rif\" type 1 flags 0\n"
      "save_as \"wash.png\" type 3 flags 0\n";
  bwtest::WriteFileBytes(dir / "wash.txt", script);
  const std::string played = bwtest::command_output(
      "cd " + quoted(dir.string()) + " && ASAN_OPTIONS=detect_leaks=0 " +
      quoted(bwtest::BrushwerkProgram().string()) + " --headless --home " +
      quoted((dir / "home").string()) + " --script wash.txt --quit-when-idle 2>&1");
  ASSERT_NE(played.find("saved 2; alerts logged 0"), std::string::npos) << played;
  const std::vector<uint8_t> saved = PngPixels(dir / "wash.png");
  ASSERT_EQ(saved.size(), size_t(160 * 120 * 4));
  size_t washed = 0;
  for (size_t i = 0; i < saved.size(); i += 4)
    if (saved[i + 1] < 200) ++washed;
  EXPECT_GT(washed, 1000u) << "the wash does not show in the saved picture";

  const ToolRun merged = fmtcli("convert " + quoted((dir / "wash.rif").string()) + " " +
                                quoted((dir / "merged.png").string()));
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_TRUE(PngPixels(dir / "merged.png") == saved)
      << "the tool's merge of the native file is not the program's picture";
}

// A movie written by hand: two grey frames of 3 x 2, little-endian.
TEST(Fmtcli, AMovieOpensAndConvertsToAnAnimatedGif) {
  const fs::path dir = bwtest::FreshDir("fmtcli_movie");
  const fs::path movie = dir / "two.frm";
  std::string bytes = {2, 0, 0, 0, 2, 0, 3, 0, '\xFF', '\xFF', 4, 0, 20, 0, 0, 0, 6, 0, 0, 0};
  bytes += std::string(6, '\x20') + std::string(6, '\xE0');
  std::ofstream(movie, std::ios::binary) << bytes;
  const ToolRun opened = fmtcli("open " + quoted(movie.string()) + " --json");
  EXPECT_EQ(opened.status, 0) << opened.err;
  const fs::path gif = dir / "two.gif";
  const ToolRun animated =
      fmtcli("convert " + quoted(movie.string()) + " " + quoted(gif.string()) + " --animated");
  ASSERT_EQ(animated.status, 0) << animated.err;
  const std::string written = bwtest::ReadFileBytes(gif);
  ASSERT_GE(written.size(), 6u);
  EXPECT_EQ(written.substr(0, 6), "GIF89a");
  // The movie is left as it was: nothing was painted.
  EXPECT_EQ(bwtest::ReadFileBytes(movie), bytes);
  if (std::system("command -v identify >/dev/null 2>&1") == 0) {
    const std::string frames = bwtest::command_output("identify " + quoted(gif.string()));
    EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), 2) << frames;
  }
  // Only a movie has frames to animate.
  const fs::path png = dir / "still.png";
  ASSERT_TRUE(WriteSmallPng(png));
  const ToolRun still = fmtcli("convert " + quoted(png.string()) + " " +
                               quoted((dir / "still.gif").string()) + " --animated");
  EXPECT_EQ(still.status, 2);
  EXPECT_FALSE(fs::exists(dir / "still.gif"));
}

// Every program a user or a test runs answers --help with its usage and
// --version with the product's version, both with status 0.
TEST(CommandLineTools, EveryProgramAnswersHelpAndVersion) {
  for (const char* program :
       {"brushwerk", "fmtcli", "textcli", "printcli", "rifdump", "scripttool", "uilab", "xprobe"}) {
    SCOPED_TRACE(program);
    if (!fs::exists(bwtest::BrushwerkProgram().parent_path() / program)) {
      ADD_FAILURE() << program << " is not built";
      continue;
    }
    const ToolRun help = bwtest::run_tool(program, "--help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_NE(help.out.find("usage: "), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    const ToolRun version = bwtest::run_tool(program, "--version");
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_TRUE(std::regex_search(version.out, std::regex("Brushwerk\\)? [0-9]+\\.[0-9]+")))
        << version.out;
  }
}

// The manual pages name every option their program's command line takes.
TEST(CommandLineTools, TheManualPagesNameEveryOption) {
  struct Page {
    const char* page;
    const char* parser;
  };
  for (const Page& p : {Page{"man/brushwerk.1", "app/shell/HeadlessRunner.cpp"},
                        Page{"man/fmtcli.1", "tools/fmtcli/fmtcli.cpp"}}) {
    SCOPED_TRACE(p.page);
    std::string page = bwtest::ReadFileBytes(bwtest::SourceDir() / p.page);
    ASSERT_FALSE(page.empty());
    // roff writes a hyphen of an option as "\-".
    for (size_t at; (at = page.find("\\-")) != std::string::npos;) page.erase(at, 1);
    const std::string source = bwtest::ReadFileBytes(bwtest::SourceDir() / p.parser);
    const std::regex option("== \"(--[a-z][a-z-]*)\"");
    std::set<std::string> options;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), option);
         it != std::sregex_iterator(); ++it)
      options.insert((*it)[1]);
    EXPECT_GT(options.size(), 4u);
    for (const std::string& o : options) EXPECT_NE(page.find(o), std::string::npos) << o;
  }
}

}  // namespace
