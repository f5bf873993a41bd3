#include "app/brushes/BrushLibraryFolders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "brush_tree.h"
#include "foundation/VXFile.h"
#include "platform/os/file_stamp.h"
#include "platform/os/finderinfo.h"

namespace {

using brushtest::BrushTree;
namespace fs = std::filesystem;

TEST(BrushLibraryFolderName, NamesAFolderAfterTheLibrary) {
  struct Case {
    std::string name, folder;
  } cases[] = {
      {"Acrylics", "Acrylics"},
      {"Acrylics.lib", "Acrylics Brushes"},
      {"a.b.c", "a.b Brushes"},
      {std::string(70, 'x'), std::string(63, 'x')},
      {std::string(60, 'x') + ".lib", std::string(60, 'x') + " Br"},
  };
  for (const Case& c : cases) EXPECT_EQ(brush_library_folder_name(c.name), c.folder) << c.name;
  // 63 characters, never cut inside one: 70 two-byte characters keep 126 bytes.
  std::string wide;
  for (int i = 0; i < 70; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(brush_library_folder_name(wide), wide.substr(0, 126));
}

TEST(BrushLibraryFolderName, VariantFileRuleIsExactCase) {
  struct Case {
    const char* file;
    bool variant;
  } cases[] = {
      {"Flat.xml", true},  {"C_Flat.xml", true},  {"categorydata.xml", true},
      {"Flat.XML", false}, {"c_Flat.xml", false}, {"CategoryData.xml", false},
      {"Flat.nib", false}, {"Flat", false},       {"Flat.xml.bak", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_variant_file_name(c.file), c.variant) << c.file;
  EXPECT_EQ(variant_name_of_file("Flat.xml"), "Flat");
}

TEST(BrushLibraryFolderName, PathComponentsCannotLeaveTheirFolder) {
  const char* refused[] = {"",         ".",    "..",       "a/b",          "../x",   "tab\there",
                           "bell\x07", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "nul\x7F"};
  for (const char* name : refused) EXPECT_FALSE(checked_path_component(name)) << name;
  EXPECT_FALSE(checked_path_component(std::string(256, 'a')));
  for (const char* name : {"Oils", "a.b Brushes", "...", "Aquarelle \xC3\xA9t\xC3\xA9"})
    EXPECT_EQ(checked_path_component(name), std::string(name)) << name;
  std::string path;
  EXPECT_FALSE(brush_category_folder_path("Lib", "..", &path, kUserLocation));
}

TEST_F(BrushTree, FolderQueriesFollowTheListing) {
  touch(app / "Lib" / "Pens" / "Flat.xml");
  touch(app / "Lib" / "Pens" / "c_Flat.xml");
  fs::create_directories(app / "Lib" / ".svn");
  fs::create_directories(app / "Lib" / "Empty");
  fs::create_directories(app / "Lib" / "Pens" / "Old.xml");
  touch(app / "Lib" / "notes.txt");
  fs::create_directories(app / "Svn" / ".svn");

  std::string first;
  ASSERT_TRUE(first_category_folder(app.string() + "/Lib/", &first));
  EXPECT_EQ(first, app.string() + "/Lib/Empty/");
  EXPECT_FALSE(first_category_folder(app.string() + "/Svn/", &first));
  EXPECT_FALSE(first_category_folder(app.string() + "/Missing/", &first));

  EXPECT_TRUE(folder_has_variant_file(app.string() + "/Lib/Pens/"));
  EXPECT_FALSE(folder_has_variant_file(app.string() + "/Lib/Empty/"));
  fs::remove(app / "Lib" / "Pens" / "Flat.xml");
  EXPECT_FALSE(folder_has_variant_file(app.string() + "/Lib/Pens/"))
      << "a customized copy and a folder named .xml are no variants";

  fs::create_directories(user / "Lib");
  EXPECT_TRUE(mirror_category_folders(app.string() + "/Lib/", user.string() + "/Lib/"));
  EXPECT_TRUE(fs::is_directory(user / "Lib" / "Pens"));
  EXPECT_TRUE(fs::is_directory(user / "Lib" / "Empty"));
  EXPECT_FALSE(fs::exists(user / "Lib" / "notes.txt"));
  // A user library folder that cannot hold folders fails, after trying all.
  EXPECT_FALSE(mirror_category_folders(app.string() + "/Lib/", user.string() + "/None/"));
}

TEST_F(BrushTree, DeletesOnlyCustomizedCopies) {
  fs::path pens = user / "Lib" / "Pens";
  for (const char* f : {"c_Flat.xml", "c_Round.xml", "Flat.xml", "C_Big.xml", "c_Flat.nib"})
    touch(pens / f);
  fs::create_directories(pens / "c_Folder.xml");
  delete_customized_variants(pens.string() + "/");
  EXPECT_FALSE(fs::exists(pens / "c_Flat.xml"));
  EXPECT_FALSE(fs::exists(pens / "c_Round.xml"));
  for (const char* kept : {"Flat.xml", "C_Big.xml", "c_Flat.nib", "c_Folder.xml"})
    EXPECT_TRUE(fs::exists(pens / kept)) << kept;
}

TEST_F(BrushTree, LocationsStayApart) {
  std::string app_root, user_root;
  ASSERT_TRUE(brush_library_root_path(&app_root, kApplicationLocation));
  ASSERT_TRUE(brush_library_root_path(&user_root, kUserLocation));
  EXPECT_EQ(app_root, app.string() + "/");
  EXPECT_EQ(user_root, user.string() + "/");

  // The switch moves the application location out of the bundle, to the
  // folder that holds the application: the user location stays.
  brushtest::record().switches.insert("BrushesOutsideBundle");
  std::string application;
  ASSERT_TRUE(content_folder_path(kFolderApplication, &application));
  ASSERT_TRUE(brush_library_root_path(&app_root, kApplicationLocation));
  EXPECT_EQ(app_root, application + "Brushes/");
  ASSERT_TRUE(brush_library_root_path(&user_root, kUserLocation));
  EXPECT_EQ(user_root, user.string() + "/");

  // Before the content folders are set up there is no user location.
  reset_content_folders_for_tests();
  EXPECT_FALSE(brush_library_root_path(&user_root, kUserLocation));
}

// While held, each location's brushes folder is the one first worked out
// (nested holds too); once let go, it is worked out anew. A location that
// had none is asked again.
TEST_F(BrushTree, HeldBrushesFoldersLastAsLongAsTheHold) {
  std::string app_root, user_root, root;
  ASSERT_TRUE(brush_library_root_path(&app_root, kApplicationLocation));
  ASSERT_TRUE(brush_library_root_path(&user_root, kUserLocation));
  {
    const BrushFoldersHeld held;
    ASSERT_TRUE(brush_library_root_path(&root, kApplicationLocation));
    {
      const BrushFoldersHeld nested;
      brushtest::record().switches.insert("BrushesOutsideBundle");
      ASSERT_TRUE(brush_library_root_path(&root, kApplicationLocation));
      EXPECT_EQ(root, app_root);
    }
    ASSERT_TRUE(brush_library_root_path(&root, kApplicationLocation));
    EXPECT_EQ(root, app_root);
    ASSERT_TRUE(brush_library_root_path(&root, kUserLocation));
    EXPECT_EQ(root, user_root);
  }
  ASSERT_TRUE(brush_library_root_path(&root, kApplicationLocation));
  EXPECT_NE(root, app_root);

  folders_.reset();
  const BrushFoldersHeld held;
  EXPECT_FALSE(brush_library_root_path(&root, kUserLocation));
  folders_ = std::make_unique<bwtest::ContentFoldersForTest>(
      brushtest::record().app_base, std::vector<bwtest::ContentFoldersForTest::NumberedString>{
                                        {3, 75, "Brushes"}, {3, 1, "Default Brushes"}});
  ASSERT_TRUE(brush_library_root_path(&root, kUserLocation));
  EXPECT_EQ(root, (folders_->user_folder() / "Brushes").string() + "/");
}

// A held listing answers for a missing file only when it was read whole
// and no file of the folder has the name in any case; names a listing
// hides or changes, and folders not held, are left to the disk.
TEST_F(BrushTree, HeldListingsAnswerOnlyForFilesCertainlyMissing) {
  const fs::path pens = app / "Lib" / "Pens";
  touch(pens / "Flat.nib");
  touch(pens / "a:b.nib");
  touch(pens / "._Hidden.nib");
  fs::create_directories(pens / "Sub.nib");
  const std::string folder = pens.string() + "/";
  CompanionFolderListings listings;
  listings.of(folder);
  listings.of(app.string() + "/Lib/Missing/");
  const struct {
    std::string path;
    bool may;
  } cases[] = {
      {folder + "Flat.nib", true},
      {folder + "FLAT.nib", true},
      {folder + "Gone.nib", false},
      {folder + "Sub.nib", false},  // a folder is no file
      {folder + "._Hidden.nib", true},
      {folder + "a:b.nib", true},
      {folder + "x\\y.nib", true},
      {folder, true},
      {app.string() + "/Lib/Missing/Flat.nib", true},  // not read whole
      {app.string() + "/Lib/Other/Flat.nib", true},    // not held
      {"Flat.nib", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(folder_may_hold_file(c.path, &listings), c.may) << c.path;
    EXPECT_TRUE(folder_may_hold_file(c.path, nullptr)) << c.path;
  }
  ASSERT_NE(listings.whole_listing(folder), nullptr);
  EXPECT_EQ(listings.whole_listing(app.string() + "/Lib/Missing/"), nullptr);
  listings.keep(folder, {{"Gone.nib", false}}, true);
  EXPECT_TRUE(folder_may_hold_file(folder + "gone.NIB", &listings));
  listings.keep(folder, {}, false);
  EXPECT_TRUE(folder_may_hold_file(folder + "Gone.nib", &listings));
}

TEST_F(BrushTree, VariantFileExistsInEitherLocation) {
  touch(app / "Lib" / "Pens" / "Flat.xml");
  touch(user / "Lib" / "Pens" / "Mine.xml");
  EXPECT_TRUE(variant_file_exists("Lib", "Pens", "Flat"));
  EXPECT_TRUE(variant_file_exists("Lib", "Pens", "Mine"));
  EXPECT_FALSE(variant_file_exists("Lib", "Pens", "Round"));
  EXPECT_FALSE(variant_file_exists("Lib", "..", "Flat"));
}

}  // namespace

// The existence queries answer as a file object's existence check and
// information read do: files, folders, links to either, dangling links,
// missing items, trailing slashes, and an item whose information cannot be
// read.
TEST_F(BrushTree, ExistenceQueriesAnswerAsAFileObject) {
  const fs::path base = user / "Items";
  fs::create_directories(base / "dir");
  touch(base / "file.xml");
  fs::create_symlink(base / "file.xml", base / "to_file");
  fs::create_symlink(base / "dir", base / "to_dir");
  fs::create_symlink(base / "gone", base / "dangling");
  touch(base / "locked.xml");
  fs::permissions(base / "locked.xml", fs::perms::none);
  const bool root = geteuid() == 0;  // reads the information all the same

  auto file_object_answer = [](const std::string& path, bool folder) {
    TVXFileHolder item;
    CreateVXFile(&item);
    TVXStringUTF8 vx;
    vx.AssignUTF8(path.c_str());
    item->SetFullPath(vx, folder);
    TVXFileInfo info;
    if (!item->Exists() || item->ReadInfo(info) != kVXNoErr) return 0;
    return info.isFolder ? 2 : 1;
  };
  const struct {
    std::string path;
    int state;  // 0 missing or unreadable, 1 file, 2 folder
  } cases[] = {
      {(base / "file.xml").string(), 1},
      {(base / "file.xml").string() + "/", 1},
      {(base / "dir").string(), 2},
      {(base / "dir").string() + "/", 2},
      {(base / "to_file").string(), 1},
      {(base / "to_dir").string() + "/", 2},
      {(base / "dangling").string(), 0},
      {(base / "missing").string(), 0},
      {(base / "missing").string() + "/", 0},
      {(base / "locked.xml").string(), root ? 1 : 0},
      {user.string() + "/Items:file.xml", 1},  // ':' separates as '/' does
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(brush_file_exists(c.path), c.state == 1);
    EXPECT_EQ(brush_folder_exists(c.path), c.state == 2);
    EXPECT_EQ(file_object_answer(c.path, false), c.state);
    EXPECT_EQ(file_object_answer(c.path, true), c.state);
  }
  fs::permissions(base / "locked.xml", fs::perms::owner_all);
}

// What the existence queries found is known by the item's stamp from one
// switch to the next: each change to the item reads anew, and so does a
// change beside it that decides the answer (the sidecar standing for the
// attribute on a file system without them).
TEST_F(BrushTree, ExistenceAnswersReadAnewOnceTheItemChanges) {
  const fs::path item = user / "Known" / "Pens";
  const struct {
    const char* what;
    bool without_attributes;
    void (*change)(const fs::path& item);
    int state;  // what the look after the change answers: 0 none, 1 file, 2 folder
  } cases[] = {
      {"folder removed", false, [](const fs::path& p) { fs::remove_all(p); }, 0},
      {"folder replaced by a file", false,
       [](const fs::path& p) {
         fs::remove_all(p);
         std::FILE* f = std::fopen(p.c_str(), "w");
         if (f != nullptr) std::fclose(f);
       },
       1},
      // The sidecar cannot be read: a file object's information read fails.
      {"sidecar made unreadable", true,
       [](const fs::path& p) {
         fs::create_directories(bw::platform::FinderInfoSidecarPath(p.string()));
       },
       0},
  };
  auto state = [](const fs::path& p) {
    // As a brush switch asks: under a hold, each switch a hold of its own.
    const BrushFoldersHeld switching;
    return brush_folder_exists(p.string() + "/") ? 2 : brush_file_exists(p.string()) ? 1 : 0;
  };
  set_brush_items_settle_time_for_tests(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(item.parent_path());
    fs::create_directories(item);
    bw::platform::set_xattr_unsupported_for_tests(c.without_attributes);
    // File times move in ticks of the kernel's clock: the change must fall
    // in a later tick than the looks it follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    for (int again = 0; again < 2; ++again) EXPECT_EQ(state(item), 2);
    c.change(item);
    EXPECT_EQ(state(item), c.state);
    bw::platform::set_xattr_unsupported_for_tests(false);
  }
  reset_brush_library_folders_for_tests();
}

// Under one hold the stamps looked at once stand for the hold, until a
// brush folder is made or a file removed: a folder made under the hold is
// there at once.
TEST_F(BrushTree, AFolderMadeUnderAHoldIsThereAtOnce) {
  const std::string folder = user.string() + "/Made/";
  set_brush_items_settle_time_for_tests(0);
  {
    const BrushFoldersHeld switching;
    EXPECT_FALSE(brush_folder_exists(folder));
    bw::platform::FileStamp stamp;
    EXPECT_FALSE(held_brush_item_stamp(folder, &stamp));
    EXPECT_TRUE(create_brush_folder(folder));
    EXPECT_TRUE(brush_folder_exists(folder));
    EXPECT_TRUE(held_brush_item_stamp(folder, &stamp));
  }
  reset_brush_library_folders_for_tests();
}
