// The registry of image formats, and every image format through it: each
// probes, opens and (where it has a writer) saves a sound file of its own,
// and the file it saved opens to the same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/ReadReport.h"
#include "app/formats/formats_wiring.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/services/Alerts.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/canvas_ptr.h"
#include "support/saved_file.h"
#include "support/test_env.h"

namespace format_registry_test {
namespace {

using bw::platform::FourCC;

ImageFormat Named(const char* name, int16_t code, uint32_t type,
                  std::vector<std::string> extensions) {
  ImageFormat f;
  f.name = name;
  f.save_format = code;
  f.types = {type};
  f.extensions = std::move(extensions);
  return f;
}

TEST(FormatRegistry, FindsAFormatByCodeTypeNameAndExtension) {
  reset_formatregistry_for_tests();
  register_image_format(Named("TIFF", kSaveTiff, FourCC("TIFF"), {".tif", ".tiff"}));
  register_image_format(Named("JPEG", kSaveJpeg, FourCC("JPEG"), {".jpg", ".jpeg"}));
  ASSERT_EQ(image_formats().size(), 2u);
  EXPECT_STREQ(image_format_for_code(kSaveJpeg)->name, "JPEG");
  EXPECT_STREQ(image_format_for_type(FourCC("TIFF"))->name, "TIFF");
  EXPECT_STREQ(image_format_named("tiff")->name, "TIFF");
  struct Case {
    const char* file;
    const char* format;  // null: none
  };
  for (const Case& k :
       {Case{"a.TIFF", "TIFF"}, Case{"/x/b.jpeg", "JPEG"}, Case{"dir.tif/A.JPG", "JPEG"},
        Case{"dir.tif/plain", nullptr}, Case{"scan.tif.png", nullptr}, Case{"tif", nullptr}}) {
    SCOPED_TRACE(k.file);
    const ImageFormat* f = image_format_for_file_name(k.file);
    if (k.format == nullptr) {
      EXPECT_EQ(f, nullptr);
    } else {
      ASSERT_NE(f, nullptr);
      EXPECT_STREQ(f->name, k.format);
    }
  }
  EXPECT_EQ(image_format_for_code(kSavePng), nullptr);
  EXPECT_EQ(image_format_for_type(FourCC("PNGf")), nullptr);
  EXPECT_EQ(image_format_named("tif"), nullptr);
  // A second registration under a code replaces the first, in its place.
  register_image_format(Named("TIFF 2", kSaveTiff, FourCC("TIFF"), {".tif"}));
  ASSERT_EQ(image_formats().size(), 2u);
  EXPECT_STREQ(image_formats().front().name, "TIFF 2");
  reset_formatregistry_for_tests();
  EXPECT_TRUE(image_formats().empty());
}

// The list follows the save-format codes whichever area registers first.
TEST(FormatRegistry, ListsTheFormatsInTheOrderOfTheirCodes) {
  reset_formatregistry_for_tests();
  register_image_format(Named("JPEG", kSaveJpeg, FourCC("JPEG"), {".jpg"}));
  register_image_format(Named("TIFF", kSaveTiff, FourCC("TIFF"), {".tif"}));
  register_image_format(Named("PNG", kSavePng, FourCC("PNGf"), {".png"}));
  register_image_format(Named("native", kSaveNative, FourCC("RIFF"), {".rif"}));
  std::vector<std::string> names;
  for (const ImageFormat& f : image_formats()) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"native", "TIFF", "PNG", "JPEG"}));
  reset_formatregistry_for_tests();
}

using bwtest::CanvasPtr;

// The composite the writers save, without the top byte.
std::vector<uint32_t> CompositeRgb(canvas* c) {
  reset_composite_cache();
  std::vector<uint32_t> pixels(size_t(c->width) * size_t(c->height));
  for (int16_t y = 0; y < c->height; ++y)
    composite_layer_row(c, y, 0, c->width, pixels.data() + size_t(y) * size_t(c->width), false,
                        false, true);
  for (uint32_t& p : pixels) p &= 0xFFFFFFu;
  return pixels;
}

int LargestChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int most = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int shift : {0, 8, 16})
      most = std::max(most, std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)));
  return most;
}

class FormatRoundTrip : public ::testing::Test {
 protected:
  // The selection frees the layer masks a released "psd" document holds.
  void SetUp() override {
    install_formats_services();
    folder_ = bwtest::FreshDir("round-trip");
  }
  std::filesystem::path folder_;
};

TEST_F(FormatRoundTrip, EveryFormatProbesOpensAndSavesAFileOfItsOwn) {
  struct Case {
    int16_t code;
    const char* fixture;
    bool writer;
    int tolerance;  // the largest channel difference after a save and a read
  };
  const Case cases[] = {
      {kSaveTiff, "fuzz/corpus/tiff/rgb.tif", true, 0},
      {kSavePng, "fuzz/corpus/png/rgb8.png", true, 0},
      {kSavePhotoshop, "fuzz/corpus/psd/layers.psd", true, 0},
      {kSaveBmp, "fuzz/corpus/bmp/rgb24.bmp", true, 0},
      {kSavePcx, "fuzz/corpus/pcx/rgb.pcx", true, 0},
      {kSaveTarga, "fuzz/corpus/tga/rgb24.tga", true, 0},
      // Saved through a palette of the picture's colours at 5 bits a channel.
      {kSaveGif, "fuzz/corpus/gif/rgb.gif", true, 8},
      {kSaveJpeg, "fuzz/corpus/jpeg/rgb.jpg", true, 24},
      {kSavePict, "fuzz/corpus/pict/rgb.pct", true, 0},
  };
  ASSERT_EQ(image_formats().size(), std::size(cases));
  for (const Case& k : cases) {
    const ImageFormat* f = image_format_for_code(k.code);
    ASSERT_NE(f, nullptr) << k.code;
    SCOPED_TRACE(f->name);
    ASSERT_NE(f->probe, nullptr);
    ASSERT_NE(f->open, nullptr);
    ASSERT_FALSE(f->extensions.empty());
    ASSERT_FALSE(f->types.empty());
    const std::string fixture = (bwtest::SourceDir() / k.fixture).string();
    // Each of its extensions and its type name it; its probe answers for its
    // own files only.
    for (const std::string& extension : f->extensions)
      EXPECT_EQ(image_format_for_file_name("picture" + extension), f) << extension;
    EXPECT_EQ(image_format_for_file_name(fixture), f);
    EXPECT_EQ(image_format_for_type(f->types.at(0)), f);
    for (const ImageFormat& other : image_formats()) {
      int16_t h = -1, w = -1;
      other.probe(fixture, &h, &w);
      if (&other == f) {
        EXPECT_GT(h, 0);
        EXPECT_GT(w, 0);
      } else {
        EXPECT_EQ(h, 0) << other.name;
        EXPECT_EQ(w, 0) << other.name;
      }
    }
    int16_t height = 0, width = 0;
    f->probe(fixture, &height, &width);
    const FormatOpenResult opened = f->open(fixture, FormatOpenOptions{});
    ASSERT_EQ(opened.status, FormatStatus::kOk);
    CanvasPtr document(opened.document);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->height, height);
    EXPECT_EQ(document->width, width);
    ASSERT_EQ(f->save != nullptr, k.writer);
    if (!k.writer) continue;

    const std::string copy = (folder_ / ("copy" + f->extensions.at(0))).string();
    ASSERT_EQ(
        bwtest::SaveToFile(
            copy, [&](OutputTarget& out) { return f->save(*document, out, FormatSaveOptions{}); }),
        0);
    int16_t copy_height = 0, copy_width = 0;
    f->probe(copy, &copy_height, &copy_width);
    EXPECT_EQ(copy_height, height);
    EXPECT_EQ(copy_width, width);
    const FormatOpenResult reopened = f->open(copy, FormatOpenOptions{});
    ASSERT_EQ(reopened.status, FormatStatus::kOk);
    CanvasPtr back(reopened.document);
    ASSERT_EQ(back->height, height);
    ASSERT_EQ(back->width, width);
    EXPECT_LE(LargestChannelDifference(CompositeRgb(document.get()), CompositeRgb(back.get())),
              k.tolerance);
  }
}

// A file cut short says so through the registry, whatever its format: the
// document opens with what could be read and the damage beside it, or the
// reader refuses it as damaged. Rows it could not read are as opaque as the
// rows it read, so a save and an open of the document change nothing.
TEST_F(FormatRoundTrip, AFileCutShortIsReportedAsDamaged) {
  CanvasPtr source(NewPicture(40, 48, "source", 0xFF000000u, false));
  ASSERT_NE(source, nullptr);
  std::vector<uint32_t> row(48);
  uint32_t seed = 7;
  for (int32_t y = 0; y < 40; ++y) {
    for (uint32_t& v : row) v = 0xFF000000u | (seed = seed * 1103515245u + 12345u) >> 8;
    WritePictureRow(colour_plane_of(source.get()), y, 0, 48, row.data());
  }
  for (const ImageFormat& f : image_formats()) {
    if (f.save == nullptr) continue;
    SCOPED_TRACE(f.name);
    const std::string whole = (folder_ / ("whole" + f.extensions.at(0))).string();
    ASSERT_EQ(bwtest::SaveToFile(
                  whole,
                  [&](OutputTarget& out) {
                    return save_with_format(f, *source, out, FormatSaveOptions{}).ok() ? 0 : 1;
                  }),
              0);
    std::string bytes = bwtest::ReadFileBytes(whole);
    bytes.resize(bytes.size() * 7 / 10);
    const std::string cut = (folder_ / ("cut" + f.extensions.at(0))).string();
    bwtest::WriteFileBytes(cut, bytes);
    const FormatOpenResult opened = open_with_format(f, cut, FormatOpenOptions{});
    CanvasPtr document(opened.document);
    if (document == nullptr) {
      EXPECT_NE(status_text(opened.error).find("damaged"), std::string::npos)
          << status_text(opened.error);
      continue;
    }
    ASSERT_TRUE(is_damaged_file_status(opened.damage)) << status_text(opened.damage);
    EXPECT_NE(opened.damage.detail.find(" of 40 rows)"), std::string::npos) << opened.damage.detail;
    uint32_t first = 0, last = 0;
    ReadPictureRow(colour_plane_of(document.get()), 0, 0, 1, &first);
    ReadPictureRow(colour_plane_of(document.get()), 39, 47, 1, &last);
    EXPECT_EQ(first >> 24, last >> 24) << std::hex << first << " " << last;
  }
}

// A file that cannot be opened is told apart from one its reader refused;
// every writer writes into whatever output it is handed, here memory, and
// its bytes are a file of its format.
// A reader answers why it opened nothing; only the caller that talks to the
// user shows it.
TEST_F(FormatRoundTrip, OpensAndSavesSayWhyTheyFailed) {
  const std::string missing = (folder_ / "missing").string();
  const std::string not_an_image = (folder_ / "notes").string();
  bwtest::WriteFileBytes(not_an_image, "not an image at all");
  static int shown = 0;
  shown = 0;
  set_shown_table_message_watcher([](int16_t, int16_t) { ++shown; });
  for (const ImageFormat& f : image_formats()) {
    SCOPED_TRACE(f.name);
    int16_t h = -1, w = -1;
    f.probe(missing, &h, &w);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(w, 0);
    const FormatOpenResult gone = f.open(missing, FormatOpenOptions{});
    EXPECT_EQ(gone.document, nullptr);
    EXPECT_NE(gone.status, FormatStatus::kOk);
    const FormatOpenResult refused = f.open(not_an_image, FormatOpenOptions{});
    EXPECT_EQ(refused.document, nullptr);
    EXPECT_EQ(refused.status, FormatStatus::kFailed);
    EXPECT_FALSE(refused.error.ok());
    EXPECT_FALSE(status_text(refused.error).empty());
    EXPECT_FALSE(open_with_format(f, not_an_image, FormatOpenOptions{}).error.ok());
  }
  EXPECT_EQ(shown, 0);
  set_shown_table_message_watcher(nullptr);
  CanvasPtr c(NewPicture(8, 12, "stream", 0xFF336699u, false));
  ASSERT_NE(c, nullptr);
  for (const ImageFormat& f : image_formats()) {
    if (f.save == nullptr) continue;
    SCOPED_TRACE(f.name);
    MemoryOutputTarget out;
    FormatSaveOptions into;
    into.quality = 0.9f;
    ASSERT_TRUE(f.save(*c, out, into).ok());
    const std::vector<uint8_t>& bytes = out.bytes();
    const std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 16));
    bool signed_as_its_own = f.signatures.empty();
    for (const std::string& signature : f.signatures)
      signed_as_its_own = signed_as_its_own || head.rfind(signature, 0) == 0;
    EXPECT_TRUE(signed_as_its_own);
  }
}

}  // namespace
}  // namespace format_registry_test
