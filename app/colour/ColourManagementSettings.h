// The colour-management settings: which engine matches colours, the
// rendering intent, the default RGB and CMYK profiles, the policies for
// documents whose profile is missing or differs, and whether to ask then.
//
// They are eleven persistent data sources (the engine list excepted) that
// live only while a settings object (CMSettingsDialogData) exists: while the
// "CM Settings Dialog" is up, or for a moment when a reader needs them.
// Between such moments the values are in the preferences file, and every
// getter below reads them by key when it is called, never from a cache.
//
// The engines and the installed profiles come from the colour-management
// service (CMSManager), which installs itself; without one the three lists
// stay as stored and the engine and profile names resolve to nothing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/ListDataSource.h"
#include "platform/os/colour_profiles.h"
#include "platform/os/seams.h"

// The data-source names the layout binds to.
inline constexpr char kCMIntentSetting[] = "Dialog-CMSettings-Intent";
inline constexpr char kCMEngineListSetting[] = "Dialog-CMSettings-Engine";
inline constexpr char kCMEngineSetting[] = "Dialog-CMSettings-Engine-Selected";
inline constexpr char kCMRGBListSetting[] = "Dialog-CMSettings-DefaultRGB";
inline constexpr char kCMRGBSetting[] = "Dialog-CMSettings-DefaultRGB-Selected";
inline constexpr char kCMCMYKListSetting[] = "Dialog-CMSettings-DefaultCMYK";
inline constexpr char kCMCMYKSetting[] = "Dialog-CMSettings-DefaultCMYK-Selected";
inline constexpr char kCMRGBPolicySetting[] = "Dialog-CMSettings-RGBPolicy";
inline constexpr char kCMCMYKPolicySetting[] = "Dialog-CMSettings-CMYKPolicy";
inline constexpr char kCMMismatchSetting[] = "Dialog-CMSettings-MismatchProfile";
inline constexpr char kCMMissingSetting[] = "Dialog-CMSettings-MissingProfile";
inline constexpr char kCMSettingsDialogLayout[] = "CM Settings Dialog";
// The menus' entry point that opens the dialog.
inline constexpr char kShowCMSettingsEntry[] = "ShowCMSettingsDialog";

// What the settings need of the colour-management service. The service owns
// its maps for the whole run; the maps are ordered by key (plain code-unit
// order), so the lists follow the profiles' paths, not their names.
class CMSManager {
 public:
  using EngineMap = std::map<uint32_t, std::wstring>;       // signature -> name
  using ProfileMap = std::map<std::wstring, std::wstring>;  // file path -> name
  virtual ~CMSManager() = default;
  virtual const EngineMap& GetEngines() const = 0;
  virtual const ProfileMap& GetRGBProfiles() const = 0;
  virtual const ProfileMap& GetCMYKProfiles() const = 0;
  // The monitor and printer profiles (proofing offers them).
  virtual const ProfileMap& GetOutputProfiles() const {
    static const ProfileMap none;
    return none;
  }
  // The first-run values of the three selections.
  virtual std::wstring GetDefaultEngineName() const = 0;
  virtual std::wstring GetInitialRGBProfileName() const = 0;
  virtual std::wstring GetInitialCMYKProfileName() const = 0;
};

// A colour-management setting's value: the live source while a settings
// object holds it, else what the preferences store, else `initial`.
// Reading never writes anything back.
template <typename T>
T read_cm_setting(const char* key, const T& initial) {
  namespace db = Quarn::Brushwerk::DataBinding;
  if (db::DataSourceRegistry* registry = db::ExistingDataSourceCollection())
    if (auto* live = dynamic_cast<db::TypedDataSource<T>*>(registry->Find(key)))
      return live->GetValue();
  T stored = initial;
  if (db::DataSourcePreferences<T>::Read(UTF8ToWString(key), stored)) return stored;
  return initial;
}

// Owner: colourmanagement, the core above the settings, which keeps the one
// service for the run. Null: no service, and every caller goes on without
// it (the lists stay as stored).
struct ColourManagementServiceTable {
  CMSManager* (*manager)() = nullptr;
};
BW_SEAM_TABLE(ColourManagementServiceTable, manager)

// The service, or null without one. (A pointer, where the service's own
// getter gives a reference, for the run without a service.)
CMSManager* GetCMSManager();
// Tests put a service of their own in its place (not owned); null removes it.
void set_cms_manager_for_tests(CMSManager* manager);

// The path (key) of the first entry whose name is exactly `name`; empty
// when there is none.
std::wstring FindProfilePathByName(const std::map<std::wstring, std::wstring>& profiles,
                                   const std::wstring& name);

// The one rule every colour-management list is filled by: the map's values,
// in key order, become the list (which notifies only when it differs); when
// the list is not empty and none of its names is the selection, the
// selection becomes the first name. Otherwise the selection stays.
template <typename Key>
void FillProfileList(const std::map<Key, std::wstring>& entries,
                     Quarn::Brushwerk::DataBinding::DataSource<std::vector<std::wstring>>& list,
                     Quarn::Brushwerk::DataBinding::DataSource<std::wstring>& selection) {
  std::vector<std::wstring> names;
  names.reserve(entries.size());
  bool selected = false;
  for (const auto& entry : entries) {
    names.push_back(entry.second);
    if (entry.second == selection.GetValue()) selected = true;
  }
  list.SetValue(names);
  if (!names.empty() && !selected) selection.SetValue(names.front());
}

// The settings object: the eleven sources, in this order, with the three
// lists filled from the service. Destroying it stores the persistent ones
// (the lists as "listElement" children).
class CMSettingsDialogData {
 public:
  template <typename T>
  using DataSource = Quarn::Brushwerk::DataBinding::DataSource<T>;
  using NameList = std::vector<std::wstring>;

  CMSettingsDialogData();
  CMSettingsDialogData(const CMSettingsDialogData&) = delete;
  CMSettingsDialogData& operator=(const CMSettingsDialogData&) = delete;

  DataSource<int16_t> intent;  // as the dialog numbers it
  DataSource<NameList> engines;
  DataSource<std::wstring> engine;
  DataSource<NameList> rgbProfiles;
  DataSource<std::wstring> rgbProfile;
  DataSource<NameList> cmykProfiles;
  DataSource<std::wstring> cmykProfile;
  DataSource<int16_t> rgbPolicy;
  DataSource<int16_t> cmykPolicy;
  DataSource<bool> askOnMismatch;
  DataSource<bool> askOnMissing;
};

// Runs the dialog. With OK, and when the engine, the intent or the default
// RGB profile changed, every open document derives its colour management
// again. True when the dialog ended with OK; false when cancelled or when
// the layout could not be loaded (nothing shown then).
bool ShowCMSettingsDialog();

// The selected engine's signature; none when no engine has the stored name.
std::optional<uint32_t> GetSelectedCMEngine();
// The stored intent as the transforms number it: the dialog's 1 and 2 are
// swapped, any other value passes on (its low byte).
uint8_t GetSelectedRenderingIntent();
// An intent as the dialogs number it as the transforms do: 1 and 2 are
// swapped, any other value passes on (its low byte).
uint8_t ToICCRenderingIntent(int16_t dialog_intent);
uint8_t get_rgb_policy();
uint8_t get_cmyk_policy();
bool ask_on_missing_profile();
bool ask_on_mismatched_profile();
// The same four settings by the names the document's colour state uses.
inline uint8_t GetRGBPolicy() {
  return get_rgb_policy();
}
inline uint8_t GetCMYKPolicy() {
  return get_cmyk_policy();
}
inline bool GetAskOnMissingProfile() {
  return ask_on_missing_profile();
}
inline bool GetAskOnProfileMismatch() {
  return ask_on_mismatched_profile();
}
// The file path of the stored default profile among the installed ones;
// empty when none of them has that name.
std::wstring get_default_rgb_profile_name();
std::wstring get_default_cmyk_profile_name();

// The shared default RGB profile: made closed on first use and kept for the
// run; every GetDefaultRGBProfile opens it anew when the setting names
// another file. It stays closed while the default is not installed or its
// file does not read as a profile.
class DefaultRGBProfile {
 public:
  const std::wstring& Path() const { return path_; }
  bool IsOpen() const { return profile_ != nullptr; }
  // Null while closed.
  const bw::platform::ColourProfile* Profile() const { return profile_.get(); }

 private:
  friend DefaultRGBProfile& GetDefaultRGBProfile();
  void Open(const std::wstring& path);
  std::wstring path_;
  std::unique_ptr<bw::platform::ColourProfile> profile_;
};
DefaultRGBProfile& GetDefaultRGBProfile();

// Tells every open document, in the order their windows opened, that its
// colour management must be derived again (colour_display_changed).
void notify_documents_cm_changed();

// The path of the colour-management content folder (content item 20) in
// the bundle's resources, ending in "/"; empty when it cannot be found.
std::wstring cm_content_folder_path();

void register_colour_management_settings();
void reset_colour_management_settings_for_tests();
