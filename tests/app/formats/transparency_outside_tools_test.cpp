// Transparency through every format that holds it, against ImageMagick:
// files it makes of each kind of alpha (PNG of every colour type that
// carries one, TIFF with associated and unassociated alpha, 32-bit Targa,
// GIF with a transparent colour) are opened, saved with alpha in each
// format, and what ImageMagick reads of our file is what it read of its own.
// Skipped where ImageMagick is not installed (tools/setup.sh installs it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/formats/OutputTarget.h"
#include "app/formats/formats_wiring.h"
#include "app/formats/registry/FormatRegistry.h"
#include "support/canvas_ptr.h"
#include "support/saved_file.h"
#include "support/test_env.h"
#include "support/tool_run.h"

namespace transparency_tools {
namespace {

namespace fs = std::filesystem;
using bwtest::CanvasPtr;

bool HaveConvert() {
  return std::system("command -v convert >/dev/null 2>&1") == 0;
}

// ImageMagick's reading of a file as 8-bit RGBA rows. A Targa file's rows
// are turned the way its header says (ImageMagick keeps them as stored and
// only notes the orientation).
std::string Pixels(const fs::path& file) {
  return bwtest::command_output("convert " + bwtest::shell_quoted(file.string()) +
                                " -auto-orient -depth 8 rgba:- 2>&1");
}

Status Save(const ImageFormat& f, canvas* document, const fs::path& path) {
  Status status;
  bwtest::SaveToFile(path.string(), [&](OutputTarget& out) {
    FormatSaveOptions options;
    options.with_alpha = true;
    status = save_with_format(f, *document, out, options);
    return status.ok() ? 0 : 1;
  });
  return status;
}

// The largest alpha difference, and the largest colour difference where
// both are visible enough for their colour to be kept (a GIF file keeps
// only whether a pixel is at least half opaque).
struct Difference {
  int alpha = 0;
  int colour = 0;
};
Difference Compare(const std::string& theirs, const std::string& ours, bool binary_alpha) {
  Difference d;
  for (size_t i = 0; i + 3 < theirs.size() && i + 3 < ours.size(); i += 4) {
    int expected = uint8_t(theirs[i + 3]);
    if (binary_alpha) expected = expected >= 128 ? 255 : 0;
    const int got = uint8_t(ours[i + 3]);
    d.alpha = std::max(d.alpha, std::abs(expected - got));
    if (expected < 16 || got < 16) continue;
    for (size_t k = 0; k < 3; ++k)
      d.colour =
          std::max(d.colour, std::abs(int(uint8_t(theirs[i + k])) - int(uint8_t(ours[i + k]))));
  }
  return d;
}

class Transparency : public ::testing::Test {
 protected:
  void SetUp() override {
    install_formats_services();
    folder_ = bwtest::FreshDir("transparency");
  }
  fs::path folder_;
};

TEST_F(Transparency, EveryKindOfAlphaSurvivesEveryFormatThatHoldsIt) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick is not installed";
  // Horizontal alpha ramps over vertical colour ramps, and flat colours of
  // a palette with a transparent one.
  const std::string ramp =
      "-size 16x8 gradient:red-blue -alpha set -channel A -fx 'i/15' +channel ";
  const std::string grey_ramp =
      "-size 16x8 gradient:white-black -alpha set -channel A -fx 'i/15' +channel ";
  const std::string flats =
      "-size 8x8 xc:'rgba(200,30,30,0.6)' xc:'rgba(20,90,200,0.25)' xc:none xc:white +append ";
  const std::string grey_keyed = "-size 8x8 xc:gray40 xc:none xc:white +append ";
  const std::string colour_keyed =
      "-size 8x8 xc:'rgb(200,30,30)' xc:none xc:'rgb(20,90,200)' +append ";
  struct Input {
    const char* name;
    std::string make;  // ImageMagick's arguments before the output's name
  };
  const Input inputs[] = {
      {"grey_alpha8.png", grey_ramp + "-define png:color-type=4 -depth 8"},
      {"grey_alpha16.png", grey_ramp + "-define png:color-type=4 -depth 16"},
      {"rgba8.png", ramp + "-depth 8 -define png:format=png32"},
      {"rgba16.png", ramp + "-depth 16 -define png:format=png64"},
      {"palette_trns.png", flats},
      {"grey_trns8.png", grey_keyed + "-define png:color-type=0 -define png:bit-depth=8"},
      {"grey_trns16.png", grey_keyed + "-define png:color-type=0 -define png:bit-depth=16"},
      {"rgb_trns8.png", colour_keyed + "-define png:color-type=2 -define png:bit-depth=8"},
      {"rgb_trns16.png", colour_keyed + "-define png:color-type=2 -define png:bit-depth=16"},
      // ImageMagick compresses it with Deflate unless told otherwise.
      {"unassociated.tif", ramp + "-depth 8 -define tiff:alpha=unassociated"},
      {"associated.tif", ramp + "-depth 8 -compress LZW -define tiff:alpha=associated"},
      {"rgba32.tga", ramp + "-depth 8 -type TrueColorAlpha"},
      {"transparent.gif", flats},
  };
  // The Photoshop-format file keeps the transparency in its layer (over the
  // paper's background layer, as the format's own programs show it) or as
  // an alpha channel: ImageMagick reads neither as the picture's alpha, so
  // it is read back by our reader and written as PNG for the comparison.
  const int16_t outputs[] = {kSavePng, kSaveTiff, kSaveTarga, kSaveGif, kSavePhotoshop};
  for (const Input& in : inputs) {
    SCOPED_TRACE(in.name);
    const fs::path source = folder_ / in.name;
    ASSERT_EQ(
        std::system(("convert " + in.make + " " + bwtest::shell_quoted(source.string())).c_str()),
        0);
    const std::string theirs = Pixels(source);
    ASSERT_GE(theirs.size(), size_t{16 * 8 * 4}) << theirs;
    const ImageFormat* read_as = image_format_for_file_name(source.string());
    ASSERT_NE(read_as, nullptr);
    const FormatOpenResult opened =
        open_with_format(*read_as, source.string(), FormatOpenOptions{});
    ASSERT_NE(opened.document, nullptr) << status_text(opened.error);
    CanvasPtr document(opened.document);
    EXPECT_TRUE(opened.damage.ok()) << status_text(opened.damage);
    // The canvas holds 8 bits a channel, and says so once.
    std::string notes;
    for (const Status& note : opened.notes) notes += status_text(note) + "\n";
    EXPECT_EQ(notes, std::string(in.name).find("16") != std::string::npos
                         ? "16-bit samples reduced to 8 bits\n"
                         : "");
    for (const int16_t code : outputs) {
      const ImageFormat* f = image_format_for_code(code);
      ASSERT_NE(f, nullptr);
      SCOPED_TRACE(f->name);
      fs::path saved = folder_ / (std::string("ours_") + in.name + f->extensions.at(0));
      ASSERT_TRUE(Save(*f, document.get(), saved).ok());
      if (f->save_format == kSavePhotoshop) {
        const FormatOpenResult again = open_with_format(*f, saved.string(), FormatOpenOptions{});
        ASSERT_NE(again.document, nullptr) << status_text(again.error);
        CanvasPtr back(again.document);
        saved += ".png";
        ASSERT_TRUE(Save(*image_format_for_code(kSavePng), back.get(), saved).ok());
      }
      const std::string ours = Pixels(saved);
      ASSERT_EQ(ours.size(), theirs.size()) << ours.substr(0, 200);
      const bool gif = f->save_format == kSaveGif;
      const Difference d = Compare(theirs, ours, gif);
      EXPECT_LE(d.alpha, 1);
      // A GIF file's palette holds 5 bits a channel.
      EXPECT_LE(d.colour, gif ? 8 : 2);
    }
  }
}

}  // namespace
}  // namespace transparency_tools
