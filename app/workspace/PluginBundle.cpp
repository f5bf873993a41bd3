#include "app/workspace/PluginBundle.h"

#include <dlfcn.h>

#include <cstring>

#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFolders.h"

namespace plugin_bundle_detail {

bool plain_name(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strchr(name, '/') == nullptr;
}

}  // namespace plugin_bundle_detail

std::string application_plugins_folder() {
  TVXStringUTF8 folder;
  if (GetApplicationPath(folder, false) != kVXNoErr) return {};
  const std::string path = folder.UTF8CString();
  return path.empty() ? std::string() : path + "/PlugIns";
}

CocoaBundle::CocoaBundle(const char* name) {
  Load(name, application_plugins_folder());
}

CocoaBundle::CocoaBundle(const char* name, const std::string& plugins_folder) {
  Load(name, plugins_folder);
}

CocoaBundle::~CocoaBundle() {
  if (bundle != nullptr) dlclose(bundle);
}

void CocoaBundle::Load(const char* name, const std::string& plugins_folder) {
  if (plugins_folder.empty() || !plugin_bundle_detail::plain_name(name)) return;
  const std::string path = plugins_folder + "/" + name + "/" + name + ".so";
  // Local symbols: a plug-in's names never stand in for the application's.
  bundle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (bundle == nullptr) return;
  loaded = true;
  initializer = reinterpret_cast<Initializer>(dlsym(bundle, "__Initialize"));
  if (initializer != nullptr) initialised = initializer();
}
