// The recent-documents list: its length from the application defaults, its
// menu items in the File menu behind a separator or in the Recent submenu,
// its stored form in the preferences and the open flags across a quit.
#include "app/fileio/RecentDocuments.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/PreferencesContents.h"
#include "app/fileio/DocumentWindows.h"
#include "app/services/ApplicationDefaults.h"
#include "platform/toolbox/menus.h"
#include "support/temp_preferences.h"
#include "support/test_env.h"

namespace bv = bw::views;
namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;
namespace fs = std::filesystem;

namespace recent_documents_test {
namespace {

using TempPreferences = bwtest::PreferencesFolder;

constexpr uint32_t kOpenRecentNumber = 377;

class RecentDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("BRUSHWERK_RESOURCES")) saved_ = old;
    prefs_.folder = fs::canonical(bwtest::FreshDir("recent-prefs"));
    db::SetPreferencesContents(&prefs_);
    Defaults("");
    file_ = bp::NewMenu(300, "File");
    for (const char* text : {"New", "Open", "Quit"}) bp::AppendMenuItemText(file_, text);
  }
  void TearDown() override {
    bv::reset_document_windows_for_tests();
    bp::DisposeMenu(file_);
    if (submenu_ != nullptr) bp::DisposeMenu(submenu_);
    db::reset_preference_store_for_tests();
    db::SetPreferencesContents(nullptr);
    if (saved_)
      setenv("BRUSHWERK_RESOURCES", saved_->c_str(), 1);
    else
      unsetenv("BRUSHWERK_RESOURCES");
    Quarn::Brushwerk::reset_application_defaults_for_tests();
  }
  // Ships an application-defaults file with these entries.
  void Defaults(const std::string& entries) {
    const fs::path dir = bwtest::FreshDir("recent-defaults");
    bwtest::WriteFileBytes(dir / "ApplicationDefaults.xml", "<d>" + entries + "</d>");
    setenv("BRUSHWERK_RESOURCES", dir.c_str(), 1);
    Quarn::Brushwerk::reset_application_defaults_for_tests();
  }
  void Init(bool in_submenu = false) {
    if (in_submenu && submenu_ == nullptr) submenu_ = bp::NewMenu(301, "Open Recent");
    bv::init_recent_documents(file_, in_submenu ? submenu_ : nullptr, kOpenRecentNumber);
  }
  static std::vector<std::string> Items(bp::MenuRef menu) {
    std::vector<std::string> items;
    for (uint16_t i = 1; i <= bp::CountMenuItems(menu); ++i)
      items.push_back(bp::GetMenuItemText(menu, i));
    return items;
  }
  static std::vector<std::string> Paths() {
    std::vector<std::string> paths;
    for (const RecentDocumentEntry& e : bv::document_windows_state().recent)
      paths.push_back(e.path);
    return paths;
  }
  // Quits and starts again: the preferences reach the disk, the list and
  // the menu are built anew from them.
  void Restart() {
    db::DeleteAllPreferenceFiles();
    bv::document_windows_state() = bv::DocumentWindowsState{};
    bp::DisposeMenu(file_);
    file_ = bp::NewMenu(300, "File");
    for (const char* text : {"New", "Open", "Quit"}) bp::AppendMenuItemText(file_, text);
    Init();
  }

  TempPreferences prefs_;
  bp::MenuRef file_ = nullptr;
  bp::MenuRef submenu_ = nullptr;
  std::optional<std::string> saved_;
};

TEST_F(RecentDocuments, TheMaximumComesFromTheDefaultsWithinOneToFifteen) {
  const struct {
    const char* entries;
    int16_t maximum;
  } cases[] = {
      {"", 15},
      {R"(<default key="recent-documents" value="0"/>)", 15},
      {R"(<default key="recent-documents" value="20"/>)", 15},
      {R"(<default key="recent-documents" value="-2"/>)", 15},
      {R"(<default key="recent-documents" value="3"/>)", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    Defaults(c.entries);
    bv::document_windows_state() = bv::DocumentWindowsState{};
    Init();
    EXPECT_EQ(bv::recent_maximum(), c.maximum);
  }
}

TEST_F(RecentDocuments, TheFileMenuShowsTheNewestFirstBehindASeparator) {
  Defaults(R"(<default key="recent-documents" value="3"/>)");
  Init();
  EXPECT_EQ(Items(file_), (std::vector<std::string>{"New", "Open", "Quit"}));
  for (const char* path : {"/a/one.rif", "/a/two.rif", "/a/three.rif"})
    bv::add_recent(path, "", "");
  EXPECT_EQ(Items(file_), (std::vector<std::string>{"New", "Open", "Quit", "(-", "/a/three.rif",
                                                    "/a/two.rif", "/a/one.rif"}));
  // A fourth drops the oldest and its item.
  bv::add_recent("/a/four.rif", "Four", "1 2 3 4");
  EXPECT_EQ(Items(file_), (std::vector<std::string>{"New", "Open", "Quit", "(-", "Four",
                                                    "/a/three.rif", "/a/two.rif"}));
  EXPECT_EQ(bv::recent_count(), 3);
  EXPECT_EQ(bv::recent_first_item(), 4);  // do_open_recent's item - first - 1 is the index
  // Every item is Open Recent to the menu handler.
  uint8_t bytes[4] = {};
  uint32_t size = 0;
  ASSERT_EQ(
      bp::GetMenuItemProperty(file_, 5, bp::kItemCommandCreator, bp::kItemCommandTag, bytes, &size),
      bp::kMenuNoErr);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(uint32_t(bytes[2] << 8 | bytes[3]), kOpenRecentNumber);

  // Opened again: marked open and given the bounds, in its place unless
  // moved to the top.
  bv::document_windows_state().recent[2].reopen = false;
  bv::add_recent("/a/two.rif", "", "5 6 7 8");
  EXPECT_EQ(Paths(), (std::vector<std::string>{"/a/four.rif", "/a/three.rif", "/a/two.rif"}));
  EXPECT_TRUE(bv::document_windows_state().recent[2].reopen);
  EXPECT_EQ(bv::document_windows_state().recent[2].bounds, "5 6 7 8");
  bv::add_recent("/a/two.rif", "", "5 6 7 8", true);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"/a/two.rif", "/a/four.rif", "/a/three.rif"}));
  EXPECT_EQ(Items(file_)[4], "/a/two.rif");
  bv::add_recent("", "", "");  // nothing
  EXPECT_EQ(bv::recent_count(), 3);
}

TEST_F(RecentDocuments, RemovingTheLastEntryTakesTheSeparatorAlongAndAddingPutsItBack) {
  Init();
  bv::add_recent("/a/only.rif", "", "");
  bv::remove_recent("/a/other.rif");  // not in the list
  EXPECT_EQ(bv::recent_count(), 1);
  bv::remove_recent("/a/only.rif");
  EXPECT_EQ(Items(file_), (std::vector<std::string>{"New", "Open", "Quit"}));
  EXPECT_EQ(bv::recent_first_item(), 3);
  bv::add_recent("/a/again.rif", "", "");
  EXPECT_EQ(Items(file_), (std::vector<std::string>{"New", "Open", "Quit", "(-", "/a/again.rif"}));

  // Open Recent's entry that failed to open leaves; outside Open Recent
  // nothing does.
  bv::remove_recent_being_opened();
  EXPECT_EQ(bv::recent_count(), 1);
  bv::set_recent_being_opened(0);
  bv::remove_recent_being_opened();
  EXPECT_EQ(bv::recent_count(), 0);
  EXPECT_EQ(bv::recent_being_opened(), -1);
}

TEST_F(RecentDocuments, TheSubmenuTakesTheItemsFromItsTopWithoutASeparator) {
  Init(true);
  bv::add_recent("/a/b.rif", "", "");
  bv::add_recent("/a/a-title-of-forty-characters-long--.rif", "", "");
  EXPECT_EQ(Items(file_).size(), 3u);
  const std::vector<std::string> items = Items(submenu_);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], "/a/a-title-...-long--.rif");
  EXPECT_EQ(items[0].size(), 25u);
  EXPECT_EQ(items[1], "/a/b.rif");
  EXPECT_EQ(bv::recent_first_item(), 0);
  bv::remove_recent("/a/b.rif");
  bv::remove_recent("/a/a-title-of-forty-characters-long--.rif");
  EXPECT_TRUE(Items(submenu_).empty());
}

TEST_F(RecentDocuments, TheListComesBackAfterARestartWithTheDocumentsOpenAtQuit) {
  Init();
  bv::add_recent("/a/closed.rif", "Closed", "0 0 10 10");
  bv::add_recent("/a/kept.rif", "Kept", "0 0 20 20");
  bv::update_recent_on_close("/a/closed.rif", "1 1 11 11", false);
  bv::update_recent_on_close("/a/kept.rif", "2 2 22 22", true);  // closed by the quit
  Restart();
  ASSERT_EQ(bv::recent_count(), 2);
  RecentDocumentEntry e;
  ASSERT_TRUE(bv::recent_entry(0, &e));
  EXPECT_EQ(e.path, "/a/kept.rif");
  EXPECT_EQ(e.title, "Kept");
  EXPECT_EQ(e.bounds, "2 2 22 22");
  EXPECT_TRUE(e.reopen);
  ASSERT_TRUE(bv::recent_entry(1, &e));
  EXPECT_EQ(e.path, "/a/closed.rif");
  EXPECT_EQ(e.bounds, "1 1 11 11");
  EXPECT_FALSE(e.reopen);
  EXPECT_EQ(Items(file_),
            (std::vector<std::string>{"New", "Open", "Quit", "(-", "Kept", "Closed"}));

  // Loading again puts the items back where the first load found the end.
  Init();
  EXPECT_EQ(Items(file_),
            (std::vector<std::string>{"New", "Open", "Quit", "(-", "Kept", "Closed"}));
}

TEST_F(RecentDocuments, AStoredCountAboveTheMaximumReadsOnlyTheListsRoom) {
  Init();
  for (int i = 0; i < 5; ++i) bv::add_recent("/a/" + std::to_string(i) + ".rif", "", "");
  const std::vector<std::string> five{"/a/4.rif", "/a/3.rif", "/a/2.rif", "/a/1.rif", "/a/0.rif"};
  std::wstring name;
  db::WritePrefDataSource<int16_t>(db::GetDataSourceSerializer(name), L"MostRecentlyUsedList-count",
                                   900);
  Restart();
  EXPECT_EQ(Paths(), five);  // the slots written empty are no entries

  Defaults(R"(<default key="recent-documents" value="2"/>)");
  Restart();
  EXPECT_EQ(bv::recent_maximum(), 2);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"/a/4.rif", "/a/3.rif"}));
  EXPECT_EQ(Items(file_).size(), 3u + 1u + 2u);
}

}  // namespace
}  // namespace recent_documents_test
