// Status codes of the foundation library.
//
// Every foundation operation that can fail answers a 32-bit status: 0 for
// success, 0x8001xxxx for a failure. Failures have the top bit set, so a
// caller may test for non-zero or, read as signed, for a negative value.
#pragma once

#include <cstdint>

using VXStatus = uint32_t;

constexpr VXStatus kVXNoErr = 0;
constexpr VXStatus kVXErrGeneral =
    0x80010001;  // invalid request, text too long, unknown system error
constexpr VXStatus kVXErrNoMemory = 0x80010002;       // out of memory, foreign block, damaged pool
constexpr VXStatus kVXErrNotSupported = 0x80010006;   // operation not supported
constexpr VXStatus kVXErrReleasedTwice = 0x80010009;  // block released twice
constexpr VXStatus kVXErrParameter = 0x80010022;      // device, parameter or capacity failure
constexpr VXStatus kVXErrBadPosition =
    0x80010024;  // bad position or reference, bad header, no entry for a key
constexpr VXStatus kVXErrIO = 0x80010026;  // volume missing, input/output error, file not open
constexpr VXStatus kVXErrEndOfFile = 0x80010027;       // end of file
constexpr VXStatus kVXErrTooManyOpen = 0x8001002a;     // too many open files or working directories
constexpr VXStatus kVXErrNotFound = 0x8001002b;        // file, folder or volume not found
constexpr VXStatus kVXErrFileLocked = 0x8001002d;      // file locked
constexpr VXStatus kVXErrVolumeLocked = 0x8001002e;    // volume locked
constexpr VXStatus kVXErrFileBusy = 0x8001002f;        // file busy
constexpr VXStatus kVXErrOpenForWriting = 0x80010031;  // file already open for writing
constexpr VXStatus kVXErrKindMismatch = 0x80010032;   // source and destination not of the same kind
constexpr VXStatus kVXErrVolumeOffLine = 0x80010035;  // volume off line
constexpr VXStatus kVXErrPermission = 0x80010036;     // permission denied
constexpr VXStatus kVXErrDriveMissing = 0x80010041;   // drive missing or off line
constexpr VXStatus kVXErrNoGlyphOutline = 0x80010042;     // glyph outline not available
constexpr VXStatus kVXErrNoSuchData = 0x80010066;         // no data of the requested type
constexpr VXStatus kVXErrMemoryFull = 0x8001006c;         // memory full
constexpr VXStatus kVXErrUserCancelled = 0x80010080;      // user cancelled
constexpr VXStatus kVXErrResNotFound = 0x800100c0;        // resource not found
constexpr VXStatus kVXErrResAlreadyPresent = 0x800100c2;  // the map already holds the resource
constexpr VXStatus kVXErrResProtected = 0x800100c4;       // the resource is protected
constexpr VXStatus kVXErrResAttributes = 0x800100c6;  // change refused by the resource's attributes
constexpr VXStatus kVXErrNoInterface = 0x80014002;    // interface not supported
constexpr VXStatus kVXErrCallbackFailed = 0x80014005;  // a callback failed; ends an outline walk

// Converts a 16-bit signed system result code (File, Memory and Resource
// Manager) into a foundation status. 0 stays 0; codes without a status of
// their own become kVXErrGeneral.
VXStatus StatusFromOSErr(int16_t err);
