#include "app/services/BundleLocalization.h"

#include "platform/os/bundle.h"

bool GetPreferredBundleLocalization(TVXStringUTF8& localization) {
  std::vector<std::string> available = bw::platform::BundleLocalizations();
  if (available.empty()) return false;
  std::vector<std::string> preferred = bw::platform::PreferredLocalizations(available);
  if (preferred.empty()) return false;
  localization.SetUTF8(preferred.front().c_str());
  return true;
}
