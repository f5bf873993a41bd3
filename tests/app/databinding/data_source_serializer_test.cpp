#include "app/databinding/DataSourceSerializer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "app/databinding/PreferencesContents.h"
#include "app/databinding/XmlFile.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
namespace db = Quarn::Brushwerk::DataBinding;

namespace {

// The preferences item of a contents manager whose folder is a temp folder.
class FakeContents : public db::IPreferencesContents {
 public:
  fs::path folder;
  bool itemHoldsFile = false;  // Open answers 0
  bool usable = false;
  int usableQuestions = 0;
  int openQuestions = 0;
  std::string folderText;  // what GetContentsFolderPath answers

  TVXStringUTF8 GetPreferencesFileName() override { return TVXStringUTF8("UserPrefs.xml"); }
  int16_t OpenPreferencesFile(const TVXStringUTF8&) override {
    ++openQuestions;
    return itemHoldsFile ? 0 : -43;
  }
  int16_t MakePreferencesFileRef(const TVXStringUTF8& name, FSRef& out) override {
    TVXStringUTF8 p;
    p.SetUTF8((folder.string() + "/").c_str());
    p += name;
    return PathToFSRef(p, &out, nullptr);
  }
  TVXStringUTF8 GetContentsFolderPath() override {
    TVXStringUTF8 p;
    p.SetUTF8(folderText.c_str());
    return p;
  }
  bool IsPreferencesItemUsable() override {
    ++usableQuestions;
    return usable;
  }
};

class Serializer : public ::testing::Test {
 protected:
  FakeContents contents;
  fs::path dir;
  fs::path prefs;

  void SetUp() override {
    dir = fs::canonical(bwtest::FreshDir("prefs"));
    prefs = dir / "UserPrefs.xml";
    contents.folder = dir;
    contents.folderText = dir.string() + "/";
    db::SetPreferencesContents(&contents);
  }
  void TearDown() override {
    db::reset_preference_store_for_tests();
    db::SetPreferencesContents(nullptr);
  }
  db::DataSourceSerializer& Default() {
    std::wstring name;
    return db::GetDataSourceSerializer(name);
  }
};

TEST_F(Serializer, NewFileWrittenWholeWhenDestroyed) {
  db::DataSourceSerializer& s = Default();
  db::WritePrefDataSource<bool>(s, L"FullScreenMode", true);
  db::WritePrefDataSource<int32_t>(s, L"a", 1);
  db::WritePrefDataSource<int32_t>(s, L"b", 2);
  db::WritePrefDataSource<int32_t>(s, L"a", 3);
  EXPECT_FALSE(fs::exists(prefs)) << "nothing reaches the disk before the end";
  db::DeleteAllPreferenceFiles();

  pugi::xml_document d;
  ASSERT_TRUE(d.load_file(prefs.c_str(), pugi::parse_default | pugi::parse_declaration));
  pugi::xml_node decl = d.first_child();
  ASSERT_EQ(decl.type(), pugi::node_declaration);
  EXPECT_STREQ(decl.attribute("version").value(), "1.0");
  EXPECT_STREQ(decl.attribute("encoding").value(), "UTF-8");
  pugi::xml_node p = d.child("preferences");
  std::vector<std::string> names, texts;
  for (pugi::xml_node n : p.children("datasource")) {
    names.push_back(n.attribute("name").value());
    texts.push_back(n.text().get());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"FullScreenMode", "a", "b"}));
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "3", "2"}));
}

TEST_F(Serializer, OneSerializerPerResolvedPathUntilDeleted) {
  std::wstring empty1, empty2;
  db::DataSourceSerializer& a = db::GetDataSourceSerializer(empty1);
  db::DataSourceSerializer& b = db::GetDataSourceSerializer(empty2);
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(empty1, prefs.wstring()) << "the name is resolved in place";
  std::wstring full = prefs.wstring();
  EXPECT_EQ(&db::GetDataSourceSerializer(full), &a);

  db::WritePrefDataSource<int16_t>(a, L"n", 5);
  db::DeleteAllPreferenceFiles();
  // Changed on disk meanwhile: the next request reads the file again.
  std::string text = bwtest::ReadFileBytes(prefs);
  text.replace(text.find(">5<"), 3, ">6<");
  bwtest::WriteFileBytes(prefs, text);
  int16_t n = 0;
  EXPECT_TRUE(db::ReadPrefDataSource(Default(), L"n", n));
  EXPECT_EQ(n, 6);
}

TEST_F(Serializer, ReadingValuesBack) {
  bwtest::WriteFileBytes(
      prefs,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences>"
      "<datasource name=\"big\">32768</datasource><datasource name=\"plus\">+12</datasource>"
      "<datasource name=\"T\">True</datasource><datasource name=\"t\">true</datasource>"
      "<datasource name=\"yes\">yes</datasource><datasource name=\"w\"></datasource>"
      "</preferences>\n");
  db::DataSourceSerializer& s = Default();
  int16_t sh = 7;
  EXPECT_FALSE(db::ReadPrefDataSource(s, L"big", sh));
  EXPECT_EQ(sh, 0);
  EXPECT_TRUE(db::ReadPrefDataSource(s, L"plus", sh));
  EXPECT_EQ(sh, 12);
  bool b = false;
  EXPECT_FALSE(db::ReadPrefDataSource(s, L"T", b));
  EXPECT_FALSE(db::ReadPrefDataSource(s, L"yes", b));
  EXPECT_TRUE(db::ReadPrefDataSource(s, L"t", b));
  EXPECT_TRUE(b);
  std::wstring w = L"x";
  EXPECT_TRUE(db::ReadPrefDataSource(s, L"w", w));
  EXPECT_EQ(w, L"");
  EXPECT_FALSE(db::ReadPrefDataSource(s, L"missing", w));

  db::WritePrefDataSource<uint32_t>(s, L"u", 4294967295u);
  db::WritePrefDataSource<float>(s, L"f", 1234567.0f);
  uint32_t u = 0;
  EXPECT_TRUE(db::ReadPrefDataSource(s, L"u", u));
  EXPECT_EQ(u, 4294967295u);
  EXPECT_EQ(s.GetFile()->ReadString(Qrn::PrefEntryPath(L"u")), L"-1");
  EXPECT_EQ(s.GetFile()->ReadString(Qrn::PrefEntryPath(L"f")), L"1.23457e+06");

  TVXStringUTF8 name(std::wstring(L"\u00e9t\u00e9"));
  db::WritePrefDataSource(s, L"utf", name);
  TVXStringUTF8 back;
  EXPECT_TRUE(db::ReadPrefDataSource(s, L"utf", back));
  EXPECT_TRUE(back == name);
}

TEST_F(Serializer, ResolvingTheDefaultPath) {
  // The preferences item holds the file: its reference gives the path.
  bwtest::WriteFileBytes(prefs, "<preferences/>");
  contents.itemHoldsFile = true;
  contents.folderText = "/nowhere/";
  std::wstring p;
  db::ResolvePreferencesFilePath(p);
  EXPECT_EQ(p, prefs.wstring());

  // Not there yet: the contents folder, with a separator even when the
  // folder text lacks one. (Contents answer anew when they are installed
  // again, as a workspace switch does.)
  contents.itemHoldsFile = false;
  contents.folderText = dir.string();
  db::SetPreferencesContents(&contents);
  p.clear();
  db::ResolvePreferencesFilePath(p);
  EXPECT_EQ(p, prefs.wstring());

  // No folder at all: the user's configuration folder.
  contents.folderText.clear();
  p.clear();
  db::ResolvePreferencesFilePath(p);
  EXPECT_EQ(
      p, fs::path(std::string(getenv("XDG_CONFIG_HOME")) + "/brushwerk/UserPrefs.xml").wstring());

  p = L"/other/file.xml";
  db::ResolvePreferencesFilePath(p);
  EXPECT_EQ(p, L"/other/file.xml");
}

TEST_F(Serializer, TheDefaultPathIsKeptWhileTheInstallAndTheFileLast) {
  bwtest::WriteFileBytes(prefs, "<preferences/>");
  contents.itemHoldsFile = true;
  int asked = 0;
  struct Counting : FakeContents {
    int* asked = nullptr;
    int16_t OpenPreferencesFile(const TVXStringUTF8& name) override {
      ++*asked;
      return FakeContents::OpenPreferencesFile(name);
    }
  } counting;
  counting.asked = &asked;
  counting.folder = dir;
  counting.itemHoldsFile = true;
  counting.folderText = dir.string() + "/";
  db::SetPreferencesContents(&counting);
  for (int i = 0; i < 3; ++i) {
    std::wstring p;
    db::ResolvePreferencesFilePath(p);
    EXPECT_EQ(p, prefs.wstring());
  }
  EXPECT_EQ(asked, 1);

  // Another home: the new install's file.
  const fs::path other = fs::canonical(bwtest::FreshDir("prefs-other"));
  bwtest::WriteFileBytes(other / "UserPrefs.xml", "<preferences/>");
  counting.folder = other;
  counting.folderText = other.string() + "/";
  db::SetPreferencesContents(&counting);
  std::wstring p;
  db::ResolvePreferencesFilePath(p);
  EXPECT_EQ(p, (other / "UserPrefs.xml").wstring());
  EXPECT_EQ(asked, 2);

  // The file went: the item is asked again (it may copy a default back).
  fs::remove(other / "UserPrefs.xml");
  counting.itemHoldsFile = false;
  counting.folderText = dir.string() + "/";
  p.clear();
  db::ResolvePreferencesFilePath(p);
  EXPECT_EQ(p, prefs.wstring());
  EXPECT_EQ(asked, 3);
  db::SetPreferencesContents(&contents);
}

TEST_F(Serializer, ABatchLooksForTheFileOnceAndNoticesADeletionAfterIt) {
  bwtest::WriteFileBytes(prefs, "<preferences/>");
  contents.itemHoldsFile = true;
  const auto resolve = [] {
    std::wstring p;
    db::ResolvePreferencesFilePath(p);
    return p;
  };
  EXPECT_EQ(resolve(), prefs.wstring());
  EXPECT_EQ(contents.openQuestions, 1);

  fs::remove(prefs);
  {
    const db::PreferenceLookupBatch batch;
    EXPECT_EQ(resolve(), prefs.wstring());
    EXPECT_EQ(contents.openQuestions, 2) << "gone before the batch: its first look-up asks";
    bwtest::WriteFileBytes(prefs, "<preferences/>");  // as the item copies it back
    EXPECT_EQ(resolve(), prefs.wstring());
    EXPECT_EQ(resolve(), prefs.wstring());
    EXPECT_EQ(contents.openQuestions, 3);
    fs::remove(prefs);
    {
      const db::PreferenceLookupBatch inner;
      EXPECT_EQ(resolve(), prefs.wstring());
    }
    EXPECT_EQ(resolve(), prefs.wstring());
    EXPECT_EQ(contents.openQuestions, 3) << "found once in the batch, not looked for again";
  }
  EXPECT_EQ(resolve(), prefs.wstring());
  EXPECT_EQ(contents.openQuestions, 4) << "the first look-up after the batch notices the deletion";

  bwtest::WriteFileBytes(prefs, "<preferences/>");
  EXPECT_EQ(resolve(), prefs.wstring());
  EXPECT_EQ(contents.openQuestions, 5);
  {
    const db::PreferenceLookupBatch batch;
    EXPECT_EQ(resolve(), prefs.wstring());
    db::SetPreferencesContents(&contents);
    EXPECT_EQ(resolve(), prefs.wstring());
    EXPECT_EQ(contents.openQuestions, 6) << "a new install is noticed inside the batch";
  }
}

TEST(SerializerDefaults, WithoutContentsManagerTheConfigFolderFollowsTheEnvironment) {
  db::SetPreferencesContents(nullptr);
  const char* was = getenv("XDG_CONFIG_HOME");
  const std::string saved = was != nullptr ? was : "";
  const fs::path config = fs::canonical(bwtest::FreshDir("prefs-config"));
  fs::create_directories(config / "brushwerk");
  bwtest::WriteFileBytes(config / "brushwerk" / "UserPrefs.xml", "<preferences/>");
  std::wstring first;
  db::ResolvePreferencesFilePath(first);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  std::wstring second;
  db::ResolvePreferencesFilePath(second);
  setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  EXPECT_EQ(second, (config / "brushwerk" / "UserPrefs.xml").wstring());
  EXPECT_NE(first, second);
}

TEST(SerializerDefaults, WithoutContentsManagerTheConfigFolderHoldsTheFile) {
  db::SetPreferencesContents(nullptr);
  std::wstring p;
  db::ResolvePreferencesFilePath(p);
  EXPECT_EQ(
      p, fs::path(std::string(getenv("XDG_CONFIG_HOME")) + "/brushwerk/UserPrefs.xml").wstring());
  EXPECT_TRUE(db::PreferencesFileAvailable());
}

TEST_F(Serializer, AvailabilityIsAskedUntilItIsGranted) {
  EXPECT_FALSE(db::PreferencesFileAvailable());
  EXPECT_FALSE(db::PreferencesFileAvailable());
  EXPECT_EQ(contents.usableQuestions, 2);
  contents.usable = true;
  EXPECT_TRUE(db::PreferencesFileAvailable());
  contents.usable = false;
  EXPECT_TRUE(db::PreferencesFileAvailable());
  EXPECT_EQ(contents.usableQuestions, 3);
}

TEST_F(Serializer, UntouchedFilesAreRewrittenWithTheSameContent) {
  const std::string original =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences>\n"
      "    <datasource name=\"a\">1</datasource>\n    <!-- note -->\n</preferences>\n";
  bwtest::WriteFileBytes(prefs, original);
  Default();
  db::DeleteAllPreferenceFiles();
  EXPECT_EQ(bwtest::ReadFileBytes(prefs), original);

  fs::remove(prefs);
  Default();
  db::DeleteAllPreferenceFiles();
  EXPECT_EQ(bwtest::ReadFileBytes(prefs), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
}

TEST_F(Serializer, AFailedSaveIsReportedAndLeavesTheDisk) {
  std::wstring path = (dir / "missing-folder" / "P.xml").wstring();
  db::DataSourceSerializer& s = db::GetDataSourceSerializer(path);
  db::WritePrefDataSource<bool>(s, L"x", true);
  EXPECT_FALSE(s.Save());
  EXPECT_FALSE(fs::exists(dir / "missing-folder"));
}

TEST_F(Serializer, AnUnreadableFileIsKeptAside) {
  const std::string broken =
      "<preferences><datasource name=\"a\">1</datasource><datasource name=\"b\">2</datas";
  bwtest::WriteFileBytes(prefs, broken);
  db::DataSourceSerializer& s = Default();
  bool a = false;
  EXPECT_TRUE(db::ReadPrefDataSource(s, L"a", a)) << "what the parser kept still reads";
  db::WritePrefDataSource<bool>(s, L"c", true);
  db::DeleteAllPreferenceFiles();
  EXPECT_EQ(bwtest::ReadFileBytes(dir / "UserPrefs.xml.damaged"), broken);
  pugi::xml_document d;
  ASSERT_TRUE(d.load_file(prefs.c_str()));
  EXPECT_STREQ(d.child("preferences").find_child_by_attribute("name", "c").text().get(), "1");

  // A second broken file does not replace the first one kept.
  bwtest::WriteFileBytes(prefs, broken);
  Default();
  db::DeleteAllPreferenceFiles();
  EXPECT_EQ(bwtest::ReadFileBytes(dir / "UserPrefs.xml.damaged-1"), broken);

  // A plain-text file is as unreadable as a broken one: it is kept too.
  const std::string text =
      bwtest::ReadFileBytes(bwtest::Fixture("bad/prefs/xmlfile_plain_text.xml"));
  bwtest::WriteFileBytes(prefs, text);
  db::WritePrefDataSource<bool>(Default(), L"c", true);
  db::DeleteAllPreferenceFiles();
  EXPECT_EQ(bwtest::ReadFileBytes(dir / "UserPrefs.xml.damaged-2"), text);
}

// The preference files of tests/fixtures/bad/prefs/, damaged in their
// encoding: the file counts as unreadable (the load names the byte), what
// can be read still reads, and the save keeps the original aside before it
// writes a sound file; nothing is lost.
TEST_F(Serializer, BrokenEncodingsAreKeptAside) {
  const struct {
    const char* file;
    bool damaged;
    const wchar_t* paper;  // the damaged value as it now reads
  } cases[] = {
      {"good.xml", false, L"Rough \u00e9"},
      {"invalid_utf8_byte.xml", true, L"Rough \ufffd"},
      {"truncated_sequence.xml", true, L"Euro \ufffd\ufffd"},
      {"overlong_slash.xml", true, L"a\ufffd\ufffdb"},
      {"latin1_declared_utf8.xml", true, L"Rough \ufffd"},
      {"utf16_odd_length.xml", true, L"x"},
      {"nul_in_text.xml", true, L"a\ufffdb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string original =
        bwtest::ReadFileBytes(bwtest::Fixture(std::string("bad/prefs/") + c.file));
    ASSERT_FALSE(original.empty());
    fs::remove(dir / "UserPrefs.xml.damaged");
    bwtest::WriteFileBytes(prefs, original);
    {
      Qrn::XmlFile x(prefs.wstring());
      EXPECT_EQ(x.LoadFailed(), c.damaged) << x.LoadError();
      if (c.damaged) {
        EXPECT_NE(x.LoadError().find("byte"), std::string::npos) << x.LoadError();
      }
    }
    db::DataSourceSerializer& s = Default();
    int32_t size = 0;
    EXPECT_TRUE(db::ReadPrefDataSource(s, L"brush-size", size));
    EXPECT_EQ(size, 12);
    std::wstring paper;
    EXPECT_TRUE(db::ReadPrefDataSource(s, L"paper", paper));
    EXPECT_EQ(paper, c.paper);
    db::WritePrefDataSource<bool>(s, L"added", true);
    db::DeleteAllPreferenceFiles();
    EXPECT_EQ(fs::exists(dir / "UserPrefs.xml.damaged"), c.damaged);
    if (c.damaged) {
      EXPECT_EQ(bwtest::ReadFileBytes(dir / "UserPrefs.xml.damaged"), original);
    }
    // What was written back reads as a sound file.
    Qrn::XmlFile again(prefs.wstring());
    EXPECT_FALSE(again.LoadFailed()) << again.LoadError();
    db::reset_preference_store_for_tests();
  }
}

struct Counter {
  static int made;
  static int destroyed;
  Counter() { ++made; }
  ~Counter() { ++destroyed; }
};
int Counter::made = 0;
int Counter::destroyed = 0;

struct Other {
  static int made;
  Other() { ++made; }
};
int Other::made = 0;

TEST(GeneralInitializers, RegisteredOnConstructionRunInOrderAndLeaveWhenDestroyed) {
  db::reset_general_initializers_for_tests();
  Counter::made = Counter::destroyed = 0;
  db::FireUpOnes<Counter> first;
  {
    db::FireUpOnes<Counter> second;
    ASSERT_EQ(db::GetGeneralInitializers(),
              (std::vector<db::GeneralInitializer*>{&first, &second}));
    db::RunGeneralInitializers();
    EXPECT_EQ(Counter::made, 2);
    EXPECT_EQ(Counter::destroyed, 2) << "each object lives only during its run";
  }
  // The one that went is not called again (it would be a dangling pointer).
  EXPECT_EQ(db::GetGeneralInitializers(), (std::vector<db::GeneralInitializer*>{&first}));
  db::RunGeneralInitializers();
  EXPECT_EQ(Counter::made, 3);
}

TEST(GeneralInitializers, AnInstallMakesOneInitialiserPerTypeUntilTheReset) {
  db::reset_general_initializers_for_tests();
  Counter::made = Other::made = 0;
  db::GeneralInitializer& once = db::InstallFireUpOnes<Counter>();
  EXPECT_EQ(&db::InstallFireUpOnes<Counter>(), &once) << "a second install adds nothing";
  db::InstallFireUpOnes<Other>();
  ASSERT_EQ(db::GetGeneralInitializers().size(), 2u);
  db::RunGeneralInitializers();
  EXPECT_EQ(Counter::made, 1);
  EXPECT_EQ(Other::made, 1);
  db::reset_general_initializers_for_tests();
  EXPECT_TRUE(db::GetGeneralInitializers().empty());
  db::RunGeneralInitializers();
  EXPECT_EQ(Counter::made, 1);
}

// Registers a further initialiser from inside its own run, as a data object
// that installs what it needs might.
struct Registering {
  static std::unique_ptr<db::FireUpOnes<Counter>> later;
  Registering() {
    if (!later) later = std::make_unique<db::FireUpOnes<Counter>>();
  }
};
std::unique_ptr<db::FireUpOnes<Counter>> Registering::later;

TEST(GeneralInitializers, OneRegisteredDuringARunWaitsForTheNextRun) {
  db::reset_general_initializers_for_tests();
  Counter::made = 0;
  db::FireUpOnes<Registering> registering;
  db::RunGeneralInitializers();
  EXPECT_EQ(Counter::made, 0);
  ASSERT_EQ(db::GetGeneralInitializers().size(), 2u);
  db::RunGeneralInitializers();
  EXPECT_EQ(Counter::made, 1);
  Registering::later.reset();
  EXPECT_EQ(db::GetGeneralInitializers().size(), 1u);
}

}  // namespace
