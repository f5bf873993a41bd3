// The named sources the document windows and older dialogs declare, and the
// two File-New formatters.
#include "app/views/ModuleSources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/PreferencesContents.h"
#include "app/services/StringTables.h"
#include "app/views/FrameworkPaletteStates.h"
#include "support/temp_preferences.h"
#include "support/test_env.h"

namespace module_sources_test {
namespace {

namespace bv = bw::views;
namespace db = Quarn::Brushwerk::DataBinding;
namespace fs = std::filesystem;

template <typename T>
db::DataSource<T>* source(const std::string& name) {
  return dynamic_cast<db::DataSource<T>*>(db::GetDataSourceCollection()->Find(name));
}

std::wstring text(const wchar_t* key) {
  return Quarn::Brushwerk::Utility::GetTableStringWide(GetStringTables(), key, L'|');
}

TEST(ModuleSources, TheSourcesStartFromTheirValuesAtEveryLaunch) {
  bv::create_views_module_sources();
  ASSERT_NE(source<int16_t>("background-window-source"), nullptr);
  EXPECT_EQ(source<int16_t>("background-window-source")->GetValue(), 1);
  EXPECT_FALSE(source<int16_t>("background-window-source")->IsPersistent());
  bv::destroy_views_module_sources();
  EXPECT_EQ(source<int16_t>("background-window-source"), nullptr);
}

using TempPreferences = bwtest::PreferencesFolder;

// The framework palettes' visibility survives a quit through the
// preferences: a palette hidden by itself stays hidden, and those that hide
// all hid come back as they were.
TEST(ModuleSources, APaletteHiddenAtQuitStaysHiddenAtTheNextLaunch) {
  namespace views = Quarn::Brushwerk::Views;
  TempPreferences prefs;
  prefs.folder = fs::canonical(bwtest::FreshDir("module-prefs"));
  db::SetPreferencesContents(&prefs);
  views::reset_framework_palette_states_for_tests();
  views::HideFrameworkPalette(126);
  views::HideAllFrameworkPalettes();
  views::RestoreRememberedPaletteStates();  // what quitting does
  db::SaveAllPreferenceFiles();

  views::reset_framework_palette_states_for_tests();
  db::DataSource<bool>* colour = views::GetFrameworkPaletteStates().Source(126);
  colour->LoadPreference();
  EXPECT_FALSE(colour->GetValue());
  db::DataSource<bool>* tools = views::GetFrameworkPaletteStates().Source(131);
  tools->LoadPreference();
  EXPECT_TRUE(tools->GetValue());
  views::reset_framework_palette_states_for_tests();
  db::SetPreferencesContents(nullptr);
}

TEST(ModuleSources, ResolutionPresetsAreWithinATenthInSinglePrecision) {
  bv::ResolutionDataFormatter f;
  db::DataSource<float> ppi("", 96.05f, false);
  struct Case {
    float value;
    std::wstring shown;
  };
  const Case cases[] = {{96.05f, text(L"FileNewPreset|Screen")},
                        {96.1f, text(L"FileNewPreset|Screen")},
                        {150.0f, text(L"FileNewPreset|Print")},
                        {299.95f, text(L"FileNewPreset|HighQuality")},
                        {96.2f, L""},
                        {120.0f, L""},
                        {300.1f, L""}};
  for (const Case& c : cases) {
    ppi.SetValue(c.value);
    EXPECT_EQ(f.Format(&ppi, nullptr), c.shown) << c.value;
  }
  f.Parse(text(L"FileNewPreset|Print"), &ppi);
  EXPECT_FLOAT_EQ(ppi.GetValue(), 150.0f);
  f.Parse(L"Gigantic", &ppi);
  EXPECT_FLOAT_EQ(ppi.GetValue(), 150.0f);
  // Another source type: nothing.
  db::DataSource<int32_t> other("", 96, false);
  EXPECT_EQ(f.Format(&other, nullptr), L"");
  EXPECT_EQ(f.Format(nullptr, nullptr), L"");
  f.Parse(text(L"FileNewPreset|Screen"), &other);
  EXPECT_EQ(other.GetValue(), 96);
}

TEST(ModuleSources, AnyTextButLandscapeIsPortrait) {
  bv::OrientationDataFormatter f;
  db::DataSource<bool> landscape("", true, false);
  EXPECT_EQ(f.Format(&landscape, nullptr), text(L"FileNewPreset|Landscape"));
  EXPECT_NE(text(L"FileNewPreset|Landscape"), text(L"FileNewPreset|Portrait"));
  f.Parse(L"Upside down", &landscape);
  EXPECT_FALSE(landscape.GetValue());
  EXPECT_EQ(f.Format(&landscape, nullptr), text(L"FileNewPreset|Portrait"));
  f.Parse(text(L"FileNewPreset|Landscape"), &landscape);
  EXPECT_TRUE(landscape.GetValue());
}

}  // namespace
}  // namespace module_sources_test
