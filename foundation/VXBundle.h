// Finding files in the application's bundle and working with resource files:
// bundle resources (the preferred localization's folder first), opening a
// file's resources (reusing one already open), creating a resource file in a
// folder, and a scope that makes a resource file current for its lifetime.
#pragma once

#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFolders.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/seams.h"

#include <cstdint>

// What bundle lookups need of the application services, which install it
// at start-up.
struct LocalizationServices {
  // The localization the user prefers among the main bundle's. Until
  // installed, or when it answers false, lookups go straight to the bundle's
  // own rules.
  bool (*preferred_bundle_localization)(TVXStringUTF8& localization);
};
BW_SEAM_TABLE(LocalizationServices, preferred_bundle_localization)
inline const LocalizationServices& localization_services() {
  return bw::seams::current<LocalizationServices>();
}

// The path of the bundle resource `name` (which may hold "/"): first in the
// preferred localization's "<loc>.lproj/" folder, else through the bundle's
// lookup of the part before the first "/" with the rest appended. A folder's
// path ends with "/". False when not found.
bool FindBundleResourcePath(const TVXStringUTF8& name, TVXStringUTF8& out);
// FindBundleResourcePath, then a file reference; false unless both succeed.
bool GetBundleResourceRef(const TVXStringUTF8& name, FSRef* out);

// Opens the resources of the file at `path` (read-write when `writable`)
// from its data fork or its resource fork; a fork already open is reused.
// With `dataFork` and `fallBack`, a failed data-fork open falls back on the
// resource fork. The reference number, or -1.
ResFileRefNum OpenResourceFileForPath(const TVXStringUTF8& path, bool writable, bool dataFork,
                                      bool fallBack);

// Creates the file `name` in `folder` with an empty resource map in the data
// fork or the resource fork, and sets its Finder type and creator (a zero
// value leaves a field alone). A file-layer result code.
OSErr CreateResourceFileInFolder(FSRef folder, const TVXStringUTF8& name, OSType fileType,
                                 OSType creator, bool dataFork);

// Makes a resource file current for the scope's lifetime; with `forceLoad`,
// resource loading is on for the lifetime too. Both are restored at the end.
class ResFileScope {
 public:
  ResFileScope(ResFileRefNum refNum, bool forceLoad);
  ~ResFileScope();
  ResFileScope(const ResFileScope&) = delete;
  ResFileScope& operator=(const ResFileScope&) = delete;

 private:
  uint8_t wasLoading_;
  uint8_t forceLoad_;
  ResFileRefNum saved_;
};
