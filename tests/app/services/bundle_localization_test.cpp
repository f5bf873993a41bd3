#include "app/services/BundleLocalization.h"
#include "app/services/LanguageSelection.h"
#include "app/services/services_wiring.h"
#include "foundation/VXBundle.h"
#include "platform/os/bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
    bw::platform::SetBundleListingSettlingForTests(-1);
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

TEST_F(BundleEnv, TheKeptListingGoesWhenTheFolderOrALocalizationChanges) {
  // Kept however recent the folder's change, so that only the signatures
  // decide; the folder's time is set by hand where a change could fall into
  // the clock tick of the listing before.
  bw::platform::SetBundleListingSettlingForTests(0);
  using Names = std::vector<std::string>;
  const auto t0 = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::create_directories(root_ / "de.lproj");
  fs::last_write_time(root_, t0);
  EXPECT_EQ(bw::platform::BundleLocalizations(), Names{"de"});
  EXPECT_EQ(bw::platform::BundleLocalizations(), Names{"de"});

  fs::create_directories(root_ / "fr.lproj");
  fs::last_write_time(root_, t0 + std::chrono::seconds(1));
  EXPECT_EQ(bw::platform::BundleLocalizations(), (Names{"de", "fr"}));

  // A localization folder turned into a file, the folder's time put back.
  fs::remove(root_ / "fr.lproj");
  Touch("fr.lproj");
  fs::last_write_time(root_, t0 + std::chrono::seconds(1));
  EXPECT_EQ(bw::platform::BundleLocalizations(), Names{"de"});

  // Another resources folder.
  const fs::path other = bwtest::FreshDir("bundle-other");
  fs::create_directories(other / "it.lproj");
  setenv("BRUSHWERK_RESOURCES", other.c_str(), 1);
  EXPECT_EQ(bw::platform::BundleLocalizations(), Names{"it"});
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

namespace {

void write_map(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "<?xml version=\"1.0\"?><map>" << body << "</map>";
}

}  // namespace

TEST_F(BundleEnv, LanguageCodeFromTheMap) {
  reset_language_selection_for_tests();
  // No localisations, no map: the default folder is the code too.
  EXPECT_EQ(current_lproj_folder_name(), "English.lproj");
  EXPECT_EQ(language_code(), "English.lproj");

  fs::create_directories(root_ / "fr.lproj");
  setenv("LANG", "fr_FR.UTF-8", 1);
  write_map(root_ / "LanguageMap.xml",
            "<language lproj='fr.lproj'/>"  // no code: skipped
            "<other lproj='FR.lproj' folder='no'/>"
            "<language lproj='FR.LPROJ' folder='fr-fr'/>"
            "<language lproj='fr.lproj' folder='second'/>");
  reset_language_selection_for_tests();
  EXPECT_EQ(current_lproj_folder_name(), "fr.lproj");
  EXPECT_EQ(language_code(), "fr-fr");
  // Kept for the run.
  setenv("LANG", "C", 1);
  EXPECT_EQ(language_code(), "fr-fr");

  EXPECT_EQ(map_language_code("de.lproj", (root_ / "LanguageMap.xml").string()), "de.lproj");
  write_map(root_ / "Broken.xml", "<language lproj='de.lproj' folder='de'");
  EXPECT_EQ(map_language_code("de.lproj", (root_ / "Broken.xml").string()), "de.lproj");
  reset_language_selection_for_tests();
}

TEST_F(BundleEnv, LanguageParameterAndToken) {
  reset_language_selection_for_tests();
  fs::create_directories(root_ / "de.lproj");
  setenv("LANG", "de_DE.UTF-8", 1);
  write_map(root_ / "LanguageMap.xml", "<language lproj='de.lproj' folder='de'/>");
  struct Case {
    const char* address;
    bool use_map;
    const char* want;
  } cases[] = {
      {"https://example.org/welcome", true, "https://example.org/welcome?lang=de"},
      {"https://example.org/w?x=1", true, "https://example.org/w?x=1&lang=de"},
      {"https://example.org/w?x=1", false, "https://example.org/w?x=1&lang=de"},
      {"https://example.org/w?flang=it", true, "https://example.org/w?flang=it"},
  };
  for (const Case& c : cases) {
    std::string address = c.address;
    append_language_parameter(&address, c.use_map);
    EXPECT_EQ(address, c.want) << c.address;
  }
  std::string tokens = "https://example.org/<LangCode>/help/<LangCode>.html";
  substitute_language_code(&tokens);
  EXPECT_EQ(tokens, "https://example.org/de/help/de.html");
  reset_language_selection_for_tests();
}
