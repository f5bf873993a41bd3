#include "app/workspace/BrushwerkContents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/services/ContentFolders.h"
#include "app/services/Status.h"
#include "app/workspace/SplashMessages.h"
#include "app/workspace/WorkspaceSeams.h"
#include "foundation/VXBundle.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/finderinfo.h"
#include "support/content_folders.h"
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

TEST_F(Contents, OnlyResourceFilesCanBeClosed) {
  DataFile data;
  ContentsFolder folder;
  for (BrushwerkContents* item :
       {static_cast<BrushwerkContents*>(&data), static_cast<BrushwerkContents*>(&folder)}) {
    try {
      item->Close();
      FAIL() << "no exception";
    } catch (const char* text) {
      EXPECT_STREQ(text, "Unimplemented Close() for this BrushwerkContents");
    }
  }
  ResourceFile resources;
  BrushwerkContents& base = resources;
  base.Close();  // closed already: nothing to do
  EXPECT_EQ(resources.GetRefNum(), -1);
}

TEST_F(Contents, FilePathsAreInTheLocationFolder) {
  std::ofstream(user / "Colours.xml") << "<colours/>";
  DataFile item;
  item.Init(home, -1, userFolder.get());
  ASSERT_EQ(item.Open(TVXStringUTF8("Colours.xml"), kContentsOpenUserCopy), 0);
  TVXStringUTF8 path;
  ASSERT_EQ(item.GetFilePath(path, TVXStringUTF8("Colours.xml")), 0);
  EXPECT_EQ(std::string(path.UTF8CString()), (user / "Colours.xml").string());
  EXPECT_EQ(item.GetFilePath(path, TVXStringUTF8("Missing.xml")), -43);
}

// The same file opened again keeps its number (and stays open); another
// file takes the number's place and the first one is closed; a failed open
// leaves the item closed, its earlier file closed too, and tells the user
// which file is missing (alert 251).
TEST_F(Contents, ResourceFileNumbersFollowTheOpenFile) {
  ASSERT_EQ(CreateResourceFileInFolder(home, TVXStringUTF8("First"), 0, 0, true), 0);
  ASSERT_EQ(CreateResourceFileInFolder(home, TVXStringUTF8("Second"), 0, 0, true), 0);
  ResourceFile item;
  item.Init(home, -1, userFolder.get());
  ASSERT_EQ(item.Open(TVXStringUTF8("First"), kContentsOpenInHome), 0);
  const int16_t first = item.GetRefNum();
  ASSERT_GT(first, 0);
  ASSERT_EQ(item.Open(TVXStringUTF8("First"), kContentsOpenInHome), 0);
  EXPECT_EQ(item.GetRefNum(), first);
  EXPECT_EQ(FindOpenResFile(TVXStringUTF8((app / "First").c_str()), true), first);

  ASSERT_EQ(item.Open(TVXStringUTF8("Second"), kContentsOpenInHome), 0);
  const int16_t second = item.GetRefNum();
  EXPECT_GT(second, 0);
  EXPECT_LE(FindOpenResFile(TVXStringUTF8((app / "First").c_str()), true), 0);

  FailureScope scope;
  EXPECT_EQ(item.Open(TVXStringUTF8("Gone"), kContentsOpenInHome), -43);
  EXPECT_EQ(item.GetRefNum(), -1);
  EXPECT_LE(FindOpenResFile(TVXStringUTF8((app / "Second").c_str()), true), 0);
  ASSERT_TRUE(scope.failed());
  EXPECT_EQ(scope.status().message, 251);
  ASSERT_TRUE(scope.status().params.has_value());
  EXPECT_EQ((*scope.status().params)[3], "Gone");
}

TEST_F(Contents, SetRefNumClosesOnlyADifferentFile) {
  ASSERT_EQ(CreateResourceFileInFolder(home, TVXStringUTF8("Lib"), 0, 0, true), 0);
  const TVXStringUTF8 path((app / "Lib").c_str());
  const ResFileRefNum n = OpenResFileAtPath(path, kResPermRead, true);
  ASSERT_GT(n, 0);
  ResourceFile item;
  item.SetRefNum(n, true);
  item.SetRefNum(n, true);
  EXPECT_EQ(FindOpenResFile(path, true), n);
  item.SetRefNum(-1, false);  // forgotten, not closed
  EXPECT_EQ(FindOpenResFile(path, true), n);
  item.SetRefNum(n, false);
  item.SetRefNum(-1, true);
  EXPECT_LE(FindOpenResFile(path, true), 0);
}

// A user copy that cannot be provided answers -43 without opening; a file
// missing where it is opened (the application's own) is named to the user.
TEST_F(Contents, AMissingDataFileIsNamedToTheUser) {
  DataFile item;
  item.Init(home, -1, userFolder.get());
  {
    FailureScope scope;
    EXPECT_EQ(item.Open(TVXStringUTF8("Absent.xml"), kContentsOpenUserCopy), -43);
    EXPECT_FALSE(scope.failed());
    EXPECT_EQ(item.Open(TVXStringUTF8("Absent.xml"), kContentsOpenInHome), -43);
    ASSERT_TRUE(scope.failed());
    EXPECT_EQ(scope.status().message, 251);
  }
  // The splash screen names the item being provided.
  ASSERT_EQ(item.Open(TVXStringUTF8("Absent.xml"), kContentsOpenUserCopy), -43);
  EXPECT_EQ(GetSplashMinorMessage(), "Absent.xml");
  std::ofstream(user / "Absent.xml") << "x";
  EXPECT_EQ(item.Open(TVXStringUTF8("Absent.xml"), kContentsOpenUserCopy), 0);
  EXPECT_EQ(GetSplashMinorMessage(), "");
  reset_splash_messages_for_tests();
}

// Once the content folders are set up the user's copy comes from the
// application's resources folder, whatever the item's home (the primary
// file's home is the program's folder), with the default's type and
// creator; the default stays as it was.
TEST_F(Contents, UserCopiesComeFromTheResourcesFolder) {
  const fs::path resources = fs::canonical(bwtest::FreshDir("bundle-resources"));
  bwtest::ContentFoldersForTest folders(resources);
  FSRef resourcesRef;
  ASSERT_EQ(PathToFSRef(U(resources), &resourcesRef, nullptr), 0);
  ASSERT_EQ(CreateResourceFileInFolder(resourcesRef, TVXStringUTF8("Brushwerk Settings"),
                                       0x515A5354, 0x515A5043, true),
            0);
  const std::string before = bwtest::ReadFileBytes(resources / "Brushwerk Settings");
  std::ofstream(app / "Brushwerk Settings") << "not the default";

  ResourceFile item;
  item.Init(home, -1, GetContentFolders().GetFileObject());
  ASSERT_EQ(item.Open(TVXStringUTF8("Brushwerk Settings"), kContentsOpenUserCopy), 0);
  EXPECT_GT(item.GetRefNum(), 0);
  const fs::path copy = folders.user_folder() / "Brushwerk Settings";
  EXPECT_EQ(bwtest::ReadFileBytes(copy), before);
  EXPECT_EQ(bwtest::ReadFileBytes(resources / "Brushwerk Settings"), before);
  bw::platform::FinderInfo info;
  ASSERT_EQ(bw::platform::ReadFinderInfo(copy.string(), &info), 0);
  EXPECT_EQ(info.type, 0x515A5354u);
  EXPECT_EQ(info.creator, 0x515A5043u);
  item.Close();
}

// The current workspace is the one "Workspace.name" names (its first line,
// ended by a carriage return); without a usable name, the default one.
TEST(WorkspaceName, TheWorkspaceFolderFollowsTheNameFile) {
  const fs::path resources = bwtest::FreshDir("name-resources");
  bwtest::ContentFoldersForTest folders(resources, {{1006, 1, "Standard"}});
  const fs::path workspaces = folders.user_folder().parent_path();
  EXPECT_EQ(folders.user_folder().filename(), "Standard");
  const struct {
    std::string file;
    std::string folder;
  } cases[] = {
      {"Watercolour\rignored", "Watercolour"},
      {"Oils", "Oils"},
      {"../escape\r", "Standard"},
      {"\r", "Standard"},
  };
  for (const auto& c : cases) {
    std::ofstream(workspaces / kWorkspaceNameFile, std::ios::binary) << c.file;
    int16_t status = 0;
    ASSERT_TRUE(GetContentFolders().SetUp(kResetNone, &status)) << c.file;
    EXPECT_EQ(folders.user_folder().filename(), c.folder) << c.file;
    EXPECT_TRUE(fs::is_directory(workspaces / c.folder));
  }
}

// The portfolio item owns the library file the art-material area opens for
// it. The fake opener takes a file whose bytes are "PICD" as a portfolio and
// hands out distinct handles; it never looks inside them.
class PortfolioItem : public Contents {
 protected:
  static inline char handles[4];
  static inline int opened = 0;
  static inline std::vector<std::string> paths;
  static inline std::vector<LibraryRecordFile*> closed;

  static LibraryRecordFile* handle(int i) {
    return reinterpret_cast<LibraryRecordFile*>(&handles[i]);
  }
  static void close(LibraryRecordFile* f) { closed.push_back(f); }
  static LibraryRecordFile* open(const char* path, LibraryFileCloser* closer) {
    paths.emplace_back(path);
    if (bwtest::ReadFileBytes(path) != "PICD") return nullptr;
    *closer = &close;
    return handle(opened++);
  }

  void SetUp() override {
    Contents::SetUp();
    opened = 0;
    paths.clear();
    closed.clear();
    WorkspaceShellServices shell;
    shell.open_portfolio_library_file = &open;
    bw::seams::install(shell);
  }
  void TearDown() override { bw::seams::clear<WorkspaceShellServices>(); }
};

TEST_F(PortfolioItem, OpensTheUserCopyAndKeepsItsFileWhenAnOpenFails) {
  std::ofstream(app / "Images") << "PICD";
  std::ofstream(user / "Not a portfolio") << "PATL";
  {
    PortfolioDataFile item;
    EXPECT_EQ(item.GetLibraryFile(), nullptr);
    item.Init(home, -1, userFolder.get());
    ASSERT_EQ(item.Open(TVXStringUTF8("Images"), kContentsOpenUserCopy), 0);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], (user / "Images").string());
    EXPECT_EQ(bwtest::ReadFileBytes(user / "Images"), "PICD");
    EXPECT_EQ(item.GetLibraryFile(), handle(0));

    // A missing file and a file of another kind both give -43, and the
    // portfolio that is open stays.
    EXPECT_EQ(item.Open(TVXStringUTF8("Missing"), kContentsOpenUserCopy), -43);
    EXPECT_FALSE(fs::exists(user / "Missing"));
    EXPECT_EQ(item.Open(TVXStringUTF8("Not a portfolio"), kContentsOpenUserCopy), -43);
    EXPECT_EQ(item.GetLibraryFile(), handle(0));
    EXPECT_TRUE(closed.empty());
  }
  // The item closes what it holds when it goes.
  EXPECT_EQ(closed, std::vector<LibraryRecordFile*>{handle(0)});
}

TEST_F(PortfolioItem, AFileThatIsReplacedIsClosedOnce) {
  std::ofstream(user / "Images") << "PICD";
  PortfolioDataFile item;
  item.Init(home, -1, userFolder.get());
  ASSERT_EQ(item.Open(TVXStringUTF8("Images"), kContentsOpenUserCopy), 0);
  ASSERT_EQ(item.Open(TVXStringUTF8("Images"), kContentsOpenUserCopy), 0);
  EXPECT_EQ(item.GetLibraryFile(), handle(1));
  EXPECT_EQ(closed, std::vector<LibraryRecordFile*>{handle(0)});
  // Setting the file it holds keeps it open; clearing closes it.
  item.SetLibraryFile(handle(1), &close);
  EXPECT_EQ(closed.size(), 1u);
  item.SetLibraryFile(nullptr, nullptr);
  EXPECT_EQ(item.GetLibraryFile(), nullptr);
  EXPECT_EQ(closed, (std::vector<LibraryRecordFile*>{handle(0), handle(1)}));
}

TEST_F(PortfolioItem, WithoutAnOpenerNothingOpens) {
  bw::seams::clear<WorkspaceShellServices>();
  std::ofstream(user / "Images") << "PICD";
  PortfolioDataFile item;
  item.Init(home, -1, userFolder.get());
  EXPECT_EQ(item.Open(TVXStringUTF8("Images"), kContentsOpenUserCopy), -43);
  EXPECT_EQ(item.GetLibraryFile(), nullptr);
}

// The folder item holds a kind's two libraries and which one is current.
// A fake library names a record file it never opens and counts its own end.
struct FakeLibrary : PortfolioLibrary {
  FakeLibrary(int id, std::vector<int>* ended) : id(id), ended(ended) {}
  ~FakeLibrary() override { ended->push_back(id); }
  LibraryRecordFile* RecordFile() const override {
    return reinterpret_cast<LibraryRecordFile*>(&files[id]);
  }
  static inline char files[4];
  int id;
  std::vector<int>* ended;
};

TEST(PortfolioFolderItem, ItsSlotsReplaceSelectAndDestroyTheirLibraries) {
  std::vector<int> ended;
  auto file = [](int id) { return reinterpret_cast<LibraryRecordFile*>(&FakeLibrary::files[id]); };
  {
    PortfolioFolder item;
    EXPECT_EQ(item.GetCurrentFile(), nullptr);
    EXPECT_EQ(item.GetFirstFile(), nullptr);
    EXPECT_FALSE(item.SelectByFile(nullptr));
    item.SetFirstFile(std::make_unique<FakeLibrary>(0, &ended));
    item.SetSecondFile(std::make_unique<FakeLibrary>(1, &ended));
    EXPECT_EQ(item.GetCurrentFile(), file(1));

    EXPECT_TRUE(item.SelectByFile(file(0)));
    EXPECT_EQ(item.GetCurrentFile(), file(0));
    // A file of neither slot leaves the current one.
    EXPECT_FALSE(item.SelectByFile(file(3)));
    EXPECT_EQ(item.GetCurrentFile(), file(0));
    EXPECT_EQ(item.GetSecondFile(), file(1));
    EXPECT_EQ(item.GetCurrentFile(), file(1));

    // Replacing a slot destroys its library and makes the new one current.
    item.SetFirstFile(std::make_unique<FakeLibrary>(2, &ended));
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_EQ(item.GetCurrentFile(), file(2));
    EXPECT_EQ(item.First()->RecordFile(), file(2));
  }
  EXPECT_EQ(ended, (std::vector<int>{0, 1, 2}));
}

}  // namespace
