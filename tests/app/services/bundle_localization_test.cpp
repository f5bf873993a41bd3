#include "app/services/BundleLocalization.h"
#include "app/services/wiring.h"
#include "foundation/VXBundle.h"
#include "platform/bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Points the bundle at a fresh resources folder and sets the locale
// variables; both are restored afterwards.
class BundleEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"BRUSHWERK_RESOURCES", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* old = std::getenv(v);
      saved_.push_back({v, old ? std::optional<std::string>(old) : std::nullopt});
      unsetenv(v);
    }
    root_ = bwtest::FreshDir("bundle");
    setenv("BRUSHWERK_RESOURCES", root_.c_str(), 1);
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    bw::seams::install(LocalizationServices{});
  }
  void Touch(const std::string& rel) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << "x";
  }
  fs::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST_F(BundleEnv, PreferredLocalizationFollowsTheLocaleVariables) {
  for (const char* l : {"de", "en", "fr", "pt_BR"})
    fs::create_directories(root_ / (std::string(l) + ".lproj"));
  struct Case {
    const char* language;
    const char* lang;
    const char* want;
  } cases[] = {
      {nullptr, "fr_FR.UTF-8", "fr"},
      {"it:de", "fr_FR.UTF-8", "de"},
      {nullptr, "pt_BR.UTF-8", "pt_BR"},
      {nullptr, "ja_JP.UTF-8", "en"},
      {nullptr, "C", "en"},
  };
  for (const auto& c : cases) {
    if (c.language)
      setenv("LANGUAGE", c.language, 1);
    else
      unsetenv("LANGUAGE");
    setenv("LANG", c.lang, 1);
    TVXStringUTF8 loc;
    ASSERT_TRUE(GetPreferredBundleLocalization(loc));
    EXPECT_STREQ(loc.UTF8CString(), c.want) << c.lang;
  }
}

TEST_F(BundleEnv, NoLocalizationsMeansNoChoice) {
  TVXStringUTF8 loc;
  EXPECT_FALSE(GetPreferredBundleLocalization(loc));
}

TEST_F(BundleEnv, InstalledHookPutsTheLocalizedFileFirst) {
  Touch("Help.html");
  Touch("fr.lproj/Help.html");
  setenv("LANG", "fr_FR.UTF-8", 1);
  TVXStringUTF8 path;
  ASSERT_TRUE(FindBundleResourcePath(TVXStringUTF8("Help.html"), path));
  EXPECT_EQ(std::string(path.UTF8CString()), (root_ / "Help.html").string());
  install_application_services();
  ASSERT_TRUE(FindBundleResourcePath(TVXStringUTF8("Help.html"), path));
  EXPECT_EQ(std::string(path.UTF8CString()), (root_ / "fr.lproj" / "Help.html").string());
}
