#include "foundation/VXFile.h"
#include "foundation/VXFileKinds.h"
#include "platform/os/finderinfo.h"
#include "platform/os/forks.h"
#include "support/test_env.h"
#include "support/utf8_text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bwtest::U;
std::string FileText(const TVXStringUTF8& t) {
  return t.CString();
}

TVXFileHolder NewTestFile(const std::string& path = "", bool folder = false) {
  TVXFileHolder f;
  CreateVXFile(&f);
  if (!path.empty()) f->SetPath(U(path), folder);
  return f;
}

std::string PathOf(IVXFile& f) {
  TVXStringUTF8 p;
  f.GetPath(p);
  return FileText(p);
}

std::string Dir(const char* name) {
  return bwtest::FreshDir(name).string() + "/";
}

constexpr OSType kJPEG = 0x4A504547;

struct FileTest : ::testing::Test {
  void TearDown() override {
    bw::platform::set_xattr_unsupported_for_tests(false);
    ReleaseFileKindRegistry();
  }
};

}  // namespace

// ---- Path arithmetic (no disk) -------------------------------------------------

TEST(FilePaths, NameOperations) {
  struct Case {
    const char* path;
    bool folder;
    const char* name;
    const char* folderPath;
    const char* base;
    const char* extension;
  } cases[] = {
      {"/a/b/", true, "b", "/a/b/", "b", ""},
      {"/a/b.txt", false, "b.txt", "/a/", "b", "txt"},
      {"name", false, "name", "", "name", ""},
      {"/x/c.tar.gz", false, "c.tar.gz", "/x/", "c.tar", "gz"},
      {"/x/c.", false, "c.", "/x/", "c", ""},
      {"/a.b/c", false, "c", "/a.b/", "c", ""},
      {"C:\\dir\\f.png", false, "f.png", "C//dir/", "f", "png"},  // "\" and ":" are separators
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TVXFileHolder f;
    CreateVXFile(&f);
    f->SetFullPath(U(c.path), c.folder);
    TVXStringUTF8 out;
    f->GetName(out);
    EXPECT_EQ(c.name, FileText(out));
    f->GetFolderPath(out);
    EXPECT_EQ(c.folderPath, FileText(out));
    f->GetBaseName(out);
    EXPECT_EQ(c.base, FileText(out));
    TVXFile::GetExtension(*f, out);
    EXPECT_EQ(c.extension, FileText(out));
  }
}

TEST(FilePaths, SetPathSetExtensionAndSetName) {
  auto f = NewTestFile("/x/a.txt");
  f->SetPath(U("b.txt"), false);
  EXPECT_EQ("/x/b.txt", PathOf(*f));
  f->SetPath(U("/x/y"), true);
  EXPECT_EQ("/x/y/", PathOf(*f));
  EXPECT_TRUE(f->IsFolder());
  f->SetPath(U("c:d"), false);  // a bare name; ":" reads as "/"
  EXPECT_EQ("/x/y/c/d", PathOf(*f));
  EXPECT_FALSE(f->IsFolder());

  struct Case {
    const char* path;
    const char* ext;
    const char* expected;
  } exts[] = {{"/x/photo.tif", "jpg", "/x/photo.jpg"},
              {"/x/photo", "jpg", "/x/photo.jpg"},
              {"a.b/c", "jpg", "a.b/c.jpg"}};
  for (const Case& c : exts) {
    auto g = NewTestFile(c.path);
    EXPECT_EQ(kVXNoErr, g->SetExtension(U(c.ext)));
    EXPECT_EQ(c.expected, PathOf(*g)) << c.path;
  }

  auto n = NewTestFile("/a/old.txt");
  n->SetName(U("new"));
  EXPECT_EQ("/a/new.txt", PathOf(*n));
  auto d = NewTestFile("/a/old/", true);
  d->SetName(U("new"));
  EXPECT_EQ("/a/new/", PathOf(*d));
}

TEST(FilePaths, RelativePathsRoundTripAndIgnoreCaseOfTheBase) {
  auto f = NewTestFile("/Users/x/a/b.txt");
  TVXStringUTF8 rel;
  f->GetRelativePath(rel, U("/Users/x/"));
  EXPECT_EQ("/a/b.txt", FileText(rel));
  f->GetRelativePath(rel, U("/users/X/"));
  EXPECT_EQ("/a/b.txt", FileText(rel));
  f->GetRelativePath(rel, U("/other/"));
  EXPECT_EQ("/Users/x/a/b.txt", FileText(rel));

  auto g = NewTestFile();
  g->SetRelativePath(U("\\a\\b.txt"), U("/Users/x/"), false);
  EXPECT_EQ("/Users/x/a/b.txt", PathOf(*g));
}

TEST(FilePaths, ExtensionCodes) {
  EXPECT_EQ(0x2E4A5047u, FileExtensionCode(U("/p/photo.jpg")));
  EXPECT_EQ(0x2E414900u, FileExtensionCode(U("x.ai")));
  EXPECT_EQ(0u, FileExtensionCode(U("x.jpeg")));
  EXPECT_EQ(0u, FileExtensionCode(U("a.b/c")));
  EXPECT_EQ(0u, FileExtensionCode(U("noext")));
}

TEST(FilePaths, SameFileTraversableAndObjectModel) {
  auto a = NewTestFile("/a/B.txt");
  auto b = NewTestFile("/a/B.txt");
  auto c = NewTestFile("/a/b.txt");
  EXPECT_TRUE(a->IsSameFile(*b));
  EXPECT_FALSE(a->IsSameFile(*c));

  auto svn = NewTestFile("/w/.svn/", true);
  auto src = NewTestFile("/w/src/", true);
  EXPECT_FALSE(static_cast<TVXFile*>(svn.get())->IsTraversableFolder());
  EXPECT_TRUE(static_cast<TVXFile*>(src.get())->IsTraversableFolder());
  EXPECT_FALSE(static_cast<TVXFile*>(a.get())->IsTraversableFolder());

  void* out = &out;
  EXPECT_EQ(kVXErrNoInterface, a->QueryInterface(0, &out));
  EXPECT_EQ(2, a->AddRef());
  EXPECT_EQ(1, a->Release());

  TVXFileHolder none;
  CreateVXFile(nullptr);  // nothing happens
  CreateVXFile(&none, 0x51415043, kJPEG);
  TVXFileInfo info;
  none->GetInfo(info);
  EXPECT_EQ(kJPEG, info.fileType);
  EXPECT_EQ(0x51415043u, info.creator);
}

TEST(FilePaths, DatesKeepCountingPast2040) {
  // 2040-02-06 06:28:16 UTC is 2^32 seconds after 1904.
  int64_t wrap = 2212122496LL;
  TVXFileDate d = TVXFileDate::FromUnixSeconds(wrap + 5);
  EXPECT_EQ(1u, d.highSeconds);
  EXPECT_EQ(5u, d.lowSeconds);
  EXPECT_EQ(wrap + 5, d.ToUnixSeconds());
  EXPECT_TRUE(TVXFileDate::FromUnixSeconds(-3000000000LL).IsZero());
}

// ---- Disk --------------------------------------------------------------------------

TEST_F(FileTest, CreateWriteReadSeek) {
  std::string dir = Dir("file-rw");
  auto f = NewTestFile(dir + "a.bin");
  EXPECT_FALSE(f->Exists());
  char buf[4] = {'k', 'k', 'k', 'k'};
  uint32_t got = 9;
  EXPECT_EQ(kVXErrBadPosition, f->Read(buf, 4, &got));
  EXPECT_EQ('k', buf[0]);  // untouched
  EXPECT_EQ(0u, got);
  uint32_t length = 7;
  EXPECT_EQ(kVXErrBadPosition, f->GetLength(length));  // a failure is not success

  ASSERT_EQ(kVXNoErr, f->Create());
  EXPECT_TRUE(f->Exists());
  EXPECT_EQ(kVXNoErr, f->Open());
  EXPECT_EQ(kVXNoErr, f->Open());  // already open
  EXPECT_TRUE(f->IsOpen());
  ASSERT_EQ(kVXNoErr, f->Write("0123456789", 10, nullptr));

  EXPECT_EQ(kVXNoErr, f->Seek(100, kVXSeekFromStart));
  uint32_t size = 0, pos = 0;
  EXPECT_EQ(kVXNoErr, f->GetSize(size));
  EXPECT_EQ(100u, size);
  EXPECT_EQ(kVXNoErr, f->GetPosition(pos));
  EXPECT_EQ(100u, pos);
  EXPECT_EQ(kVXNoErr, f->Seek(5, 3));  // unknown origin: nothing moves
  EXPECT_EQ(kVXNoErr, f->GetPosition(pos));
  EXPECT_EQ(100u, pos);

  ASSERT_EQ(kVXNoErr, f->Seek(-4, kVXSeekFromEnd));
  ASSERT_EQ(kVXNoErr, f->Seek(-92, kVXSeekFromMark));  // at 4
  char text[8] = {};
  EXPECT_EQ(kVXNoErr, f->Read(text, 3, &got));
  EXPECT_EQ("456", std::string(text, 3));
  ASSERT_EQ(kVXNoErr, f->SetSize(9));
  f->Seek(7, kVXSeekFromStart);
  EXPECT_EQ(kVXErrEndOfFile, f->Read(text, 8, &got));
  EXPECT_EQ(2u, got);
  EXPECT_EQ(kVXNoErr, f->GetLength(length));
  EXPECT_EQ(9u, length);
  EXPECT_EQ(kVXNoErr, f->Flush());
  EXPECT_EQ(kVXNoErr, f->Close());
  EXPECT_EQ(kVXNoErr, f->Close());
  EXPECT_EQ(9u, fs::file_size(dir + "a.bin"));

  // A second Create of an existing file fails; its folder must exist.
  EXPECT_NE(kVXNoErr, f->Create());
  auto orphan = NewTestFile(dir + "none/x.txt");
  EXPECT_EQ(kVXErrNotFound, orphan->Create());
}

TEST_F(FileTest, TypesLiveInTheFinderInformation) {
  for (bool xattr : {true, false}) {
    SCOPED_TRACE(xattr ? "xattr" : "sidecar");
    bw::platform::set_xattr_unsupported_for_tests(!xattr);
    std::string dir = Dir(xattr ? "types-xattr" : "types-sidecar");
    auto f = NewTestFile(dir + "photo.jpg");
    OSType type = 0;
    EXPECT_EQ(kVXNoErr, f->GetFileType(type));
    EXPECT_EQ(kVXUnknownFileType, type);  // missing: '????'
    TVXFileInfo info;
    f->GetInfo(info);
    EXPECT_EQ(kVXDefaultFileType, info.fileType);
    EXPECT_EQ(kVXDefaultFileCreator, info.creator);

    ASSERT_EQ(kVXNoErr, f->Create());
    EXPECT_EQ(kVXNoErr, f->GetFileType(type));
    EXPECT_EQ(0u, type);  // created without catalog information
    ASSERT_EQ(kVXNoErr, f->SetFileType(kJPEG));

    auto g = NewTestFile(dir + "photo.jpg");
    EXPECT_EQ(kVXNoErr, g->ReadInfo(info));
    EXPECT_EQ(kJPEG, info.fileType);
    EXPECT_EQ(0u, info.creator);

    info.invisible = true;
    info.locked = true;
    info.creator = 0x515A5043;
    info.modified = TVXFileDate::FromUnixSeconds(1700000000);
    ASSERT_EQ(kVXNoErr, g->SetInfo(info));
    auto h = NewTestFile(dir + "photo.jpg");
    TVXFileInfo back;
    ASSERT_EQ(kVXNoErr, h->ReadInfo(back));
    EXPECT_TRUE(back.invisible);
    EXPECT_TRUE(back.locked);
    EXPECT_EQ(0x515A5043u, back.creator);
    EXPECT_EQ(info.modified, back.modified);
    EXPECT_FALSE(back.isFolder);

    auto missing = NewTestFile(dir + "gone");
    EXPECT_EQ(kVXErrNotFound, missing->ReadInfo(back));
    EXPECT_EQ(kVXNoErr, missing->SetFileType(kJPEG));  // kept in the object only
  }
}

TEST_F(FileTest, ResourceOnlyFilesUseTheResourceFork) {
  std::string dir = Dir("file-rsrc");
  auto src = NewTestFile(dir + "res");
  TVXFileInfo info;
  info.resourceLength = 1;
  info.fileType = 0x72737263;
  info.creator = 0x515A5043;
  src->SetInfo(info);  // no item yet: only the record changes (status ignored)
  ASSERT_EQ(kVXNoErr, src->Create());
  EXPECT_TRUE(fs::exists(dir + "._res"));
  ASSERT_EQ(kVXNoErr, src->Open());
  ASSERT_EQ(kVXNoErr, src->Write("fork", 4, nullptr));
  src->Close();
  EXPECT_EQ("fork", bwtest::ReadFileBytes(dir + "._res"));
  EXPECT_EQ(0u, fs::file_size(dir + "res"));

  // Copies: the fork stays a fork, or becomes the data when asked.
  auto forkCopy = NewTestFile(dir + "res-copy");
  ASSERT_EQ(kVXNoErr, src->CopyTo(*forkCopy, false));
  EXPECT_EQ("fork", bwtest::ReadFileBytes(dir + "._res-copy"));
  EXPECT_EQ(0u, fs::file_size(dir + "res-copy"));
  auto dataCopy = NewTestFile(dir + "res-data");
  ASSERT_EQ(kVXNoErr, src->CopyTo(*dataCopy, true));
  EXPECT_EQ("fork", bwtest::ReadFileBytes(dir + "res-data"));
  EXPECT_FALSE(fs::exists(dir + "._res-data"));

  auto again = NewTestFile(dir + "res");
  OSType type = 0;
  again->GetFileType(type);
  EXPECT_EQ(0x72737263u, type);
  ASSERT_EQ(kVXNoErr, again->Open());  // resource-only: the fork is opened
  char buf[4];
  uint32_t got = 0;
  EXPECT_EQ(kVXNoErr, again->Read(buf, 4, &got));
  EXPECT_EQ("fork", std::string(buf, 4));
}

TEST_F(FileTest, CopyToReplacesTheWholeDestination) {
  std::string dir = Dir("file-copy");
  bwtest::WriteFileBytes(dir + "src.txt", "short");
  bwtest::WriteFileBytes(dir + "dst.txt", "a much longer old text");
  auto src = NewTestFile(dir + "src.txt");
  src->SetFileType(kJPEG);
  auto dst = NewTestFile(dir + "dst.txt");
  ASSERT_EQ(kVXNoErr, src->CopyTo(*dst, false));
  EXPECT_EQ("short", bwtest::ReadFileBytes(dir + "dst.txt"));
  EXPECT_FALSE(src->IsOpen());
  EXPECT_FALSE(dst->IsOpen());
  uint8_t mode = 0;
  dst->GetAccessMode(mode);
  EXPECT_EQ(kVXAccessReadWrite, mode);

  // A file copied onto itself keeps its content.
  auto same = NewTestFile(dir + "dst.txt");
  ASSERT_EQ(kVXNoErr, dst->CopyTo(*same, false));
  EXPECT_EQ("short", bwtest::ReadFileBytes(dir + "dst.txt"));

  // A new destination gets the source's type and creator.
  auto fresh = NewTestFile(dir + "fresh.txt");
  ASSERT_EQ(kVXNoErr, src->CopyTo(*fresh, false));
  EXPECT_EQ("short", bwtest::ReadFileBytes(dir + "fresh.txt"));
  auto check = NewTestFile(dir + "fresh.txt");
  OSType type = 0;
  check->GetFileType(type);
  EXPECT_EQ(kJPEG, type);

  // MoveTo copies, then deletes the source.
  auto moved = NewTestFile(dir + "moved.txt");
  ASSERT_EQ(kVXNoErr, static_cast<TVXFile&>(*src).MoveTo(*moved));
  EXPECT_FALSE(fs::exists(dir + "src.txt"));
  EXPECT_EQ("short", bwtest::ReadFileBytes(dir + "moved.txt"));

  // A large copy goes through the buffer several times.
  std::string big(100000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
  bwtest::WriteFileBytes(dir + "big", big);
  auto bigSrc = NewTestFile(dir + "big");
  auto bigDst = NewTestFile(dir + "big2");
  ASSERT_EQ(kVXNoErr, bigSrc->CopyTo(*bigDst, false));
  EXPECT_EQ(big, bwtest::ReadFileBytes(dir + "big2"));
}

TEST_F(FileTest, CopyTree) {
  std::string dir = Dir("file-tree");
  fs::create_directories(dir + "src/sub/deeper");
  bwtest::WriteFileBytes(dir + "src/a.txt", "A");
  bwtest::WriteFileBytes(dir + "src/sub/b.txt", "BB");
  bwtest::WriteFileBytes(dir + "src/sub/deeper/c.txt", "CCC");
  bwtest::WriteFileBytes(dir + "file.txt", "F");

  auto file = NewTestFile(dir + "file.txt");
  auto folderObj = NewTestFile(dir + "out/", true);
  EXPECT_EQ(kVXErrKindMismatch, file->CopyTree(*folderObj));
  auto missing = NewTestFile(dir + "missing/", true);
  EXPECT_EQ(kVXErrKindMismatch, missing->CopyTree(*folderObj));

  auto src = NewTestFile(dir + "src/", true);
  auto dst = NewTestFile(dir + "dst/", true);
  ASSERT_EQ(kVXNoErr, src->CopyTree(*dst));
  EXPECT_EQ("A", bwtest::ReadFileBytes(dir + "dst/a.txt"));
  EXPECT_EQ("BB", bwtest::ReadFileBytes(dir + "dst/sub/b.txt"));
  EXPECT_EQ("CCC", bwtest::ReadFileBytes(dir + "dst/sub/deeper/c.txt"));

  // Copying a folder into itself is refused instead of never ending.
  auto inside = NewTestFile(dir + "src/sub/copy/", true);
  EXPECT_NE(kVXNoErr, src->CopyTree(*inside));
  EXPECT_FALSE(fs::exists(dir + "src/sub/copy"));

  // A failing child is reported.
  fs::create_directories(dir + "ro");
  auto ro = NewTestFile(dir + "ro/", true);
  fs::permissions(dir + "ro", fs::perms::owner_read | fs::perms::owner_exec);
  if (access((dir + "ro").c_str(), W_OK) != 0) {  // not running as root
    auto roDst = NewTestFile(dir + "ro/x/", true);
    EXPECT_NE(kVXNoErr, src->CopyTree(*roDst));
  }
  fs::permissions(dir + "ro", fs::perms::owner_all);
}

TEST_F(FileTest, DeleteRenameAndServices) {
  std::string dir = Dir("file-delete");
  fs::create_directories(dir + "full");
  bwtest::WriteFileBytes(dir + "full/x", "x");
  bwtest::WriteFileBytes(dir + "f.txt", "f");

  auto f = NewTestFile(dir + "f.txt");
  f->SetFileType(kJPEG);
  f->Open();
  ASSERT_EQ(kVXNoErr, f->Rename(U("g.txt")));
  EXPECT_EQ(dir + "g.txt", PathOf(*f));
  EXPECT_TRUE(fs::exists(dir + "g.txt"));
  EXPECT_EQ(kVXErrGeneral, f->Rename(U("a:b")));  // would not be addressable
  ASSERT_EQ(kVXNoErr, f->Delete(false));          // closes first
  EXPECT_FALSE(f->IsOpen());
  EXPECT_FALSE(fs::exists(dir + "g.txt"));
  EXPECT_EQ(kVXErrNotFound, f->Delete(false));
  EXPECT_EQ(kVXErrNotFound, f->Rename(U("h.txt")));

  auto full = NewTestFile(dir + "full/", true);
  ASSERT_EQ(kVXNoErr, full->Rename(U("full2")));
  EXPECT_EQ(dir + "full2/", PathOf(*full));
  EXPECT_EQ(kVXErrFileBusy, full->Delete(false));
  // Recursive removal and the Trash go through the folder layer.
  uint64_t freeBytes = 0;
  EXPECT_EQ(kVXNoErr, full->GetVolumeFreeSpace(freeBytes));
  EXPECT_GT(freeBytes, 0u);
  EXPECT_EQ(kVXNoErr, full->Delete(true));
  EXPECT_FALSE(fs::exists(dir + "full2"));
  bwtest::WriteFileBytes(dir + "t.txt", "t");
  auto trashed = NewTestFile(dir + "t.txt");
  EXPECT_EQ(kVXNoErr, trashed->MoveToTrash());
  EXPECT_FALSE(fs::exists(dir + "t.txt"));
  EXPECT_EQ(kVXErrGeneral, trashed->MoveToTrash());  // nothing left to move
}

TEST_F(FileTest, IteratorListsOnceHidesSidecarsAndFilters) {
  std::string dir = Dir("iter");
  auto empty = NewFileIterator(U(dir));
  auto probe = NewTestFile();
  empty->First(*probe);
  EXPECT_FALSE(empty->HasCurrent());
  empty.reset();

  fs::create_directories(dir + "Folder");
  bwtest::WriteFileBytes(dir + "b.jpg", "j");
  bwtest::WriteFileBytes(dir + "a.txt", "t");
  bwtest::WriteFileBytes(dir + "C.dat", "d");
  bwtest::WriteFileBytes(dir + "._a.txt", "fork");  // a sidecar
  auto typed = NewTestFile(dir + "C.dat");
  typed->SetFileType(kJPEG);

  std::vector<std::string> seen;
  auto it = NewFileIterator(U(dir));
  auto item = NewTestFile();
  for (it->First(*item); it->HasCurrent(); it->Next(*item)) seen.push_back(PathOf(*item));
  EXPECT_EQ(
      (std::vector<std::string>{dir + "a.txt", dir + "b.jpg", dir + "C.dat", dir + "Folder/"}),
      seen);
  it->First(*item);
  TVXFileInfo info;
  item->GetInfo(info);
  EXPECT_EQ(1u, info.dataLength);
  EXPECT_EQ(4u, info.resourceLength);

  // Filter: by extension code (.JPG) or by Finder type; folders pass.
  TVXFileKind kind;
  kind.AddType(0x2E4A5047);
  kind.AddType(kJPEG);
  seen.clear();
  auto filtered = NewFileIterator(U(dir), &kind);
  for (filtered->First(*item); filtered->HasCurrent(); filtered->Next(*item))
    seen.push_back(PathOf(*item));
  EXPECT_EQ((std::vector<std::string>{dir + "b.jpg", dir + "C.dat", dir + "Folder/"}), seen);

  // A name filter passes folders over too, and goes with the type filter.
  struct Case {
    bool (*accepts)(const std::string&);
    const TVXFileKind* kind;
    std::vector<std::string> want;
  } const cases[] = {
      {[](const std::string& n) { return n.find('.') != std::string::npos; },
       nullptr,
       {dir + "a.txt", dir + "b.jpg", dir + "C.dat"}},
      {[](const std::string& n) { return n != "b.jpg"; }, &kind, {dir + "C.dat", dir + "Folder/"}},
      {[](const std::string&) { return false; }, nullptr, {}},
  };
  for (const Case& c : cases) {
    seen.clear();
    auto named = NewFileIterator(U(dir), c.kind);
    named->SetNameFilter(c.accepts);
    for (named->First(*item); named->HasCurrent(); named->Next(*item))
      seen.push_back(PathOf(*item));
    EXPECT_EQ(c.want, seen);
  }
}

TEST_F(FileTest, IteratorsOverOneFolderAreIndependent) {
  std::string dir = Dir("iter-two");
  bwtest::WriteFileBytes(dir + "one", "1");
  bwtest::WriteFileBytes(dir + "two", "2");
  int before = LiveFileIteratorCount();
  auto outer = NewFileIterator(U(dir));
  std::string upper = dir;
  for (char& c : upper) c = char(toupper(c));
  auto fileA = NewTestFile();
  auto fileB = NewTestFile();
  int pairs = 0;
  for (outer->First(*fileA); outer->HasCurrent(); outer->Next(*fileA)) {
    auto inner = NewFileIterator(U(dir));
    EXPECT_EQ(before + 2, LiveFileIteratorCount());
    for (inner->First(*fileB); inner->HasCurrent(); inner->Next(*fileB)) ++pairs;
  }
  EXPECT_EQ(4, pairs);
  // The same folder spelled in another case is another folder here.
  auto other = NewFileIterator(U(upper));
  other->First(*fileB);
  EXPECT_FALSE(other->HasCurrent());
  other.reset();
  outer.reset();
  EXPECT_EQ(before, LiveFileIteratorCount());
}

TEST_F(FileTest, IteratorAndLinks) {
  std::string dir = Dir("iter-links");
  fs::create_directories(dir + "real");
  bwtest::WriteFileBytes(dir + "real/in.txt", "i");
  fs::create_directory_symlink(dir + "real", dir + "alias");
  fs::create_directory_symlink(dir, dir + "real/up");  // a cycle
  fs::create_symlink(dir + "nowhere", dir + "dangling");

  auto file = NewTestFile();
  std::vector<std::string> plain, resolved;
  auto it = NewFileIterator(U(dir + "real/"));
  for (it->First(*file); it->HasCurrent(); it->Next(*file)) plain.push_back(PathOf(*file));
  EXPECT_EQ(std::vector<std::string>{dir + "real/in.txt"}, plain);  // the cycle is skipped

  auto top = NewFileIterator(U(dir), nullptr, true);
  for (top->First(*file); top->HasCurrent(); top->Next(*file)) resolved.push_back(PathOf(*file));
  EXPECT_EQ((std::vector<std::string>{dir + "real/", dir + "real/"}), resolved);

  auto cyc = NewFileIterator(U(dir + "real/"), nullptr, true);
  std::vector<std::string> withCycle;
  for (cyc->First(*file); cyc->HasCurrent(); cyc->Next(*file)) withCycle.push_back(PathOf(*file));
  EXPECT_EQ((std::vector<std::string>{dir + "real/in.txt", ""}), withCycle);
}

// A walk for names and kinds only reports exactly the items, paths and
// folder flags the full walk reports, links of every sort and odd names
// included, with and without alias resolution and a name filter; a folder
// whose items cannot be looked up reports none in either walk.
TEST_F(FileTest, NamesAndKindsWalkReportsWhatTheFullWalkDoes) {
  std::string dir = Dir("iter-kinds");
  fs::create_directories(dir + "real/sub");
  fs::create_directories(dir + "real/.svn");
  bwtest::WriteFileBytes(dir + "real/in.txt", "i");
  bwtest::WriteFileBytes(dir + "real/Upper.TXT", "u");
  bwtest::WriteFileBytes(dir + "real/._in.txt", "fork");
  bwtest::WriteFileBytes(dir + "real/a:b.txt", "colon");
  bwtest::WriteFileBytes(dir + "real/bad\xff.txt", "not UTF-8");
  fs::create_symlink(dir + "real/in.txt", dir + "real/to_file");
  fs::create_directory_symlink(dir + "real/sub", dir + "real/to_sub");
  fs::create_directory_symlink(dir, dir + "real/up");  // an enclosing folder
  fs::create_symlink(dir + "nowhere", dir + "real/dangling");

  struct Seen {
    std::vector<std::pair<std::string, bool>> items;
    bool whole = false;
    bool operator==(const Seen& o) const { return items == o.items && whole == o.whole; }
  };
  auto walk = [&](const std::string& folder, bool kinds_only, bool resolve,
                  bool (*accepts)(const std::string&)) {
    Seen seen;
    auto it = NewFileIterator(U(folder), nullptr, resolve);
    it->SetNameFilter(accepts);
    it->SetNamesAndKindsOnly(kinds_only);
    auto file = NewTestFile();
    for (it->First(*file); it->HasCurrent(); it->Next(*file))
      seen.items.emplace_back(PathOf(*file), file->IsFolder());
    seen.whole = it->ListedWhole();
    return seen;
  };
  bool (*const filters[])(const std::string&) = {
      nullptr, [](const std::string& n) { return n.find('t') != std::string::npos; }};
  for (const std::string& folder : {dir + "real/", dir + "real", dir, dir + "missing/"}) {
    for (const bool resolve : {false, true}) {
      for (auto* accepts : filters) {
        SCOPED_TRACE(folder + (resolve ? " resolving" : "") + (accepts ? " filtered" : ""));
        const Seen full = walk(folder, false, resolve, accepts);
        EXPECT_EQ(full, walk(folder, true, resolve, accepts));
        EXPECT_EQ(folder != dir + "missing/", full.whole);
      }
    }
  }
  const std::vector<std::pair<std::string, bool>> want = {
      {dir + "real/.svn/", true},      {dir + "real/a/b.txt", false}, {dir + "real/in.txt", false},
      {dir + "real/sub/", true},       {dir + "real/to_file", false}, {dir + "real/to_sub/", true},
      {dir + "real/Upper.TXT", false},
  };
  EXPECT_EQ(want, walk(dir + "real/", true, false, nullptr).items)
      << "no sidecar, no name that is not UTF-8, no dangling link, no cycle";

  if (geteuid() != 0) {  // root looks items up all the same
    fs::permissions(dir + "real", fs::perms::owner_read);
    for (const bool kinds_only : {false, true}) {
      const Seen locked = walk(dir + "real/", kinds_only, false, nullptr);
      EXPECT_TRUE(locked.items.empty());
      EXPECT_TRUE(locked.whole);
    }
    fs::permissions(dir + "real", fs::perms::owner_all);
  }
}

TEST_F(FileTest, KindsThroughTheRegistry) {
  std::string dir = Dir("file-kinds");
  bwtest::WriteFileBytes(dir + "p.jpg", "p");
  auto f = NewTestFile(dir + "p.jpg");
  uint32_t kindId = 0;
  EXPECT_EQ(kVXErrBadPosition, f->GetKind(kindId));  // no registry
  EXPECT_EQ(kVXErrBadPosition, f->SetKind(1));

  auto* registry = new TVXFileKindList;
  TVXFileKind images;
  images.SetId(0x494D4753);
  images.AddType(kJPEG);
  images.AddType(0x504E4766);
  registry->Append(images);
  InstallFileKindRegistry(registry);

  EXPECT_EQ(kVXErrBadPosition, f->GetKind(kindId));  // type 0 is no kind's
  EXPECT_EQ(kVXNoErr, f->SetKind(0x494D4753));
  OSType type = 0;
  f->GetFileType(type);
  EXPECT_EQ(kJPEG, type);  // the kind's first type
  EXPECT_EQ(kVXNoErr, f->GetKind(kindId));
  EXPECT_EQ(0x494D4753u, kindId);
  EXPECT_EQ(0x494D4753u, FileKindIdForFile(*registry, *f));
  EXPECT_EQ(kVXErrBadPosition, f->SetKind(42));
}
