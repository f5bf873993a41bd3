#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/PreferencesContents.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentFileHelpers.h"
#include "app/fileio/FileHelpers.h"
#include "app/fileio/fileio_wiring.h"
#include "platform/os/endian.h"
#include "platform/os/finderinfo.h"
#include "platform/os/seams.h"
#include "support/feature_rule.h"

namespace file_helpers_test {
namespace {

namespace bf = bw::fileio;

std::set<std::string>& switches() {
  static std::set<std::string> on;
  return on;
}

class FileHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_fileio_for_tests();
    switches().clear();
    bwtest::UseFeatureRule([](const char* key) { return switches().count(key) != 0; });
    char pattern[] = "/tmp/bw-helpers-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    reset_fileio_for_tests();
    std::system(("rm -rf " + dir_).c_str());
  }
  void Touch(const std::string& name, const char* text = "x") {
    std::ofstream(dir_ + "/" + name) << text;
  }
  std::string dir_;
};

}  // namespace

TEST_F(FileHelpersTest, AbbreviateInTheMiddle) {
  struct Case {
    const char* in;
    size_t maximum;
    const char* out;
  };
  const Case cases[] = {{"abcdefghij", 7, "ab...ij"},
                        {"abcdefghij", 10, "abcdefghij"},
                        {"abcdefghij", 3, "abcdefghij"},
                        {"abcdefghij", 8, "abc...ij"}};
  for (const Case& k : cases) {
    std::string s = k.in;
    bf::abbreviate_string_middle(&s, k.maximum);
    EXPECT_EQ(s, k.out) << k.in << " " << k.maximum;
  }
}

TEST_F(FileHelpersTest, TemporaryFilesAreUniqueAndDeleted) {
  const std::string folder = bf::GetTemporaryFolderPath();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  std::ofstream(folder + "Bwrk_1.tmp") << "stale";
  const std::string a = bf::MakeTempFile();
  const std::string b = bf::MakeTempFile();
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  EXPECT_NE(a, folder + "Bwrk_1.tmp");
  EXPECT_EQ(bf::get_file_size(a), 0);
  bf::delete_temporary_files();
  EXPECT_FALSE(bf::file_exists(a));
  EXPECT_FALSE(bf::file_exists(b));
  EXPECT_TRUE(bf::file_exists(folder + "Bwrk_1.tmp"));  // not ours
  ::unlink((folder + "Bwrk_1.tmp").c_str());
}

TEST_F(FileHelpersTest, PathQueries) {
  Touch("f.txt", "hello");
  const std::string f = dir_ + "/f.txt";
  EXPECT_EQ(bf::get_file_size(f), 5);
  EXPECT_EQ(bf::get_file_size(dir_ + "/missing"), 0);
  EXPECT_FALSE(bf::is_file_locked(f));
  ::chmod(f.c_str(), 0444);
  EXPECT_TRUE(bf::is_file_locked(f));
  EXPECT_TRUE(bf::is_file_locked(dir_ + "/missing"));
  ::chmod(f.c_str(), 0644);
  EXPECT_EQ(bf::set_file_type_creator(f, bw::platform::FourCC("TEXT"), 0), 0);
  uint32_t type = 0;
  EXPECT_TRUE(bf::probe_file_type(f, &type).ok());
  EXPECT_EQ(type, bw::platform::FourCC("TEXT"));
  EXPECT_EQ(bf::set_file_type_creator(dir_, 1, 1), -1302);
  EXPECT_EQ(bf::set_file_type_creator(dir_ + "/missing", 1, 1), -43);
  const Status missing = bf::probe_file_type(dir_ + "/missing", &type);
  EXPECT_EQ(missing.code, kVXErrNotFound);
  EXPECT_EQ(missing.key, "Error Messages|File could not be opened");
  EXPECT_EQ(missing.detail, "missing");
  std::string path;
  EXPECT_TRUE(bf::path_from_parent_and_name(&path, dir_ + "/", "n", true));
  EXPECT_EQ(path, dir_ + "/n/");
  EXPECT_FALSE(bf::path_from_parent_and_name(&path, f, "n", false));
  EXPECT_TRUE(bf::delete_file_at_path(f));
  EXPECT_FALSE(bf::delete_file_at_path(f));
  std::string exe_folder;
  EXPECT_TRUE(bf::GetAppContainerRef(&exe_folder, true));
  EXPECT_TRUE(bf::file_exists(exe_folder));
}

// Volume, folder id and name: a file not made yet in an existing folder has
// the folder's path and its name; a missing folder has no path.
TEST_F(FileHelpersTest, SpecificationsAndCreatingInAFolder) {
  Touch("there.txt");
  FSSpec spec;
  ASSERT_EQ(PathToFSSpec((dir_ + "/there.txt").c_str(), &spec), 0);
  std::string path;
  ASSERT_TRUE(bf::fsspec_to_path(&path, spec));
  EXPECT_EQ(path, dir_ + "/there.txt");
  const unsigned char later[] = "\x07new.txt";
  std::memcpy(spec.name, later, sizeof later);
  ASSERT_TRUE(bf::fsspec_to_path(&path, spec));
  EXPECT_EQ(path, dir_ + "/new.txt");
  std::string folder, name;
  ASSERT_TRUE(bf::split_fsspec_path(&folder, &name, spec.vRefNum, spec.parID, later));
  EXPECT_EQ(folder, dir_ + "/");
  EXPECT_EQ(name, "new.txt");
  char small[8];
  EXPECT_FALSE(bf::fsspec_to_cstring_path(small, sizeof small, spec));
  char room[512];
  ASSERT_TRUE(bf::fsspec_to_cstring_path(room, sizeof room, spec));
  EXPECT_EQ(std::string(room), dir_ + "/new.txt");
  FSSpec lost = spec;
  lost.parID = 0x7FFFFFF0;
  EXPECT_FALSE(bf::fsspec_to_path(&path, lost));

  std::string made;
  EXPECT_EQ(bf::create_file_in_folder(dir_, later, &made), 0);
  EXPECT_EQ(made, dir_ + "/new.txt");
  EXPECT_TRUE(bf::file_exists(made));
  EXPECT_EQ(bf::create_file_in_folder(dir_, later, &made), -48);
  const unsigned char sub[] = "\x03sub";
  EXPECT_EQ(bf::create_folder_in_folder(dir_, sub, &made), 0);
  EXPECT_EQ(made, dir_ + "/sub");
  EXPECT_EQ(bf::create_file_in_folder(dir_ + "/missing", sub, &made), -43);
}

namespace {
// The contents folder the preference store reports.
class ContentsAt : public Quarn::Brushwerk::DataBinding::IPreferencesContents {
 public:
  TVXStringUTF8 GetPreferencesFileName() override { return TVXStringUTF8("p.xml"); }
  int16_t OpenPreferencesFile(const TVXStringUTF8&) override { return -43; }
  int16_t MakePreferencesFileRef(const TVXStringUTF8&, FSRef&) override { return -43; }
  TVXStringUTF8 GetContentsFolderPath() override { return TVXStringUTF8("/work/space/"); }
  bool IsPreferencesItemUsable() override { return false; }
};
}  // namespace

// The application's base text is the contents path followed by the suffix
// (the document model names a flattened copy from the same path).
TEST_F(FileHelpersTest, AppBaseStringFollowsTheContentsPath) {
  ContentsAt contents;
  Quarn::Brushwerk::DataBinding::SetPreferencesContents(&contents);
  EXPECT_EQ(bf::app_base_string_with("Clone"), "/work/space/Clone");
  Quarn::Brushwerk::DataBinding::SetPreferencesContents(nullptr);
}

TEST_F(FileHelpersTest, SaveFormatListFollowsTheSwitches) {
  EXPECT_TRUE(bf::save_format_list().codes.empty());
  switches() = {"ft_RIFF", "ft_JPEG", "ft_KRZ"};
  bf::build_save_format_list();
  EXPECT_EQ(bf::save_format_list().codes, (std::vector<int16_t>{1, 9}));
  EXPECT_EQ(bf::save_format_list().types[1], bw::platform::FourCC("JPEG"));
}

}  // namespace file_helpers_test
