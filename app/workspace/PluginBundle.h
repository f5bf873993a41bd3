// A loadable bundle of the application's own plug-ins folder: the shared
// object <application folder>/PlugIns/<name>/<name>.so, loaded for the
// object's lifetime, with its "__Initialize" entry called once.
//
// Only a plain name inside that folder is looked up; a name with "/", "."
// or ".." leaves the bundle unloaded. Nothing is reported: the users test
// the two flags. Main thread only.
#pragma once

#include <string>

class CocoaBundle {
 public:
  using Initializer = bool (*)();
  // `name` inside the application's plug-ins folder.
  explicit CocoaBundle(const char* name);
  // The same inside the given plug-ins folder (tests).
  CocoaBundle(const char* name, const std::string& plugins_folder);
  virtual ~CocoaBundle();
  CocoaBundle(const CocoaBundle&) = delete;
  CocoaBundle& operator=(const CocoaBundle&) = delete;

  bool loaded = false;
  bool initialised = false;
  void* bundle = nullptr;  // the loaded object; null: none
  Initializer initializer = nullptr;

 private:
  void Load(const char* name, const std::string& plugins_folder);
};

// <application folder>/PlugIns; empty when the application's folder is not known.
std::string application_plugins_folder();
