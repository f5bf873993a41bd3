// The colour-management service of the run: the one matching engine and the
// installed profiles, sorted into RGB, CMYK and output (monitor and
// printer) profiles, each map from a profile's file path to its name.
//
// The maps are filled once, when the service is first asked for: from the
// system's profile folders, then the application's own profile folder, and
// never rescanned while the program runs. Of profiles with the same name
// the newest is listed; between equal dates the one found last. Main thread
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/colour/ColourManagementSettings.h"
#include "app/colour/management/CMProfiles.h"

class CMSManagerService final : public CMSManager {
 public:
  // An empty service; Scan fills it.
  CMSManagerService();
  // The system folders (in order), then `own_folder` (empty: none).
  void Scan(const std::vector<std::string>& system_folders, const std::wstring& own_folder);

  // Adds a profile to one of the maps: a name already listed under another
  // path stays unless this profile is as new or newer.
  void AddProfile(ProfileMap& map, const std::wstring& path, const std::wstring& name,
                  const CMProfileDate& date);

  const EngineMap& GetEngines() const override { return engines_; }
  const ProfileMap& GetRGBProfiles() const override { return rgb_; }
  const ProfileMap& GetCMYKProfiles() const override { return cmyk_; }
  const ProfileMap& GetOutputProfiles() const override { return output_; }
  ProfileMap& RGBProfiles() { return rgb_; }
  ProfileMap& CMYKProfiles() { return cmyk_; }
  ProfileMap& OutputProfiles() { return output_; }
  std::wstring GetDefaultEngineName() const override;
  std::wstring GetInitialRGBProfileName() const override;
  std::wstring GetInitialCMYKProfileName() const override;

 private:
  EngineMap engines_;
  ProfileMap rgb_, cmyk_, output_;
};

// The run's service, scanned on the first call.
CMSManagerService& GetCMSManagerService();
// Forgets the run's service (tests): the next call scans again.
void reset_cms_manager_service_for_tests();
