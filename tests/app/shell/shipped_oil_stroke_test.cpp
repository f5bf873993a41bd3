// The shipped digital-oil variant at mouse-like input (pressure 0.6 to 1.0,
// no tilt), played by the built program: whatever way the stroke runs, it
// paints about the brush's diameter across and leaves no gap between its
// stamps along the middle.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace fs = std::filesystem;

namespace shipped_oil_stroke_test {
namespace {

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

constexpr int kWidth = 400, kHeight = 400;

struct Line {
  const char* name;
  double x0, y0, x1, y1;
};
// Each on a document of its own, so that no stroke crosses another.
constexpr Line kLines[] = {
    {"left to right", 40, 200, 360, 200},
    {"right to left", 360, 200, 40, 200},
    {"downwards", 200, 40, 200, 360},
    {"slanted", 40, 120, 360, 250},
};

std::string Script() {
  std::string text;
  char line[160];
  int n = 0;
  for (const Line& l : kLines) {
    text += "new width " + std::to_string(kWidth) + " height " + std::to_string(kHeight) +
            " resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 "
            "paper_color red 255 green 255 blue 255\n"
            "variant \"Brushwerk Brushes\" \"Oils\" \"Oil Filbert\"\n"
            "color red 20 green 20 blue 20\n"
            "stroke_start\n";
    const double d = std::hypot(l.x1 - l.x0, l.y1 - l.y0);
    const int points = int(d / 3.0);
    for (int k = 0; k <= points; ++k) {
      const double f = double(k) / points;
      // Whole pixels, as a mouse reports them.
      std::snprintf(line, sizeof line, "pnt x %.2f y %.2f time %d prs %.2f tlt 0.00 brg 0.00\n",
                    std::round(l.x0 + (l.x1 - l.x0) * f), std::round(l.y0 + (l.y1 - l.y0) * f),
                    8 * k, 0.6 + 0.4 * std::sin(f * 3.1415927));
      text += line;
    }
    text += "stroke_end\ndrop_all\nsave_as \"" + std::to_string(n++) + ".png\" type 3 flags 0\n";
  }
  return text;
}

// The picture's grey levels, empty when it does not read.
std::vector<uint8_t> Grey(const fs::path& file) {
  const std::string png = bwtest::ReadFileBytes(file);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  if (image.width != unsigned(kWidth) || image.height != unsigned(kHeight) ||
      !png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  return grey;
}

TEST(ShippedOilStroke, MouseStrokePaintsItsDiameterWithoutGapsInEveryDirection) {
  const fs::path folder = bwtest::FreshDir("shipped_oil_stroke");
  bwtest::WriteFileBytes(folder / "script.txt", Script());
  const std::string command = "cd " + Quoted(folder.string()) + " && ASAN_OPTIONS=detect_leaks=0 " +
                              Quoted(bwtest::BrushwerkProgram().string()) + " --headless --home " +
                              Quoted((folder / "home").string()) +
                              " --script script.txt --quit-when-idle >out.txt 2>&1";
  const int status = std::system(command.c_str());
  const std::string output = bwtest::ReadFileBytes(folder / "out.txt");
  ASSERT_EQ(status, 0) << output;
  for (size_t n = 0; n < std::size(kLines); ++n) {
    const Line& l = kLines[n];
    SCOPED_TRACE(l.name);
    const std::vector<uint8_t> grey = Grey(folder / (std::to_string(n) + ".png"));
    ASSERT_FALSE(grey.empty()) << output;
    const auto painted = [&](double x, double y) {
      const int ix = int(std::lround(x)), iy = int(std::lround(y));
      return ix >= 0 && iy >= 0 && ix < kWidth && iy < kHeight &&
             grey[size_t(iy) * kWidth + size_t(ix)] < 200;
    };
    const double d = std::hypot(l.x1 - l.x0, l.y1 - l.y0);
    const double ux = (l.x1 - l.x0) / d, uy = (l.y1 - l.y0) / d;
    // Away from the stroke's ends: every pixel along the middle is paint,
    // and across it the paint reaches about the radius (12) either side.
    for (double s = 0.2 * d; s <= 0.8 * d; s += 1.0) {
      const double cx = l.x0 + ux * s, cy = l.y0 + uy * s;
      ASSERT_TRUE(painted(cx, cy)) << "a gap at " << cx << ", " << cy;
      double across = 0.0;
      for (double t = -20.0; t <= 20.0; t += 0.5)
        if (painted(cx - uy * t, cy + ux * t)) across += 0.5;
      ASSERT_GE(across, 18.0) << "at " << cx << ", " << cy;
      ASSERT_LE(across, 30.0) << "at " << cx << ", " << cy;
    }
  }
}

}  // namespace
}  // namespace shipped_oil_stroke_test
