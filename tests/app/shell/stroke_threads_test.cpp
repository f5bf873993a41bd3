// Strokes of the painting paths that share their work among threads, played
// by the built program at 1, 2, 4 and 15 painting threads: the saved
// pictures are the same bytes, an undone stroke's included. The strokes
// cross one another, so that the later paths (the wet layer, the depth
// plane, the blender's smudge) start from what the earlier ones left.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace fs = std::filesystem;

namespace stroke_threads_test {
namespace {

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

constexpr int kWidth = 640, kHeight = 400;

// The variants, in the order they paint, how many strokes each, of how
// many points and pixels long, and what follows the pass.
struct Pass {
  const char* category;
  const char* variant;
  int strokes, points;
  double length;
  const char* after;
};
constexpr Pass kPasses[] = {
    // Dabs kept in runs, painted behind the placing, whose painters make
    // the stroke's undo copies: the last stroke is undone, which puts back
    // the earlier strokes' pixels under it from those copies.
    {"Pens", "Soft Marker", 6, 120, 580.0, "undo\n"},
    // Bristle points of many segments each.
    {"Acrylics", "Flat Acrylic", 1, 40, 160.0, ""},
    // The wet layer, dried into the picture before other brushes paint.
    {"Watercolour", "Wash Round", 1, 40, 300.0,
     "dry_water_color_layer\ndrop_all\nfloating_select \"\"\n"},
    // The depth plane.
    {"Impasto", "Impasto Round", 2, 60, 580.0, ""},
    // Smudging: each dab reads what the dabs before it left.
    {"Palette Knives", "Palette Knife", 2, 60, 580.0, ""},
};

std::string Script() {
  std::string text = "new width " + std::to_string(kWidth) + " height " + std::to_string(kHeight) +
                     " resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 "
                     "paper_color red 250 green 246 blue 236\n"
                     "start_random 1234567 7654321\n";
  char line[160];
  int stroke = 0;
  for (const Pass& pass : kPasses) {
    std::snprintf(line, sizeof line, "variant \"Brushwerk Brushes\" \"%s\" \"%s\"\n", pass.category,
                  pass.variant);
    text += line;
    std::snprintf(line, sizeof line, "color red %d green %d blue %d\n", 40 + 37 * stroke % 200,
                  90 + 53 * stroke % 150, 200 - 29 * stroke % 180);
    text += line;
    for (int s = 0; s < pass.strokes; ++s, ++stroke) {
      text += "stroke_start\n";
      const int points = pass.points;
      // Rows across the page, each pass a little lower and slanted, so that
      // the passes cross.
      const double y0 = 60.0 + 47.0 * (stroke % 7);
      for (int k = 0; k < points; ++k) {
        const double f = double(k) / (points - 1);
        const double x = 30.0 + pass.length * f;
        const double y = y0 + 40.0 * std::sin(f * 6.2831853 + stroke) + 30.0 * f * (stroke % 3);
        const double pressure = 0.3 + 0.65 * std::sin(f * 3.1415927);
        std::snprintf(line, sizeof line, "pnt x %.2f y %.2f time %d prs %.2f tlt %.2f brg 0.30\n",
                      x, y, stroke * 1000 + k * 8, pressure, 0.2 + 0.4 * f);
        text += line;
      }
      text += "stroke_end\n";
    }
    text += pass.after;
  }
  text += "save_as \"strokes.png\" type 3 flags 0\n";
  return text;
}

struct Played {
  std::string png;     // the saved file's bytes
  std::string output;  // what the program printed
  bool ok = false;
};

Played Play(const fs::path& folder, int threads) {
  Played played;
  bwtest::WriteFileBytes(folder / "strokes.txt", Script());
  // The child's leak check stays off: its leaks are its own tests' business.
  const std::string command =
      "cd " + Quoted(folder.string()) +
      " && ASAN_OPTIONS=detect_leaks=0 OMP_NUM_THREADS=" + std::to_string(threads) + " " +
      Quoted(bwtest::BrushwerkProgram().string()) + " --headless --home " +
      Quoted((folder / "home").string()) + " --script strokes.txt --quit-when-idle >out.txt 2>&1";
  const int status = std::system(command.c_str());
  played.output = bwtest::ReadFileBytes(folder / "out.txt");
  played.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
              played.output.find("alerts logged 0") != std::string::npos;
  if (fs::exists(folder / "strokes.png"))
    played.png = bwtest::ReadFileBytes(folder / "strokes.png");
  return played;
}

// The share of the picture's pixels away from the paper.
double PaintedShare(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return 0.0;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return 0.0;
  }
  size_t painted = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    if (std::abs(rgb[i] - 250) + std::abs(rgb[i + 1] - 246) + std::abs(rgb[i + 2] - 236) > 30)
      ++painted;
  return double(painted) / double(rgb.size() / 3);
}

TEST(StrokeThreads, EveryPathPaintsTheSameBytesAtOneTwoFourAndFifteenThreads) {
  constexpr int kThreads[] = {1, 2, 4, 15};
  std::vector<fs::path> folders;
  for (int threads : kThreads)
    folders.push_back(bwtest::FreshDir("stroke_threads_" + std::to_string(threads)));
  // Each run is a process of its own: they play side by side.
  std::vector<std::future<Played>> runs;
  for (size_t i = 1; i < folders.size(); ++i)
    runs.push_back(std::async(std::launch::async, Play, folders[i], kThreads[i]));
  const Played one = Play(folders[0], 1);
  ASSERT_TRUE(one.ok) << one.output;
  ASSERT_FALSE(one.png.empty()) << one.output;
  EXPECT_GT(PaintedShare(one.png), 0.15);
  for (size_t i = 1; i < folders.size(); ++i) {
    const Played many = runs[i - 1].get();
    ASSERT_TRUE(many.ok) << kThreads[i] << " threads: " << many.output;
    EXPECT_TRUE(many.png == one.png) << kThreads[i] << " threads paint other bytes than one";
  }
  std::error_code ec;
  for (const fs::path& folder : folders) fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace stroke_threads_test
