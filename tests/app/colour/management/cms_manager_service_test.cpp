// The colour-management service's lists: the newest of same-named
// profiles, the later of equal dates, the application's own folder listing
// what is not RGB among the CMYK profiles, output profiles for proofing,
// and the list rule over its one engine.
#include "app/colour/management/CMSManagerService.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <filesystem>
#include <string>

#include "cm_fixtures.h"
#include "foundation/TextEncoding.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// The bytes with the header's creation date set.
std::string dated(std::string bytes, int year, int month, int day) {
  const int fields[6] = {year, month, day, 12, 0, 0};
  for (int i = 0; i < 6; ++i) {
    bytes[size_t(24 + 2 * i)] = char(fields[i] >> 8);
    bytes[size_t(25 + 2 * i)] = char(fields[i] & 0xFF);
  }
  return bytes;
}

std::string named_lab_bytes(const wchar_t* name) {
  cmsHPROFILE h = cmsCreateLab4Profile(nullptr);
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetWide(text, "en", "US", name);
  cmsWriteTag(h, cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  return cm_fixtures::profile_bytes(h);
}

class CMSManagerServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = bwtest::FreshDir("profiles");
    fs::create_directories(root_ / "system" / "deeper");
    fs::create_directories(root_ / "own");
  }
  std::string Put(const std::string& relative, const std::string& bytes) {
    const fs::path path = root_ / relative;
    bwtest::WriteFileBytes(path, bytes);
    return path.string();
  }
  std::wstring W(const std::string& relative) { return UTF8ToWString((root_ / relative).string()); }
  fs::path root_;
};

TEST_F(CMSManagerServiceTest, SameNamesKeepTheNewestAndEqualDatesTheLater) {
  // January of one year is newer than December of the year before, found
  // first or not.
  Put("system/a.icc", dated(cm_fixtures::named_srgb_bytes(L"Shared"), 2024, 1, 5));
  Put("system/b.icc", dated(cm_fixtures::named_srgb_bytes(L"Shared"), 2023, 12, 30));
  Put("system/deeper/c.icc", dated(cm_fixtures::named_srgb_bytes(L"Equal"), 2020, 6, 1));
  Put("system/d.icc", dated(cm_fixtures::named_srgb_bytes(L"Equal"), 2020, 6, 1));
  Put("system/lab.icc", named_lab_bytes(L"Lab here"));
  Put("system/junk.icc", "not a profile");
  Put("own/lab.icc", named_lab_bytes(L"Lab own"));
  Put("own/cmyk.icc", cm_fixtures::cmyk_bytes());

  CMSManagerService service;
  service.Scan({(root_ / "system").string(), (root_ / "missing").string()}, W("own/"));
  // The files are walked in path order: "deeper/c.icc" after "d.icc", so
  // it wins the equal date.
  EXPECT_EQ(service.GetRGBProfiles().size(), 2u);
  EXPECT_EQ(FindProfilePathByName(service.GetRGBProfiles(), L"Shared"), W("system/a.icc"));
  EXPECT_EQ(FindProfilePathByName(service.GetRGBProfiles(), L"Equal"), W("system/deeper/c.icc"));
  // A Lab profile of the system is left out; the application's own is
  // listed with the CMYK ones.
  const CMSManager::ProfileMap cmyk{{W("own/cmyk.icc"), L"Test CMYK"},
                                    {W("own/lab.icc"), L"Lab own"}};
  EXPECT_EQ(service.GetCMYKProfiles(), cmyk);
  // The printer profile is also an output profile.
  EXPECT_EQ(FindProfilePathByName(service.GetOutputProfiles(), L"Test CMYK"), W("own/cmyk.icc"));
}

TEST_F(CMSManagerServiceTest, AnOlderProfileOfAListedNameIsIgnored) {
  const std::string newer =
      Put("system/new.icc", dated(cm_fixtures::named_srgb_bytes(L"N"), 2022, 3, 1));
  CMSManagerService service;
  service.AddProfile(service.RGBProfiles(), UTF8ToWString(newer), L"N",
                     CMProfileDate{2022u << 16 | 3, 1u << 16 | 12, 0});
  service.AddProfile(service.RGBProfiles(), W("system/old.icc"), L"N",
                     CMProfileDate{2021u << 16 | 12, 31u << 16, 0});
  EXPECT_EQ(service.GetRGBProfiles(), (CMSManager::ProfileMap{{UTF8ToWString(newer), L"N"}}));
  // A listed profile that no longer opens counts as the oldest.
  fs::remove(newer);
  service.AddProfile(service.RGBProfiles(), W("system/old.icc"), L"N",
                     CMProfileDate{2021u << 16 | 12, 31u << 16, 0});
  EXPECT_EQ(service.GetRGBProfiles(), (CMSManager::ProfileMap{{W("system/old.icc"), L"N"}}));
}

// One engine: a selection naming any other engine becomes its name.
TEST_F(CMSManagerServiceTest, TheOneEngineIsSelectedInPlaceOfAnother) {
  namespace db = Quarn::Brushwerk::DataBinding;
  CMSManagerService service;
  ASSERT_EQ(service.GetEngines().size(), 1u);
  EXPECT_FALSE(service.GetDefaultEngineName().empty());
  db::DataSource<std::vector<std::wstring>> list("cms-test-engines", {}, false);
  db::DataSource<std::wstring> selection("cms-test-engine", L"Another engine", false);
  FillProfileList(service.GetEngines(), list, selection);
  EXPECT_EQ(selection.GetValue(), service.GetDefaultEngineName());
  EXPECT_EQ(list.GetValue(), std::vector<std::wstring>{service.GetDefaultEngineName()});
}

}  // namespace
