// Loadable bundles of the application's built-in plug-ins folder: a shared
// object loaded once by name, its initialiser run, and entry points looked
// up in it. A bundle "Name.bundle" is the shared object "Name.so" of the
// folder "PlugIns" in the resources. Loaded bundles are never unloaded
// before exit (code of theirs may still be referenced).
//
// Main thread only.
#pragma once

#include <string>

namespace bw::platform {

// The built-in plug-ins folder, ending in "/".
std::string BuiltInPlugInsDir();
// The shared object file that stands for `bundleName`; empty for a name
// with a "/" or a leading ".", which could lead out of the folder.
std::string BundleExecutablePath(const std::string& bundleName);

// The loader the application's bundle users derive from. The constructor
// looks for the bundle, loads it (loaded), and calls its "__Initialize"
// (bool (void)) when it has one, keeping the answer (initialised). A
// missing folder or bundle, an executable that does not load or a missing
// initialiser leaves the flags as far as it got; nothing is reported.
class CocoaBundle {
 public:
  explicit CocoaBundle(const char* bundleName);
  virtual ~CocoaBundle() = default;
  CocoaBundle(const CocoaBundle&) = delete;
  CocoaBundle& operator=(const CocoaBundle&) = delete;

  bool IsLoaded() const { return loaded_; }
  bool IsInitialised() const { return initialised_; }
  // The address of the bundle's function `name`; null when not loaded or
  // missing.
  void* GetFunction(const char* name) const;

 private:
  bool loaded_ = false;
  bool initialised_ = false;
  void* handle_ = nullptr;
  bool (*initialise_)() = nullptr;
};

}  // namespace bw::platform
