#include "app/colour/management/CMDocument.h"

#include <gtest/gtest.h>

#include <string>

#include "app/colour/ColourManagementSettings.h"
#include "app/colour/management/colourmanagement_wiring.h"
#include "app/document/seams/ColourSeams.h"
#include "support/test_env.h"
#include "tests/app/colour/management/cm_fixtures.h"

namespace {

using namespace cm_fixtures;
namespace db = Quarn::Brushwerk::DataBinding;

class Manager : public CMSManager {
 public:
  const EngineMap& GetEngines() const override { return engines; }
  const ProfileMap& GetRGBProfiles() const override { return rgb; }
  const ProfileMap& GetCMYKProfiles() const override { return cmyk; }
  std::wstring GetDefaultEngineName() const override { return L"Apple"; }
  std::wstring GetInitialRGBProfileName() const override { return L"House RGB"; }
  std::wstring GetInitialCMYKProfileName() const override { return L"Test CMYK"; }
  EngineMap engines{{0x41504C45, L"Apple"}};
  ProfileMap rgb;
  ProfileMap cmyk;
};

std::wstring wide(const std::string& s) {
  return std::wstring(s.begin(), s.end());
}

class CMDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto folder = bwtest::FreshDir("profiles");
    house_ = named_srgb_bytes(L"House RGB");
    other_ = named_srgb_bytes(L"Other RGB");
    bwtest::WriteFileBytes(folder / "house.icc", house_);
    bwtest::WriteFileBytes(folder / "other.icc", other_);
    bwtest::WriteFileBytes(folder / "cmyk.icc", cmyk_bytes());
    house_path_ = wide((folder / "house.icc").string());
    manager_.rgb = {{house_path_, L"House RGB"},
                    {wide((folder / "other.icc").string()), L"Other RGB"}};
    manager_.cmyk = {{wide((folder / "cmyk.icc").string()), L"Test CMYK"}};
    set_cms_manager_for_tests(&manager_);
  }
  void TearDown() override {
    set_cms_manager_for_tests(nullptr);
    reset_colour_management_settings_for_tests();
    reset_colourmanagement_for_tests();
  }
  static void Set(const char* key, bool value) {
    db::DataSourcePreferences<bool>::Write(UTF8ToWString(key), value);
  }
  static void Set(const char* key, int16_t value) {
    db::DataSourcePreferences<int16_t>::Write(UTF8ToWString(key), value);
  }

  Manager manager_;
  std::string house_, other_;
  std::wstring house_path_;
};

TEST_F(CMDocumentTest, NewDocumentIsTaggedWithTheDefaultAndShownMatched) {
  CMDocument doc(nullptr);
  EXPECT_EQ(doc.GetProfile()->GetPath(), house_path_);
  EXPECT_TRUE(doc.IsColorManaged());
  EXPECT_TRUE(doc.GetEmbedProfile());
  EXPECT_FALSE(doc.WasProfileChanged());
  ASSERT_NE(doc.GetDisplayTransform(-1), nullptr);
  EXPECT_TRUE(doc.GetDisplayTransform(-1)->HasWorld());
  EXPECT_EQ(doc.CopyEffectiveProfileData(nullptr, 0), house_.size());
}

TEST_F(CMDocumentTest, ResolveWithoutQuestions) {
  struct Case {
    const char* what;
    bool embedded;
    bool may_ask;
    int16_t policy;
    bool uses_default, managed, changed;
    const wchar_t* name;
  } cases[] = {
      {"none, no asking", false, false, 0, false, true, true, L"House RGB"},
      {"none, asking off", false, true, 0, true, false, false, L"House RGB"},
      {"none, policy 1", false, true, 1, true, false, false, L"House RGB"},
      {"embedded, no asking", true, false, 0, false, true, false, L"Other RGB"},
      {"embedded, policy 0", true, true, 0, false, true, false, L"Other RGB"},
      {"embedded, policy 1", true, true, 1, false, true, true, L"House RGB"},
  };
  for (const Case& c : cases) {
    Set(kCMRGBPolicySetting, c.policy);
    CMDocument doc(nullptr);
    bool convert = true;
    EXPECT_TRUE(doc.ResolveProfile(nullptr, c.embedded ? other_.data() : nullptr,
                                   c.embedded ? other_.size() : 0, L"doc", &convert, false,
                                   c.may_ask))
        << c.what;
    EXPECT_FALSE(convert) << c.what;
    EXPECT_EQ(doc.UsesDefaultProfile(), c.uses_default) << c.what;
    EXPECT_EQ(doc.IsColorManaged(), c.managed) << c.what;
    EXPECT_EQ(doc.WasProfileChanged(), c.changed) << c.what;
    EXPECT_EQ(doc.GetProfile()->GetDescription(), c.name) << c.what;
  }
}

TEST_F(CMDocumentTest, UnreadableEmbeddedProfileCountsAsNone) {
  static int asked;
  asked = 0;
  profile_questions().missing = [](const std::wstring& name, std::wstring* selected) {
    ++asked;
    EXPECT_EQ(name, L"photo.png");
    *selected = L"Other RGB";
    return ProfileChoice::kSelected;
  };
  Set(kCMMissingSetting, true);
  const char junk[] = "not a profile";
  CMDocument doc(nullptr);
  EXPECT_TRUE(doc.ResolveProfile(nullptr, junk, sizeof junk, L"photo.png", nullptr, false, true));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(doc.GetProfile()->GetDescription(), L"Other RGB");
  EXPECT_TRUE(doc.WasProfileChanged());
  // A cancelled question abandons the open.
  profile_questions().missing = [](const std::wstring&, std::wstring*) {
    return ProfileChoice::kCancelled;
  };
  CMDocument cancelled(nullptr);
  EXPECT_FALSE(cancelled.ResolveProfile(nullptr, nullptr, 0, L"x", nullptr, false, true));
}

TEST_F(CMDocumentTest, PlacingIntoATargetOfTheSameName) {
  CMDocument target(nullptr);
  {
    CMDocument placed(nullptr);
    bool convert = false;
    EXPECT_TRUE(
        placed.ResolveProfile(&target, house_.data(), house_.size(), L"p", &convert, true, true));
    EXPECT_TRUE(convert);
    EXPECT_TRUE(placed.WasProfileChanged());
    // Without any embedded profile the target's profile is taken as well.
    CMDocument bare(nullptr);
    convert = false;
    EXPECT_TRUE(bare.ResolveProfile(&target, nullptr, 0, L"p", &convert, true, true));
    EXPECT_TRUE(convert);
  }
  // The target's profile is still its own and open.
  EXPECT_TRUE(target.GetProfile()->IsOpen());
  EXPECT_TRUE(target.GetDisplayTransform(-1)->HasWorld());
}

TEST_F(CMDocumentTest, ProofingAndColourManagementFollowEachOther) {
  CMDocument doc(nullptr);
  doc.SetColorManaged(false);
  doc.SetProofing(true);
  EXPECT_TRUE(doc.IsColorManaged());
  EXPECT_TRUE(doc.IsProofing());
  // No proofing profile installed: the proofed world fails, shown unmatched.
  EXPECT_FALSE(doc.GetDisplayTransform(-1)->HasWorld());
  doc.SetColorManaged(false);
  EXPECT_FALSE(doc.IsProofing());
  EXPECT_TRUE(doc.GetDisplayTransform(-1)->HasWorld());
}

TEST_F(CMDocumentTest, CopyColorStateCopiesThePathOrTheBytes) {
  CMDocument from_bytes(nullptr);
  from_bytes.AssignProfileData(other_.data(), other_.size());
  from_bytes.SetEmbedProfile(false);
  from_bytes.SetProofing(true);
  CMDocument copy(nullptr);
  copy.CopyColorState(from_bytes);
  EXPECT_TRUE(copy.GetProfile()->GetPath().empty());
  EXPECT_EQ(copy.GetProfile()->GetDescription(), L"Other RGB");
  EXPECT_FALSE(copy.GetEmbedProfile());
  EXPECT_FALSE(copy.IsProofing());

  CMDocument from_file(nullptr);
  copy.CopyColorState(from_file);
  EXPECT_EQ(copy.GetProfile()->GetPath(), house_path_);
}

TEST_F(CMDocumentTest, CMYKImport) {
  CMDocument doc(nullptr);
  {
    // No profile, policy 2, question off: nothing is built.
    Set(kCMCMYKPolicySetting, int16_t{2});
    CMYKImportConverter converter(L"scan.tif");
    EXPECT_FALSE(PrepareCMYKImport(&converter, &doc, nullptr, 0, false, true));
    EXPECT_FALSE(converter.transform->HasWorld());
  }
  {
    // Policy 1 takes the default CMYK profile and converts rows.
    Set(kCMCMYKPolicySetting, int16_t{1});
    CMYKImportConverter converter(L"scan.tif");
    ASSERT_TRUE(PrepareCMYKImport(&converter, &doc, nullptr, 0, false, true));
    uint32_t cmyk[2] = {0x00000000, 0x000000FF};
    uint32_t rgb[2] = {};
    ConvertCMYKRow(&converter, cmyk, rgb, 2);
    EXPECT_GT(rgb[0] & 0xFF, 0xF0u);
    EXPECT_LT(rgb[1] & 0xFF, 0x10u);
  }
  {
    // An embedded RGB profile is no CMYK profile: counted as none.
    Set(kCMCMYKPolicySetting, int16_t{2});
    CMYKImportConverter converter(L"scan.tif");
    EXPECT_FALSE(PrepareCMYKImport(&converter, &doc, house_.data(), house_.size(), false, true));
  }
}

TEST_F(CMDocumentTest, TheDocumentTableGivesEveryCanvasItsState) {
  install_colourmanagement_services();
  const DocumentColourManagementServices& s = document_colour_management_services();
  ASSERT_NE(s.new_colour_management, nullptr);
  ColourManagement* cm = s.new_colour_management(nullptr);
  ASSERT_NE(cm, nullptr);
  cm->SetEmbedProfile(false);
  ColourManagement* copy = s.copy_colour_management(cm);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->GetEmbedProfile());
  EXPECT_NE(copy->EffectiveReference(), nullptr);
  s.release_colour_management(copy);
  s.release_colour_management(cm);
}

}  // namespace
