// The application services' content folders set up for a test: the bundle
// resources in a folder of the test's own (BRUSHWERK_RESOURCES, put back
// when the test ends), the user's folders in the test's private data folder,
// and the numbered strings that name the product, its version and the
// content the test asks for. The area resets after the test forget the
// folders and the string tables.
//
// For test programs that link the application services; one at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/services/ContentFolders.h"
#include "app/services/StringTables.h"

namespace bwtest {

class ContentFoldersForTest {
 public:
  // `resources` is made when missing; `strings` are numbered strings
  // {table, index, text} added to the product and version names.
  struct NumberedString {
    int16_t table;
    int16_t index;
    std::string text;
  };
  explicit ContentFoldersForTest(const std::filesystem::path& resources,
                                 const std::vector<NumberedString>& strings = {}) {
    if (const char* was = std::getenv("BRUSHWERK_RESOURCES")) saved_ = was;
    had_ = std::getenv("BRUSHWERK_RESOURCES") != nullptr;
    std::filesystem::create_directories(resources);
    setenv("BRUSHWERK_RESOURCES", resources.c_str(), 1);
    std::string xml = R"(<s><category key="Str#">)";
    std::vector<NumberedString> all = {{400, 223, "Brushwerk"}, {400, 224, "Test"}};
    all.insert(all.end(), strings.begin(), strings.end());
    for (const NumberedString& s : all)
      xml += "<string key=\"" + std::to_string(s.table) + "_" + std::to_string(s.index) +
             "\" value=\"" + s.text + "\"/>";
    xml += "</category></s>";
    EXPECT_TRUE(GetStringTables().ReadText(xml, false, false));
    int16_t status = 0;
    EXPECT_TRUE(GetContentFolders().SetUp(kResetNone, &status));
  }
  ~ContentFoldersForTest() {
    reset_content_folders_for_tests();
    if (had_)
      setenv("BRUSHWERK_RESOURCES", saved_.c_str(), 1);
    else
      unsetenv("BRUSHWERK_RESOURCES");
  }
  ContentFoldersForTest(const ContentFoldersForTest&) = delete;
  ContentFoldersForTest& operator=(const ContentFoldersForTest&) = delete;

  // The user's content folder (the workspace folder), without the final "/".
  std::filesystem::path user_folder() const {
    std::string path;
    EXPECT_TRUE(user_content_folder_path(&path));
    if (!path.empty() && path.back() == '/') path.pop_back();
    return path;
  }

 private:
  std::string saved_;
  bool had_ = false;
};

}  // namespace bwtest
