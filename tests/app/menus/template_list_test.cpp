// The template list of the two Templates folders, and fitting names into a
// menu.
#include "app/menus/TemplateList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/menus/menus_wiring.h"
#include "platform/os/text.h"
#include "support/content_folders.h"
#include "support/test_env.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace fs = std::filesystem;

std::vector<std::string> listed_names() {
  std::vector<std::string> out;
  for (const TemplateRecord& r : menu_dispatch_globals().templates_list)
    out.push_back(r.display_name);
  return out;
}

struct TemplateListTest : ::testing::Test {
  void SetUp() override { reset_menus_for_tests(); }
  void TearDown() override {
    bw::platform::set_user_locale_for_tests(nullptr);
    reset_menus_for_tests();
  }
};

TEST_F(TemplateListTest, BothFoldersAreListedTogetherInLocaleOrder) {
  bw::platform::set_user_locale_for_tests("en");
  bwtest::ContentFoldersForTest folders(bwtest::FreshDir("res"), {{9880, 5, "Templates"}});
  std::string shipped, users;
  ASSERT_EQ(GetTemplateFolderPath(0, &shipped), 0);
  ASSERT_EQ(GetTemplateFolderPath(1, &users), 0);
  ASSERT_NE(shipped, users);
  EXPECT_EQ(fs::path(shipped).parent_path().filename(), "Templates");
  fs::create_directories(shipped);
  fs::create_directories(users);
  for (const char* name : {"b.RIF", "cherry.rif", "notes.txt", "Portrait.rifx"})
    bwtest::WriteFileBytes(fs::path(shipped) / name, "x");
  fs::create_directories(fs::path(shipped) / "folder.rif");
  for (const char* name : {"A.riff", "apple.RIF"})
    bwtest::WriteFileBytes(fs::path(users) / name, "x");

  RebuildTemplateList();
  // Byte order would put "A" and "b" before "apple"; the locale does not.
  EXPECT_EQ(listed_names(), (std::vector<std::string>{"A", "apple", "b", "cherry"}));
  for (const TemplateRecord& r : menu_dispatch_globals().templates_list) {
    ASSERT_FALSE(r.path.empty()) << r.display_name;
    EXPECT_TRUE(fs::is_regular_file(r.path)) << r.path;
  }
  // A rebuild replaces the list rather than adding to it.
  fs::remove(fs::path(shipped) / "b.RIF");
  RebuildTemplateList();
  EXPECT_EQ(listed_names(), (std::vector<std::string>{"A", "apple", "cherry"}));
}

TEST_F(TemplateListTest, MissingFoldersListNothing) {
  std::string path;
  EXPECT_EQ(GetTemplateFolderPath(0, &path), kTemplateFolderMissing);
  EXPECT_EQ(GetTemplateFolderPath(2, &path), kTemplateFolderMissing);
  menu_dispatch_globals().templates_list = {{"/old.rif", "old"}};
  RebuildTemplateList();
  EXPECT_TRUE(menu_dispatch_globals().templates_list.empty());
}

TEST_F(TemplateListTest, OnlyAWholeNativeSuffixIsCut) {
  const struct {
    const char* file;
    const char* shown;
  } cases[] = {
      {"Portrait.rif", "Portrait"},
      {"Portrait.rifx", "Portrait.rifx"},
      {"Portrait.rix", "Portrait.rix"},
      {"X.RIF", "X"},
      {".RIF", ".RIF"},
      {".RIFF", ".RIFF"},
      {"A.riff", "A"},
      {"Study.RiFf", "Study"},
  };
  for (const auto& c : cases) {
    ClearTemplateList();
    AddTemplateFile(c.file, 0);
    ASSERT_EQ(menu_dispatch_globals().templates_list.size(), 1u);
    EXPECT_EQ(menu_dispatch_globals().templates_list[0].display_name, c.shown) << c.file;
    // No content folders: no path, but the template is still listed.
    EXPECT_TRUE(menu_dispatch_globals().templates_list[0].path.empty());
  }
}

TEST(NameFitting, TruncateTextMiddleKeepsTheOddCharacterAtTheStart) {
  const TVXStringUTF8 twenty("abcdefghijklmnopqrst");
  EXPECT_EQ(TruncateTextMiddle(twenty, 10).UTF8String(), "abcd...rst");
  EXPECT_EQ(TruncateTextMiddle(twenty, 11).UTF8String(), "abcd...qrst");
  EXPECT_EQ(TruncateTextMiddle(twenty, 20).UTF8String(), "abcdefghijklmnopqrst");
  EXPECT_EQ(TruncateTextMiddle(twenty, 2).UTF8String(), "abcdefghijklmnopqrst");
  // Counted in characters, not bytes: no character is cut in two.
  TVXStringUTF8 accented;
  accented.AssignUTF8("\xC3\xA9t\xC3\xA9 \xC3\xA0 la mer \xC3\xA9t\xC3\xA9");
  const TVXStringUTF8 cut = TruncateTextMiddle(accented, 9);
  EXPECT_EQ(cut.Length(), 9u);
  EXPECT_EQ(cut.UTF8String(), "\xC3\xA9t\xC3\xA9...\xC3\xA9t\xC3\xA9");
}

TEST(NameFitting, MaxCharsForWidthTakesTheShareThatFits) {
  EXPECT_EQ(MaxCharsForMeasuredWidth(30, 300, 150, 40), 15u);
  EXPECT_EQ(MaxCharsForMeasuredWidth(30, 300, 150, 10), 10u);
  EXPECT_EQ(MaxCharsForMeasuredWidth(30, 140, 150, 40), 40u);  // fits: the count limit
  EXPECT_EQ(MaxCharsForMeasuredWidth(7, 300, 100, 40), 2u);    // 2.33 rounds down
  EXPECT_EQ(MaxCharsForMeasuredWidth(30, 300, -5, 40), 0u);
  // The theme's font: a long text does not fit a narrow width.
  const std::wstring text(60, L'W');
  EXPECT_LT(MaxCharsForPixelWidth(text, 50, 100), 60u);
  EXPECT_EQ(MaxCharsForPixelWidth(L"", 50, 100), 100u);
}

}  // namespace
