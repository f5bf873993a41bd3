// Stored colon paths back to file references, and names in the content
// folder.
#include "app/services/ColonPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/content_folders.h"
#include "support/test_env.h"

namespace {

std::string pascal(const std::string& s) {
  return std::string(1, char(s.size())) + s;
}

unsigned char* bytes(std::string& s) {
  return reinterpret_cast<unsigned char*>(s.data());
}

std::string colon_form(const std::filesystem::path& p) {
  std::string s = pascal(p.string());
  slashes_to_colons(bytes(s));
  return s;
}

TEST(ColonPaths, SlashesBecomeColonsInPlace) {
  std::string s = pascal("/a/b:c/");
  slashes_to_colons(bytes(s));
  EXPECT_EQ(s, pascal(":a:b:c:"));
  std::string empty = pascal("");
  slashes_to_colons(bytes(empty));
  EXPECT_EQ(empty, pascal(""));
  // Only the counted characters: the byte after them stays.
  std::string longer = pascal("/x") + "/";
  slashes_to_colons(bytes(longer));
  EXPECT_EQ(longer, pascal(":x") + "/");
}

TEST(ColonPaths, ResolvesExistingAndAboutToBeMadeFiles) {
  const auto dir = bwtest::FreshDir("colon-paths");
  std::ofstream(dir / "there.txt") << "x";

  FSSpec spec;
  std::string there = colon_form(dir / "there.txt");
  const std::string kept = there;
  ASSERT_TRUE(fsspec_from_colon_path(bytes(there), &spec));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]), "there.txt");
  EXPECT_EQ(there, kept);  // the caller's string is not changed
  const int32_t folder = spec.parID;

  // A missing file in an existing folder: the same folder, its name.
  FSSpec missing;
  std::string later = colon_form(dir / "later.txt");
  ASSERT_TRUE(fsspec_from_colon_path(bytes(later), &missing));
  EXPECT_EQ(missing.parID, folder);
  EXPECT_EQ(missing.vRefNum, spec.vRefNum);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(missing.name + 1), missing.name[0]),
            "later.txt");

  // A missing folder leaves the file record untouched.
  FSSpec untouched;
  untouched.parID = 77;
  std::string nowhere = colon_form(dir / "no-folder" / "file.txt");
  EXPECT_FALSE(fsspec_from_colon_path(bytes(nowhere), &untouched));
  EXPECT_EQ(untouched.parID, 77);
  std::string empty = pascal("");
  EXPECT_FALSE(fsspec_from_colon_path(bytes(empty), &untouched));
  EXPECT_EQ(untouched.parID, 77);
}

TEST(ColonPaths, ContentFolderNamesStayInsideTheFolder) {
  const auto resources = bwtest::FreshDir("colon-paths-resources");
  std::filesystem::create_directories(resources / "Support");
  FSRef ref;
  std::string name = pascal("Brush.txt");
  // Before set-up there is no folder to look in.
  EXPECT_EQ(content_folder_file_ref(&ref, bytes(name)), -43);

  bwtest::ContentFoldersForTest folders(resources, {{1003, 6, "Support"}});
  std::ofstream(folders.user_folder() / "Brush.txt") << "x";
  ASSERT_EQ(content_folder_file_ref(&ref, bytes(name)), 0);
  EXPECT_EQ(std::filesystem::path(ref.path),
            std::filesystem::canonical(folders.user_folder() / "Brush.txt"));
  for (const char* bad : {"", ".", "..", "../Brush.txt", "a/b"}) {
    SCOPED_TRACE(bad);
    FSRef unchanged = ref;
    std::string b = pascal(bad);
    EXPECT_EQ(content_folder_file_ref(&unchanged, bytes(b)), -50);
    EXPECT_EQ(unchanged.path, ref.path);
  }
  std::string absent = pascal("absent.txt");
  EXPECT_EQ(content_folder_file_ref(&ref, bytes(absent)), -43);
}

}  // namespace
