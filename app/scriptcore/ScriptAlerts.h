// Numbered alerts of the script engine's registry.
#pragma once

#include <cstdint>

inline constexpr int16_t kAlertScriptOutOfMemory = 11;       // a name could not be kept
inline constexpr int16_t kAlertScriptNamesFull = 458;        // 500 names registered
inline constexpr int16_t kAlertScriptNameTaken = 459;        // a variant name given twice
inline constexpr int16_t kAlertScriptBadRecordType = 460;    // record type out of range
inline constexpr int16_t kAlertScriptRecordTypeTaken = 461;  // reserved or already handled
inline constexpr int16_t kAlertScriptBadParameter = 462;     // parameter index out of range
inline constexpr int16_t kAlertScriptParameterTaken = 463;   // reserved or already handled
// The library's session data file could neither be opened nor made.
inline constexpr int16_t kAlertSessionFileUnavailable = 174;
