#include "app/fileio/DocumentFileRefs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Picture.h"

namespace {

using namespace bw::fileio;

class DocumentFileRefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bw-filerefs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    set_picture_folder(&doc_, dir_);
    doc_.file_name.AssignUTF8("art.rif");
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  std::string dir_;
  canvas doc_;
};

TEST_F(DocumentFileRefsTest, MissingArguments) {
  FSRef ref;
  EXPECT_EQ(picture_file_ref(nullptr, &ref), kMissingArgument);
  EXPECT_EQ(picture_file_ref(&doc_, nullptr), kMissingArgument);
  EXPECT_EQ(document_folder_ref(nullptr, &ref), kMissingArgument);
  EXPECT_EQ(picture_file_spec(&doc_, nullptr), kMissingArgument);
  EXPECT_EQ(set_picture_folder_from_location(&doc_, nullptr), kMissingArgument);
  EXPECT_EQ(delete_file(nullptr), kMissingArgument);
  EXPECT_EQ(fsref_to_path(ref, nullptr), kMissingArgument);
}

TEST_F(DocumentFileRefsTest, ResolvesAndDeletesTheDocumentsFile) {
  const std::string file = dir_ + "/art.rif";
  std::ofstream(file) << "x";
  FSRef ref;
  ASSERT_EQ(picture_file_ref(&doc_, &ref), 0);
  TVXStringUTF8 path;
  ASSERT_EQ(fsref_to_path(ref, &path), 0);
  EXPECT_EQ(path.ToStdString(), file);
  FSRef folder;
  ASSERT_EQ(document_folder_ref(&doc_, &folder), 0);
  EXPECT_EQ(folder.path + "/art.rif", file);

  EXPECT_EQ(delete_file(&doc_), 0);
  struct stat st {};
  EXPECT_NE(stat(file.c_str(), &st), 0);
  // Gone now: resolving fails with the file layer's status, nothing flushed.
  EXPECT_NE(delete_file(&doc_), 0);
}

TEST_F(DocumentFileRefsTest, FolderFromAVolumeLocation) {
  FSRef folder;
  ASSERT_EQ(document_folder_ref(&doc_, &folder), 0);
  int16_t volume = 0;
  uint32_t node = 0;
  ASSERT_EQ(GetVolumeOfFSRef(folder, &volume), 0);
  ASSERT_EQ(GetFSRefNodeInfo(folder, &node, nullptr), 0);
  canvas other;
  const FolderLocation location{volume, int32_t(node)};
  ASSERT_EQ(set_picture_folder_from_location(&other, &location), 0);
  EXPECT_EQ(get_picture_folder(&other).ToStdString(), dir_ + "/");
  const FolderLocation unknown{volume, 0x7FFFFFF0};
  EXPECT_NE(set_picture_folder_from_location(&other, &unknown), 0);
  EXPECT_EQ(get_picture_folder(&other).ToStdString(), dir_ + "/");
}

}  // namespace
