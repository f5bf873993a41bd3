#include "app/workspace/WorkspaceArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/workspace/WorkspaceManager.h"
#include "platform/os/finderinfo.h"
#include "platform/toolbox/menus.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
namespace bp = bw::platform;

namespace {

struct ZipEntry {
  std::string name;
  mode_t type = AE_IFREG;
  std::string data;
  std::string link;  // a symlink's target
};

ZipEntry file(std::string name, std::string data) {
  return {std::move(name), AE_IFREG, std::move(data), {}};
}
ZipEntry folder(std::string name) {
  return {std::move(name), AE_IFDIR, {}, {}};
}
ZipEntry symlink(std::string name, std::string target) {
  return {std::move(name), AE_IFLNK, {}, std::move(target)};
}

void write_zip(const fs::path& path, const std::vector<ZipEntry>& entries) {
  archive* out = archive_write_new();
  ASSERT_EQ(archive_write_set_format_zip(out), ARCHIVE_OK);
  ASSERT_EQ(archive_write_open_filename(out, path.c_str()), ARCHIVE_OK);
  for (const ZipEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, 0644);
    if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.link.c_str());
    archive_entry_set_size(entry, e.type == AE_IFREG ? la_int64_t(e.data.size()) : 0);
    ASSERT_EQ(archive_write_header(out, entry), ARCHIVE_OK) << e.name;
    if (!e.data.empty()) archive_write_data(out, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  ASSERT_EQ(archive_write_close(out), ARCHIVE_OK);
  archive_write_free(out);
}

// Every entry name of a ZIP, in order.
std::vector<std::string> zip_names(const fs::path& path) {
  std::vector<std::string> names;
  archive* in = archive_read_new();
  archive_read_support_format_zip(in);
  if (archive_read_open_filename(in, path.c_str(), 10240) == ARCHIVE_OK) {
    archive_entry* entry = nullptr;
    while (archive_read_next_header(in, &entry) == ARCHIVE_OK)
      names.emplace_back(archive_entry_pathname(entry));
  }
  archive_read_free(in);
  return names;
}

// Every file below `root` (links not followed) with its bytes; folders as
// "name/" with no bytes.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> items;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().lexically_relative(root).generic_string();
    if (it->is_directory())
      items[name + "/"];
    else
      items[name] = bwtest::ReadFileBytes(it->path());
  }
  return items;
}

class WorkspaceArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_workspace_archives();
    menu = bp::NewMenu(300, "Workspace");
    manager().SetWorkspacesFolder(workspaces.string());
    manager().InstallMenu(menu);
  }
  void TearDown() override {
    bp::DisposeMenu(menu);
    reset_workspace_manager_for_tests();
  }
  static CWorkspaceManager& manager() { return CWorkspaceManager::GetInstance(); }

  fs::path root = fs::canonical(bwtest::FreshDir("archives"));
  fs::path workspaces = bwtest::FreshDir("archives/workspaces");
  fs::path elsewhere = bwtest::FreshDir("archives/elsewhere");
  bp::MenuRef menu = nullptr;
};

// A workspace whose name the shell would read as words and a variable
// exports under exactly the chosen name and comes back whole.
TEST_F(WorkspaceArchiveTest, AWorkspaceTravelsWholeUnderItsOwnName) {
  const std::string name = "it's $ ws";
  const fs::path source = workspaces / name;
  fs::create_directories(source / "Brushes" / "Oils");
  fs::create_directories(source / "Empty");
  bwtest::WriteFileBytes(source / "Workspace.xml", "<workspace/>\n");
  bwtest::WriteFileBytes(source / "Brushes" / "Oils" / "var.bin", std::string("\0\x01\xff\n\r", 5));

  const fs::path archive = elsewhere / name;  // no ".pws": nothing is appended
  ASSERT_TRUE(ExportWorkspace(name, archive.string()).ok());
  ASSERT_TRUE(fs::is_regular_file(archive));
  EXPECT_EQ(tree(elsewhere).size(), 1u) << "only the archive, no temporary";
  bp::FinderInfo info;
  ASSERT_EQ(bp::ReadFinderInfo(archive.string(), &info), 0);
  EXPECT_EQ(info.type, kWorkspaceArchiveType);
  EXPECT_EQ(info.creator, kWorkspaceArchiveCreator);
  // Named relative to the workspace folder, in a stable order.
  EXPECT_EQ(zip_names(archive),
            (std::vector<std::string>{"Brushes/", "Brushes/Oils/", "Brushes/Oils/var.bin", "Empty/",
                                      "Workspace.xml"}));

  // Imported into another workspaces folder it keeps the name.
  const fs::path other = bwtest::FreshDir("archives/other");
  manager().SetWorkspacesFolder(other.string());
  std::string imported;
  Status why;
  ASSERT_TRUE(manager().ImportWorkspace(&imported, archive.string(), &why)) << status_text(why);
  EXPECT_EQ(imported, name);
  EXPECT_EQ(tree(other / name), tree(source));
  EXPECT_EQ(manager().ListWorkspaces(), std::vector<std::string>{name});
}

// Archives that would write outside the new workspace, or that are not
// archives, import nothing, leave no folder and say why.
TEST_F(WorkspaceArchiveTest, HostileOrDamagedArchivesImportNothing) {
  const fs::path outside = root / "outside";
  const std::string absolute = (outside / "x").string();
  const ZipEntry good = file("Workspace.xml", "<workspace/>\n");
  const struct {
    const char* label;
    std::vector<ZipEntry> entries;
  } cases[] = {
      {"dot-dot", {good, file("../evil", "evil")}},
      {"dot-dot inside", {folder("a/"), file("a/../../evil", "evil")}},
      {"absolute", {good, file(absolute, "evil")}},
      {"symlink out", {file("x", "ok"), symlink("link", outside.string())}},
      {"relative symlink", {symlink("up", "../..")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path archive = elsewhere / "Hostile.pws";
    fs::remove(archive);
    write_zip(archive, c.entries);
    std::string imported;
    Status why;
    EXPECT_FALSE(manager().ImportWorkspace(&imported, archive.string(), &why));
    EXPECT_FALSE(why.ok());
    // The reason names the entry refused.
    EXPECT_NE(why.detail.find('"' + c.entries.back().name + '"'), std::string::npos) << why.detail;
    EXPECT_TRUE(tree(workspaces).empty()) << "no workspace, no temporary";
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(workspaces.parent_path() / "evil")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root.parent_path() / "evil")));
  }
  // Not an archive at all.
  const fs::path junk = elsewhere / "Junk.pws";
  bwtest::WriteFileBytes(junk, "not a zip");
  Status why;
  EXPECT_FALSE(manager().ImportWorkspace(nullptr, junk.string(), &why));
  EXPECT_FALSE(why.ok());
  EXPECT_TRUE(tree(workspaces).empty());
}

// An export that cannot be written says so and leaves no file, no typed
// file and no temporary; an archive already there is kept as it was.
TEST_F(WorkspaceArchiveTest, AFailedExportLeavesNothingBehind) {
  fs::create_directories(workspaces / "W");
  bwtest::WriteFileBytes(workspaces / "W" / "Workspace.xml", "<workspace/>\n");
  const fs::path locked = bwtest::FreshDir("archives/locked");
  ::chmod(locked.c_str(), 0555);
  const bool locked_holds = ::access(locked.c_str(), W_OK) != 0;  // not for root
  bwtest::WriteFileBytes(elsewhere / "plain", "a file");
  struct Case {
    const char* label;
    std::string workspace;
    fs::path destination;
  };
  std::vector<Case> cases = {
      {"missing folder", "W", elsewhere / "missing" / "W.pws"},
      {"folder is a file", "W", elsewhere / "plain" / "W.pws"},
      {"missing workspace", "Gone", elsewhere / "Gone.pws"},
  };
  if (locked_holds) cases.push_back({"unwritable folder", "W", locked / "W.pws"});
  bwtest::WriteFileBytes(elsewhere / "Gone.pws", "the archive of an earlier export");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto before = tree(c.destination.parent_path());
    EXPECT_FALSE(ExportWorkspace(c.workspace, c.destination.string()).ok());
    EXPECT_EQ(tree(c.destination.parent_path()), before);
  }
  bp::FinderInfo info;
  ASSERT_EQ(bp::ReadFinderInfo((elsewhere / "Gone.pws").string(), &info), 0);
  EXPECT_EQ(info.type, 0u);
  ::chmod(locked.c_str(), 0755);
}

}  // namespace
