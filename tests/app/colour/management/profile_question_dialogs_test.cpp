// The three profile questions run headless over their shipped layouts: the
// keyword a question ends with gives the answer, the list selection comes
// back with the selected-profile answer, and the captions carry the names.
#include "app/colour/management/ProfileQuestionDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/colour/ColourManagementSettings.h"
#include "app/colour/management/colourmanagement_wiring.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "app/views/dialog_fixture.h"
#include "app/windows/Dialog.h"
#include "support/test_env.h"

namespace profile_question_dialogs_test {

namespace db = Quarn::Brushwerk::DataBinding;
using Choice = ProfileChoice;

class Manager : public CMSManager {
 public:
  const EngineMap& GetEngines() const override { return engines; }
  const ProfileMap& GetRGBProfiles() const override { return rgb; }
  const ProfileMap& GetCMYKProfiles() const override { return cmyk; }
  std::wstring GetDefaultEngineName() const override { return L"Apple"; }
  std::wstring GetInitialRGBProfileName() const override { return L"House RGB"; }
  std::wstring GetInitialCMYKProfileName() const override { return L"Press"; }
  EngineMap engines{{0x41504C45, L"Apple"}};
  ProfileMap rgb{{L"/p/a.icc", L"House RGB"}, {L"/p/b.icc", L"Other RGB"}};
  ProfileMap cmyk;
};

class ProfileQuestionsTest : public views_dialog_test_support::DialogFixture {
 protected:
  ProfileQuestionsTest() : DialogFixture("cm-question-prefs") {}
  void SetUp() override {
    DialogFixture::SetUp();
    install_frameworkmac_services();
    set_cms_manager_for_tests(&manager_);
  }
  void TearDown() override {
    set_cms_manager_for_tests(nullptr);
    reset_colour_management_settings_for_tests();
    reset_colourmanagement_for_tests();
    DialogFixture::TearDown();
  }
  static std::wstring Value(const char* name) {
    auto* source = Source<std::wstring>(name);
    return source != nullptr ? source->GetValue() : L"<none>";
  }
  Manager manager_;
};

TEST_F(ProfileQuestionsTest, EachLayoutLoads) {
  namespace fw = Quarn::Brushwerk::Framework;
  for (const char* layout :
       {kMissingProfileLayout, kMismatchProfileLayout, kPlaceProfileMismatchLayout}) {
    SCOPED_TRACE(layout);
    fw::Dialog* dialog = fw::LoadDialogLayout(layout);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->GetMarkedDefaultButton(), nullptr);
    delete dialog;
  }
}

// What the user leaves the selector at, and how the dialog ends.
struct Case {
  const wchar_t* keyword;  // null: left as it opened
  uint8_t key;
  Choice expected;
};

TEST_F(ProfileQuestionsTest, MissingProfileAnswers) {
  const std::vector<Case> cases = {
      {nullptr, 13, Choice::kDefaultRGB},     {L"SelectedProfile", 13, Choice::kSelected},
      {L"NoProfile", 13, Choice::kNoProfile}, {L"EmbeddedProfile", 13, Choice::kCancelled},
      {L"NoProfile", 27, Choice::kCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << (c.keyword ? "set" : "left"));
    EditThen(
        [&] {
          if (c.keyword != nullptr)
            Source<std::wstring>(kMissingSelectorSource)->SetValue(c.keyword);
        },
        c.key);
    std::wstring selected = L"stale";
    EXPECT_EQ(ShowMissingProfileDialog(L"Sketch.png", &selected), c.expected);
    EXPECT_EQ(selected, c.expected == Choice::kSelected ? L"House RGB" : L"");
  }
}

TEST_F(ProfileQuestionsTest, MissingProfileCaptionsAndThePickInTheList) {
  // The default name comes from the settings; the document's from the caller.
  db::DataSourcePreferences<std::wstring>::Write(UTF8ToWString(kCMRGBSetting), L"Other RGB");
  std::wstring caption, use_default, selector_after_same;
  EditThen(
      [&] {
        caption = Value(kMissingCaptionSource);
        use_default = Value(kMissingUseDefaultSource);
        // The entry selected at open does not switch the answer...
        Source<std::wstring>(kMissingSelectedSource)->SetValue(L"House RGB");
        selector_after_same = Value(kMissingSelectorSource);
        // ...another one does.
        Source<std::wstring>(kMissingSelectedSource)->SetValue(L"Other RGB");
      },
      13);
  std::wstring selected;
  EXPECT_EQ(ShowMissingProfileDialog(L"Sketch.png", &selected), Choice::kSelected);
  EXPECT_EQ(selected, L"Other RGB");
  EXPECT_NE(caption.find(L"Sketch.png"), std::wstring::npos) << caption;
  EXPECT_EQ(caption.find(L"{fullname}"), std::wstring::npos) << caption;
  EXPECT_NE(use_default.find(L"Other RGB"), std::wstring::npos) << use_default;
  EXPECT_EQ(selector_after_same, L"DefaultProfile");

  // The pick is remembered: the next question opens on it, and the
  // selector starts afresh.
  std::wstring reopened_on, selector_at_open;
  EditThen(
      [&] {
        reopened_on = Value(kMissingSelectedSource);
        selector_at_open = Value(kMissingSelectorSource);
      },
      13);
  EXPECT_EQ(ShowMissingProfileDialog(L"Sketch.png", &selected), Choice::kDefaultRGB);
  EXPECT_EQ(reopened_on, L"Other RGB");
  EXPECT_EQ(selector_at_open, L"DefaultProfile");
}

TEST_F(ProfileQuestionsTest, ProfileMismatchAnswers) {
  const std::vector<Case> cases = {
      {nullptr, 13, Choice::kDefaultRGB},           {L"EmbeddedProfile", 13, Choice::kEmbedded},
      {L"SelectedProfile", 13, Choice::kSelected},  {L"NoProfile", 13, Choice::kCancelled},
      {L"EmbeddedProfile", 27, Choice::kCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << (c.keyword ? "set" : "left"));
    EditThen(
        [&] {
          // Picking in the list never switches this question's answer.
          Source<std::wstring>(kMismatchSelectedSource)->SetValue(L"Other RGB");
          if (c.keyword != nullptr)
            Source<std::wstring>(kMismatchSelectorSource)->SetValue(c.keyword);
        },
        c.key);
    std::wstring selected = L"stale";
    EXPECT_EQ(ShowProfileMismatchDialog(L"Scan.tif", L"Scanner RGB", L"House RGB", &selected),
              c.expected);
    EXPECT_EQ(selected, c.expected == Choice::kSelected ? L"Other RGB" : L"");
  }
}

TEST_F(ProfileQuestionsTest, ProfileMismatchCaptionsNameBothProfiles) {
  std::wstring info, embedded, use_default;
  EditThen(
      [&] {
        info = Value(kMismatchCaptionSource);
        embedded = Value(kMismatchUseEmbeddedSource);
        use_default = Value(kMismatchUseDefaultSource);
      },
      27);
  ShowProfileMismatchDialog(L"Scan.tif", L"Scanner RGB", L"House RGB", nullptr);
  EXPECT_NE(info.find(L"Scan.tif"), std::wstring::npos) << info;
  EXPECT_NE(embedded.find(L"Scanner RGB"), std::wstring::npos) << embedded;
  EXPECT_NE(use_default.find(L"House RGB"), std::wstring::npos) << use_default;
}

TEST_F(ProfileQuestionsTest, PlaceProfileMismatchAnswers) {
  const std::vector<Case> cases = {
      {nullptr, 13, Choice::kTargetDocument},    {L"ImageProfile", 13, Choice::kEmbedded},
      {L"NoProfile", 13, Choice::kNoProfile},    {L"DefaultProfile", 13, Choice::kCancelled},
      {L"ImageProfile", 27, Choice::kCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << (c.keyword ? "set" : "left"));
    std::wstring image, document;
    EditThen(
        [&] {
          image = Value(kPlaceUseImageSource);
          document = Value(kPlaceUseDocumentSource);
          if (c.keyword != nullptr) Source<std::wstring>(kPlaceSelectorSource)->SetValue(c.keyword);
        },
        c.key);
    EXPECT_EQ(ShowPlaceProfileMismatchDialog(L"Camera RGB", L"House RGB"), c.expected);
    EXPECT_NE(image.find(L"Camera RGB"), std::wstring::npos) << image;
    EXPECT_NE(document.find(L"House RGB"), std::wstring::npos) << document;
  }
}

TEST_F(ProfileQuestionsTest, AMissingLayoutCancelsEveryQuestion) {
  setenv("BRUSHWERK_RESOURCES", bwtest::FreshDir("cm-no-question-layouts").string().c_str(), 1);
  std::wstring selected;
  EXPECT_EQ(ShowMissingProfileDialog(L"a", &selected), Choice::kCancelled);
  EXPECT_EQ(ShowProfileMismatchDialog(L"a", L"b", L"c", &selected), Choice::kCancelled);
  EXPECT_EQ(ShowPlaceProfileMismatchDialog(L"b", L"c"), Choice::kCancelled);
}

TEST_F(ProfileQuestionsTest, TheServiceInstallsTheQuestions) {
  reset_colourmanagement_for_tests();
  install_colourmanagement_services();
  EXPECT_EQ(profile_questions().missing, &ShowMissingProfileDialog);
  EXPECT_EQ(profile_questions().mismatch, &ShowProfileMismatchDialog);
  EXPECT_EQ(profile_questions().place, &ShowPlaceProfileMismatchDialog);
}

}  // namespace profile_question_dialogs_test
