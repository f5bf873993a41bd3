// The splash screen: its layout rules, the choice of glory shots, the
// window it shows and the messages it draws.
#include "app/workspace/welcome/SplashScreen.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/databinding/XmlNode.h"
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "app/workspace/SplashMessages.h"
#include "app/workspace/workspace_wiring.h"
#include "platform/os/fonts.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/toolbox/surface.h"
#include "support/feature_rule.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
namespace bp = bw::platform;

struct Box {
  int top, left, bottom, right;
};

Box box(const BrandedText& line) {
  return {line.bounds.top, line.bounds.left, line.bounds.bottom, line.bounds.right};
}
bool operator==(const Box& a, const Box& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Applies a layout document to a fresh splash.
void lay_out(CSplashScreen& splash, const std::string& body) {
  XmlNode* root = nullptr;
  EXPECT_TRUE(XmlNode::LoadText(root, "<?xml version=\"1.0\"?><splash>" + body + "</splash>"));
  if (root != nullptr) splash.ApplyLayout(*root, splash.lines);
  delete root;
}

TEST(SplashLayout, TheFirstElementServesOnlyForMacElseTheSecondWhateverItSays) {
  const std::string style = "<layout x='10' y='20' width='30' height='5'/>";
  const struct {
    std::string body;
    Box major;
  } cases[] = {
      {"<major-message platform='mac'><layout x='1' y='2' width='3' height='4'/></major-message>",
       {2, 1, 6, 4}},
      // Neither is for this platform: the second still serves.
      {"<major-message platform='win'><layout x='1' y='2'/></major-message>"
       "<major-message platform='other'>" +
           style + "</major-message>",
       {20, 10, 25, 40}},
      // Without a second element the defaults stay.
      {"<major-message><layout x='1' y='2' width='3' height='4'/></major-message>",
       {320, 380, 340, 530}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    CSplashScreen splash;
    lay_out(splash, c.body);
    EXPECT_TRUE(box(splash.lines[CBrandedWindow::kMajorMessage]) == c.major);
  }
  // A lone "version" without a platform keeps every default of its line.
  CSplashScreen splash;
  lay_out(
      splash,
      "<version><font size='30' face='X'/><layout x='1' y='1' width='1' height='1'/></version>");
  const BrandedText& version = splash.lines[CBrandedWindow::kVersion];
  EXPECT_TRUE(box(version) == (Box{320, 530, 340, 605}));
  EXPECT_EQ(version.size, 14.0f);
  EXPECT_TRUE(version.face.empty());
}

TEST(SplashLayout, StylesReadEachPartAndMissingAttributesAsZero) {
  ASSERT_TRUE(GetStringTables().ReadText(
      "<s><category key='Branding'><string key='Copyright' value='(c) Us'/></category></s>", false,
      false));
  CSplashScreen splash;
  lay_out(splash,
          "<minor-message platform='mac'><font size='11.5' face='Serif'/>"
          "<color red='1' green='2' blue='3' alpha='128'/></minor-message>"
          "<copyright platform='mac'><layout x='5' width='100'/></copyright>"
          "<gloryshots platform='mac'><source x='1' y='2' width='30' height='40'/>"
          "<destination order='2' index='7' x='9' y='8' width='7' height='6'/>"
          "<destination order='4' index='1' x='1' y='1' width='1' height='1'/></gloryshots>");
  const BrandedText& minor = splash.lines[CBrandedWindow::kMinorMessage];
  EXPECT_EQ(minor.size, 11.5f);
  EXPECT_EQ(minor.face, "Serif");
  EXPECT_EQ(minor.colour, 0x80010203u);
  EXPECT_TRUE(box(minor) == (Box{340, 380, 360, 530}));  // no layout: kept
  const BrandedText& copyright = splash.lines[CBrandedWindow::kCopyright];
  EXPECT_TRUE(box(copyright) == (Box{0, 5, 0, 105}));
  EXPECT_EQ(copyright.text, L"(c) Us");
  EXPECT_EQ(splash.source.width, 30.0f);
  EXPECT_EQ(splash.indices[2], 7);
  EXPECT_EQ(splash.destinations[2].x, 9.0f);
  // The destination of order 4 is ignored.
  EXPECT_EQ(splash.indices[1], 0);
  EXPECT_EQ(splash.destinations[1].width, 0.0f);
}

TEST(GloryShots, OnlyJpgFilesOfAnyCaseAreCollected) {
  const fs::path dir = bwtest::FreshDir("shots-collect");
  for (const char* name : {"a.jpg", "b.JPG", "c.jpeg", "d.png", "e.Jpg", "noext"})
    bwtest::WriteFileBytes(dir / name, "x");
  fs::create_directories(dir / "f.JPG");
  std::set<std::string> names;
  for (const std::string& f : collect_glory_shots(dir.string()))
    names.insert(fs::path(f).filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"a.jpg", "b.JPG", "e.Jpg"}));
  EXPECT_TRUE(collect_glory_shots((dir / "missing").string()).empty());
}

TEST(GloryShots, FixedIndicesMustAllExistAndRandomOnesAreDistinct) {
  const std::vector<std::string> five = {"0", "1", "2", "3", "4"};
  std::array<std::string, 4> out;
  ASSERT_TRUE(choose_fixed_glory_shots(five, {4, 0, 0, 2}, &out));
  EXPECT_EQ(out, (std::array<std::string, 4>{"4", "0", "0", "2"}));
  out = {};
  EXPECT_FALSE(choose_fixed_glory_shots(five, {0, 1, 2, 9}, &out));
  EXPECT_EQ(out, (std::array<std::string, 4>{}));
  EXPECT_FALSE(choose_fixed_glory_shots(five, {0, -1, 2, 3}, &out));

  for (uint32_t seed : {1u, 2u, 77u, 123456u}) {
    std::minstd_rand random(seed);
    std::array<std::string, 4> drawn;
    ASSERT_TRUE(choose_random_glory_shots(five, random, &drawn));
    EXPECT_EQ(std::set<std::string>(drawn.begin(), drawn.end()).size(), 4u) << seed;
  }
  std::minstd_rand random(5);
  std::array<std::string, 4> none;
  EXPECT_FALSE(choose_random_glory_shots({"0", "1", "2"}, random, &none));
  EXPECT_EQ(none, (std::array<std::string, 4>{}));
}

TEST(BrandedText, AFaceNotInstalledIsDrawnInTheDefaultSans) {
  const std::string sans = bp::FontFamilyName(bp::ApplicationFontFamily());
  ASSERT_FALSE(sans.empty());
  EXPECT_EQ(branded_text_family("No Such Face 9x"), sans);
  EXPECT_EQ(branded_text_family(""), sans);
  EXPECT_EQ(branded_text_family(sans), sans);
}

// A text whose colour says alpha 0 is still drawn, opaque.
TEST(BrandedText, TheColourIsDrawnOpaqueWhateverItsAlpha) {
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 60);
  cairo_t* cr = cairo_create(target);
  BrandedText line;
  line.bounds = QDRect{0, 0, 60, 120};
  line.size = 40.0f;
  line.colour = 0x00FF0000;
  line.text = L"MW";
  DrawBrandedText(cr, line);
  cairo_surface_flush(target);
  const auto* px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(target));
  bool solid_red = false;
  for (int i = 0; i < 120 * 60; ++i) solid_red |= px[i] == 0xFFFF0000u;
  EXPECT_TRUE(solid_red);
  cairo_destroy(cr);
  cairo_surface_destroy(target);
}

// A resources folder with the splash's files.
class SplashScreenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = bwtest::FreshDir("splash-resources");
    setenv("BRUSHWERK_RESOURCES", root_.c_str(), 1);
    art_ = root_ / "Splash Screen" / "Default";
    fs::create_directories(art_);
    bp::cg::ArgbImage picture = bp::cg::MakeArgbImage(200, 100);
    for (uint32_t& p : picture.pixels) p = 0xFF203040;
    std::vector<uint8_t> png;
    ASSERT_TRUE(bp::cg::EncodePngBytes(picture, &png));
    bwtest::WriteFileBytes(art_ / "splash.png", std::string(png.begin(), png.end()));
  }
  void TearDown() override { reset_workspace_for_tests(); }

  void layout(const std::string& body) {
    bwtest::WriteFileBytes(art_ / "splash.layout", "<?xml version=\"1.0\"?><s>" + body + "</s>");
  }
  void shots(int count) {
    const fs::path from = bwtest::SourceDir() / "resources" / "images" / "GloryShots";
    fs::create_directories(root_ / "images" / "GloryShots");
    for (int n = 1; n <= count; ++n)
      fs::copy_file(from / ("Shot" + std::to_string(n) + ".JPG"),
                    root_ / "images" / "GloryShots" / ("Shot" + std::to_string(n) + ".JPG"));
  }

  fs::path root_;
  fs::path art_;
};

TEST_F(SplashScreenFiles, TheSplashFloatsCentredAndDrawsItsMessages) {
  layout(
      "<major-message platform='mac'><layout x='0' y='0' width='200' height='20'/>"
      "</major-message>");
  ShowSplashScreen();
  CSplashScreen* splash = splash_screen();
  ASSERT_NE(splash, nullptr);
  ASSERT_NE(splash->window, nullptr);
  EXPECT_TRUE(bp::IsWindowVisible(splash->window));
  EXPECT_TRUE(bp::window_floats(splash->window));
  EXPECT_EQ(splash->window->bounds.right - splash->window->bounds.left, 200);
  EXPECT_EQ(splash->lines[CBrandedWindow::kVersion].text, kBrandedVersionText);
  const uint32_t drawn = splash->redraws;
  SetSplashMessage("Loading brushes", "Oils");
  SetSplashMessage("", "");  // empty texts keep the lines
  EXPECT_EQ(splash->lines[CBrandedWindow::kMajorMessage].text, L"Loading brushes");
  EXPECT_EQ(splash->lines[CBrandedWindow::kMinorMessage].text, L"Oils");
  EXPECT_EQ(splash->redraws, drawn + 2);
  // The background shows where no text is.
  EXPECT_EQ(splash->window->surface->pixel(100, 90), 0xFF203040u);
  // A drawing that changed no line is the same picture; a changed line is
  // drawn anew, and its old text again gives the first picture.
  const auto picture = [&] {
    const bp::Surface& s = *splash->window->surface;
    return std::vector<uint32_t>(s.pixels(), s.pixels() + size_t(s.width()) * size_t(s.height()));
  };
  const std::vector<uint32_t> first = picture();
  SetSplashMessage("", "");
  EXPECT_EQ(picture(), first);
  SetSplashMessage("Loading papers", "");
  EXPECT_NE(picture(), first);
  SetSplashMessage("Loading brushes", "");
  EXPECT_EQ(picture(), first);
  EXPECT_EQ(splash->redraws, drawn + 5);
  CloseSplashScreen();
  EXPECT_EQ(splash_screen(), nullptr);
}

TEST_F(SplashScreenFiles, FixedIndicesBeyondTheFilesFallBackToFourDistinctShots) {
  std::string body = "<gloryshots platform='mac'><source x='0' y='0' width='32' height='24'/>";
  const int indices[4] = {0, 1, 2, 9};
  for (int i = 0; i < 4; ++i)
    body += "<destination order='" + std::to_string(i) + "' index='" + std::to_string(indices[i]) +
            "' x='" + std::to_string(i * 50) + "' y='0' width='40' height='30'/>";
  layout(body + "</gloryshots>");
  shots(5);
  ShowSplashScreen();
  CSplashScreen* splash = splash_screen();
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(std::set<std::string>(splash->chosen.begin(), splash->chosen.end()).size(), 4u);
  for (const bp::cg::ArgbImage& shot : splash->shots) EXPECT_FALSE(shot.IsEmpty());
}

TEST_F(SplashScreenFiles, TooFewShotsLeaveTheFramesEmptyButTheSplashUp) {
  std::string body = "<gloryshots platform='mac'>";
  for (int i = 0; i < 4; ++i)
    body += "<destination order='" + std::to_string(i) + "' index='" + std::to_string(i) + "'/>";
  layout(body + "</gloryshots>");
  shots(3);
  ShowSplashScreen();
  ASSERT_NE(splash_screen(), nullptr);
  for (const bp::cg::ArgbImage& shot : splash_screen()->shots) EXPECT_TRUE(shot.IsEmpty());
}

TEST_F(SplashScreenFiles, NothingIsShownWithoutArtworkOrInChromelessMode) {
  bwtest::UseFeatureRule([](const char* key) { return std::string(key) == "Chromeless-Mode"; });
  ShowSplashScreen();
  EXPECT_EQ(splash_screen(), nullptr);
  reset_feature_set_for_tests();
  fs::remove(art_ / "splash.png");
  ShowSplashScreen();
  EXPECT_EQ(splash_screen(), nullptr);
}

TEST_F(SplashScreenFiles, AMessageAboutToBeShownClosesTheSplash) {
  install_workspace_services();
  ShowSplashScreen();
  ASSERT_NE(splash_screen(), nullptr);
  message_showing();
  EXPECT_EQ(splash_screen(), nullptr);
}

}  // namespace
