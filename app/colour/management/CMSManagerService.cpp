#include "app/colour/management/CMSManagerService.h"

#include <memory>

#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "platform/os/profile_folders.h"

namespace {

constexpr uint32_t kSystemEngine = 0x41504C45;  // 'APLE', the system's own engine

std::wstring table_string(const char* key) {
  return Quarn::Brushwerk::Utility::GetTableString(GetStringTables(), key);
}

// Chronological: the words hold the fields from the year down, each field
// in its own half.
bool as_new_as(const CMProfileDate& a, const CMProfileDate& b) {
  for (size_t i = 0; i < 3; ++i)
    if (a[i] != b[i]) return a[i] > b[i];
  return true;
}

struct HeldProfile {
  ICMProfile* p = new_cm_profile();
  ~HeldProfile() {
    if (p != nullptr) p->Release();
  }
};

std::unique_ptr<CMSManagerService>& service_slot() {
  static std::unique_ptr<CMSManagerService> service;
  return service;
}

}  // namespace

CMSManagerService::CMSManagerService() {
  // This system matches colours with one engine of its own; there is no
  // second one to offer.
  engines_[kSystemEngine] = table_string("CM Settings Dialog|System ICM");
}

void CMSManagerService::Scan(const std::vector<std::string>& system_folders,
                             const std::wstring& own_folder) {
  HeldProfile profile;
  if (profile.p == nullptr) return;
  // The system's folders list RGB and CMYK profiles only; the application's
  // own folder lists anything that is not RGB with the CMYK ones.
  const auto add_folder = [&](const std::string& folder, bool own) {
    for (const std::string& file : bw::platform::ProfileFilesIn(folder)) {
      const std::wstring path = UTF8ToWString(file);
      if (path.empty() || !profile.p->OpenFile(path)) continue;
      if (!own && !profile.p->IsRGB() && !profile.p->IsCMYK()) continue;
      const std::wstring name = profile.p->GetDescription();
      const CMProfileDate date = profile.p->GetDate();
      const bool output = profile.p->IsOutputDevice();
      AddProfile(profile.p->IsRGB() ? rgb_ : cmyk_, path, name, date);
      if (output) AddProfile(output_, path, name, date);
    }
  };
  for (const std::string& folder : system_folders) add_folder(folder, false);
  if (!own_folder.empty()) add_folder(WStringToUTF8(own_folder), true);
}

void CMSManagerService::AddProfile(ProfileMap& map, const std::wstring& path,
                                   const std::wstring& name, const CMProfileDate& date) {
  const std::wstring listed = FindProfilePathByName(map, name);
  if (listed.empty()) {
    map[path] = name;
    return;
  }
  // A listed profile that no longer opens counts as the oldest.
  CMProfileDate listed_date{};
  HeldProfile listed_profile;
  if (listed_profile.p != nullptr && listed_profile.p->OpenFile(listed))
    listed_date = listed_profile.p->GetDate();
  if (!as_new_as(date, listed_date)) return;
  map.erase(listed);
  map[path] = name;
}

std::wstring CMSManagerService::GetDefaultEngineName() const {
  return table_string("CM Settings Dialog|System ICM");
}

std::wstring CMSManagerService::GetInitialRGBProfileName() const {
  return table_string("Color Management|Default RGB profile");
}

std::wstring CMSManagerService::GetInitialCMYKProfileName() const {
  return table_string("Color Management|Default CMYK profile");
}

CMSManagerService& GetCMSManagerService() {
  std::unique_ptr<CMSManagerService>& slot = service_slot();
  if (!slot) {
    slot = std::make_unique<CMSManagerService>();
    slot->Scan(bw::platform::SystemProfileFolders(), cm_content_folder_path());
  }
  return *slot;
}

void reset_cms_manager_service_for_tests() {
  service_slot().reset();
}
