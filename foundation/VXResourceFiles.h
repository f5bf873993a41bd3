// The Resource Manager calls the older code is written against, over the
// foundation's own resource maps (TVXResourceMap).
//
// Open resource files are known by a reference number (1 ... 32767); one of
// them is current. A file's resources live either in its data fork (the file
// itself: how the application's own resource files ship) or in its resource
// fork, which on this system is the hidden sidecar "._<name>" beside the file
// (platform/os/forks.h): HOpenResFile always means the sidecar.
//
// Resource data is handed out in handles, in host byte order: the flipper
// registered for the type (foundation/VXFlippers.h) runs on every resource
// loaded.
//
// Main thread only.
#pragma once

#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFolders.h"
#include "platform/os/memory.h"
#include "platform/os/text.h"

#include <cstdint>
#include <string>

using ResFileRefNum = int16_t;

// Result codes of this layer.
inline constexpr OSErr kResNotFound = -192;   // no such resource
inline constexpr OSErr kResFNotFound = -193;  // no such open resource file
inline constexpr OSErr kMapReadErr = -199;    // the file's map is damaged
inline constexpr OSErr kDupFNErr = -48;       // the file exists already

// Permissions.
inline constexpr int8_t kResPermRead = 1;
inline constexpr int8_t kResPermReadWrite = 3;

// The result of the last call of this layer.
OSErr ResError();

// The current resource file; 0 when none is open.
ResFileRefNum CurResFile();
// Makes `refNum` current; an unknown number changes nothing (kResFNotFound).
void UseResFile(ResFileRefNum refNum);
// Whether Get1Resource and GetResource read resource data (on at start).
void SetResLoad(bool load);
bool GetResLoad();

// Opens the resources of `path` (its data fork or its resource fork) and
// makes the file current; the reference number, or -1 (ResError says why).
ResFileRefNum OpenResFileAtPath(const TVXStringUTF8& path, int8_t permission, bool dataFork);
// The reference number under which that fork of `path` is open, or -1.
ResFileRefNum FindOpenResFile(const TVXStringUTF8& path, bool dataFork);
// The resource fork of the item `ref` names.
ResFileRefNum HOpenResFile(const FSRef& ref, int8_t permission);
// The data fork (`dataFork`) or resource fork of `ref` as a resource file.
OSErr FSOpenResourceFile(const FSRef& ref, bool dataFork, int8_t permission, ResFileRefNum* refNum);
// Creates a new file `name` in `folder` holding an empty resource map in the
// chosen fork. kDupFNErr when the file exists.
OSErr FSCreateResourceFile(const FSRef& folder, const bw::platform::HFSUniStr255& name,
                           bool dataFork, FSRef* newRef);
// The resource map of an open file (for writers that add resources of
// their own); null for an unknown number.
class TVXResourceMap;
TVXResourceMap* ResourceMapOf(ResFileRefNum refNum);
// Saves a writable file's changes and closes it.
void CloseResFile(ResFileRefNum refNum);

// The resource in the current file only / in the current file and the files
// opened before it. A new handle (free it with ReleaseResource); null when
// none (kResNotFound). With loading off the handle is empty.
bw::platform::Handle Get1Resource(uint32_t type, int16_t id);
bw::platform::Handle GetResource(uint32_t type, int16_t id);
void ReleaseResource(bw::platform::Handle resource);
// Whether the resource is in the current file or the files opened before
// it, with its name (system-encoding bytes, empty when it has none) in
// `name` when asked; its data is not read.
bool GetResourceName(uint32_t type, int16_t id, std::string* name);

// Closes every file and restores the start-up state (tests).
void reset_resource_files_for_tests();
