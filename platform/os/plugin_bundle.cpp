#include "platform/os/plugin_bundle.h"

#include <dlfcn.h>

#include "platform/os/paths.h"

namespace bw::platform {

std::string BuiltInPlugInsDir() {
  std::string dir = ResourcesDir();
  if (dir.empty()) return {};
  if (dir.back() != '/') dir += '/';
  return dir + "PlugIns/";
}

std::string BundleExecutablePath(const std::string& bundleName) {
  std::string base = bundleName;
  const std::string suffix = ".bundle";
  if (base.size() > suffix.size() && base.ends_with(suffix))
    base.resize(base.size() - suffix.size());
  // Only a plain name: a bundle name never leads out of the folder.
  if (base.empty() || base.find('/') != std::string::npos || base.front() == '.') return {};
  const std::string dir = BuiltInPlugInsDir();
  return dir.empty() ? std::string() : dir + base + ".so";
}

CocoaBundle::CocoaBundle(const char* bundleName) {
  if (bundleName == nullptr) return;
  const std::string path = BundleExecutablePath(bundleName);
  if (path.empty()) return;
  // An absolute path: dlopen searches nothing else.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) return;
  loaded_ = true;
  initialise_ = reinterpret_cast<bool (*)()>(::dlsym(handle_, "__Initialize"));
  if (initialise_ != nullptr) initialised_ = initialise_();
}

void* CocoaBundle::GetFunction(const char* name) const {
  if (!loaded_ || handle_ == nullptr || name == nullptr) return nullptr;
  return ::dlsym(handle_, name);
}

}  // namespace bw::platform
