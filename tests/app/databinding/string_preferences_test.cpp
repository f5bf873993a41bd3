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

}  // namespace
}  // namespace string_preferences_test
