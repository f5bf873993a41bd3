#include "foundation/TVXResourceMap.h"
#include "foundation/VXBundle.h"
#include "foundation/VXFile.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/forks.h"
#include "support/test_env.h"
#include "support/utf8_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;
using bw::platform::FourCC;

namespace {

using bwtest::U;

// A data-fork resource file holding the given 4-byte 'LONG' resources.
void MakeResourceFile(const std::string& path,
                      std::initializer_list<std::pair<int16_t, uint32_t>> longs) {
  TVXFileHolder f;
  CreateVXFile(&f);
  f->SetPath(U(path), false);
  ASSERT_EQ(CreateResourceFile(f.get(), 0, 0), kVXNoErr);
  f->AddRef();
  auto* map = new TVXResourceMap(f.get(), true, false);
  for (auto [id, value] : longs) {
    void* data = VXMemMgr::NewPtr(4);
    bw::platform::StoreBE32(data, value);
    auto* r = new TVXResource(data, 4, id, FourCC("LONG"), TVXString255(""));
    map->Add(r);
    r->Release();
  }
  ASSERT_EQ(map->Close(), kVXNoErr);
  delete map;
}

uint32_t HostLong(bw::platform::Handle h) {
  uint32_t v;
  std::memcpy(&v, *h, 4);
  return v;
}

std::string ResourcesRoot;
bool gFrench(TVXStringUTF8& loc) {
  loc.SetUTF8("fr");
  return true;
}

class BundleResources : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("BRUSHWERK_RESOURCES");
    saved_ = old ? std::optional<std::string>(old) : std::nullopt;
    root_ = bwtest::FreshDir("bundle-res");
    setenv("BRUSHWERK_RESOURCES", root_.c_str(), 1);
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "C", 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("BRUSHWERK_RESOURCES", saved_->c_str(), 1);
    else
      unsetenv("BRUSHWERK_RESOURCES");
    bw::seams::install(LocalizationServices{});
  }
  void Touch(const std::string& rel) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << "x";
  }
  fs::path root_;
  std::optional<std::string> saved_;
};

class ResourceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_resource_files_for_tests();
    ResetResourceFlippers();
    dir_ = bwtest::FreshDir("resfiles");
  }
  void TearDown() override {
    reset_resource_files_for_tests();
    ResetResourceFlippers();
    ReleaseResourceRegistry();
  }
  fs::path dir_;
};

}  // namespace

TEST_F(BundleResources, LocalizedFolderComesFirst) {
  Touch("Help.html");
  Touch("fr.lproj/Help.html");
  bw::seams::install(LocalizationServices{gFrench});
  TVXStringUTF8 out;
  ASSERT_TRUE(FindBundleResourcePath(U("Help.html"), out));
  EXPECT_EQ(std::string(out.UTF8CString()), (root_ / "fr.lproj/Help.html").string());
  // Not localized: the shared file.
  Touch("Only.txt");
  ASSERT_TRUE(FindBundleResourcePath(U("Only.txt"), out));
  EXPECT_EQ(std::string(out.UTF8CString()), (root_ / "Only.txt").string());
  EXPECT_FALSE(FindBundleResourcePath(U("Missing.txt"), out));
  FSRef ref;
  EXPECT_TRUE(GetBundleResourceRef(U("Only.txt"), &ref));
  EXPECT_FALSE(GetBundleResourceRef(U("Missing.txt"), &ref));
}

TEST_F(BundleResources, PathBelowAFolderAndFolders) {
  fs::create_directories(root_ / "Folder" / "Sub");
  TVXStringUTF8 out;
  ASSERT_TRUE(FindBundleResourcePath(U("Folder/Sub/file.txt"), out));
  EXPECT_EQ(std::string(out.UTF8CString()), (root_ / "Folder").string() + "/Sub/file.txt");
  ASSERT_TRUE(FindBundleResourcePath(U("Folder/Sub"), out));
  EXPECT_EQ(std::string(out.UTF8CString()), (root_ / "Folder").string() + "/Sub/");
}

TEST_F(ResourceFiles, ScopeRestoresFileAndLoading) {
  std::string a = (dir_ / "a.rsrc").string(), b = (dir_ / "b.rsrc").string();
  MakeResourceFile(a, {{1, 11}});
  MakeResourceFile(b, {{2, 22}});
  ResFileRefNum ra = OpenResourceFileForPath(U(a), false, true, false);
  ResFileRefNum rb = OpenResourceFileForPath(U(b), false, true, false);
  ASSERT_GT(ra, 0);
  ASSERT_GT(rb, 0);
  EXPECT_EQ(CurResFile(), rb);
  struct Case {
    bool loadingBefore, force, loadingInside;
  } cases[] = {{false, true, true}, {true, true, true}, {false, false, false}};
  for (auto c : cases) {
    SetResLoad(c.loadingBefore);
    {
      ResFileScope scope(ra, c.force);
      EXPECT_EQ(CurResFile(), ra);
      EXPECT_EQ(GetResLoad(), c.loadingInside);
    }
    EXPECT_EQ(CurResFile(), rb);
    EXPECT_EQ(GetResLoad(), c.loadingBefore);
  }
  SetResLoad(true);
}

TEST_F(ResourceFiles, OpeningAnOpenFileReusesIt) {
  std::string a = (dir_ / "a.rsrc").string();
  MakeResourceFile(a, {});
  ResFileRefNum r1 = OpenResourceFileForPath(U(a), false, true, false);
  TVXResourceMap* head = FirstResourceMap();
  ResFileRefNum r2 = OpenResourceFileForPath(U(a), false, true, false);
  EXPECT_EQ(r1, r2);
  EXPECT_EQ(FirstResourceMap(), head);  // nothing new opened
}

TEST_F(ResourceFiles, DataForkFallsBackOnTheResourceFork) {
  std::string plain = (dir_ / "plain.txt").string();
  std::ofstream(plain) << "not a resource file";
  MakeResourceFile(bw::platform::ResourceForkPath(plain), {{3, 33}});
  EXPECT_EQ(OpenResourceFileForPath(U(plain), false, true, false), -1);
  ResFileRefNum r = OpenResourceFileForPath(U(plain), false, true, true);
  ASSERT_GT(r, 0);
  EXPECT_EQ(OpenResourceFileForPath(U(plain), false, false, false), r);
  EXPECT_EQ(OpenResourceFileForPath(U((dir_ / "none").string()), false, false, false), -1);
}

TEST_F(ResourceFiles, ResourcesArriveInHostOrder) {
  std::string a = (dir_ / "a.rsrc").string(), b = (dir_ / "b.rsrc").string();
  MakeResourceFile(a, {{1, 0x01020304}});
  MakeResourceFile(b, {{2, 5}});
  InstallResourceFlippers();
  ASSERT_GT(OpenResFileAtPath(U(a), kResPermRead, true), 0);
  ASSERT_GT(OpenResFileAtPath(U(b), kResPermRead, true), 0);
  bw::platform::Handle h = Get1Resource(FourCC("LONG"), 2);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(HostLong(h), 5u);
  ReleaseResource(h);
  EXPECT_EQ(Get1Resource(FourCC("LONG"), 1), nullptr);  // only the current file
  EXPECT_EQ(ResError(), kResNotFound);
  h = GetResource(FourCC("LONG"), 1);  // the files opened before it too
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(HostLong(h), 0x01020304u);
  ReleaseResource(h);
  SetResLoad(false);
  h = Get1Resource(FourCC("LONG"), 2);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(*h, nullptr);  // not loaded
  ReleaseResource(h);
  SetResLoad(true);
  UseResFile(999);
  EXPECT_EQ(ResError(), kResFNotFound);
}

TEST_F(ResourceFiles, CreateInFolder) {
  FSRef folder;
  ASSERT_EQ(PathToFSRef(U(dir_.string()), &folder), 0);
  ASSERT_EQ(
      CreateResourceFileInFolder(folder, U("data.rsrc"), FourCC("rsrc"), FourCC("QZPC"), true), 0);
  EXPECT_EQ(fs::file_size(dir_ / "data.rsrc"), 286u);
  TVXFileHolder f;
  CreateVXFile(&f);
  f->SetPath(U((dir_ / "data.rsrc").string()), false);
  TVXFileInfo info;
  ASSERT_EQ(f->ReadInfo(info), kVXNoErr);
  EXPECT_EQ(info.fileType, FourCC("rsrc"));
  EXPECT_EQ(info.creator, FourCC("QZPC"));
  EXPECT_EQ(CreateResourceFileInFolder(folder, U("data.rsrc"), 0, 0, true), kDupFNErr);

  ASSERT_EQ(CreateResourceFileInFolder(folder, U("forked"), 0, 0, false), 0);
  EXPECT_EQ(fs::file_size(dir_ / "forked"), 0u);
  EXPECT_EQ(fs::file_size(bw::platform::ResourceForkPath((dir_ / "forked").string())), 286u);
  EXPECT_GT(OpenResourceFileForPath(U((dir_ / "forked").string()), true, false, false), 0);
}
