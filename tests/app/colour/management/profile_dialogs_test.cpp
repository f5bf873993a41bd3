// Assign Profile, Convert to Profile, Convert From CMYK and Color Proofing
// run headless over their shipped layouts, on documents whose colour state
// the real core keeps, with profiles made at test time.
#include "app/colour/management/ProfileDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/colour/ColourManagementSettings.h"
#include "app/colour/management/ProofingDialog.h"
#include "app/colour/management/colourmanagement_wiring.h"
#include "app/document/model/DocumentColour.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/view/EditArea.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/MenuDispatch.h"
#include "app/views/dialog_fixture.h"
#include "app/windows/Dialog.h"
#include "support/canvas_ptr.h"
#include "support/test_env.h"
#include "tests/app/colour/management/cm_fixtures.h"

namespace menus = Quarn::Brushwerk::Menus;

namespace profile_dialogs_test {

using namespace cm_fixtures;
namespace db = Quarn::Brushwerk::DataBinding;

class Manager : public CMSManager {
 public:
  const EngineMap& GetEngines() const override { return engines; }
  const ProfileMap& GetRGBProfiles() const override { return rgb; }
  const ProfileMap& GetCMYKProfiles() const override { return cmyk; }
  const ProfileMap& GetOutputProfiles() const override { return output; }
  std::wstring GetDefaultEngineName() const override { return L"Apple"; }
  std::wstring GetInitialRGBProfileName() const override { return L"House RGB"; }
  std::wstring GetInitialCMYKProfileName() const override { return L"Test CMYK"; }
  EngineMap engines{{0x41504C45, L"Apple"}};
  ProfileMap rgb, cmyk, output;
};

std::wstring wide(const std::string& s) {
  return std::wstring(s.begin(), s.end());
}

int& Refreshed() {
  static int count = 0;
  return count;
}
void NoteRefresh(canvas*) {
  ++Refreshed();
}

class ProfileDialogsTest : public views_dialog_test_support::DialogFixture {
 protected:
  ProfileDialogsTest() : DialogFixture("cm-profile-dialogs-prefs") {}
  void SetUp() override {
    DialogFixture::SetUp();
    install_frameworkmac_services();
    const auto folder = bwtest::FreshDir("profile-dialogs");
    house_ = Write(folder, "house.icc", named_srgb_bytes(L"House RGB"));
    other_ = Write(folder, "other.icc", named_srgb_bytes(L"Other RGB"));
    stray_ = Write(folder, "stray.icc", named_srgb_bytes(L"Stray RGB"));
    cmyk_ = Write(folder, "cmyk.icc", cmyk_bytes());
    proof_ = Write(folder, "proof.icc", proof_cmyk_bytes());
    manager_.rgb = {{house_, L"House RGB"}, {other_, L"Other RGB"}};
    manager_.cmyk = {{cmyk_, L"Test CMYK"}};
    manager_.output = {{proof_, L"Proof CMYK"}};
    set_cms_manager_for_tests(&manager_);
    install_colourmanagement_services();
    document_.reset(NewPicture(4, 4, nullptr, 0x00FFFFFFu, false));
    ASSERT_NE(get_cm_document(document_.get()), nullptr);
    set_current_picture(document_.get());
    area_.document = document_.get();
    menus::menu_dispatch_globals().open_edit_areas.push_back(&area_);
  }
  void TearDown() override {
    menus::menu_dispatch_globals().open_edit_areas.clear();
    set_current_picture(nullptr);
    document_.reset();
    set_cms_manager_for_tests(nullptr);
    reset_colour_management_settings_for_tests();
    reset_colourmanagement_for_tests();
    DialogFixture::TearDown();
  }
  static std::wstring Write(const std::filesystem::path& folder, const char* name,
                            const std::string& bytes) {
    bwtest::WriteFileBytes(folder / name, bytes);
    return wide((folder / name).string());
  }
  ICMDocument* Cm() const { return get_cm_document(document_.get()); }
  bool Changed() const { return document_->change_marker.changed != 0; }

  Manager manager_;
  std::wstring house_, other_, stray_, cmyk_, proof_;
  bwtest::CanvasPtr document_;
  EditArea area_;
};

TEST_F(ProfileDialogsTest, EachLayoutLoadsAndTheMenuEntriesAreBound) {
  namespace fw = Quarn::Brushwerk::Framework;
  for (const char* layout : {kAssignProfileLayout, kConvertToProfileLayout, kConvertFromCMYKLayout,
                             kColorProofingLayout}) {
    SCOPED_TRACE(layout);
    fw::Dialog* dialog = fw::LoadDialogLayout(layout);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->GetMarkedDefaultButton(), nullptr);
    delete dialog;
  }
  for (const char* entry :
       {"ShowAssignProfileDialog", "ShowConvertToProfileDialog", "ShowColorProofingDialog"})
    EXPECT_TRUE(menus::effect_entry_point_bound(entry)) << entry;
  EXPECT_NE(profile_questions().convert_from_cmyk, nullptr);
}

TEST_F(ProfileDialogsTest, AssignOffersTheDocumentsOwnProfileWhenItIsNotInstalled) {
  Cm()->AssignProfileFile(stray_);
  Cm()->SetColorManaged(false);
  Cm()->SetUsesDefaultProfile(true);
  std::vector<std::wstring> listed;
  EditThen(
      [&] {
        listed = Source<std::vector<std::wstring>>(kAssignRGBListSource)->GetValue();
        Source<std::wstring>(kAssignSelectedSource)->SetValue(L"Stray RGB");
        Source<std::wstring>(kAssignSelectorSource)->SetValue(L"SelectedProfile");
      },
      13);
  ASSERT_TRUE(menus::run_effect_entry_point("ShowAssignProfileDialog", {}) ==
              menus::EntryOutcome::kDone);
  EXPECT_EQ(listed, (std::vector<std::wstring>{L"House RGB", L"Other RGB", L"Stray RGB"}));
  // Its own profile stays; colour management comes on, untagged goes off.
  EXPECT_EQ(Cm()->GetProfile()->GetPath(), stray_);
  EXPECT_TRUE(Cm()->IsColorManaged());
  EXPECT_FALSE(Cm()->UsesDefaultProfile());
  EXPECT_TRUE(Changed());
  // The stored selection never names the document-only entry.
  std::wstring stored;
  db::DataSourcePreferences<std::wstring>::Read(UTF8ToWString(kAssignSelectedSource), stored);
  EXPECT_EQ(stored, L"House RGB");
}

TEST_F(ProfileDialogsTest, AssignAnswers) {
  struct Case {
    const char* what;
    const wchar_t* selector;
    const wchar_t* selected;
    uint8_t key;
    std::wstring profile;  // the path afterwards
    bool uses_default;
    bool changed;
  };
  const std::vector<Case> cases = {
      {"default", L"DefaultProfile", nullptr, 13, house_, false, true},
      {"selected", L"SelectedProfile", L"Other RGB", 13, other_, false, true},
      {"none", L"NoProfile", nullptr, 13, house_, true, true},
      {"cancelled", L"SelectedProfile", L"Other RGB", 27, house_, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cm()->AssignProfileFile(house_);
    Cm()->SetUsesDefaultProfile(false);
    document_->change_marker.changed = 0;
    EditThen(
        [&] {
          if (c.selected != nullptr)
            Source<std::wstring>(kAssignSelectedSource)->SetValue(c.selected);
          Source<std::wstring>(kAssignSelectorSource)->SetValue(c.selector);
        },
        c.key);
    ShowAssignProfileDialog();
    EXPECT_EQ(Cm()->GetProfile()->GetPath(), c.profile);
    EXPECT_EQ(Cm()->UsesDefaultProfile(), c.uses_default);
    // "No profile" leaves colour management on.
    EXPECT_TRUE(Cm()->IsColorManaged());
    EXPECT_EQ(Changed(), c.changed);
  }
}

TEST_F(ProfileDialogsTest, ConvertMatchesThePixelsOnlyIntoAnInstalledProfile) {
  Cm()->AssignProfileFile(house_);
  document_->change_marker.changed = 0;
  // A name no installed profile has: nothing at all.
  std::wstring current;
  EditThen(
      [&] {
        current = Source<std::wstring>(kConvertCurrentSource)->GetValue();
        Source<std::wstring>(kConvertSelectedSource)->SetValue(L"Gone RGB");
      },
      13);
  ShowConvertToProfileDialog();
  EXPECT_EQ(current, L"House RGB");
  EXPECT_EQ(Cm()->GetProfile()->GetPath(), house_);
  EXPECT_FALSE(Changed());

  EditThen([] { Source<std::wstring>(kConvertSelectedSource)->SetValue(L"Other RGB"); }, 13);
  ShowConvertToProfileDialog();
  EXPECT_EQ(Cm()->GetProfile()->GetPath(), other_);
  EXPECT_TRUE(Changed());
}

TEST_F(ProfileDialogsTest, AFailedConversionLeavesTheDocumentUnmarkedAndSaysSo) {
  Cm()->AssignProfileFile(house_);
  document_->change_marker.changed = 0;
  // Listed, but its file is no profile any more.
  bwtest::WriteFileBytes(std::filesystem::path(other_), "not a profile");
  ConvertToProfileDialogData data(document_.get());
  data.selected.SetValue(L"Other RGB");
  const Status converted = data.Apply(document_.get());
  EXPECT_FALSE(converted.ok());
  EXPECT_EQ(converted.key, "CM Convert Dialog|Conversion Failed");
  EXPECT_EQ(Cm()->GetProfile()->GetPath(), house_);
  EXPECT_FALSE(Changed());
}

TEST_F(ProfileDialogsTest, ConvertFromCMYKChoices) {
  db::DataSourcePreferences<std::wstring>::Write(UTF8ToWString(kCMCMYKSetting), L"Test CMYK");
  {
    // No embedded profile: the installed ones, the default marked and chosen.
    ConvertFromCMYKDialogData data(L"scan.tif", L"");
    EXPECT_EQ(data.cmykProfiles.GetValue(), (std::vector<std::wstring>{L"Default: Test CMYK"}));
    EXPECT_EQ(data.cmykSelected.GetValue(), L"Default: Test CMYK");
    EXPECT_EQ(data.ChosenCMYKPath(), cmyk_);
    EXPECT_NE(data.info.GetValue().find(L"scan.tif"), std::wstring::npos);
  }
  {
    // Embedded, with a default that is not installed: both entries are
    // offered, the embedded one chosen.
    db::DataSourcePreferences<std::wstring>::Write(UTF8ToWString(kCMCMYKSetting), L"Gone CMYK");
    ConvertFromCMYKDialogData data(L"scan.tif", L"Scanner CMYK");
    EXPECT_EQ(data.cmykProfiles.GetValue().size(), 3u);
    EXPECT_EQ(data.cmykSelected.GetValue(), L"Embedded: Scanner CMYK");
    EXPECT_EQ(data.ChosenCMYKPath(), kEmbeddedCMYKProfileKey);
    data.cmykSelected.SetValue(L"Default: ");
    EXPECT_EQ(data.ChosenCMYKPath(), L"");
  }
}

TEST_F(ProfileDialogsTest, ConvertFromCMYKReopensTheChosenProfiles) {
  ICMProfile* cmyk = new_cm_profile();
  ICMProfile* rgb = new_cm_profile();
  const std::string embedded = cmyk_bytes();
  ASSERT_TRUE(cmyk->OpenData(embedded.data(), embedded.size()));
  // The embedded profile kept, the RGB destination chosen.
  EditThen([] { Source<std::wstring>(kFromCMYKRGBSelectedSource)->SetValue(L"Other RGB"); }, 13);
  EXPECT_TRUE(ShowConvertFromCMYKDialog(L"scan.tif", true, cmyk, rgb));
  EXPECT_TRUE(cmyk->IsOpen());
  EXPECT_EQ(cmyk->GetPath(), L"");
  EXPECT_EQ(rgb->GetPath(), other_);
  // Cancelled: false, nothing reopened.
  Cancel();
  EXPECT_FALSE(ShowConvertFromCMYKDialog(L"scan.tif", true, cmyk, rgb));
  EXPECT_EQ(rgb->GetPath(), other_);
  cmyk->Release();
  rgb->Release();
}

TEST_F(ProfileDialogsTest, ProofingDialogSetsTheSwitchAndTheSharedProfile) {
  Refreshed() = 0;
  colour_display_changed.connect(&NoteRefresh);
  // The switch off, the intent changed: every open document is refreshed.
  bool enabled = false;
  EditThen(
      [&] {
        enabled = Source<bool>(kProofingTurnOnEnabledSource)->GetValue();
        Source<int16_t>(kProofingIntentSource)->SetValue(0);
      },
      13);
  ASSERT_TRUE(ShowProofingDialog());
  EXPECT_TRUE(enabled);
  EXPECT_EQ(Refreshed(), 1);
  EXPECT_FALSE(Cm()->IsProofing());
  EXPECT_EQ(GetProofingIntent(), 0);
  EXPECT_EQ(get_proofing_profile_name(), proof_);

  EditThen([] { Source<bool>(kProofingTurnOnSource)->SetValue(true); }, 13);
  ASSERT_TRUE(ShowProofingDialog());
  EXPECT_TRUE(Cm()->IsProofing());
  Cancel();
  EXPECT_FALSE(ShowProofingDialog());
  EXPECT_TRUE(Cm()->IsProofing());
  colour_display_changed.disconnect(&NoteRefresh);
}

TEST_F(ProfileDialogsTest, ProofingWithoutOutputProfilesKeepsTheStoredSelection) {
  db::DataSourcePreferences<std::wstring>::Write(UTF8ToWString(kProofingSelectedSource),
                                                 L"Old Press");
  manager_.output.clear();
  set_current_picture(nullptr);
  ProofingDialogData data(nullptr);
  EXPECT_TRUE(data.profiles.GetValue().empty());
  EXPECT_EQ(data.selected.GetValue(), L"Old Press");
  EXPECT_FALSE(data.turnOnEnabled.GetValue());
}

}  // namespace profile_dialogs_test
