#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/FileTypes.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/NativeImageFormat.h"
#include "app/fileio/OpenImage.h"
#include "app/fileio/fileio_wiring.h"
#include "app/formats/jpeg/JpegFormat.h"
#include "app/formats/png/PngFormat.h"
#include "app/formats/psd/PsdFormat.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/formats/tiff/TiffFormat.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "platform/os/endian.h"
#include "platform/os/finderinfo.h"
#include "platform/os/seams.h"
#include "rip/PicDB.h"
#include "support/canvas_ptr.h"
#include "support/feature_rule.h"
#include "support/test_env.h"

namespace open_image_test {
namespace {

namespace bf = bw::fileio;
using bw::platform::FourCC;

std::vector<int16_t>& alerts() {
  static std::vector<int16_t> list;
  return list;
}
std::set<std::string>& switches() {
  static std::set<std::string> on;
  return on;
}

using bwtest::CanvasPtr;

class OpenImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alerts().clear();
    switches() = {"ft_RIFF", "ft_EPS", "ft_TIFF"};
    set_shown_message_watcher([](int16_t n) { alerts().push_back(n); });
    bwtest::UseFeatureRule([](const char* key) { return switches().count(key) != 0; });
    reset_fileio_for_tests();
    register_image_format(bf::native_image_format());
    char pattern[] = "/tmp/bw-open-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  std::string dir_;
};

std::string SavedDocument(const std::string& dir, const char* name) {
  CanvasPtr c(NewPicture(6, 5, "doc", 0, false));
  const uint32_t row[5] = {1, 2, 3, 4, 5};
  WritePictureRow(colour_plane_of(c.get()), 2, 0, 5, row);
  const std::string path = dir + "/" + name;
  EXPECT_EQ(bf::write_riff_document_file(c.get(), path, true, false), 0);
  return path;
}

}  // namespace

TEST_F(OpenImageTest, TypeTablesAgree) {
  for (int16_t format = 1; format <= 12; ++format) {
    EXPECT_EQ(bf::SaveFormatIndexForType(bf::file_type_for_save_format(format)), format);
    uint32_t named = 0;
    EXPECT_TRUE(Quarn::Brushwerk::DataBinding::file_type_from_extension(
        std::string("x") + bf::extension_for_save_format(format), &named));
    EXPECT_EQ(named, bf::file_type_for_save_format(format));
  }
  EXPECT_EQ(bf::SaveFormatIndexForType(FourCC("TEXT")), -1);
  EXPECT_STREQ(bf::file_type_feature_key(FourCC("SKTP")), "ft_SKTP");
  EXPECT_STREQ(bf::file_type_feature_key(FourCC("TEXT")), "???");
  uint32_t type = 0;
  Quarn::Brushwerk::DataBinding::file_type_from_extension("dir.png/A.JPEG", &type);
  EXPECT_EQ(type, FourCC("JPEG"));
}

TEST_F(OpenImageTest, SavedNativeFileOpensWithItsTypeAndName) {
  const std::string path = SavedDocument(dir_, "picture.rif");
  bw::platform::FinderInfo info;
  ASSERT_EQ(bw::platform::ReadFinderInfo(path, &info), 0);
  EXPECT_EQ(info.type, bf::kNativeFileType);
  EXPECT_EQ(info.creator, bf::kNativeCreator);
  canvas* opened = nullptr;
  int16_t format = 0;
  ASSERT_TRUE(bf::open_image_file(path, {}, &opened, &format));
  CanvasPtr holder(opened);
  EXPECT_EQ(format, 1);
  EXPECT_EQ(opened->file_name, TVXStringUTF8("picture.rif"));
  // Folder and name make the path it came from (a later Save writes there).
  EXPECT_EQ(std::string(get_picture_full_path(opened).UTF8CString()), path);
  uint32_t row[5] = {};
  ReadPictureRow(colour_plane_of(opened), 2, 0, 5, row);
  EXPECT_EQ(row[4], 5u);
}

// A file named from the working folder (the command line's "picture.rif",
// "sub/picture.rif") opens with its whole folder: the save dialog starts
// there and Save writes the same file.
TEST_F(OpenImageTest, RelativePathOpensWithTheWholeFolder) {
  std::filesystem::create_directory(dir_ + "/sub");
  const std::string path = SavedDocument(dir_ + "/sub", "picture.rif");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  for (const char* relative : {"sub/picture.rif", "./sub/picture.rif"}) {
    SCOPED_TRACE(relative);
    canvas* opened = nullptr;
    int16_t format = 0;
    ASSERT_TRUE(bf::open_image_file(relative, {}, &opened, &format));
    CanvasPtr holder(opened);
    const std::string folder = opened->folder.UTF8String();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(opened->file_name, TVXStringUTF8("picture.rif"));
    EXPECT_TRUE(std::filesystem::equivalent(get_picture_full_path(opened).UTF8String(), path));
  }
  std::filesystem::current_path(dir_ + "/sub");
  canvas* opened = nullptr;
  int16_t format = 0;
  ASSERT_TRUE(bf::open_image_file("picture.rif", {}, &opened, &format));
  CanvasPtr holder(opened);
  EXPECT_TRUE(std::filesystem::equivalent(get_picture_full_path(opened).UTF8String(), path));
  std::filesystem::current_path(before);
}

TEST_F(OpenImageTest, RefusalsReportOnce) {
  const std::string native = SavedDocument(dir_, "n.rif");
  {
    std::ofstream eps(dir_ + "/a.eps");
    eps << "%!PS";
  }
  struct Case {
    const char* what;
    std::string path;
    const char* switch_off;
    int16_t format;
    int16_t alert;
  };
  const Case cases[] = {
      // Said in words of its own (RefusedFormatsNameTheConfiguration), not
      // as a numbered alert.
      {"native switched off", native, "ft_RIFF", 0, 0},
      {"unknown type", dir_ + "/a.xyz", nullptr, 0, bf::kAlertUnknownFormat},
      {"EPS has no reader", dir_ + "/a.eps", nullptr, 10, 0},
      {"missing file", dir_ + "/gone.rif", nullptr, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    alerts().clear();
    switches() = {"ft_RIFF", "ft_EPS"};
    if (k.switch_off != nullptr) switches().erase(k.switch_off);
    canvas* opened = nullptr;
    int16_t format = 0;
    bf::OpenImageOptions options;
    options.report_open_failure = false;
    EXPECT_FALSE(bf::open_image_file(k.path, options, &opened, &format));
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(format, k.format);
    if (k.alert != 0)
      EXPECT_EQ(alerts(), std::vector<int16_t>{k.alert});
    else
      EXPECT_TRUE(alerts().empty());
  }
}

// A format this process reads, switched off by the configuration, is
// refused by name and configuration; a format without a reader is unknown,
// whatever the switches say.
TEST_F(OpenImageTest, RefusedFormatsNameTheConfiguration) {
  namespace qb = Quarn::Brushwerk;
  const std::string native = SavedDocument(dir_, "n.rif");
  {
    std::ofstream eps(dir_ + "/a.eps");
    eps << "%!PS";
  }
  struct Case {
    qb::Configuration configuration;
    std::string path;
    const char* said;
  };
  const Case cases[] = {
      {qb::Configuration::kEssentials, native,
       "RIF files are not opened in the essentials configuration"},
      {qb::Configuration::kEssentials, dir_ + "/a.eps",
       "This is not a file this program can open: its format is unknown or switched off. (the "
       "format is not supported)"},
      {qb::Configuration::kFull, dir_ + "/a.eps",
       "This is not a file this program can open: its format is unknown or switched off. (the "
       "format is not supported)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    replace_feature_set(std::make_unique<qb::Feature>(c.configuration));
    FailureScope scope;
    canvas* opened = nullptr;
    EXPECT_FALSE(bf::open_image_file(c.path, {}, &opened, nullptr));
    EXPECT_EQ(status_line("brushwerk", c.path, scope.take()),
              "brushwerk: " + c.path + ": " + c.said);
  }
  // The full configuration opens the native file.
  canvas* opened = nullptr;
  ASSERT_TRUE(bf::open_image_file(native, {}, &opened, nullptr));
  CanvasPtr holder(opened);
}

// The file's first bytes choose its reader, whatever its name says; a
// readable file no format claims is of no known format, also under a name
// of a format whose signatures refute it.
TEST_F(OpenImageTest, ContentChoosesTheReader) {
  register_image_format(tiff_image_format());
  register_image_format(png_image_format());
  register_image_format(psd_image_format());
  register_image_format(jpeg_image_format());
  const std::filesystem::path corpus = bwtest::SourceDir() / "fuzz/corpus";
  const std::string native = SavedDocument(dir_, "saved.rif");
  struct Case {
    std::string from;
    const char* as;
    int16_t format;
    const char* feature;
  };
  const Case cases[] = {
      {native, "native.png", kSaveNative, "ft_RIFF"},
      {(corpus / "tiff/rgb_lzw.tif").string(), "tiff", kSaveTiff, "ft_TIFF"},
      {(corpus / "tiff/rgb_lzw2_be.tif").string(), "big_endian.jpg", kSaveTiff, "ft_TIFF"},
      {(corpus / "png/rgba8.png").string(), "png.tif", kSavePng, "ft_PNG"},
      {(corpus / "psd/layers.psd").string(), "psd.rif", kSavePhotoshop, "ft_PhotoShop"},
      {(corpus / "jpeg/rgb.jpg").string(), "jpeg", kSaveJpeg, "ft_JPEG"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.as);
    const std::string path = dir_ + "/" + k.as;
    std::filesystem::copy_file(k.from, path);
    switches() = {k.feature};
    alerts().clear();
    canvas* opened = nullptr;
    int16_t format = 0;
    EXPECT_TRUE(bf::open_image_file(path, {}, &opened, &format));
    CanvasPtr holder(opened);
    EXPECT_EQ(format, k.format);
    EXPECT_NE(opened, nullptr);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(image_format_for_file(path), image_format_for_code(k.format));
  }
  switches() = {"ft_RIFF", "ft_TIFF", "ft_PNG", "ft_JPEG", "ft_PhotoShop"};
  for (const char* name : {"words.png", "words", "empty.tif"}) {
    SCOPED_TRACE(name);
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << (std::string(name) == "empty.tif" ? "" : "plain words, no picture");
    alerts().clear();
    canvas* opened = nullptr;
    int16_t format = 0;
    EXPECT_FALSE(bf::open_image_file(path, {}, &opened, &format));
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(alerts(), std::vector<int16_t>{bf::kAlertUnknownFormat});
    EXPECT_EQ(image_format_for_file(path), nullptr);
  }
}

TEST_F(OpenImageTest, FailedSaveKeepsThePreviousFile) {
  const std::string path = SavedDocument(dir_, "keep.rif");
  std::ifstream before(path, std::ios::binary);
  const std::string old((std::istreambuf_iterator<char>(before)), {});
  CanvasPtr empty(NewPicture(3, 3, "e", 0, false));
  empty->colour_plane.Release();  // a document without pixels cannot be written
  EXPECT_EQ(bf::write_riff_document_file(empty.get(), path, true, false), 1);
  std::ifstream after(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), old);
}

}  // namespace open_image_test
