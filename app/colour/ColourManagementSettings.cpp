#include "app/colour/ColourManagementSettings.h"

#include <memory>

#include "app/databinding/DataSourceRegistry.h"
#include "app/document/model/DocumentColour.h"
#include "app/document/view/EditArea.h"
#include "app/framework/widgets/Button.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/ContentFolders.h"
#include "app/windows/Dialog.h"
#include "foundation/TextEncoding.h"
#include "platform/os/bundle.h"

namespace colour_management_settings_detail {

namespace db = Quarn::Brushwerk::DataBinding;

CMSManager*& installed_manager() {
  static CMSManager* manager = nullptr;
  return manager;
}

std::unique_ptr<DefaultRGBProfile>& default_rgb_profile() {
  static std::unique_ptr<DefaultRGBProfile> profile;
  return profile;
}

std::wstring manager_name(std::wstring (CMSManager::*name)() const) {
  const CMSManager* manager = GetCMSManager();
  return manager != nullptr ? (manager->*name)() : std::wstring();
}

template <typename T>
T read_setting(const char* key, const T& initial) {
  return read_cm_setting<T>(key, initial);
}

std::wstring selected_engine_name() {
  return read_setting<std::wstring>(kCMEngineSetting,
                                    manager_name(&CMSManager::GetDefaultEngineName));
}
std::wstring selected_rgb_name() {
  return read_setting<std::wstring>(kCMRGBSetting,
                                    manager_name(&CMSManager::GetInitialRGBProfileName));
}
std::wstring selected_cmyk_name() {
  return read_setting<std::wstring>(kCMCMYKSetting,
                                    manager_name(&CMSManager::GetInitialCMYKProfileName));
}

}  // namespace colour_management_settings_detail

namespace cmsd = colour_management_settings_detail;

CMSManager* GetCMSManager() {
  if (CMSManager* test_manager = cmsd::installed_manager()) return test_manager;
  const auto& service = bw::seams::current<ColourManagementServiceTable>();
  return service.manager != nullptr ? service.manager() : nullptr;
}

void set_cms_manager_for_tests(CMSManager* manager) {
  cmsd::installed_manager() = manager;
}

std::wstring FindProfilePathByName(const std::map<std::wstring, std::wstring>& profiles,
                                   const std::wstring& name) {
  for (const auto& [path, profile_name] : profiles)
    if (profile_name == name) return path;
  return {};
}

CMSettingsDialogData::CMSettingsDialogData()
    : intent(kCMIntentSetting, 0, true),
      engines(kCMEngineListSetting, {}, false),
      engine(kCMEngineSetting, cmsd::manager_name(&CMSManager::GetDefaultEngineName), true),
      rgbProfiles(kCMRGBListSetting, {}, true),
      rgbProfile(kCMRGBSetting, cmsd::manager_name(&CMSManager::GetInitialRGBProfileName), true),
      cmykProfiles(kCMCMYKListSetting, {}, true),
      cmykProfile(kCMCMYKSetting, cmsd::manager_name(&CMSManager::GetInitialCMYKProfileName), true),
      rgbPolicy(kCMRGBPolicySetting, 0, true),
      cmykPolicy(kCMCMYKPolicySetting, 0, true),
      askOnMismatch(kCMMismatchSetting, false, true),
      askOnMissing(kCMMissingSetting, false, true) {
  const CMSManager* manager = GetCMSManager();
  if (manager == nullptr) return;
  FillProfileList(manager->GetEngines(), engines, engine);
  FillProfileList(manager->GetRGBProfiles(), rgbProfiles, rgbProfile);
  FillProfileList(manager->GetCMYKProfiles(), cmykProfiles, cmykProfile);
}

bool ShowCMSettingsDialog() {
  CMSettingsDialogData data;
  const std::wstring engine = data.engine.GetValue();
  const int16_t intent = data.intent.GetValue();
  const std::wstring rgb = data.rgbProfile.GetValue();
  namespace fw = Quarn::Brushwerk::Framework;
  if (fw::RunDialogLayout(kCMSettingsDialogLayout) != fw::DialogLayoutResult::kAccepted)
    return false;
  // The CMYK profile, the policies and the questions touch no open
  // document's display.
  if (data.engine.GetValue() != engine || data.intent.GetValue() != intent ||
      data.rgbProfile.GetValue() != rgb)
    notify_documents_cm_changed();
  return true;
}

std::optional<uint32_t> GetSelectedCMEngine() {
  const CMSManager* manager = GetCMSManager();
  if (manager == nullptr) return std::nullopt;
  const std::wstring name = cmsd::selected_engine_name();
  for (const auto& [signature, engine_name] : manager->GetEngines())
    if (engine_name == name) return signature;
  return std::nullopt;
}

uint8_t ToICCRenderingIntent(int16_t dialog_intent) {
  if (dialog_intent == 1) return 2;
  if (dialog_intent == 2) return 1;
  return uint8_t(dialog_intent & 0xFF);
}

uint8_t GetSelectedRenderingIntent() {
  return ToICCRenderingIntent(cmsd::read_setting<int16_t>(kCMIntentSetting, 0));
}

uint8_t get_rgb_policy() {
  return uint8_t(cmsd::read_setting<int16_t>(kCMRGBPolicySetting, 0) & 0xFF);
}

uint8_t get_cmyk_policy() {
  return uint8_t(cmsd::read_setting<int16_t>(kCMCMYKPolicySetting, 0) & 0xFF);
}

bool ask_on_missing_profile() {
  return cmsd::read_setting<bool>(kCMMissingSetting, false);
}

bool ask_on_mismatched_profile() {
  return cmsd::read_setting<bool>(kCMMismatchSetting, false);
}

std::wstring get_default_rgb_profile_name() {
  const CMSManager* manager = GetCMSManager();
  if (manager == nullptr) return {};
  return FindProfilePathByName(manager->GetRGBProfiles(), cmsd::selected_rgb_name());
}

std::wstring get_default_cmyk_profile_name() {
  const CMSManager* manager = GetCMSManager();
  if (manager == nullptr) return {};
  return FindProfilePathByName(manager->GetCMYKProfiles(), cmsd::selected_cmyk_name());
}

void DefaultRGBProfile::Open(const std::wstring& path) {
  path_ = path;
  profile_ = path.empty() ? nullptr : bw::platform::ColourProfile::FromFile(WStringToUTF8(path));
}

DefaultRGBProfile& GetDefaultRGBProfile() {
  std::unique_ptr<DefaultRGBProfile>& slot = cmsd::default_rgb_profile();
  if (!slot) slot = std::make_unique<DefaultRGBProfile>();
  const std::wstring path = get_default_rgb_profile_name();
  if (path != slot->Path()) slot->Open(path);
  return *slot;
}

void notify_documents_cm_changed() {
  // A copy: a listener may open or close a window.
  const std::vector<EditArea*> areas =
      Quarn::Brushwerk::Menus::menu_dispatch_globals().open_edit_areas;
  for (EditArea* area : areas)
    if (area != nullptr && area->document != nullptr) colour_display_changed(area->document);
}

std::wstring cm_content_folder_path() {
  std::string name;
  if (!content_name(kContentColourManagement, 0, &name) || name.empty()) return {};
  std::string path = bw::platform::BundleResourcePath(name);
  if (path.empty()) return {};
  if (path.back() != '/') path += '/';
  return UTF8ToWString(path);
}

void register_colour_management_settings() {
  Quarn::Brushwerk::Menus::register_named_entry_point(
      kShowCMSettingsEntry, [](const Quarn::Brushwerk::Menus::EntryArguments&) {
        return ShowCMSettingsDialog() ? 1 : 0;
      });
}

void reset_colour_management_settings_for_tests() {
  cmsd::default_rgb_profile().reset();
  cmsd::installed_manager() = nullptr;
}
