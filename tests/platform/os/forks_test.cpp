#include "platform/os/forks.h"
#include "platform/os/finderinfo.h"
#include "platform/os/paths.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <fstream>
#include <map>
#include <vector>

namespace bp = bw::platform;

namespace {

void WriteText(const std::string& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

struct ForkTest : ::testing::Test {
  void TearDown() override {
    bp::ResetForkTable();
    bp::set_xattr_unsupported_for_tests(false);
  }
};

}  // namespace

TEST_F(ForkTest, DataForkReadWriteSeekAndGrow) {
  std::string p = (bwtest::FreshDir("fork-data") / "a.bin").string();
  ASSERT_EQ(bp::kNoErr, bp::CreateFileItem(p));
  EXPECT_EQ(bp::kDupFNErr, bp::CreateFileItem(p));

  int16_t ref = 0;
  ASSERT_EQ(bp::kNoErr, bp::OpenFork(p, bp::ForkKind::Data, 3, &ref));
  EXPECT_GT(ref, 0);
  uint32_t n = 0;
  EXPECT_EQ(bp::kNoErr, bp::WriteFork(ref, "0123456789", 10, &n));
  EXPECT_EQ(10u, n);
  EXPECT_EQ(bp::kEofErr, bp::SetForkPosition(ref, bp::ForkOrigin::FromStart, 11));
  EXPECT_EQ(bp::kPosErr, bp::SetForkPosition(ref, bp::ForkOrigin::FromMark, -11));
  uint64_t pos = 0;
  ASSERT_EQ(bp::kNoErr, bp::GetForkPosition(ref, &pos));
  EXPECT_EQ(10u, pos);  // failed moves leave the mark

  ASSERT_EQ(bp::kNoErr, bp::SetForkPosition(ref, bp::ForkOrigin::FromEnd, -4));
  char buf[8] = {};
  EXPECT_EQ(bp::kEofErr, bp::ReadFork(ref, buf, 8, &n));
  EXPECT_EQ(4u, n);
  EXPECT_EQ("6789", std::string(buf, 4));

  ASSERT_EQ(bp::kNoErr, bp::SetForkSize(ref, bp::ForkOrigin::FromStart, 100));
  uint64_t size = 0;
  ASSERT_EQ(bp::kNoErr, bp::GetForkSize(ref, &size));
  EXPECT_EQ(100u, size);
  ASSERT_EQ(bp::kNoErr, bp::SetForkSize(ref, bp::ForkOrigin::FromStart, 3));
  ASSERT_EQ(bp::kNoErr, bp::GetForkPosition(ref, &pos));
  EXPECT_EQ(3u, pos);  // the mark follows a shrinking end

  EXPECT_EQ(bp::kNoErr, bp::CloseFork(ref));
  EXPECT_EQ(bp::kRfNumErr, bp::CloseFork(ref));
  EXPECT_EQ(bp::kRfNumErr, bp::ReadFork(ref, buf, 1, &n));
  EXPECT_EQ(0, bp::OpenForkCount());
}

TEST_F(ForkTest, OpenRefusesMissingItemsAndFolders) {
  auto dir = bwtest::FreshDir("fork-open");
  int16_t ref = 7;
  EXPECT_EQ(bp::kFnfErr, bp::OpenFork((dir / "none").string(), bp::ForkKind::Data, 1, &ref));
  EXPECT_EQ(0, ref);
  EXPECT_EQ(bp::kNotAFileErr, bp::OpenFork(dir.string() + "/", bp::ForkKind::Data, 1, &ref));
}

TEST_F(ForkTest, ResourceForkIsAHiddenSidecar) {
  auto dir = bwtest::FreshDir("fork-res");
  std::string p = (dir / "doc").string();
  WriteText(p, "data");
  EXPECT_EQ(dir.string() + "/._doc", bp::ResourceForkPath(p));
  EXPECT_TRUE(bp::IsSidecarName("._doc"));
  EXPECT_FALSE(bp::IsSidecarName("doc"));

  // Reading a resource fork that was never written: empty, nothing created.
  int16_t ref = 0;
  ASSERT_EQ(bp::kNoErr, bp::OpenFork(p, bp::ForkKind::Resource, 1, &ref));
  uint64_t size = 9;
  EXPECT_EQ(bp::kNoErr, bp::GetForkSize(ref, &size));
  EXPECT_EQ(0u, size);
  char c;
  uint32_t n = 1;
  EXPECT_EQ(bp::kEofErr, bp::ReadFork(ref, &c, 1, &n));
  EXPECT_EQ(0u, n);
  bp::CloseFork(ref);
  EXPECT_FALSE(bp::ItemExists(bp::ResourceForkPath(p)));

  ASSERT_EQ(bp::kNoErr, bp::OpenFork(p, bp::ForkKind::Resource, 3, &ref));
  EXPECT_EQ(bp::kNoErr, bp::WriteFork(ref, "rsrc!", 5, &n));
  bp::CloseFork(ref);
  bp::ItemInfo info;
  ASSERT_EQ(bp::kNoErr, bp::GetItemInfo(p, &info));
  EXPECT_EQ(4u, info.dataLength);
  EXPECT_EQ(5u, info.resourceLength);

  // Sidecars follow renames and deletes.
  ASSERT_EQ(bp::kNoErr, bp::RenameItem(p, "doc2"));
  EXPECT_TRUE(bp::ItemExists(dir.string() + "/._doc2"));
  EXPECT_FALSE(bp::ItemExists(dir.string() + "/._doc"));
  ASSERT_EQ(bp::kNoErr, bp::DeleteItem(dir.string() + "/doc2"));
  EXPECT_FALSE(bp::ItemExists(dir.string() + "/._doc2"));
}

TEST_F(ForkTest, RenameNeverReplacesAndDeleteKeepsFullFolders) {
  auto dir = bwtest::FreshDir("fork-rename");
  WriteText((dir / "a").string(), "a");
  WriteText((dir / "b").string(), "b");
  EXPECT_EQ(bp::kDupFNErr, bp::RenameItem((dir / "a").string(), "b"));
  EXPECT_EQ(bp::kBdNamErr, bp::RenameItem((dir / "a").string(), "x/y"));
  EXPECT_EQ(bp::kFnfErr, bp::RenameItem((dir / "zz").string(), "c"));
  std::ifstream in((dir / "b").string());
  EXPECT_EQ('b', in.get());

  ASSERT_EQ(bp::kNoErr, bp::CreateFolderItem((dir / "sub/").string()));
  WriteText((dir / "sub/x").string(), "x");
  EXPECT_EQ(bp::kFBsyErr, bp::DeleteItem((dir / "sub/").string()));
  EXPECT_EQ(bp::kFnfErr, bp::DeleteItem((dir / "missing").string()));
  EXPECT_EQ(bp::kNoErr, bp::FlushVolumeOf((dir / "a").string()));
}

TEST_F(ForkTest, FinderInfoRoundTripsThroughXattrOrSidecar) {
  for (bool unsupported : {true, false}) {
    SCOPED_TRACE(unsupported ? "sidecar" : "xattr");
    auto dir = bwtest::FreshDir(unsupported ? "finfo-sidecar" : "finfo-xattr");
    std::string p = (dir / "pic.jpg").string();
    WriteText(p, "x");
    bp::set_xattr_unsupported_for_tests(unsupported);
    if (!unsupported && setxattr(p.c_str(), "user.bw-probe", "1", 1, 0) != 0)
      GTEST_SKIP() << "the test folder's file system has no user xattrs";

    bp::FinderInfo fi;
    ASSERT_EQ(bp::kNoErr, bp::ReadFinderInfo(p, &fi));
    EXPECT_EQ(0u, fi.type);  // never set: zeros
    fi = {0x4A504547, 0x515A5043, bp::kFinderFlagInvisible};
    ASSERT_EQ(bp::kNoErr, bp::WriteFinderInfo(p, fi));
    bp::FinderInfo back;
    ASSERT_EQ(bp::kNoErr, bp::ReadFinderInfo(p, &back));
    EXPECT_EQ(0x4A504547u, back.type);
    EXPECT_EQ(0x515A5043u, back.creator);
    EXPECT_EQ(bp::kFinderFlagInvisible, back.flags);

    bool sidecar = bp::ItemExists(bp::FinderInfoSidecarPath(p));
    EXPECT_EQ(unsupported, sidecar);
    if (unsupported) {  // a failed rewrite keeps the record it was to replace
      bp::set_atomic_write_sync_errno_for_tests(ENOSPC);
      EXPECT_NE(bp::kNoErr, bp::WriteFinderInfo(p, {1, 2, 0}));
      bp::set_atomic_write_sync_errno_for_tests(0);
      ASSERT_EQ(bp::kNoErr, bp::ReadFinderInfo(p, &back));
      EXPECT_EQ(0x4A504547u, back.type);
    }
    if (!unsupported) {
      char raw[32];
      EXPECT_EQ(32, getxattr(p.c_str(), bp::kFinderInfoAttribute, raw, sizeof raw));
      EXPECT_EQ('J', raw[0]);  // big-endian type first
    }
    EXPECT_TRUE(bp::IsSidecarName(".finderinfo_pic.jpg"));
    // The information follows a rename either way.
    ASSERT_EQ(bp::kNoErr, bp::RenameItem(p, "pic2.jpg"));
    ASSERT_EQ(bp::kNoErr, bp::ReadFinderInfo((dir / "pic2.jpg").string(), &back));
    EXPECT_EQ(0x4A504547u, back.type);
    EXPECT_EQ(bp::kFnfErr, bp::ReadFinderInfo(p, &back));
  }
}

// The read of the information answers for the item's existence as the stat
// it used to start with did: missing items, dangling links and paths
// through a file are not found (the folder flag left alone), folders and
// files answer with their flag, an item whose attribute cannot be read says
// why, and the sidecar is read where the file system has no attributes.
TEST_F(ForkTest, FinderInfoReadAnswersAsTheExistenceCheckDid) {
  const auto dir = bwtest::FreshDir("finfo-exists");
  const std::string d = dir.string() + "/";
  WriteText(d + "plain.txt", "x");
  WriteText(d + "typed.jpg", "x");
  WriteText(d + "long.dat", "x");
  WriteText(d + "locked.txt", "x");
  ASSERT_EQ(0, mkdir((d + "folder").c_str(), 0755));
  ASSERT_EQ(0, symlink((d + "typed.jpg").c_str(), (d + "to_typed").c_str()));
  ASSERT_EQ(0, symlink((d + "gone").c_str(), (d + "dangling").c_str()));
  if (setxattr((d + "plain.txt").c_str(), "user.bw-probe", "1", 1, 0) != 0)
    GTEST_SKIP() << "the test folder's file system has no user xattrs";
  ASSERT_EQ(bp::kNoErr, bp::WriteFinderInfo(d + "typed.jpg", {0x4A504547, 0x515A5043, 0}));
  // A longer record, as a later version may write one.
  uint8_t longer[40] = {'L', 'O', 'N', 'G'};
  ASSERT_EQ(0,
            setxattr((d + "long.dat").c_str(), bp::kFinderInfoAttribute, longer, sizeof longer, 0));
  chmod((d + "locked.txt").c_str(), 0);
  const bool root = geteuid() == 0;  // reads the attribute all the same

  constexpr int kUntouched = 7;
  const struct {
    std::string path;
    int16_t err;
    int folder;  // the flag learnt, kUntouched when left alone
    uint32_t type;
  } cases[] = {
      {d + "plain.txt", bp::kNoErr, 0, 0},
      {d + "typed.jpg", bp::kNoErr, 0, 0x4A504547},
      {d + "to_typed", bp::kNoErr, 0, 0x4A504547},
      {d + "long.dat", bp::kNoErr, 0, 0x4C4F4E47},
      {d + "folder", bp::kNoErr, 1, 0},
      {d + "folder/", bp::kNoErr, 1, 0},
      {d + "locked.txt", root ? bp::kNoErr : bp::kPermErr, 0, 0},
      {d + "missing", bp::kFnfErr, kUntouched, 0},
      {d + "dangling", bp::kFnfErr, kUntouched, 0},
      {d + "plain.txt/inside", bp::kFnfErr, kUntouched, 0},
      {"", bp::kFnfErr, kUntouched, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    bp::FinderInfo fi{1, 1, 1};
    EXPECT_EQ(c.err, bp::ReadFinderInfo(c.path, &fi));
    EXPECT_EQ(c.type, fi.type);
    for (const bool before : {false, true}) {
      bool flag = before;
      bp::FinderInfo with_flag;
      EXPECT_EQ(c.err, bp::ReadFinderInfo(c.path, &with_flag, &flag));
      EXPECT_EQ(c.folder == kUntouched ? before : c.folder == 1, flag);
      EXPECT_EQ(c.type, with_flag.type);
    }
  }

  // Without attributes: the sidecar, and a missing item is still missing.
  bp::set_xattr_unsupported_for_tests(true);
  ASSERT_EQ(bp::kNoErr, bp::WriteFinderInfo(d + "plain.txt", {0x54455854, 0, 0}));
  bp::FinderInfo fi;
  bool flag = true;
  EXPECT_EQ(bp::kNoErr, bp::ReadFinderInfo(d + "plain.txt", &fi, &flag));
  EXPECT_EQ(0x54455854u, fi.type);
  EXPECT_FALSE(flag);
  EXPECT_EQ(bp::kNoErr, bp::ReadFinderInfo(d + "folder", &fi, &flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(bp::kFnfErr, bp::ReadFinderInfo(d + "missing", &fi));
  chmod((d + "locked.txt").c_str(), 0644);
}

// A listing names each item with the kind the file system gives it, hides
// sidecars like the name listing, and fails as opening the folder fails.
TEST_F(ForkTest, FolderListingGivesKinds) {
  const auto dir = bwtest::FreshDir("list-kinds");
  const std::string d = dir.string() + "/";
  WriteText(d + "file", "x");
  WriteText(d + "._file", "fork");
  WriteText(d + ".finderinfo_file", "info");
  ASSERT_EQ(0, mkdir((d + "folder").c_str(), 0755));
  ASSERT_EQ(0, symlink((d + "folder").c_str(), (d + "to_folder").c_str()));
  ASSERT_EQ(0, symlink((d + "gone").c_str(), (d + "dangling").c_str()));
  ASSERT_EQ(0, mkfifo((d + "pipe").c_str(), 0644));

  std::vector<bp::ListedItem> items;
  ASSERT_TRUE(bp::ListFolderItems(d, items));
  std::vector<std::string> names;
  ASSERT_TRUE(bp::ListFolderItemNames(d, names));
  ASSERT_EQ(names.size(), items.size());
  std::map<std::string, bp::ListedKind> kinds;
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(names[i], items[i].name);  // the same order too
    kinds[items[i].name] = items[i].kind;
  }
  // A file system that does not type its entries says Unknown throughout.
  const bool typed = kinds["file"] != bp::ListedKind::Unknown;
  using K = bp::ListedKind;
  const std::map<std::string, K> want = {
      {"file", typed ? K::File : K::Unknown},      {"folder", typed ? K::Folder : K::Unknown},
      {"to_folder", typed ? K::Link : K::Unknown}, {"dangling", typed ? K::Link : K::Unknown},
      {"pipe", typed ? K::File : K::Unknown},
  };
  EXPECT_EQ(want, kinds);

  // A large folder is read to its end over several reads.
  ASSERT_EQ(0, mkdir((d + "many").c_str(), 0755));
  for (int n = 0; n < 600; ++n)
    WriteText(d + "many/item-with-a-longer-name-" + std::to_string(n), "");
  ASSERT_TRUE(bp::ListFolderItems(d + "many", items));
  EXPECT_EQ(600u, items.size());

  errno = 0;
  EXPECT_FALSE(bp::ListFolderItems(d + "missing", items));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_TRUE(items.empty());
  EXPECT_FALSE(bp::ListFolderItems(d + "file", items));
  EXPECT_EQ(ENOTDIR, errno);
  EXPECT_FALSE(bp::ListFolderItemNames(d + "file/", names));
  EXPECT_EQ(ENOTDIR, errno);
}

TEST(ForkErrors, ErrnoMapping) {
  EXPECT_EQ(bp::kFnfErr, bp::OSErrFromErrno(ENOENT));
  EXPECT_EQ(bp::kPermErr, bp::OSErrFromErrno(EACCES));
  EXPECT_EQ(bp::kFBsyErr, bp::OSErrFromErrno(ENOTEMPTY));
  EXPECT_EQ(bp::kDupFNErr, bp::OSErrFromErrno(EEXIST));
  EXPECT_EQ(bp::kUnknownErr, bp::OSErrFromErrno(EXDEV));
}

// A positional read gives what a seek and a read give: the same result,
// bytes and mark, for positions inside, at and past the end, an empty
// resource fork and a fork opened only to write. Bytes written since, by this
// fork or by another writer, are read.
TEST_F(ForkTest, ReadAtMatchesSeekAndRead) {
  auto dir = bwtest::FreshDir("fork-readat");
  std::string p = (dir / "a.bin").string();
  WriteText(p, "0123456789");
  std::string empty = (dir / "e.bin").string();
  WriteText(empty, "");

  struct Pair {
    int16_t seek = 0, direct = 0;
  };
  auto open_pair = [](const std::string& path, bp::ForkKind kind, int permission) {
    Pair pair;
    EXPECT_EQ(bp::kNoErr, bp::OpenFork(path, kind, permission, &pair.seek));
    EXPECT_EQ(bp::kNoErr, bp::OpenFork(path, kind, permission, &pair.direct));
    return pair;
  };
  auto compare = [](const Pair& pair, uint64_t at, uint32_t count, const std::string& what) {
    SCOPED_TRACE(what + " at " + std::to_string(at) + " count " + std::to_string(count));
    // Both marks start from the same place, so a mark left alone shows.
    // (A mark of 0 tells apart a failed seek and an offset past the end.)
    uint64_t start = 0;
    ASSERT_EQ(bp::kNoErr, bp::GetForkPosition(pair.seek, &start));
    char a[16] = {}, b[16] = {};
    uint32_t na = 99, nb = 99;
    int16_t ra = bp::SetForkPosition(pair.seek, bp::ForkOrigin::FromStart, int64_t(at));
    if (ra == bp::kNoErr)
      ra = bp::ReadFork(pair.seek, a, count, &na);
    else
      na = 0;
    int16_t rb = bp::ReadForkAt(pair.direct, at, b, count, &nb);
    EXPECT_EQ(ra, rb);
    EXPECT_EQ(na, nb);
    EXPECT_EQ(std::string(a, na), std::string(b, nb));
    uint64_t ma = 0, mb = 0;
    ASSERT_EQ(bp::kNoErr, bp::GetForkPosition(pair.seek, &ma));
    ASSERT_EQ(bp::kNoErr, bp::GetForkPosition(pair.direct, &mb));
    EXPECT_EQ(ma, mb);
    // Back to the common mark for the next case.
    ASSERT_EQ(bp::kNoErr,
              bp::SetForkPosition(pair.seek, bp::ForkOrigin::FromStart, int64_t(start)));
    ASSERT_EQ(bp::kNoErr,
              bp::SetForkPosition(pair.direct, bp::ForkOrigin::FromStart, int64_t(start)));
  };
  const std::pair<uint64_t, uint32_t> cases[] = {{0, 4},  {3, 7},  {6, 10}, {10, 1},
                                                 {10, 0}, {11, 0}, {11, 3}, {1000, 2}};

  Pair data = open_pair(p, bp::ForkKind::Data, 1);
  for (auto [at, count] : cases) compare(data, at, count, "data");
  Pair none = open_pair(empty, bp::ForkKind::Resource, 1);  // no sidecar on disk
  for (auto [at, count] : cases) compare(none, at, count, "empty resource fork");
  Pair write_only = open_pair(p, bp::ForkKind::Data, 2);
  for (auto [at, count] : cases) compare(write_only, at, count, "write only");

  int16_t rw = 0;
  ASSERT_EQ(bp::kNoErr, bp::OpenFork(p, bp::ForkKind::Data, 3, &rw));
  ASSERT_EQ(bp::kNoErr, bp::SetForkPosition(rw, bp::ForkOrigin::FromEnd, 0));
  uint32_t n = 0;
  ASSERT_EQ(bp::kNoErr, bp::WriteFork(rw, "ab", 2, &n));
  char buf[8] = {};
  EXPECT_EQ(bp::kNoErr, bp::ReadForkAt(rw, 9, buf, 3, &n));
  EXPECT_EQ("9ab", std::string(buf, n));
  std::ofstream(p, std::ios::binary | std::ios::app) << "XYZ";
  EXPECT_EQ(bp::kEofErr, bp::ReadForkAt(data.direct, 11, buf, 8, &n));
  EXPECT_EQ("bXYZ", std::string(buf, n));
  for (auto [at, count] : cases) compare(data, at, count, "grown by another writer");
  EXPECT_EQ(bp::kRfNumErr, bp::ReadForkAt(0, 0, buf, 1, &n));
}
