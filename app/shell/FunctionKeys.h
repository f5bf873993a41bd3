// The commands of the function keys F1 to F12: per key four length-prefixed
// strings of 64 bytes (a length byte and up to 63 characters). String 2
// names the command the key runs, string 3 the one it runs with Shift;
// strings 0 and 1 are kept with them. Stored as 'PFKY' 1 to 12, 256 bytes
// each, in the primary resource file.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"

inline constexpr uint32_t kFunctionKeyType = bw::platform::FourCC("PFKY");
inline constexpr int16_t kFunctionKeyCount = 12;
inline constexpr size_t kFunctionKeyStringSize = 64;
inline constexpr size_t kFunctionKeyRecordSize = 4 * kFunctionKeyStringSize;

using FunctionKeyRecord = std::array<uint8_t, kFunctionKeyRecordSize>;
using FunctionKeyTable = std::array<FunctionKeyRecord, kFunctionKeyCount>;

// The table of the run.
const FunctionKeyTable& function_keys();
// String `s` (0-3) of key `n` (1-12); empty out of range.
std::string function_key_string(int16_t n, int16_t s);
void set_function_key_string(FunctionKeyTable& table, int16_t n, int16_t s,
                             const std::string& text);

// Replaces the table and writes all twelve records into `file` (a record
// of 256 bytes is overwritten in place, another made anew before the old
// one goes); false when any could not be written.
bool save_function_keys_to(ResFileRefNum file, const FunctionKeyTable& table);
// Reads 'PFKY' 1-12 of `file`; a missing or short record leaves that key
// as it was.
void load_function_keys_from(ResFileRefNum file);
void load_function_keys();
void clear_function_keys();
// Fills a caller's 13 blocks of 256 bytes: the twelve keys, then a block
// whose first byte is 1.
void export_function_keys(uint8_t out[(kFunctionKeyCount + 1) * kFunctionKeyRecordSize]);

// Runs the command of key `n` (string 3 with Shift, else 2) when it exists
// and is enabled; false when nothing ran.
bool run_function_key(int16_t n, bool shifted);

// The key (1-12) of a key event's key code, for the function keys'
// character (16); 0 for any other key.
int16_t function_key_number(uint32_t message);
// A key-down of F1-F12 runs its command (with Shift the second); false when
// the event is another key or nothing ran, so that it goes on to the
// shortcuts.
bool run_function_key_event(const bw::platform::EventRecord& event);

// Tests: an empty table.
void reset_function_keys_for_tests();
