// The shipped image hose paints with a nozzle of the shipped nozzle
// library: the built program plays a script that chooses both and strokes
// across a page, and the page is no longer blank.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/test_env.h"

namespace image_hose_test {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Page(bool stroke, const char* file) {
  std::ostringstream out;
  out << "new width 200 height 120 resolution 72.00000 width_unit 1 height_unit 1 "
         "resolution_unit 1 paper_color red 255 green 255 blue 255\n";
  out << "variant \"Brushwerk Brushes\" \"Image Brushes\" \"Image Hose\"\n";
  out << "nozzle_change \"Brushwerk Nozzles.nzl\" \"Soft Dots\"\n";
  if (stroke) {
    out << "stroke_start\n";
    for (int i = 0; i < 30; ++i) {
      char line[128];
      std::snprintf(line, sizeof line, "pnt x %.2f y 60.00 time %d prs 0.80 tlt 0.30 brg 0.30\n",
                    20.0 + 5.0 * i, 8 * i);
      out << line;
    }
    out << "stroke_end\n";
  }
  out << "save_as \"" << file << "\" type 3 flags 0\n";
  return out.str();
}

TEST(ImageHose, TheShippedHosePaintsWithAShippedNozzle) {
  const fs::path folder = bwtest::FreshDir("image_hose");
  bwtest::WriteFileBytes(folder / "script.txt", Page(false, "blank.png") + Page(true, "hose.png"));
  const std::string command = "cd " + Quoted(folder.string()) + " && ASAN_OPTIONS=detect_leaks=0 " +
                              Quoted(bwtest::BrushwerkProgram().string()) + " --headless --home " +
                              Quoted((folder / "home").string()) +
                              " --script script.txt --quit-when-idle >out.txt 2>&1";
  const int status = std::system(command.c_str());
  const std::string output = bwtest::ReadFileBytes(folder / "out.txt");
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("alerts logged 0"), std::string::npos) << output;
  ASSERT_TRUE(fs::exists(folder / "blank.png")) << output;
  ASSERT_TRUE(fs::exists(folder / "hose.png")) << output;
  EXPECT_NE(bwtest::ReadFileBytes(folder / "blank.png"),
            bwtest::ReadFileBytes(folder / "hose.png"));
}

}  // namespace
}  // namespace image_hose_test
