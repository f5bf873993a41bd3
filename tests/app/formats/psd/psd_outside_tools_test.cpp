// The "psd" seeds (tests/fixtures/psd/make_psd.py) read by an independent
// reader, ImageMagick: the composite of the files without layers and the
// pixels and place of a layer agree with what the reader gives. Skipped
// when ImageMagick is not installed.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/document/document_wiring.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/formats/psd/PsdReader.h"
#include "app/services/Status.h"
#include "foundation/TVXiostream.h"
#include "rip/PicDB.h"
#include "support/read_result.h"
#include "support/test_env.h"
#include "support/tool_run.h"

namespace psd_outside_tools {

std::string Capture(const std::string& command) {
  return bwtest::command_output(command);
}

std::string SeedPath(const char* name) {
  return (bwtest::SourceDir() / "fuzz/corpus/psd" / name).string();
}

canvas* OpenSeed(const std::string& path) {
  std::string bytes = Capture("cat '" + path + "'");
  TVXstrstream s(bytes.data(), int32_t(bytes.size()), TVXiostream::kRead);
  return bwtest::ShownOnFailure(
      read_photoshop_file(s, path.c_str(), false, false, false, false, false));
}

// The RGB bytes of rows [top, bottom) and columns [left, right) of a plane,
// given in the plane's own coordinates.
std::string Rgb(picture* p, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::string out;
  std::vector<uint32_t> row(size_t(right - left));
  for (int32_t y = top; y < bottom; ++y) {
    ReadPictureRow(colour_plane_of(p), y, left, right - left, row.data());
    for (uint32_t v : row) {
      out += char(v >> 16);
      out += char(v >> 8);
      out += char(v);
    }
  }
  return out;
}

class PsdOutsideTools : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    install_document_services();
  }
};

TEST_F(PsdOutsideTools, CompositeAgrees) {
  for (const char* name : {"rgb_raw.psd", "rgb_packed_resources.psd", "grey.psd"}) {
    const std::string path = SeedPath(name);
    canvas* c = OpenSeed(path);
    ASSERT_NE(c, nullptr) << name;
    const std::string theirs = Capture("convert '" + path + "[0]' -depth 8 rgb:- 2>/dev/null");
    EXPECT_EQ(Rgb(c, 0, 0, c->width, c->height), theirs) << name;
    release_picture(c);
  }
}

TEST_F(PsdOutsideTools, LayerPlaceAndPixelsAgree) {
  const std::string path = SeedPath("layers.psd");
  canvas* c = OpenSeed(path);
  ASSERT_NE(c, nullptr);
  // Their list: the composite, the background, then the masked layer.
  EXPECT_EQ(Capture("identify -format '%w %h %X %Y\\n' '" + path + "' 2>/dev/null"),
            "16 12 +0 +0\n16 12 +0 +0\n8 7 +3 +2\n");
  // The background went into the canvas.
  EXPECT_EQ(Rgb(c, 0, 0, 16, 12), Capture("convert '" + path + "[1]' -depth 8 rgb:- 2>/dev/null"));
  auto* l = static_cast<layer*>(first_child(c));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->bounds.left, 3);
  EXPECT_EQ(l->bounds.top, 2);
  const int32_t x = l->bounds.left - l->origin_h, y = l->bounds.top - l->origin_v;
  EXPECT_EQ(Rgb(l, x, y, x + 8, y + 7),
            Capture("convert '" + path + "[2]' -alpha off -depth 8 rgb:- 2>/dev/null"));
  release_picture(c);
}

// Run-length files the outside writer makes at test time: it pads every
// packed row with a no-op byte, so rows of noise take more than the tightest
// packing of their width. Each opens with the writer's own pixels.
TEST_F(PsdOutsideTools, PaddedRunLengthFilesOpen) {
  const char* dir = std::getenv("TMPDIR");
  const std::string folder = dir != nullptr ? dir : "/tmp";
  struct Case {
    const char* name;
    const char* make;    // the picture and its options, before -compress RLE
    const char* theirs;  // which of their images holds the pixels we compare
    bool layered;
  };
  const Case cases[] = {
      {"rgb", "-size 300x5 xc: +noise Random", "[0]", false},
      {"rgba", "-size 300x5 xc: +noise Random -alpha set -channel A -fx i/w +channel", "[1]", true},
      {"grey", "-size 300x5 xc: +noise Random -colorspace Gray", "[0]", false},
      {"bitmap", "-size 300x5 pattern:gray50 -monochrome", "[0]", false},
      {"layered", "-size 300x5 xc: +noise Random \\( -size 140x3 xc: +noise Random -alpha set \\)",
       "[1]", true},
  };
  for (const Case& k : cases) {
    const std::string path = folder + "/padded_" + k.name + ".psd";
    ASSERT_EQ(std::system(("convert " + std::string(k.make) + " -depth 8 -compress RLE '" + path +
                           "' 2>/dev/null")
                              .c_str()),
              0)
        << k.name;
    canvas* c = OpenSeed(path);
    ASSERT_NE(c, nullptr) << k.name;
    const std::string theirs =
        Capture("convert '" + path + k.theirs + "' -alpha off -depth 8 rgb:- 2>/dev/null");
    picture* p = c;
    int32_t x = 0, y = 0, w = c->width, h = c->height;
    if (k.layered) {
      auto* l = static_cast<layer*>(first_child(c));
      ASSERT_NE(l, nullptr) << k.name;
      p = l;
      x = l->bounds.left - l->origin_h;
      y = l->bounds.top - l->origin_v;
      w = l->bounds.right - l->bounds.left;
      h = l->bounds.bottom - l->bounds.top;
    }
    // Noise: compared as a whole, so that a failure names only the case.
    EXPECT_TRUE(Rgb(p, x, y, x + w, y + h) == theirs) << k.name << " " << w << "x" << h;
    release_picture(c);
  }
}

// The outside writer compresses layer channels with ZIP by default when its
// picture came from a PNG file (and when asked to), which this reader does
// not read: every such file says that, not that it is damaged, and the same
// picture saved with RLE compression opens.
TEST_F(PsdOutsideTools, ZipLayersAreRefusedForWhatTheyAre) {
  const char* dir = std::getenv("TMPDIR");
  const std::string folder = dir != nullptr ? dir : "/tmp";
  const std::string png = folder + "/zip_source.png";
  const std::string zip = folder + "/zip_layers.psd", rle = folder + "/rle_layers.psd";
  struct Case {
    const char* make;  // the picture
    const char* zip;   // how it becomes a ZIP file: the PNG file it goes through, or asked
  };
  const Case cases[] = {
      {"-size 20x6 xc: +noise Random", "PNG24:"},
      {"-size 20x6 xc: +noise Random -alpha set -channel A -fx i/w +channel", "PNG32:"},
      {"-size 20x6 xc: +noise Random -colorspace Gray", ""},
      {"-size 20x6 xc: +noise Random \\( -size 9x3 xc:red -alpha set \\)", nullptr},
  };
  const auto run = [](const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str());
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.make);
    const std::string make = "convert " + std::string(k.make) + " -depth 8 ";
    if (k.zip != nullptr) {
      ASSERT_EQ(run(make + "'" + k.zip + png + "'"), 0);
      ASSERT_EQ(run("convert '" + png + "' '" + zip + "'"), 0);
    } else {
      ASSERT_EQ(run(make + "-compress Zip '" + zip + "'"), 0);
    }
    ASSERT_EQ(run(make + "-compress RLE '" + rle + "'"), 0);
    Status why;
    {
      FailureScope scope;
      EXPECT_EQ(OpenSeed(zip), nullptr);
      why = scope.take();
    }
    EXPECT_EQ(why.key, "Error Messages|Photoshop Layer Compression");
    canvas* c = OpenSeed(rle);
    EXPECT_NE(c, nullptr);
    release_picture(c);
  }
}

}  // namespace psd_outside_tools
