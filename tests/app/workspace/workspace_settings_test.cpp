#include "app/workspace/WorkspaceSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/brushes/VariantDigests.h"
#include "app/tools/SubstitutedTools.h"
#include "foundation/VXResourceFiles.h"
#include "support/test_env.h"
#include "support/utf8_text.h"

namespace fs = std::filesystem;

namespace {

using bwtest::U;

class WorkspaceSettings : public ::testing::Test {
 protected:
  fs::path app = fs::canonical(bwtest::FreshDir("app-content"));
  fs::path user = fs::canonical(bwtest::FreshDir("workspace"));
  fs::path file = user / "Support Files";
  TVXFileHolder userFolder;
  FSRef home;
  ResourceFile primary;

  void SetUp() override {
    CreateVXFile(&userFolder);
    ASSERT_EQ(userFolder->SetFullPath(U(user), true), kVXNoErr);
    ASSERT_EQ(PathToFSRef(U(app), &home, nullptr), 0);
    primary.Init(home, -1, userFolder.get());
  }
  void TearDown() override {
    primary.Close();
    set_substituted_variant_file(0);
    set_variant_digest_file(0);
  }
  static void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
};

TEST_F(WorkspaceSettings, AMissingFileIsMadeAndHandedToItsReaders) {
  ASSERT_TRUE(open_workspace_settings(primary));
  const ResFileRefNum ref = primary.GetRefNum();
  EXPECT_GT(ref, 0);
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(substituted_variant_file(), ref);
  EXPECT_EQ(variant_digest_file(), ref);
  // The next start finds it and opens it as it is.
  primary.Close();
  ASSERT_TRUE(open_workspace_settings(primary));
  EXPECT_FALSE(fs::exists(user / "Support Files.damaged"));
}

// Bytes that are no resource file (written over, cut short, empty) are kept
// aside, an older copy aside replaced, and the settings start afresh in a
// new file; the line on the standard error names both files.
TEST_F(WorkspaceSettings, ADamagedFileIsKeptAsideAndReplaced) {
  ASSERT_TRUE(open_workspace_settings(primary));
  primary.Close();
  const std::string whole = bwtest::ReadFileBytes(file);
  ASSERT_GT(whole.size(), 100u);
  for (const std::string& damaged :
       {std::string("not a resource file at all, but text"), whole.substr(0, 100), std::string()}) {
    write(file, damaged);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(open_workspace_settings(primary)) << damaged.size();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(file.string() + ": the settings file is damaged"), std::string::npos)
        << said;
    EXPECT_NE(said.find("Support Files.damaged"), std::string::npos) << said;
    EXPECT_EQ(bwtest::ReadFileBytes(user / "Support Files.damaged"), damaged);
    EXPECT_GT(primary.GetRefNum(), 0);
    EXPECT_EQ(substituted_variant_file(), primary.GetRefNum());
    primary.Close();
  }
}

// A folder where the file should be is the user's to mend: nothing is moved
// and the workspace cannot be opened.
TEST_F(WorkspaceSettings, AFolderInTheFilesPlaceIsLeftAlone) {
  fs::create_directories(file / "inside");
  EXPECT_FALSE(open_workspace_settings(primary));
  EXPECT_TRUE(fs::is_directory(file / "inside"));
  EXPECT_FALSE(fs::exists(user / "Support Files.damaged"));
  EXPECT_LE(substituted_variant_file(), 0);
}

}  // namespace
