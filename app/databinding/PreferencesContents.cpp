#include "app/databinding/PreferencesContents.h"

#include <unistd.h>

#include "platform/os/paths.h"

namespace Quarn::Brushwerk::DataBinding {

namespace {

// The user's configuration folder holds the file.
class ConfigFolderContents final : public IPreferencesContents {
 public:
  TVXStringUTF8 GetPreferencesFileName() override { return TVXStringUTF8("UserPrefs.xml"); }

  int16_t OpenPreferencesFile(const TVXStringUTF8& name) override {
    FSRef ref;
    return MakePreferencesFileRef(name, ref);
  }

  int16_t MakePreferencesFileRef(const TVXStringUTF8& name, FSRef& out) override {
    TVXStringUTF8 path = GetContentsFolderPath();
    path += name;
    return PathToFSRef(path, &out, nullptr);
  }

  TVXStringUTF8 GetContentsFolderPath() override { return DefaultPreferencesFolderPath(); }

  bool IsPreferencesItemUsable() override {
    const std::string folder = bw::platform::UserConfigDir();
    return bw::platform::MakeDirs(folder) && access(folder.c_str(), W_OK) == 0;
  }
};

IPreferencesContents*& Installed() {
  static IPreferencesContents* contents = nullptr;
  return contents;
}

uint32_t& InstallCount() {
  static uint32_t count = 0;
  return count;
}

}  // namespace

TVXStringUTF8 DefaultPreferencesFolderPath() {
  TVXStringUTF8 path;
  path.SetUTF8((bw::platform::UserConfigDir() + "/").c_str());
  return path;
}

void SetPreferencesContents(IPreferencesContents* contents) {
  Installed() = contents;
  if (++InstallCount() == 0) InstallCount() = 1;
}

uint32_t InstalledPreferencesContentsGeneration() {
  return Installed() != nullptr ? InstallCount() : 0;
}

IPreferencesContents& GetPreferencesContents() {
  // Never destroyed: data sources kept in other process-wide records save
  // themselves through it while the process exits.
  static ConfigFolderContents& fallback = *new ConfigFolderContents;
  IPreferencesContents* c = Installed();
  return c != nullptr ? *c : fallback;
}

}  // namespace Quarn::Brushwerk::DataBinding
