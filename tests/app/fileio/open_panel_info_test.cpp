// The open panel's information texts: size, memory, format name.
#include "app/fileio/OpenPanelInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/NativeImageFormat.h"
#include "app/fileio/fileio_wiring.h"
#include "platform/os/endian.h"
#include "platform/os/finderinfo.h"
#include "platform/os/seams.h"
#include "support/feature_rule.h"
#include "tests/app/fileio/fake_formats.h"

namespace fs = std::filesystem;
namespace bf = bw::fileio;
using bw::platform::FourCC;

namespace open_panel_info_test {
namespace {

std::set<std::string>& switches() {
  static std::set<std::string> on;
  return on;
}

class OpenPanelInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_fileio_for_tests();
    switches() = {"ft_RIFF", "ft_PNG", "ft_BMP"};
    bwtest::UseFeatureRule([](const char* key) { return switches().count(key) != 0; });
    register_image_format(bf::native_image_format());
    ImageFormat png = fake_formats::Png();
    png.probe = [](const std::string&, int16_t* height, int16_t* width) {
      *height = 60;
      *width = 120;
    };
    register_image_format(png);
    folder_ = fs::temp_directory_path() / "open-panel-info";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Touch(const char* name) {
    const std::string path = (folder_ / name).string();
    std::ofstream(path) << "x";
    return path;
  }
  fs::path folder_;
};

}  // namespace

TEST_F(OpenPanelInfoTest, NativeFileShowsItsSizeAndMemory) {
  canvas* c = NewPicture(800, 1000, "big", 0xFFFFFFFFu, false);
  ASSERT_NE(c, nullptr);
  const std::string path = (folder_ / "big.rif").string();
  ASSERT_EQ(bf::write_riff_document_file(c, path, false, false), 0);
  release_picture(c);
  const bf::OpenPanelInfo info = bf::describe_open_file(path, FourCC("RIFF"));
  EXPECT_EQ(info.dimensions, "1000 x 800 pixels");
  EXPECT_EQ(info.memory, "3125 K");
  EXPECT_EQ(info.format, "Native document");
}

TEST_F(OpenPanelInfoTest, TextsByFormat) {
  const std::string png = Touch("a.png");
  struct Case {
    const char* what;
    std::string path;
    uint32_t type;
    bf::OpenPanelInfo expected;
  };
  const Case cases[] = {
      {"probed", png, FourCC("PNGf"), {"120 x 60 pixels", "29 K", "PNG"}},
      {"no probe in this program", Touch("a.bmp"), FourCC("BMP "), {"", "", "BMP"}},
      {"switched off", Touch("a.gif"), FourCC("GIFf"), {}},
      {"no format", Touch("a.txt"), FourCC("TEXT"), {}},
      {"missing file", (folder_ / "gone.png").string(), FourCC("PNGf"), {}},
      {"not native", png, FourCC("RIFF"), {"", "", "Native document"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(bf::describe_open_file(k.path, k.type), k.expected);
  }
}

// The Finder type when the dialog opens that type, else the name's.
TEST_F(OpenPanelInfoTest, SelectedFileTypeFromFinderTypeOrName) {
  const std::string tif = Touch("scan.tif");
  const std::vector<uint32_t> types = {FourCC("RIFF"), FourCC("PNGf")};
  EXPECT_EQ(bf::open_panel_file_type(tif, types), FourCC("TIFF"));
  bw::platform::FinderInfo info;
  info.type = FourCC("PNGf");
  ASSERT_EQ(bw::platform::WriteFinderInfo(tif, info), 0);
  EXPECT_EQ(bf::open_panel_file_type(tif, types), FourCC("PNGf"));
  info.type = FourCC("TEXT");
  ASSERT_EQ(bw::platform::WriteFinderInfo(tif, info), 0);
  EXPECT_EQ(bf::open_panel_file_type(tif, types), FourCC("TIFF"));
  EXPECT_EQ(bf::open_panel_file_type(Touch("notes"), types), 0u);
}

TEST_F(OpenPanelInfoTest, TextsAreRebuiltOnlyWhenTheSelectionChanges) {
  const std::string a = Touch("a.png"), b = Touch("b.png");
  bf::OpenPanelDescriber describer;
  bf::OpenPanelInfo info;
  EXPECT_TRUE(describer.update(a, FourCC("PNGf"), &info));
  EXPECT_EQ(info.format, "PNG");
  info = {};
  EXPECT_FALSE(describer.update(a, FourCC("PNGf"), &info));
  EXPECT_EQ(info.format, "");
  EXPECT_TRUE(describer.update(b, FourCC("PNGf"), &info));
  EXPECT_TRUE(describer.update(b, FourCC("BMP "), &info));
  describer.clear();
  EXPECT_TRUE(describer.update(b, FourCC("BMP "), &info));
}

}  // namespace open_panel_info_test
