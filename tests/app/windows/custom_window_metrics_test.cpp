// A custom window's saved metrics: lengths written in a unit, the four
// preference names of a guid, the first run's plain pixels, the
// percentages saved on destruction and what a restore reads back.
#include "app/windows/CustomWindowMetrics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/DataSourceSerializer.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/display.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace db = Quarn::Brushwerk::DataBinding;
namespace bp = bw::platform;

namespace custom_window_metrics_test {
namespace {

void UseDisplay(int32_t width, int32_t height) {
  bp::DisplayInfo d;
  d.bounds = {0, 0, width, height};
  d.work_area = d.bounds;
  d.main = true;
  bp::SetHeadlessDisplays({d});
}

std::wstring Stored(const std::string& name) {
  std::wstring text;
  if (!db::DataSourcePreferences<std::wstring>::Read(UTF8ToWString(name), text)) return L"<none>";
  return text;
}

void Store(const std::string& name, const std::wstring& text) {
  db::DataSourcePreferences<std::wstring>::Write(UTF8ToWString(name), text);
}

// A fresh registry and preference store, on a 1440 by 900 display.
class Metrics : public ::testing::Test {
 protected:
  void SetUp() override {
    db::reset_data_source_registry_for_tests();
    db::reset_preference_store_for_tests();
    std::wstring path;
    db::ResolvePreferencesFilePath(path);
    std::remove(WStringToUTF8(path).c_str());
    UseDisplay(1440, 900);
  }
  void TearDown() override {
    db::reset_data_source_registry_for_tests();
    db::reset_preference_store_for_tests();
  }

  // A window's four values as the holder sees them.
  fw::Object::Length x{720}, y{450};
  int32_t width = 300, height = 200;
};

TEST_F(Metrics, LengthsAreWrittenInTheirUnitWithSixDigits) {
  struct Case {
    float value;
    int32_t code;
    const wchar_t* text;
  };
  const Case cases[] = {
      {720, 5, L"50%w"},
      {300, 6, L"33.3333%h"},
      {112.5f, 6, L"12.5%h"},
      {720, 6, L"80%h"},
      {120, 1, L"120"},
      {0.5f, 1, L"0.5"},
      {120, 42, L"120"},
      {96, 4, L"1in"},
      {48, 3, L"1.27cm"},
      {17.6f, 999, L"1u"},
      {1234567, 1, L"1.23457e+06"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fw::FormatLengthWithUnit(c.value, c.code), c.text) << c.value << " in " << c.code;
}

TEST_F(Metrics, AFirstRunKeepsTheValuesAndStoresThemInPixels) {
  db::LoadAllDataSources(db::GetDataSourceCollection());
  {
    fw::CustomWindowProperties holder("brushes", x, y, width, height);
    EXPECT_EQ(x.Resolve(), 720);
    EXPECT_EQ(y.Resolve(), 450);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(Stored("brushes/Custom Window Metrics/CoordX"), L"720");
    EXPECT_EQ(Stored("brushes/Custom Window Metrics/CoordY"), L"450");
    EXPECT_EQ(Stored("brushes/Custom Window Metrics/Width"), L"300");
    EXPECT_EQ(Stored("brushes/Custom Window Metrics/Height"), L"200");
    x = fw::Object::Length(360);
    height = 450;
  }
  // Saved as percentages of the display, the width of its height.
  EXPECT_EQ(Stored("brushes/Custom Window Metrics/CoordX"), L"25%w");
  EXPECT_EQ(Stored("brushes/Custom Window Metrics/CoordY"), L"50%h");
  EXPECT_EQ(Stored("brushes/Custom Window Metrics/Width"), L"33.3333%h");
  EXPECT_EQ(Stored("brushes/Custom Window Metrics/Height"), L"50%h");
  // No source of these names is left behind.
  EXPECT_EQ(db::GetDataSourceCollection()->Find("brushes/Custom Window Metrics/Width"), nullptr);
}

TEST_F(Metrics, ARestoreReadsTheStoredTextsOnTheDisplayOfNow) {
  struct Case {
    const wchar_t* stored;
    int32_t display_width, display_height;
    int32_t restored;
  };
  const Case cases[] = {
      {L"33.3333%h", 1440, 900, 299},  // truncated: a pixel is lost
      {L"50%h", 1440, 900, 450},      {L"50%h", 2880, 1800, 900},
      {L"25%w", 1440, 900, 360},  // a width in %w is read as such
      {L"120", 1440, 900, 120},       {L"not a length", 1440, 900, 300},
  };
  db::LoadAllDataSources(db::GetDataSourceCollection());
  for (const Case& c : cases) {
    UseDisplay(c.display_width, c.display_height);
    Store("w/Custom Window Metrics/Width", c.stored);
    width = 300;
    {
      fw::CustomWindowProperties holder("w", x, y, width, height);
      EXPECT_EQ(width, c.restored) << c.stored << " on " << c.display_height;
    }
  }
}

TEST_F(Metrics, APositionIsRestoredAsAnAbsoluteLength) {
  db::LoadAllDataSources(db::GetDataSourceCollection());
  Store("p/Custom Window Metrics/CoordX", L"50%w");
  Store("p/Custom Window Metrics/CoordY", L"10%h");
  fw::Object::Length dynamic = fw::Object::Length::FromText(L"10%aw");
  fw::CustomWindowProperties holder("p", dynamic, y, width, height);
  EXPECT_EQ(dynamic.Resolve(), 720);
  EXPECT_EQ(y.Resolve(), 90);
  UseDisplay(1000, 900);  // no longer follows the display
  EXPECT_EQ(dynamic.Resolve(), 720);
}

TEST_F(Metrics, StoredValuesSurviveAHolderMadeBeforeThePreferencesLoad) {
  Store("early/Custom Window Metrics/Height", L"80%h");
  ASSERT_FALSE(db::GetDataSourceCollection()->IsLoaded());
  { fw::CustomWindowProperties holder("early", x, y, width, height); }
  EXPECT_EQ(Stored("early/Custom Window Metrics/Height"), L"80%h");
}

TEST_F(Metrics, AGuidWithAnApostropheIsStoredUnderItsOwnName) {
  db::LoadAllDataSources(db::GetDataSourceCollection());
  { fw::CustomWindowProperties holder("artist's", x, y, width, height); }
  EXPECT_EQ(Stored("artist's/Custom Window Metrics/CoordX"), L"50%w");
  Store("artist's/Custom Window Metrics/CoordX", L"25%w");
  fw::CustomWindowProperties again("artist's", x, y, width, height);
  EXPECT_EQ(x.Resolve(), 360);
}

}  // namespace
}  // namespace custom_window_metrics_test
