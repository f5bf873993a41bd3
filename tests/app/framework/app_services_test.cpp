// The application services the framework asks: one object for the run,
// product texts that match the string tables, display facts from the
// toolbox displays, the scroll-bar adjustment, a number locale whose point
// holds under any global locale, application defaults and bundle lookup.
#include "app/framework/AppServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <locale>
#include <optional>
#include <sstream>
#include <string>

#include "app/services/ApplicationDefaults.h"
#include "platform/toolbox/display.h"
#include "support/test_env.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;
namespace bp = bw::platform;
namespace fs = std::filesystem;

namespace app_services_test {
namespace {

bp::DisplayInfo Display(int32_t width, int32_t height, int32_t width_mm = 0, int32_t height_mm = 0,
                        float scale = 1.0f) {
  bp::DisplayInfo d;
  d.bounds = {0, 0, width, height};
  d.width_mm = width_mm;
  d.height_mm = height_mm;
  d.scale = scale;
  d.main = true;
  return d;
}

TEST(AppServices, OneObjectAnswersTheProductTextsAndNoDebugServices) {
  fw::IAppServices* services = fw::GetAppServices();
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(services, fw::GetAppServices());
  EXPECT_EQ(services->GetShortProductName(), L"Brushwerk");
  EXPECT_EQ(services->GetSimpleProductName(), services->GetShortProductName());
  EXPECT_EQ(services->GetFullProductName(), L"Brushwerk");
  EXPECT_EQ(services->GetCopyrightYear(), L"2026");
  EXPECT_EQ(fw::GetDebugServices(), nullptr);
}

TEST(AppServices, ScrollBarsTakeFifteenPixelsOffOnlyWhileShown) {
  fw::IAppServices* services = fw::GetAppServices();
  for (const bool shown : {false, true}) {
    ShowScrollBars() = shown;
    ut::Rect rect{3, 4, 100, 80};
    services->AdjustForScrollBars(rect);
    EXPECT_EQ(rect, shown ? (ut::Rect{3, 4, 85, 65}) : (ut::Rect{3, 4, 100, 80})) << shown;
    IntRect sides{0, 0, 800, 600};
    services->AdjustDisplayRect(sides);
    EXPECT_EQ(sides.right, shown ? 785 : 800);
    EXPECT_EQ(sides.bottom, shown ? 585 : 600);
    EXPECT_EQ(sides.left, 0);
    EXPECT_EQ(sides.top, 0);
  }
}

// A global locale whose decimal point is a comma, as a German user's is.
class CommaPoint : public std::numpunct<wchar_t> {
 protected:
  wchar_t do_decimal_point() const override { return L','; }
};

TEST(AppServices, TheNumberLocaleKeepsItsPointUnderACommaLocale) {
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  double plain = 0, forced = 0;
  {
    std::wistringstream in(L"2.5");
    in >> plain;  // the global locale stops at "."
    std::wistringstream read(L"2.5");
    read.imbue(fw::GetAppServices()->GetNumberLocale(L'.'));
    read >> forced;
  }
  std::wostringstream out;
  out.imbue(fw::GetAppServices()->GetDecimalPointLocale(L'.'));
  out << 1234.5;
  std::locale::global(previous);
  EXPECT_EQ(plain, 2.0);
  EXPECT_EQ(forced, 2.5);
  EXPECT_EQ(out.str(), L"1234.5");  // no grouping either
}

TEST(AppServices, ResolutionFollowsPhysicalSizeElseTheWidthLadder) {
  struct Case {
    bp::DisplayInfo display;
    float ppi;
  };
  const Case cases[] = {
      {Display(1023, 768), 72.0f},
      {Display(1024, 768), 96.0f},
      {Display(1679, 1050), 96.0f},
      {Display(1680, 1050), 120.0f},
      {Display(1024, 768, 0, 0, 2.0f), 192.0f},
      // 2540 pixels over 254 mm is 254 per inch; the larger axis counts.
      {Display(2540, 1000, 254, 254), 254.0f},
  };
  for (const Case& c : cases) {
    bp::SetHeadlessDisplays({c.display});
    EXPECT_FLOAT_EQ(fw::GetAppServices()->GetScreenResolution(0), c.ppi) << c.display.bounds.right;
    EXPECT_FLOAT_EQ(fw::GetAppServices()->GetDisplayResolution(0), c.ppi);
  }
  EXPECT_FLOAT_EQ(fw::GetAppServices()->GetMenuBarHeight(), 17.6f);
}

TEST(AppServices, ScreenBoundsAreTheMainDisplayWholeOrLessTheMenuBar) {
  bp::DisplayInfo side = Display(800, 600);
  side.bounds = {-800, 0, 0, 600};
  side.main = false;
  bp::SetHeadlessDisplays({side, Display(1440, 900)});
  const QDRect* whole = fw::GetAppServices()->GetScreenBounds(true);
  const QDRect* usable = fw::GetAppServices()->GetMainDisplayRect(false);
  EXPECT_EQ(whole->top, 0);
  EXPECT_EQ(whole->left, 0);
  EXPECT_EQ(whole->bottom, 900);
  EXPECT_EQ(whole->right, 1440);
  EXPECT_EQ(usable->top, 22);
  EXPECT_EQ(usable->bottom, 900);
  EXPECT_EQ(usable->right, 1440);
}

class AppServicesBundle : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("BRUSHWERK_RESOURCES")) saved_ = old;
    dir_ = bwtest::FreshDir("app_services_bundle");
    setenv("BRUSHWERK_RESOURCES", dir_.c_str(), 1);
    Quarn::Brushwerk::reset_application_defaults_for_tests();
  }
  void TearDown() override {
    if (saved_)
      setenv("BRUSHWERK_RESOURCES", saved_->c_str(), 1);
    else
      unsetenv("BRUSHWERK_RESOURCES");
    Quarn::Brushwerk::reset_application_defaults_for_tests();
  }
  fs::path dir_;
  std::optional<std::string> saved_;
};

TEST_F(AppServicesBundle, DefaultsGiveTheirFirstWordAndResourcesTheirPath) {
  fw::IAppServices* services = fw::GetAppServices();
  EXPECT_EQ(services->GetApplicationDefault("frame-color"), "");  // no file at all
  bwtest::WriteFileBytes(dir_ / "ApplicationDefaults.xml",
                         R"(<?xml version="1.0"?><defaults>)"
                         R"(<default key="frame-color" value="FF112233 trailing"/></defaults>)");
  Quarn::Brushwerk::ApplicationDefaults::Release();
  EXPECT_EQ(services->GetApplicationDefault("frame-color"), "FF112233");
  EXPECT_EQ(services->GetApplicationDefault("no-such-key"), "");

  TVXStringUTF8 path("untouched");
  EXPECT_FALSE(services->FindResourceFile(TVXStringUTF8("Missing.xml"), path));
  EXPECT_EQ(path.ToWString(), L"untouched");
  EXPECT_TRUE(services->FindResourcePath(TVXStringUTF8("ApplicationDefaults.xml"), path));
  EXPECT_EQ(fs::path(path.ToWString()), dir_ / "ApplicationDefaults.xml");
}

}  // namespace
}  // namespace app_services_test
