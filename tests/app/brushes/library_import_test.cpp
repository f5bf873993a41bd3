// Importing the older single-file brush library into a new user library.
#include "app/brushes/LibraryImport.h"

#include <gtest/gtest.h>

#include <string>

#include "brush_tree.h"
#include "support/raw_resource_file.h"
#include "support/test_env.h"

namespace library_import_test {
namespace {

using brushtest::BrushTree;
namespace fs = std::filesystem;

// A legacy variant record: 452 bytes, the current-variant bit, the name.
std::string LegacyRecord(const std::string& name, bool current) {
  std::string r(452, '\0');
  r[450] = current ? 1 : 0;
  r += char(name.size());
  return r + name;
}

TEST_F(BrushTree, ImportingAnOldLibraryFileMakesANewUserLibrary) {
  const std::string file = (brushtest::record().user_base / "Old Brushes").string();
  std::string bad_dab("\x7f\xff\x7f\xff", 4);  // sides far past the data
  bad_dab.resize(24, '\0');
  bwtest::MakeRawResourceFile(file,
                              {{"QZVG", 128, LegacyRecord("Round", true)},
                               {"QZVG", 129, LegacyRecord("a/b", false)},
                               {"BCVG", 128, LegacyRecord("Round", false)},
                               {"PPIC", 128, bad_dab},
                               {"QZVG", 130, std::string(100, '\0')}},
                              {"Pens", "Ink/Pens", "", "", "Short"});
  std::string name;
  ASSERT_TRUE(import_brush_library_file(&name, file));
  EXPECT_EQ(name, "Old Brushes");
  const fs::path lib = user / "Old Brushes";
  EXPECT_TRUE(fs::exists(lib / "Pens" / "Round.xml"));
  EXPECT_TRUE(fs::exists(lib / "Pens" / "c_Round.xml"));
  EXPECT_TRUE(fs::exists(lib / "Pens" / "CategoryData.xml"));
  EXPECT_FALSE(fs::exists(lib / "Pens" / "Round.jpg"));
  EXPECT_TRUE(fs::exists(lib / "Ink-Pens" / "a-b.xml"));
  EXPECT_FALSE(fs::exists(lib / "Ink-Pens" / "CategoryData.xml"));
  EXPECT_FALSE(fs::exists(lib / "Short"));  // a record too short to hold a name

  // The same file again makes a library of its own.
  ASSERT_TRUE(import_brush_library_file(&name, file));
  EXPECT_EQ(name, "Old Brushes 1");
  EXPECT_EQ(import_library_name("Oils.lib"), "Oils Brushes");

  // A file that is no resource file makes nothing.
  const std::string junk = (brushtest::record().user_base / "junk.lib").string();
  bwtest::WriteFileBytes(junk, "plain text");
  EXPECT_FALSE(import_brush_library_file(&name, junk));
  EXPECT_FALSE(fs::exists(user / "junk Brushes"));
}

}  // namespace
}  // namespace library_import_test
