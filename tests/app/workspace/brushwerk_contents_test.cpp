#include "app/workspace/BrushwerkContents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/VXBundle.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/finderinfo.h"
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

// A resource file item given a type is made when it is missing (an empty
// resource map of that type, creator 'QZPC') and opened without taking
// the current resource file's place; a folder item is never made so.
TEST_F(Contents, AMissingResourceFileOfAGivenTypeIsMade) {
  ResourceFile item;
  item.Init(home, -1, userFolder.get());
  EXPECT_EQ(item.Open(TVXStringUTF8("Settings"), kContentsOpenUserCopy), -43);
  EXPECT_FALSE(fs::exists(user / "Settings"));

  ASSERT_EQ(CreateResourceFileInFolder(home, TVXStringUTF8("Other"), 0, 0, true), 0);
  const ResFileRefNum current =
      OpenResFileAtPath(TVXStringUTF8((app / "Other").c_str()), kResPermRead, true);
  ASSERT_GT(current, 0);
  EXPECT_EQ(item.Open(TVXStringUTF8("Settings"), kContentsOpenUserCopy, 0x515A5354), 0);
  EXPECT_GT(item.GetRefNum(), 0);
  EXPECT_EQ(CurResFile(), current);
  bw::platform::FinderInfo info;
  ASSERT_EQ(bw::platform::ReadFinderInfo((user / "Settings").string(), &info), 0);
  EXPECT_EQ(info.type, 0x515A5354u);
  EXPECT_EQ(info.creator, 0x515A5043u);
  item.Close();
  CloseResFile(current);

  // A folder item of a type (the pattern library's) stays missing.
  ResourceFile folderItem;
  folderItem.Init(home, -1, userFolder.get());
  EXPECT_EQ(folderItem.Open(TVXStringUTF8("Patterns"), kContentsOpenUserCopy, 0x5041544C, true),
            -43);
  EXPECT_FALSE(fs::exists(user / "Patterns"));
}

TEST_F(Contents, FoldersAreMadeInTheUserContent) {
  ContentsFolder item;
  item.Init(home, -1, userFolder.get());
  EXPECT_EQ(item.Open(TVXStringUTF8("Brushes"), kContentsOpenUserCopy, 0, true), 0);
  EXPECT_TRUE(fs::is_directory(user / "Brushes"));
}

}  // namespace
