// String preferences: made on first use, quiet when nothing changes, and
// written when released so that the next use reads the text back.
#include "app/databinding/StringPreferences.h"

#include <gtest/gtest.h>

#include <string>

#include "app/databinding/DataListener.h"
#include "app/databinding/DataSourceRegistry.h"
#include "support/temp_preferences.h"
#include "support/test_env.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace string_preferences_test {
namespace {

class CountingListener : public db::IDataListener {
 public:
  int calls = 0;
  void OnDataChanged(db::IDataSource*) override { ++calls; }
};

class StringPreferences : public ::testing::Test {
 protected:
  StringPreferences() : prefs_("string-prefs") {}
  ~StringPreferences() override { db::ReleaseStringPreferences(); }
  bwtest::TempPreferences prefs_;
  db::StringPreference grads_{"UserLibraries/grad_file", TVXStringUTF8("Grads.grd")};
};

TEST_F(StringPreferences, TheFirstUseMakesTheSourceWithTheDefault) {
  EXPECT_EQ(grads_.Source(), nullptr);
  EXPECT_EQ(db::GetStringPreference(grads_), TVXStringUTF8("Grads.grd"));
  ASSERT_NE(grads_.Source(), nullptr);
  EXPECT_EQ(db::GetDataSourceCollection()->Find("Brushwerk/Preferences/UserLibraries/grad_file"),
            grads_.Source());
}

TEST_F(StringPreferences, OnlyAChangedTextIsAnnounced) {
  CountingListener listener;
  db::GetStringPreferenceSource(grads_).AddListener(&listener, false);
  db::SetStringPreference(grads_, TVXStringUTF8("Grads.grd"));
  EXPECT_EQ(listener.calls, 0);
  db::SetStringPreference(grads_, TVXStringUTF8("grads.grd"));
  EXPECT_EQ(listener.calls, 1);
  db::GetStringPreferenceSource(grads_).RemoveListener(&listener);
}

TEST_F(StringPreferences, AReleasedTextIsReadBackFromThePreferences) {
  db::SetStringPreference(grads_, TVXStringUTF8("/lib/Mine.grd"));
  db::ReleaseStringPreferences();
  EXPECT_EQ(grads_.Source(), nullptr);
  EXPECT_EQ(db::GetStringPreference(grads_), TVXStringUTF8("/lib/Mine.grd"));
  // And it reaches the disk with the next save.
  prefs_.Restart();
  db::ReleaseStringPreferences();
  EXPECT_NE(prefs_.FileText().find("/lib/Mine.grd"), std::string::npos);
}

TEST_F(StringPreferences, FileExistsForFilesAndFoldersOnly) {
  const auto folder = bwtest::FreshDir("libraries");
  bwtest::WriteFileBytes(folder / "a.grd", "x");
  struct Case {
    std::string text;
    bool exists;
  };
  const Case cases[] = {{"", false},
                        {folder.string(), true},
                        {(folder / "a.grd").string(), true},
                        {(folder / "missing.grd").string(), false}};
  for (const Case& c : cases) {
    TVXStringUTF8 text;
    text.SetUTF8(c.text.c_str());
    db::SetStringPreference(grads_, text);
    EXPECT_EQ(db::StringPreferenceFileExists(grads_), c.exists) << c.text;
  }
}

// The program's records, reached by name through the front end.
class ProgramStringPreferences : public StringPreferences {
 protected:
  ProgramStringPreferences() {
    db::SetStringPreferenceContentNames([](int kind) {
      TVXStringUTF8 name;
      name.SetUTF8(("content " + std::to_string(kind)).c_str());
      return name;
    });
    db::DeclareProgramStringPreferences();
  }
  ~ProgramStringPreferences() override { db::reset_string_preferences_for_tests(); }
};

TEST_F(ProgramStringPreferences, RecordsStartWithTheirDeclaredDefaults) {
  struct Case {
    const char* name;
    const char* fallback;
  };
  const Case cases[] = {{"color_set_file", "content 14"},    {"brush_file", "content 16"},
                        {"grain_file", "content 7"},         {"frisket_file", "content 3"},
                        {"portfolio_file", "content 9"},     {"UserLibraries/look_file", ""},
                        {"UserLibraries/sel_port_file", ""}, {"specific_temp_file_volume", ""}};
  for (const Case& c : cases) {
    ASSERT_NE(db::FindStringPreference(c.name), nullptr) << c.name;
    EXPECT_EQ(db::GetStringPreference(std::string(c.name)).UTF8String(), c.fallback) << c.name;
  }
}

TEST_F(ProgramStringPreferences, TheFrontEndStoresUnderTheRecordsName) {
  db::SetStringPreference(std::string("brush_file"), TVXStringUTF8("Oils"));
  db::SetStringPreference(std::string("no_record_here"), TVXStringUTF8("bare"));
  prefs_.Restart();
  const std::string text = prefs_.FileText();
  EXPECT_NE(text.find("Brushwerk/Preferences/brush_file"), std::string::npos);
  EXPECT_EQ(db::GetStringPreference(std::string("brush_file")), TVXStringUTF8("Oils"));
  EXPECT_EQ(db::GetStringPreference(std::string("no_record_here")), TVXStringUTF8("bare"));
}

TEST_F(ProgramStringPreferences, ATextStoredUnderTheBareNameIsKept) {
  // Preferences written before the records existed hold the bare key.
  db::ReleaseStringPreferences();
  db::SetStringPreferenceContentNames(nullptr);
  db::StringPreference* record = db::FindStringPreference("grain_file");
  ASSERT_NE(record, nullptr);
  db::DataSourcePreferences<TVXStringUTF8>::Write(L"grain_file", TVXStringUTF8("Mine.pap"));
  EXPECT_EQ(db::GetStringPreference(*record), TVXStringUTF8("Mine.pap"));
  // Once stored under its own name, that text wins.
  db::SetStringPreference(*record, TVXStringUTF8("Other.pap"));
  db::ReleaseStringPreferences();
  EXPECT_EQ(db::GetStringPreference(*record), TVXStringUTF8("Other.pap"));
}

}  // namespace
}  // namespace string_preferences_test
