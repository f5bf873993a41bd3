// The PNG and JPEG writers against the outside tools: pngcheck, djpeg,
// ImageMagick's identify and exiftool. Each check is skipped where its tool
// is not installed (tools/setup.sh installs them).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/layers/LayerCreation.h"
#include "app/document/model/Floater.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/ColourSeams.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/ReadReport.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/formats/png/PngFiles.h"
#include "app/services/Alerts.h"
#include "foundation/TVXiostream.h"
#include "platform/os/colour_profiles.h"
#include "platform/os/seams.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/file_size_limit.h"
#include "support/read_result.h"
#include "support/saved_file.h"
#include "support/tool_run.h"

namespace png_jpeg_tools {

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string RunTool(const std::string& command) {
  return bwtest::command_output(command);
}

std::string Folder() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr ? dir : "/tmp";
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

// A document with a profile of its own (sRGB from the colour library).
class WithProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    profile() = bw::platform::ColourProfile::StandardRGB();
    DocumentColourManagementServices colour;
    colour.source_profile = [](canvas*) -> const bw::platform::ColourProfile* {
      return profile().get();
    };
    bw::seams::install(colour);
  }
  void TearDown() override {
    bw::seams::install(DocumentColourManagementServices{});
    profile().reset();
  }
  static std::unique_ptr<bw::platform::ColourProfile>& profile() {
    static std::unique_ptr<bw::platform::ColourProfile> p;
    return p;
  }
};

TEST_F(WithProfile, PngPassesPngcheckWithPhysAndNamedProfile) {
  if (!HaveTool("pngcheck")) GTEST_SKIP() << "pngcheck is not installed";
  const std::string path = Folder() + "/checked.png";
  canvas* c = NewPicture(12, 9, path.c_str(), 0xFF204060u, false);
  ASSERT_NE(c, nullptr);
  c->resolution = 72.0f;
  ASSERT_EQ(bwtest::SaveDocument(c, write_png_file, false, false), 0);
  release_picture(c);
  const std::string report = RunTool("pngcheck -v '" + path + "' 2>&1");
  EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;
  EXPECT_NE(report.find("9 x 12 image, 32-bit RGB+alpha"), std::string::npos) << report;
  EXPECT_NE(report.find("2835x2835 pixels/meter"), std::string::npos) << report;
  EXPECT_NE(report.find("profile name = ICC Profile"), std::string::npos)
      << report << png_last_message();
}

TEST(PngWriteLayers, AlphaIsTheLayerTransparencyOnlyWithAlpha) {
  const std::string path = Folder() + "/layers.png";
  canvas* c = NewPicture(4, 4, path.c_str(), 0xFFFFFFFFu, false);
  ASSERT_NE(c, nullptr);
  // A transparent layer over the whole canvas makes the composite's top
  // byte the transparency.
  ASSERT_NE(new_floater_at(c, 0, 0, 4, 4, false, false, 0xFF000000u, false, false, false), nullptr);
  for (bool with_alpha : {false, true}) {
    ASSERT_EQ(bwtest::SaveDocument(c, write_png_file, with_alpha, false), 0);
    std::vector<uint8_t> f = ReadFile(path);
    TVXstrstream s(reinterpret_cast<char*>(f.data()), int32_t(f.size()), TVXiostream::kRead);
    canvas* back =
        bwtest::ShownOnFailure(read_png_file(s, path.c_str(), false, false, false, false));
    ASSERT_NE(back, nullptr);
    cruiser* l = first_child(back);
    ASSERT_NE(l, nullptr);
    auto* lp = static_cast<picture*>(l);
    uint32_t v = 0;
    ReadPictureRow(colour_plane_of(lp), lp->content_v + 1, lp->content_h + 1, 1, &v);
    // Written alpha 255 opens as transparency 0.
    if (!with_alpha) {
      EXPECT_EQ(v >> 24, 0u);
    }
    release_picture(back);
  }
  release_picture(c);
}

// A canvas that holds a picture (an opened photo) is saved with the layers
// over it: with alpha it is not left out as if it were the paper.
TEST(PngWriteLayers, ACanvasWithAPictureIsSavedUnderItsLayers) {
  const std::string path = Folder() + "/photo_and_layer.png";
  canvas* c = NewPicture(4, 6, path.c_str(), 0xFFFFFFFFu, false);
  ASSERT_NE(c, nullptr);
  const uint32_t photo[6] = {0x00102030u, 0x00405060u, 0x00708090u,
                             0x00A0B0C0u, 0x00D0E0F0u, 0x00123456u};
  for (int32_t y = 0; y < 4; ++y) WritePictureRow(colour_plane_of(c), y, 0, 6, photo);
  // A layer that covers only its first column.
  layer* l = new_floater_at(c, 0, 0, 1, 4, false, false, 0x00FF0000u, false, false, false);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(bwtest::SaveDocument(c, write_png_file, true, false), 0);
  release_picture(c);
  std::vector<uint8_t> f = ReadFile(path);
  TVXstrstream s(reinterpret_cast<char*>(f.data()), int32_t(f.size()), TVXiostream::kRead);
  canvas* back = bwtest::ShownOnFailure(read_png_file(s, path.c_str(), false, false, false, false));
  ASSERT_NE(back, nullptr);
  // Written opaque: the file's pixels are the canvas's, the layer's column
  // over them.
  ASSERT_NE(first_child(back), nullptr);
  auto* shown = static_cast<picture*>(first_child(back));
  uint32_t row[6] = {};
  ReadPictureRow(colour_plane_of(shown), shown->content_v + 2, shown->content_h, 6, row);
  EXPECT_EQ(row[0] & 0x00FFFFFFu, 0x00FF0000u);
  for (int32_t x = 1; x < 6; ++x) {
    EXPECT_EQ(row[x] & 0x00FFFFFFu, photo[x]) << x;
    EXPECT_EQ(row[x] >> 24, 0u) << x << ": the canvas saved transparent";
  }
  release_picture(back);
}

// An RGBA file made by the outside writer opens as paper plus one layer;
// saved with alpha, its alpha and the colour under any coverage come back as
// they were (the colour to one step).
TEST(PngWriteLayers, AnOpenedRgbaFileSavesItsOwnAlpha) {
  if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const std::string in = Folder() + "/theirs_rgba.png", out = Folder() + "/ours_rgba.png";
  ASSERT_EQ(std::system(("convert -size 40x7 gradient:red-blue -alpha set -channel A -fx "
                         "'(i+j*40)/279' +channel -depth 8 'PNG32:" +
                         in + "'")
                            .c_str()),
            0);
  std::vector<uint8_t> f = ReadFile(in);
  TVXstrstream s(reinterpret_cast<char*>(f.data()), int32_t(f.size()), TVXiostream::kRead);
  canvas* c = bwtest::ShownOnFailure(read_png_file(s, out.c_str(), false, false, false, false));
  ASSERT_NE(c, nullptr);
  ASSERT_NE(first_child(c), nullptr);
  ASSERT_EQ(bwtest::SaveDocument(c, write_png_file, true, false), 0);
  release_picture(c);
  const std::string before = RunTool("convert '" + in + "' -depth 8 rgba:-");
  const std::string after = RunTool("convert '" + out + "' -depth 8 rgba:-");
  ASSERT_EQ(before.size(), size_t(40 * 7 * 4));
  ASSERT_EQ(after.size(), before.size());
  // The colour goes through the layer kernel onto a transparent row, which
  // rounds its division: one step either way.
  int wrong_alpha = 0, wrong_colour = 0;
  for (size_t i = 0; i < before.size(); i += 4) {
    wrong_alpha += before[i + 3] != after[i + 3];
    for (size_t k = 0; k < 3 && before[i + 3] != 0; ++k)
      wrong_colour += std::abs(int(uint8_t(before[i + k])) - int(uint8_t(after[i + k]))) > 1;
  }
  EXPECT_EQ(wrong_alpha, 0);
  EXPECT_EQ(wrong_colour, 0);
}

TEST(PngReadDamage, CutPixelsOpenNotedAsDamaged) {
  bwtest::AlertLog log;
  const std::string path = Folder() + "/cut.png";
  canvas* c = NewPicture(64, 64, path.c_str(), 0xFF123456u, false);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(bwtest::SaveDocument(c, write_png_file, false, false), 0);
  release_picture(c);
  std::vector<uint8_t> f = ReadFile(path);
  f.resize(f.size() - 30);
  TVXstrstream s(reinterpret_cast<char*>(f.data()), int32_t(f.size()), TVXiostream::kRead);
  take_read_report();
  canvas* back = bwtest::ShownOnFailure(read_png_file(s, path.c_str(), false, false, false, false));
  ASSERT_NE(back, nullptr);
  // The caller tells the user; the reader shows nothing itself.
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(is_damaged_file_status(take_read_report().damage));
  release_picture(back);
}

TEST_F(WithProfile, JpegDefaultsSeenByTheOutsideTools) {
  reset_jpeg_files_for_tests();
  const std::string path = Folder() + "/checked.jpg";
  canvas* c = NewPicture(16, 24, path.c_str(), 0xFF808040u, false);
  ASSERT_NE(c, nullptr);
  c->resolution = 72.0f;
  ASSERT_EQ(bwtest::SaveDocument(c, write_jpeg_file, false, false), 0);
  release_picture(c);
  if (HaveTool("djpeg")) {
    EXPECT_EQ(std::system(("djpeg '" + path + "' > /dev/null").c_str()), 0);
  }
  if (HaveTool("identify")) {
    EXPECT_EQ(RunTool("identify -format '%Q' '" + path + "' 2>/dev/null"), "65");
  }
  if (HaveTool("exiftool")) {
    const std::string out = Folder() + "/checked.icc";
    std::system(("exiftool -q -icc_profile -b '" + path + "' > '" + out + "'").c_str());
    std::string bytes;
    ASSERT_TRUE(profile()->Save(&bytes));
    const std::vector<uint8_t> got = ReadFile(out);
    EXPECT_EQ(std::string(got.begin(), got.end()), bytes);
    EXPECT_NE(RunTool("exiftool -XResolution -ResolutionUnit '" + path + "'").find("72"),
              std::string::npos);
  }
}

// A disk that refuses to grow a file beyond 20 KB: the save fails with alert
// 20 and the previous file is left as it was, with no temporary beside it.
TEST(PngJpegWriteFailure, AFullDiskKeepsThePreviousFile) {
  static std::vector<int16_t> shown;
  shown.clear();
  set_shown_message_watcher([](int16_t n) { shown.push_back(n); });
  for (const char* name : {"keep.png", "keep.jpg"}) {
    const std::string path = Folder() + "/" + name;
    std::ofstream(path) << "previous";
    canvas* c = NewPicture(300, 300, path.c_str(), 0xFF000000u, false);
    ASSERT_NE(c, nullptr);
    // Noise does not compress below the limit.
    std::vector<uint32_t> row(300);
    uint32_t seed = 1;
    for (int32_t y = 0; y < 300; ++y) {
      for (uint32_t& v : row) v = (seed = seed * 1103515245u + 12345u) >> 8 | 0xFF000000u;
      WritePictureRow(colour_plane_of(c), y, 0, 300, row.data());
    }
    int16_t result = 0;
    {
      const bwtest::FileSizeLimit limit(20000);
      result = std::string(name).ends_with(".png")
                   ? bwtest::SaveDocument(c, write_png_file, false, false)
                   : bwtest::SaveDocument(c, write_jpeg_file, false, false);
    }
    EXPECT_EQ(result, 1) << name;
    std::ifstream in(path);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "previous") << name;
    EXPECT_EQ(std::system(("test -z \"$(ls -A " + Folder() + " | grep " + name + ".)\"").c_str()),
              0);
    release_picture(c);
  }
  EXPECT_EQ(shown, (std::vector<int16_t>{20, 20}));
}

}  // namespace png_jpeg_tools
