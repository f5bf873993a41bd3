// The colour-management settings: the intent mapping, the list-filling
// rule, the stored form of the lists, the getters that read the stored
// values, the shared default RGB profile and the dialog, which makes open
// documents derive their colour management again only when the engine, the
// intent or the default RGB profile changed.
#include "app/colour/ColourManagementSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/databinding/DataSourceRegistry.h"
#include "app/document/model/DocumentColour.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/view/EditArea.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/views/dialog_fixture.h"
#include "platform/os/colour_profiles.h"
#include "support/canvas_ptr.h"
#include "support/test_env.h"

namespace colour_management_settings_test {
namespace {

namespace db = Quarn::Brushwerk::DataBinding;
namespace fs = std::filesystem;
using Names = std::vector<std::wstring>;

constexpr uint32_t kEngineA = 0x41504C45;  // 'APLE'
constexpr uint32_t kEngineB = 0x4C434D53;

class FakeManager : public CMSManager {
 public:
  const EngineMap& GetEngines() const override { return engines; }
  const ProfileMap& GetRGBProfiles() const override { return rgb; }
  const ProfileMap& GetCMYKProfiles() const override { return cmyk; }
  std::wstring GetDefaultEngineName() const override { return L"Engine A"; }
  std::wstring GetInitialRGBProfileName() const override { return L"sRGB"; }
  std::wstring GetInitialCMYKProfileName() const override { return L"Press"; }

  EngineMap engines{{kEngineA, L"Engine A"}, {kEngineB, L"Engine B"}};
  ProfileMap rgb;
  ProfileMap cmyk{{L"/p/1.icc", L"Press"}, {L"/p/2.icc", L"Newsprint"}};
};

class CMSettingsTest : public views_dialog_test_support::DialogFixture {
 protected:
  CMSettingsTest() : DialogFixture("cm-settings-prefs") {}
  void SetUp() override {
    DialogFixture::SetUp();
    install_frameworkmac_services();
    folder_ = bwtest::FreshDir("cm-settings-profiles");
    // The paths sort in the opposite order of the names.
    manager_.rgb = {{Profile("a.icc", 2.2), L"sRGB"}, {Profile("b.icc", 1.8), L"Adobe-ish"}};
    set_cms_manager_for_tests(&manager_);
    register_colour_management_settings();
    colour_display_changed.connect(&Note);
    Noted().clear();
  }
  void TearDown() override {
    colour_display_changed.disconnect(&Note);
    Quarn::Brushwerk::Menus::menu_dispatch_globals().open_edit_areas.clear();
    reset_colour_management_settings_for_tests();
    DialogFixture::TearDown();
  }
  std::wstring Profile(const std::string& name, double gamma) const {
    std::string bytes;
    EXPECT_TRUE(bw::platform::ColourProfile::GammaRGB(gamma)->Save(&bytes));
    const fs::path path = folder_ / name;
    bwtest::WriteFileBytes(path, bytes);
    return path.wstring();
  }
  static void Note(canvas* c) { Noted().push_back(c); }
  static std::vector<canvas*>& Noted() {
    static std::vector<canvas*> noted;
    return noted;
  }

  FakeManager manager_;
  fs::path folder_;
};

TEST_F(CMSettingsTest, TheStoredIntentReachesTheTransformsWithOneAndTwoSwapped) {
  for (const auto& [stored, code] :
       std::vector<std::pair<int16_t, uint8_t>>{{0, 0}, {1, 2}, {2, 1}, {3, 3}, {0x104, 4}}) {
    SCOPED_TRACE(stored);
    {
      CMSettingsDialogData data;
      data.intent.SetValue(stored);
      // While the settings object lives, the live value is read.
      EXPECT_EQ(GetSelectedRenderingIntent(), code);
    }
    EXPECT_EQ(GetSelectedRenderingIntent(), code);
  }
}

TEST_F(CMSettingsTest, FillingAListKeepsAListedSelectionAndOtherwiseTakesTheFirst) {
  db::DataSource<Names> list("", {}, false);
  db::DataSource<std::wstring> selection("", L"Newsprint", false);
  FillProfileList(manager_.cmyk, list, selection);
  EXPECT_EQ(list.GetValue(), (Names{L"Press", L"Newsprint"}));  // path order
  EXPECT_EQ(selection.GetValue(), L"Newsprint");
  selection.SetValue(L"Gone");
  FillProfileList(manager_.engines, list, selection);
  EXPECT_EQ(list.GetValue(), (Names{L"Engine A", L"Engine B"}));
  EXPECT_EQ(selection.GetValue(), L"Engine A");
  // An empty map empties the list and leaves the selection.
  selection.SetValue(L"Gone");
  FillProfileList(CMSManager::ProfileMap{}, list, selection);
  EXPECT_TRUE(list.GetValue().empty());
  EXPECT_EQ(selection.GetValue(), L"Gone");
}

TEST_F(CMSettingsTest, TheSettingsObjectFillsItsListsAndStoresThemAsListElements) {
  manager_.cmyk[L"/p/3.icc"] = L"Coated";
  {
    CMSettingsDialogData data;
    EXPECT_EQ(data.engines.GetValue(), (Names{L"Engine A", L"Engine B"}));
    EXPECT_EQ(data.engine.GetValue(), L"Engine A");
    EXPECT_EQ(data.rgbProfiles.GetValue(), (Names{L"sRGB", L"Adobe-ish"}));
    EXPECT_EQ(data.rgbProfile.GetValue(), L"sRGB");
    EXPECT_EQ(data.cmykProfile.GetValue(), L"Press");
    // Fresh values of the others.
    EXPECT_EQ(data.rgbPolicy.GetValue(), 0);
    EXPECT_FALSE(data.askOnMissing.GetValue());
  }
  manager_.rgb.clear();
  { CMSettingsDialogData data; }
  prefs_.Restart();
  const std::string xml = prefs_.FileText();
  const auto element = [&](const std::string& name) {
    const size_t start = xml.find("<datasource name=\"" + name + "\"");
    EXPECT_NE(start, std::string::npos) << name << "\n" << xml;
    const size_t end = xml.find("</datasource>", start);
    const size_t empty = xml.find("/>", start);
    std::string text = xml.substr(start, std::min(end, empty) - start);
    std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\n'; });
    return text;
  };
  EXPECT_NE(element(kCMCMYKListSetting)
                .find("<listElement>Press</listElement><listElement>Newsprint</listElement>"
                      "<listElement>Coated</listElement>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(element(kCMRGBListSetting).find("listElement"), std::string::npos) << xml;
  // The engine list is not kept.
  EXPECT_EQ(xml.find(std::string("\"") + kCMEngineListSetting + "\""), std::string::npos) << xml;
}

TEST_F(CMSettingsTest, GettersReadTheStoredValuesAndLeaveNoSourceBehind) {
  // First run: the manager's names, resolved to the profiles' files.
  EXPECT_EQ(GetSelectedCMEngine(), kEngineA);
  EXPECT_EQ(get_default_rgb_profile_name(), (folder_ / "a.icc").wstring());
  EXPECT_EQ(get_default_cmyk_profile_name(), L"/p/1.icc");
  {
    CMSettingsDialogData data;
    data.engine.SetValue(L"Engine B");
    data.rgbProfile.SetValue(L"Adobe-ish");
    data.cmykProfile.SetValue(L"Nowhere");
    data.rgbPolicy.SetValue(0x102);
    data.cmykPolicy.SetValue(1);
    data.askOnMismatch.SetValue(true);
  }
  EXPECT_EQ(db::GetDataSourceCollection()->Find(kCMEngineSetting), nullptr);
  EXPECT_EQ(GetSelectedCMEngine(), kEngineB);
  EXPECT_EQ(get_default_rgb_profile_name(), (folder_ / "b.icc").wstring());
  EXPECT_EQ(get_default_cmyk_profile_name(), L"");
  EXPECT_EQ(get_rgb_policy(), 2);
  EXPECT_EQ(get_cmyk_policy(), 1);
  EXPECT_TRUE(ask_on_mismatched_profile());
  EXPECT_FALSE(ask_on_missing_profile());
  EXPECT_EQ(db::GetDataSourceCollection()->Find(kCMRGBPolicySetting), nullptr);
  // An engine name that no engine has, as an old preferences file holds.
  manager_.engines.erase(kEngineB);
  EXPECT_EQ(GetSelectedCMEngine(), std::nullopt);
  // Without the service nothing resolves.
  set_cms_manager_for_tests(nullptr);
  EXPECT_EQ(GetSelectedCMEngine(), std::nullopt);
  EXPECT_EQ(get_default_rgb_profile_name(), L"");
}

TEST_F(CMSettingsTest, TheDefaultRGBProfileIsOneObjectOpenedAnewWhenTheSettingMoves) {
  DefaultRGBProfile& first = GetDefaultRGBProfile();
  ASSERT_TRUE(first.IsOpen());
  EXPECT_EQ(first.Path(), (folder_ / "a.icc").wstring());
  const bw::platform::ColourProfile* opened = first.Profile();
  EXPECT_EQ(GetDefaultRGBProfile().Profile(), opened);  // not reopened
  {
    CMSettingsDialogData data;
    data.rgbProfile.SetValue(L"Adobe-ish");
    EXPECT_EQ(&GetDefaultRGBProfile(), &first);
    EXPECT_EQ(first.Path(), (folder_ / "b.icc").wstring());
    EXPECT_TRUE(first.IsOpen());
  }
  // A listed profile whose file went away stays closed, and so does a
  // name nobody has.
  fs::remove(folder_ / "a.icc");
  {
    CMSettingsDialogData data;
    data.rgbProfile.SetValue(L"sRGB");
    EXPECT_FALSE(GetDefaultRGBProfile().IsOpen());
    EXPECT_EQ(first.Path(), (folder_ / "a.icc").wstring());
    data.rgbProfile.SetValue(L"Nobody");
    EXPECT_FALSE(GetDefaultRGBProfile().IsOpen());
    EXPECT_EQ(first.Path(), L"");
  }
}

TEST_F(CMSettingsTest, TheContentFolderIsFoundAmongTheResources) {
  // The shipped resources hold no profile folder.
  EXPECT_EQ(cm_content_folder_path(), L"");
  const fs::path resources = bwtest::FreshDir("cm-settings-resources");
  fs::copy_file(fs::path(bwtest::SourceResources()) / "StringData.xml",
                resources / "StringData.xml");
  fs::create_directories(resources / "Color Management");
  setenv("BRUSHWERK_RESOURCES", resources.string().c_str(), 1);
  EXPECT_EQ(cm_content_folder_path(), (resources / "Color Management").wstring() + L"/");
}

class CMSettingsDialogTest : public CMSettingsTest {
 protected:
  void SetUp() override {
    CMSettingsTest::SetUp();
    for (int i = 0; i < 2; ++i) {
      documents_.emplace_back(NewPicture(8, 8, nullptr, 0x00FFFFFFu, false));
      areas_[i].document = documents_.back().get();
      Quarn::Brushwerk::Menus::menu_dispatch_globals().open_edit_areas.push_back(&areas_[i]);
    }
  }
  std::vector<bwtest::CanvasPtr> documents_;
  EditArea areas_[2];
};

TEST_F(CMSettingsDialogTest, OnlyEngineIntentOrDefaultRGBMakeDocumentsDeriveAgain) {
  struct Case {
    const char* what;
    std::function<void()> edit;
    uint8_t key;
    bool notified;
  };
  const std::vector<Case> cases = {
      {"CMYK profile, policies and questions",
       [] {
         Source<std::wstring>(kCMCMYKSetting)->SetValue(L"Newsprint");
         Source<int16_t>(kCMRGBPolicySetting)->SetValue(2);
         Source<int16_t>(kCMCMYKPolicySetting)->SetValue(1);
         Source<bool>(kCMMismatchSetting)->SetValue(true);
         Source<bool>(kCMMissingSetting)->SetValue(true);
       },
       13, false},
      {"intent", [] { Source<int16_t>(kCMIntentSetting)->SetValue(2); }, 13, true},
      {"engine", [] { Source<std::wstring>(kCMEngineSetting)->SetValue(L"Engine B"); }, 13, true},
      {"default RGB", [] { Source<std::wstring>(kCMRGBSetting)->SetValue(L"Adobe-ish"); }, 13,
       true},
      {"cancelled", [] { Source<int16_t>(kCMIntentSetting)->SetValue(3); }, 27, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Noted().clear();
    EditThen(c.edit, c.key);
    EXPECT_EQ(ShowCMSettingsDialog(), c.key == 13);
    if (c.notified)
      EXPECT_EQ(Noted(), (std::vector<canvas*>{areas_[0].document, areas_[1].document}));
    else
      EXPECT_TRUE(Noted().empty());
  }
  // OK kept what it was given; Cancel kept nothing.
  EXPECT_EQ(GetSelectedRenderingIntent(), 1);
  EXPECT_EQ(get_cmyk_policy(), 1);
  EXPECT_TRUE(ask_on_missing_profile());
  EXPECT_EQ(GetSelectedCMEngine(), kEngineB);
}

TEST_F(CMSettingsDialogTest, TheMenuEntryRunsItAndAMissingLayoutShowsNothing) {
  namespace menus = Quarn::Brushwerk::Menus;
  EXPECT_TRUE(menus::named_entry_point_bound(kShowCMSettingsEntry));
  EditThen([] { Source<int16_t>(kCMIntentSetting)->SetValue(1); }, 13);
  EXPECT_EQ(menus::run_named_entry_point(kShowCMSettingsEntry), 1);
  EXPECT_EQ(Noted().size(), 2u);
  setenv("BRUSHWERK_RESOURCES", bwtest::FreshDir("cm-no-layouts").string().c_str(), 1);
  Noted().clear();
  EXPECT_FALSE(ShowCMSettingsDialog());
  EXPECT_TRUE(Noted().empty());
}

}  // namespace
}  // namespace colour_management_settings_test
