// What the older core asks of the host system at start-up: its version,
// the presentation mode of the system's own interface, and the memory and
// event calls it makes before anything else. On this system most of these
// have nothing to do; they answer as a current system would, and the
// presentation mode is kept so that the display back end (and tests) can
// read what the application asked for.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace bw::platform {

// The system version answer: 0x1050 (10.5.0), so start-up's minimum-version
// check passes and both the "mac" and "mac-leopard" platform keys match.
// Tests may report another version (reset_system_for_tests puts it back).
inline constexpr int32_t kSystemVersion = 0x1050;
inline constexpr uint32_t kGestaltSystemVersion = 0x73797376;  // 'sysv'

// 0 and the answer in `response` for a known selector; -5551 (unknown
// selector) and `response` untouched otherwise.
int16_t Gestalt(uint32_t selector, int32_t* response);

// The requested presentation of the system's menu bar and dock: mode 4 is
// "all suppressed". Only recorded.
void SetSystemUIMode(uint32_t mode, uint32_t options);
uint32_t SystemUIMode();
uint32_t SystemUIOptions();

// Memory-master and event-peeking calls of the start-up: nothing to do.
void MoreMasters();
bool EventAvail(uint16_t mask);

// Whether a layout or data element marked for the platform `key` applies
// here. The data files are written for one platform family: "mac" always
// matches, "mac-leopard" matches from system version 0x1050 on, any other
// key never; without `version`, the version the system reports (Gestalt).
bool matches_platform_key(std::string_view key, int32_t version);
bool matches_platform_key(std::string_view key);

// The application's user defaults: named values kept between runs in
// "user-defaults" of the configuration folder (UserConfigDir), one
// "key<TAB>value" line each, read on first use and written whole
// (atomically) at every change. A boolean is stored as 0 or 1, a number in
// decimal. A key never set reads false or 0, as does a value of the other
// kind; a line that cannot be read is skipped, and a file that cannot be
// written leaves the run's value.
bool GetUserDefaultBool(const char* key);
void SetUserDefaultBool(const std::string& key, bool value);
int64_t GetUserDefaultInt64(const char* key);
void SetUserDefaultInt64(const std::string& key, int64_t value);
// The file, for tests.
std::string user_defaults_path();

// Tests: the presentation mode back to normal (0), the version back to
// kSystemVersion, no user defaults (their file is removed).
void reset_system_for_tests();
void set_system_version_for_tests(int32_t version);

}  // namespace bw::platform
