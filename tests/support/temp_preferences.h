// Preferences in a folder of the test's own. PreferencesFolder is only the
// always-usable preferences item over `folder` (the test installs it);
// TempPreferences installs one, loads the data sources as at start-up, and
// Restart() quits (every file reaches the disk) and loads again.
#pragma once

#include <filesystem>
#include <string>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/PreferencesContents.h"
#include "support/test_env.h"

namespace bwtest {

struct PreferencesFolder : Quarn::Brushwerk::DataBinding::IPreferencesContents {
  std::filesystem::path folder;
  TVXStringUTF8 GetPreferencesFileName() override { return TVXStringUTF8("UserPrefs.xml"); }
  int16_t OpenPreferencesFile(const TVXStringUTF8&) override { return -43; }
  int16_t MakePreferencesFileRef(const TVXStringUTF8& name, FSRef& out) override {
    TVXStringUTF8 p = Path();
    p += name;
    return PathToFSRef(p, &out, nullptr);
  }
  TVXStringUTF8 GetContentsFolderPath() override { return Path(); }
  bool IsPreferencesItemUsable() override { return true; }
  TVXStringUTF8 Path() const {
    TVXStringUTF8 p;
    p.SetUTF8((folder.string() + "/").c_str());
    return p;
  }
};

class TempPreferences : public Quarn::Brushwerk::DataBinding::IPreferencesContents {
 public:
  explicit TempPreferences(const std::string& name)
      : folder_(std::filesystem::canonical(bwtest::FreshDir(name))) {
    Quarn::Brushwerk::DataBinding::SetPreferencesContents(this);
    Load();
  }
  ~TempPreferences() override {
    Quarn::Brushwerk::DataBinding::reset_preference_store_for_tests();
    Quarn::Brushwerk::DataBinding::SetPreferencesContents(nullptr);
  }
  TempPreferences(const TempPreferences&) = delete;
  TempPreferences& operator=(const TempPreferences&) = delete;

  TVXStringUTF8 GetPreferencesFileName() override { return TVXStringUTF8("UserPrefs.xml"); }
  int16_t OpenPreferencesFile(const TVXStringUTF8&) override { return -43; }
  int16_t MakePreferencesFileRef(const TVXStringUTF8& name, FSRef& out) override {
    TVXStringUTF8 p = Folder();
    p += name;
    return PathToFSRef(p, &out, nullptr);
  }
  TVXStringUTF8 GetContentsFolderPath() override { return Folder(); }
  bool IsPreferencesItemUsable() override { return true; }

  // The preferences file as it is on disk now.
  std::string FileText() const { return bwtest::ReadFileBytes(folder_ / "UserPrefs.xml"); }

  void Restart() {
    namespace db = Quarn::Brushwerk::DataBinding;
    db::DestroyDataSourceCollection(db::GetDataSourceCollection());
    Load();
  }

 private:
  static void Load() {
    namespace db = Quarn::Brushwerk::DataBinding;
    db::LoadAllDataSources(db::GetDataSourceCollection());
  }
  TVXStringUTF8 Folder() const {
    TVXStringUTF8 p;
    p.SetUTF8((folder_.string() + "/").c_str());
    return p;
  }

  std::filesystem::path folder_;
};

}  // namespace bwtest
