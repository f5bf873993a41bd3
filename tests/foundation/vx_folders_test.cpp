#include "foundation/VXFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/TVXString.h"
#include "foundation/VXFile.h"
#include "foundation/VXVolume.h"
#include "platform/os/filetree.h"
#include "platform/os/finderinfo.h"
#include "support/test_env.h"
#include "support/utf8_text.h"

namespace fs = std::filesystem;

namespace {

using bwtest::U;

void Touch(const fs::path& p, const std::string& text = "x") {
  std::ofstream(p) << text;
}

constexpr OSType kType = 0x41424344;     // 'ABCD'
constexpr OSType kCreator = 0x51505A43;  // 'QZPC'

TEST(Folders, ReferencesNameExistingItems) {
  const fs::path dir = bwtest::FreshDir("refs");
  Touch(dir / "f.txt");
  FSRef ref;
  bool isFolder = true;
  ASSERT_EQ(PathToFSRef(U(dir / "f.txt"), &ref, &isFolder), 0);
  EXPECT_FALSE(isFolder);
  TVXStringUTF8 out;
  EXPECT_EQ(FSRefToPath(ref, out), 0);
  EXPECT_STREQ(out.UTF8CString(), fs::canonical(dir / "f.txt").c_str());

  FSRef folder;
  ASSERT_EQ(PathToFSRef(U(dir), &folder, &isFolder), 0);
  EXPECT_TRUE(isFolder);
  ASSERT_TRUE(FSRefToFolderPath(out, folder));
  EXPECT_STREQ(out.UTF8CString(), (fs::canonical(dir).string() + "/").c_str());

  FSRef inFolder;
  ASSERT_EQ(MakeFSRefInFolder(folder, TVXStringUTF8("f.txt"), &inFolder), 0);
  EXPECT_EQ(inFolder.inode, ref.inode);

  EXPECT_EQ(PathToFSRef(U(dir / "missing"), &ref, nullptr), -43);
  EXPECT_EQ(PathToFSRef(U(dir), nullptr, nullptr), -50);

  // A reference stops being valid when its item goes away or is replaced.
  ASSERT_EQ(PathToFSRef(U(dir / "f.txt"), &ref, nullptr), 0);
  Touch(dir / "g.txt");
  fs::rename(dir / "g.txt", dir / "f.txt");  // replaced by another file
  EXPECT_FALSE(FSRefExists(ref));
  EXPECT_EQ(FSRefToPath(ref, out), -43);
  EXPECT_EQ(out.Length(), 0u);
}

TEST(Folders, ParentsAndTheRoot) {
  FSRef root;
  ASSERT_EQ(PathToFSRef(TVXStringUTF8("/"), &root, nullptr), 0);
  FSRef parent;
  parent.path = "x";
  EXPECT_EQ(GetParentFolderRef(root, &parent), 0);
  EXPECT_TRUE(parent.IsEmpty());
  EXPECT_EQ(GetParentFSRef(root, &parent), 0);
  EXPECT_EQ(parent.path, "/");
  EXPECT_EQ(GetParentFolderRef(root, nullptr), -50);

  uint32_t node = 0;
  bool isFolder = false;
  ASSERT_EQ(GetFSRefNodeInfo(root, &node, &isFolder), 0);
  EXPECT_EQ(node, 2u);
  EXPECT_TRUE(isFolder);

  const fs::path dir = bwtest::FreshDir("parents");
  FSRef d;
  ASSERT_EQ(PathToFSRef(U(dir), &d, nullptr), 0);
  ASSERT_EQ(GetParentFolderRef(d, &parent), 0);
  EXPECT_EQ(parent.path, fs::canonical(dir).parent_path().string());
}

TEST(Folders, AccessAndVolumeOfAnItem) {
  const fs::path dir = bwtest::FreshDir("access");
  Touch(dir / "f");
  ASSERT_EQ(chmod((dir / "f").c_str(), 0444), 0);
  FSRef file;
  ASSERT_EQ(PathToFSRef(U(dir / "f"), &file, nullptr), 0);
  uint8_t privileges = 0xFF;
  FSPermissionInfo permissions;
  ASSERT_EQ(GetAccessInfo(file, &privileges, &permissions), 0);
  EXPECT_EQ(permissions.userID, geteuid());
  EXPECT_EQ(permissions.mode & 0777, 0444);
  EXPECT_EQ(permissions.userAccess & 4, 4);
  if (geteuid() != 0) {
    EXPECT_EQ(privileges, kVXNoMakeChangesMask);
    EXPECT_EQ(permissions.userAccess & 2, 0);
  }

  int16_t vRefNum = 0;
  ASSERT_EQ(GetVolumeOfFSRef(file, &vRefNum), 0);
  auto volume = NewVolume();
  EXPECT_EQ(FillVolumeInfo(*volume, vRefNum), kVXNoErr);
  EXPECT_GT(volume->GetTotalBytes(), 0u);
  EXPECT_EQ(GetVolumeOfFSRef(file, nullptr), -50);
}

TEST(Folders, ListingIsSortedSkipsSidecarsAndHandlesEmptyFolders) {
  const fs::path dir = bwtest::FreshDir("listing");
  FSRef folder;
  ASSERT_EQ(PathToFSRef(U(dir), &folder, nullptr), 0);
  std::vector<FSRef> items{FSRef{}};
  uint32_t count = 99;
  bool changed = true;
  ASSERT_EQ(GetFolderContents(folder, &items, &count, &changed), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(items.empty());
  EXPECT_FALSE(changed);

  for (int i = 24; i >= 0; --i) Touch(dir / ("item" + std::to_string(100 + i)));
  Touch(dir / "._item100");  // a resource-fork sidecar
  ASSERT_EQ(GetFolderContents(folder, &items, &count, &changed), 0);
  ASSERT_EQ(count, 25u);
  ASSERT_EQ(items.size(), 25u);
  for (size_t i = 0; i < items.size(); ++i)
    EXPECT_EQ(fs::path(items[i].path).filename(), "item" + std::to_string(100 + i));

  FSRef file;
  ASSERT_EQ(PathToFSRef(U(dir / "item100"), &file, nullptr), 0);
  EXPECT_NE(GetFolderContents(file, &items, &count, &changed), 0);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(GetFolderContents(folder, nullptr, &count, &changed), -50);
}

TEST(Folders, TypeAndCreatorOfFilesOnly) {
  const fs::path dir = bwtest::FreshDir("finder");
  Touch(dir / "f");
  FSRef folder, file;
  ASSERT_EQ(PathToFSRef(U(dir), &folder, nullptr), 0);
  ASSERT_EQ(PathToFSRef(U(dir / "f"), &file, nullptr), 0);

  EXPECT_EQ(SetFinderTypeCreator(folder, kCreator, kType), -1302);
  FileInfo info;
  bool isFolder = false;
  ASSERT_EQ(GetFinderInfo(folder, &info, nullptr, &isFolder), 0);
  EXPECT_TRUE(isFolder);
  EXPECT_EQ(info.fileType, 0u);

  ASSERT_EQ(SetFinderTypeCreator(file, 0, kType), 0);
  ASSERT_EQ(SetFinderTypeCreator(file, kCreator, 0), 0);
  ExtendedFileInfo ext;
  ASSERT_EQ(GetFinderInfo(file, &info, &ext, &isFolder), 0);
  EXPECT_FALSE(isFolder);
  EXPECT_EQ(info.fileType, kType) << "type 0 leaves the type alone";
  EXPECT_EQ(info.fileCreator, kCreator);

  // Another process sees the type.
  const std::string path = (dir / "f").string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bw::platform::FinderInfo fi;
    const bool ok = bw::platform::ReadFinderInfo(path, &fi) == 0 && fi.type == kType;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Folders, TypeAndCreatorWithoutExtendedAttributes) {
  const fs::path dir = bwtest::FreshDir("finder-sidecar");
  Touch(dir / "f");
  FSRef file;
  ASSERT_EQ(PathToFSRef(U(dir / "f"), &file, nullptr), 0);
  bw::platform::set_xattr_unsupported_for_tests(true);
  EXPECT_EQ(SetFinderTypeCreator(file, kCreator, kType), 0);
  FileInfo info;
  EXPECT_EQ(GetFinderInfo(file, &info, nullptr, nullptr), 0);
  bw::platform::set_xattr_unsupported_for_tests(false);
  EXPECT_EQ(info.fileType, kType);
  EXPECT_EQ(info.fileCreator, kCreator);
}

TEST(Folders, ModificationDateAlwaysMovesOn) {
  const fs::path dir = bwtest::FreshDir("moddate");
  Touch(dir / "f");
  struct timespec now[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "f").c_str(), now, 0), 0);
  struct stat before {};
  ASSERT_EQ(stat((dir / "f").c_str(), &before), 0);
  FSRef file;
  ASSERT_EQ(PathToFSRef(U(dir / "f"), &file, nullptr), 0);
  ASSERT_EQ(BumpContentModDate(file), 0);
  struct stat after {};
  ASSERT_EQ(stat((dir / "f").c_str(), &after), 0);
  EXPECT_GE(after.st_mtim.tv_sec, before.st_mtim.tv_sec + 1);

  UTCDateTime t;
  ASSERT_EQ(GetUTCDateTime(&t), 0);
  const int64_t seconds1904 = (int64_t(t.highSeconds) << 32) | t.lowSeconds;
  EXPECT_NEAR(double(seconds1904 - kVXSecondsFrom1904To1970), double(time(nullptr)), 2.0);

  // A write that fails is reported.
  fs::remove(dir / "f");
  EXPECT_NE(BumpContentModDate(file), 0);
}

TEST(Folders, SpecificationsAndLocations) {
  const fs::path dir = bwtest::FreshDir("specs");
  Touch(dir / "here.txt");
  FSSpec spec;
  bool isFolder = true;
  ASSERT_EQ(PathToFSSpec((dir / "here.txt").c_str(), &spec, &isFolder), 0);
  EXPECT_FALSE(isFolder);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "here.txt");
  char buffer[4096];
  ASSERT_EQ(GetPOSIXPathOfLocation(spec.vRefNum, spec.parID, spec.name, buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), fs::canonical(dir / "here.txt").string());
  EXPECT_EQ(GetPOSIXPathOfLocation(spec.vRefNum, spec.parID, spec.name, nullptr, 0), -50);
  EXPECT_EQ(PathToFSSpec((dir / "here.txt").c_str(), nullptr, nullptr), -50);
  EXPECT_EQ(ToFSSpec(U(dir / "nope")).vRefNum, 0);

  FSSpec missing;
  EXPECT_EQ(MakeFSSpecFromPath(U(dir / "new.txt"), missing), kVXErrNotFound);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(missing.name + 1), missing.name[0]), "new.txt");
  EXPECT_EQ(missing.parID, spec.parID);
  EXPECT_EQ(missing.vRefNum, spec.vRefNum);
  EXPECT_EQ(MakeFSSpecFromPath(U(dir / "no" / "new.txt"), missing), kVXErrNotFound);
  FSSpec existing;
  EXPECT_EQ(MakeFSSpecFromPath(U(dir / "here.txt"), existing), kVXNoErr);
}

TEST(Folders, NameConversions) {
  const std::u16string decomposed = u"cafe\u0301";
  unsigned char hfs[256];
  ASSERT_EQ(UnicodeNameToHFSName(uint32_t(decomposed.size()), decomposed.data(),
                                 kVXTextEncodingUnknown, hfs),
            0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(hfs + 1), hfs[0]), "caf\x8E");
  HFSUniStr255 uni;
  ASSERT_EQ(HFSNameToUnicodeName(hfs, kVXTextEncodingMacRoman, &uni), 0);
  EXPECT_EQ(std::u16string(uni.unicode, uni.length), decomposed);

  const std::u16string han = u"\u4e2d";
  EXPECT_EQ(UnicodeNameToHFSName(1, han.data(), kVXTextEncodingUnknown, hfs), -37);
  EXPECT_EQ(hfs[0], 0);
  EXPECT_EQ(UnicodeNameToHFSName(0, nullptr, 0, hfs), 0);
  EXPECT_EQ(UnicodeNameToHFSName(1, han.data(), 0, nullptr), -50);
  const std::u16string tooLong(300, u'a');
  EXPECT_EQ(UnicodeNameToHFSName(300, tooLong.data(), 0, hfs), -37);
}

TEST(Folders, HFSPathsRoundTrip) {
  EXPECT_EQ(PosixPathToHFSText("/"), "Root:");
  const fs::path dir = fs::canonical(bwtest::FreshDir("hfs"));
  const std::string posix = (dir / "a:b" / "c.txt").string();
  const std::string hfs = PosixPathToHFSText(posix);
  EXPECT_NE(hfs.find(":a/b:c.txt"), std::string::npos) << hfs;
  EXPECT_EQ(HFSTextToPosixPath(hfs), posix);
  EXPECT_EQ(HFSTextToPosixPath("NoSuchVolume:x"), "");
  EXPECT_EQ(HFSTextToPosixPath(":a:b"), "a/b");

  TVXString255 out;
  PosixPathToHFSPath(TVXStringUTF8("/"), out);
  TVXStringUTF8 back;
  HFSPathToPosixPath(out, back);
  EXPECT_STREQ(back.UTF8CString(), "/");
}

TEST(Folders, ApplicationAndPreferencesPaths) {
  reset_folders_for_tests();
  TVXStringUTF8 bundle, exe;
  ASSERT_EQ(GetApplicationPath(bundle, false), kVXNoErr);
  ASSERT_EQ(GetApplicationPath(exe, true), kVXNoErr);
  ASSERT_GT(bundle.Length(), 1u);
  EXPECT_NE(bundle.CharAt(bundle.Length() - 1), u'/');
  EXPECT_EQ(fs::path(exe.UTF8CString()).parent_path().string(), bundle.UTF8CString());
  EXPECT_TRUE(fs::exists(exe.UTF8CString()));

  TVXStringUTF8 prefs;
  ASSERT_EQ(GetPreferencesFolderPath(prefs, false), kVXNoErr);
  EXPECT_EQ(prefs.CharAt(prefs.Length() - 1), u'/');
  EXPECT_TRUE(fs::is_directory(prefs.UTF8CString()));
  const char* config = getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(std::string(prefs.UTF8CString()), std::string(config) + "/brushwerk/");
}

TEST(Folders, TrashKeepsARecordAndFreeNames) {
  const fs::path dir = bwtest::FreshDir("trash");
  Touch(dir / "doc.txt", "one");
  ASSERT_TRUE(MoveFileToTrash(U(dir / "doc.txt")));
  Touch(dir / "doc.txt", "two");
  ASSERT_TRUE(MoveFileToTrash(U(dir / "doc.txt")));
  EXPECT_FALSE(fs::exists(dir / "doc.txt"));
  const fs::path trash = bw::platform::HomeTrashDir();
  EXPECT_TRUE(fs::exists(trash / "files" / "doc.txt"));
  EXPECT_TRUE(fs::exists(trash / "files" / "doc.txt.2"));
  std::ifstream info(trash / "info" / "doc.txt.trashinfo");
  std::string first, path;
  std::getline(info, first);
  std::getline(info, path);
  EXPECT_EQ(first, "[Trash Info]");
  EXPECT_EQ(path, "Path=" + fs::absolute(dir / "doc.txt").string());
  EXPECT_FALSE(MoveFileToTrash(U(dir / "doc.txt")));

  fs::create_directories(dir / "folder" / "inner");
  ASSERT_TRUE(MoveFileToTrash(U(dir / "folder/")));
  EXPECT_TRUE(fs::is_directory(trash / "files" / "folder" / "inner"));
  EXPECT_FALSE(MoveFileToTrash(U(trash / "files" / "folder")));
  EXPECT_TRUE(fs::exists(trash / "files" / "folder"));
}

TEST(Folders, RemoveTreeNeverFollowsLinks) {
  const fs::path dir = bwtest::FreshDir("remove");
  const fs::path outside = bwtest::FreshDir("remove-outside");
  Touch(outside / "keep");
  fs::create_directories(dir / "tree" / "sub");
  Touch(dir / "tree" / "sub" / "f");
  fs::create_directory_symlink(outside, dir / "tree" / "link");
  ASSERT_TRUE(RemoveFileAtPath(U(dir / "tree")));
  EXPECT_FALSE(fs::exists(dir / "tree"));
  EXPECT_TRUE(fs::exists(outside / "keep"));
  EXPECT_FALSE(RemoveFileAtPath(U(dir / "tree")));
}

TEST(Folders, FileObjectsUseTheFolderServices) {
  const fs::path dir = bwtest::FreshDir("services");
  fs::create_directories(dir / "t" / "u");
  Touch(dir / "t" / "u" / "f");
  TVXFileHolder file;
  CreateVXFile(&file);
  ASSERT_EQ(file->SetFullPath(U(dir / "t"), true), kVXNoErr);
  uint64_t freeBytes = 0;
  EXPECT_EQ(file->GetVolumeFreeSpace(freeBytes), kVXNoErr);
  EXPECT_GT(freeBytes, 0u);
  EXPECT_EQ(file->Delete(true), kVXNoErr);
  EXPECT_FALSE(fs::exists(dir / "t"));
}

}  // namespace
