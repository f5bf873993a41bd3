#include "app/workspace/BrushwerkContents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_env.h"
#include "support/utf8_text.h"

namespace fs = std::filesystem;

namespace {

using bwtest::U;

class Contents : public ::testing::Test {
 protected:
  fs::path app = fs::canonical(bwtest::FreshDir("app-content"));
  fs::path user = fs::canonical(bwtest::FreshDir("user-content"));
  TVXFileHolder userFolder;
  FSRef home;

  void SetUp() override {
    CreateVXFile(&userFolder);
    ASSERT_EQ(userFolder->SetFullPath(U(user), true), kVXNoErr);
    ASSERT_EQ(PathToFSRef(U(app), &home, nullptr), 0);
  }
};

TEST_F(Contents, OpenBeforeSetUpThrowsItsText) {
  DataFile item;
  EXPECT_FALSE(item.IsUsable());
  try {
    item.Open(TVXStringUTF8("UserPrefs.xml"), kContentsOpenUserCopy);
    FAIL() << "no exception";
  } catch (const char* text) {
    EXPECT_STREQ(text, "Uninitialized BrushwerkContents");
  }
}

TEST_F(Contents, UserCopyIsProvidedFromTheDefault) {
  std::ofstream(app / "Defaults.xml") << "<preferences/>";
  DataFile item;
  item.Init(home, -1, userFolder.get());
  EXPECT_EQ(item.Open(TVXStringUTF8("Defaults.xml"), kContentsOpenUserCopy), 0);
  EXPECT_EQ(bwtest::ReadFileBytes(user / "Defaults.xml"), "<preferences/>");
  EXPECT_TRUE(item.IsUsable());
  FSRef ref;
  ASSERT_EQ(item.MakeFileRef(TVXStringUTF8("Defaults.xml"), ref), 0);
  EXPECT_EQ(ref.path, (user / "Defaults.xml").string());

  // No default: missing, but the item still has its folders.
  EXPECT_EQ(item.Open(TVXStringUTF8("UserPrefs.xml"), kContentsOpenUserCopy), -43);
  EXPECT_TRUE(item.IsUsable());
  EXPECT_NE(item.MakeFileRef(TVXStringUTF8("UserPrefs.xml"), ref), 0);

  // Mode 0 looks in the home folder.
  EXPECT_EQ(item.Open(TVXStringUTF8("Defaults.xml"), kContentsOpenInHome), 0);
  TVXStringUTF8 where;
  ASSERT_TRUE(item.GetUserFolderPath(where));
  EXPECT_EQ(std::string(where.UTF8CString()), app.string() + "/");
}

TEST_F(Contents, AMissingUserFolderIsReported) {
  TVXFileHolder gone;
  CreateVXFile(&gone);
  ASSERT_EQ(gone->SetFullPath(U(user / "no" / "such"), true), kVXNoErr);
  DataFile item;
  item.Init(home, -1, gone.get());
  EXPECT_EQ(item.Open(TVXStringUTF8("x.xml"), kContentsOpenUserCopy), -120);
  EXPECT_FALSE(item.IsUsable());
}

TEST_F(Contents, FoldersAreMadeInTheUserContent) {
  ContentsFolder item;
  item.Init(home, -1, userFolder.get());
  EXPECT_EQ(item.Open(TVXStringUTF8("Brushes"), kContentsOpenUserCopy, 0, true), 0);
  EXPECT_TRUE(fs::is_directory(user / "Brushes"));
}

}  // namespace
