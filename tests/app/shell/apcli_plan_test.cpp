// apcli as a user runs it. plan: the smart strokes traced over a picture
// from the shipped seed positions, the same on every run, and the errors of
// a file that is no picture and of a bad number. match, paint and
// underpaint: the pictures they write and their errors.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>

#include <algorithm>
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

// The picture's colours (0xRRGGBB) as the PNG library reads the file.
std::vector<uint32_t> Pixels(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint32_t> out;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return out;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) return out;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    out.push_back(uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]);
  return out;
}

// A run over a picture file, as the palette's Play runs it: copying the
// source gives the picture back; random strokes paint the source's colours
// over the white paper; a file that is not there and a mode of no name are
// errors that write nothing.
TEST(ApcliPaint, RunsOverAPictureFileAndWritesThePainting) {
  const fs::path dir = bwtest::FreshDir("apcli_paint");
  const fs::path src_path = dir / "halves.png";
  // Written by the PNG library itself: two halves, blue and orange.
  std::vector<uint8_t> rgb(12 * 16 * 3);
  for (size_t i = 0; i < 12 * 16; ++i) {
    const uint32_t colour = i % 16 < 8 ? 0x2040C0u : 0xE0A020u;
    for (size_t k = 0; k < 3; ++k) rgb[3 * i + k] = uint8_t(colour >> (16 - 8 * k));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 16;
  image.height = 12;
  image.format = PNG_FORMAT_RGB;
  ASSERT_NE(png_image_write_to_file(&image, src_path.c_str(), 0, rgb.data(), 0, nullptr), 0);
  const std::vector<uint32_t> source = Pixels(src_path);
  ASSERT_EQ(source.size(), 12u * 16u);
  const std::string src = bwtest::shell_quoted(src_path.string());
  const std::string out = bwtest::shell_quoted((dir / "out.png").string());

  const bwtest::ToolRun copy =
      bwtest::run_tool("apcli", "paint " + src + " --mode copy --json --out " + out);
  ASSERT_EQ(copy.status, 0) << copy.err;
  EXPECT_NE(copy.out.find("\"mode\": \"copy\""), std::string::npos) << copy.out;
  EXPECT_EQ(Pixels(dir / "out.png"), source);

  const bwtest::ToolRun random =
      bwtest::run_tool("apcli", "paint " + src + " --out " + out + " --mode random --style 1");
  ASSERT_EQ(random.status, 0) << random.err;
  const std::vector<uint32_t> painted = Pixels(dir / "out.png");
  ASSERT_EQ(painted.size(), source.size());
  EXPECT_NE(painted, source);
  EXPECT_NE(
      std::count_if(painted.begin(), painted.end(), [](uint32_t p) { return p != 0xFFFFFFu; }), 0);

  fs::remove(dir / "out.png");
  const bwtest::ToolRun missing = bwtest::run_tool("apcli", "paint " + src + "x --out " + out);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("apcli: " + (dir / "halves.pngx").string() + ": no such file"),
            std::string::npos)
      << missing.err;
  const bwtest::ToolRun mode =
      bwtest::run_tool("apcli", "paint " + src + " --mode oil --out " + out);
  EXPECT_EQ(mode.status, 2);
  EXPECT_NE(mode.err.find("apcli: oil: not a stroke mode"), std::string::npos) << mode.err;
  EXPECT_FALSE(fs::exists(dir / "out.png"));
}

// A picture of graded colours, written by the PNG library itself.
bool WriteGraded(const fs::path& path, uint32_t w, uint32_t h) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
      p[0] = uint8_t(40 + x * 4);
      p[1] = uint8_t(30 + y * 5);
      p[2] = uint8_t((x * 7 + y * 3) % 200);
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// The underpainting of a run's clone source, as the run copies it back: no
// settings give the picture back, brightness lightens every pixel, the
// edge fades the corners to the white paper and keeps the middle, the
// smart blur paints the same at one thread and at three; a bad value or
// file is an error that writes nothing.
TEST(ApcliUnderpaint, UnderpaintsTheClonesSourceAndWritesIt) {
  const fs::path dir = bwtest::FreshDir("apcli_underpaint");
  ASSERT_TRUE(WriteGraded(dir / "graded.png", 40, 30));
  const std::vector<uint32_t> source = Pixels(dir / "graded.png");
  ASSERT_EQ(source.size(), 40u * 30u);
  const std::string src = bwtest::shell_quoted((dir / "graded.png").string());
  const fs::path out_path = dir / "out.png";
  const std::string out = bwtest::shell_quoted(out_path.string());
  auto underpaint = [&](const std::string& options) {
    const bwtest::ToolRun run = bwtest::run_tool("apcli", "underpaint " + src + " " + options);
    EXPECT_EQ(run.status, 0) << options << ": " << run.err;
    return Pixels(out_path);
  };
  auto channel = [](uint32_t p, int c) { return int(p >> (16 - 8 * c) & 0xFF); };

  EXPECT_EQ(underpaint("--out " + out), source);

  const std::vector<uint32_t> bright = underpaint("--bc 80,50 --out " + out);
  ASSERT_EQ(bright.size(), source.size());
  int lighter = 0;
  for (size_t i = 0; i < source.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      EXPECT_GE(channel(bright[i], c), channel(source[i], c)) << i;
      lighter += channel(bright[i], c) > channel(source[i], c);
    }
  EXPECT_GT(lighter, int(source.size()));

  const std::vector<uint32_t> edged = underpaint("--edge rectangular,0.5 --out " + out);
  ASSERT_EQ(edged.size(), source.size());
  EXPECT_EQ(edged[0], 0xFFFFFFu);
  EXPECT_EQ(edged.back(), 0xFFFFFFu);
  const size_t middle = 15 * 40 + 20;
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(channel(edged[middle], c), channel(source[middle], c), 1) << c;

  const std::vector<uint32_t> one = underpaint("--smart-blur 0.5 --threads 1 --out " + out);
  EXPECT_NE(one, source);
  EXPECT_EQ(underpaint("--smart-blur 0.5 --threads 3 --out " + out), one);

  fs::remove(out_path);
  const struct {
    std::string options;
    int status;
    std::string said;
  } errors[] = {
      {"--edge square,1", 2, "apcli: square,1: not an edge"},
      {"--edge oval,2", 2, "apcli: oval,2: not an edge"},
      {"--bc 120,50", 2, "apcli: 120,50: not two numbers"},
      {"--hue 3", 2, "apcli: 3: not a number from -1 to 1"},
      {"--scheme 8", 2, "apcli: 8: not a number from 0 to 7"},
      {"--threads 0", 2, "apcli: 0: not a number from 1 to"},
  };
  for (const auto& e : errors) {
    const bwtest::ToolRun run =
        bwtest::run_tool("apcli", "underpaint " + src + " " + e.options + " --out " + out);
    EXPECT_EQ(run.status, e.status) << e.options;
    EXPECT_NE(run.err.find(e.said), std::string::npos) << e.options << ": " << run.err;
  }
  const bwtest::ToolRun missing = bwtest::run_tool(
      "apcli", "underpaint " + bwtest::shell_quoted((dir / "none.png").string()) + " --out " + out);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("apcli: " + (dir / "none.png").string() + ": no such file"),
            std::string::npos)
      << missing.err;
  EXPECT_FALSE(fs::exists(out_path));
}

}  // namespace
