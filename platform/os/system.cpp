#include "platform/os/system.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "platform/os/paths.h"

namespace bw::platform {
namespace {

struct SystemState {
  uint32_t ui_mode = 0;
  uint32_t ui_options = 0;
  int32_t version = kSystemVersion;
  std::map<std::string, std::string> user_defaults;
  bool user_defaults_read = false;
};

SystemState& system_state() {
  static SystemState state;
  return state;
}

constexpr int16_t kGestaltUndefSelectorErr = -5551;

}  // namespace

int16_t Gestalt(uint32_t selector, int32_t* response) {
  if (selector != kGestaltSystemVersion || response == nullptr) return kGestaltUndefSelectorErr;
  *response = system_state().version;
  return 0;
}

void SetSystemUIMode(uint32_t mode, uint32_t options) {
  system_state().ui_mode = mode;
  system_state().ui_options = options;
}

uint32_t SystemUIMode() {
  return system_state().ui_mode;
}

uint32_t SystemUIOptions() {
  return system_state().ui_options;
}

void MoreMasters() {}

bool EventAvail(uint16_t /*mask*/) {
  return false;
}

bool matches_platform_key(std::string_view key, int32_t version) {
  if (key == "mac") return true;
  if (key == "mac-leopard") return version >= 0x1050;
  return false;
}

bool matches_platform_key(std::string_view key) {
  return matches_platform_key(key, system_state().version);
}

std::string user_defaults_path() {
  return UserConfigDir() + "/user-defaults";
}

namespace {

// Keys hold neither tabs nor line ends; such a key is kept for the run only.
bool storable_key(const std::string& key) {
  return !key.empty() && key.find_first_of("\t\r\n") == std::string::npos;
}

std::map<std::string, std::string>& user_defaults() {
  SystemState& state = system_state();
  if (!state.user_defaults_read) {
    state.user_defaults_read = true;
    std::ifstream in(user_defaults_path());
    for (std::string line; std::getline(in, line);) {
      const size_t tab = line.rfind('\t');
      if (tab == std::string::npos || tab + 1 == line.size()) continue;
      const std::string key = line.substr(0, tab);
      if (storable_key(key)) state.user_defaults[key] = line.substr(tab + 1);
    }
  }
  return state.user_defaults;
}

void write_user_defaults() {
  std::string text;
  for (const auto& [key, value] : system_state().user_defaults)
    if (storable_key(key)) text.append(key).append("\t").append(value).append("\n");
  if (!MakeDirs(UserConfigDir())) return;
  WriteFileAtomically(user_defaults_path(), text.data(), text.size());
}

void set_user_default(const std::string& key, const std::string& value) {
  auto& defaults = user_defaults();
  const auto it = defaults.find(key);
  if (it != defaults.end() && it->second == value) return;
  defaults[key] = value;
  write_user_defaults();
}

}  // namespace

bool GetUserDefaultBool(const char* key) {
  if (key == nullptr) return false;
  const auto& defaults = user_defaults();
  const auto it = defaults.find(key);
  return it != defaults.end() && it->second == "1";
}

void SetUserDefaultBool(const std::string& key, bool value) {
  set_user_default(key, value ? "1" : "0");
}

int64_t GetUserDefaultInt64(const char* key) {
  if (key == nullptr) return 0;
  const auto& defaults = user_defaults();
  const auto it = defaults.find(key);
  if (it == defaults.end()) return 0;
  int64_t value = 0;
  const char* first = it->second.data();
  const char* last = first + it->second.size();
  const auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last ? value : 0;
}

void SetUserDefaultInt64(const std::string& key, int64_t value) {
  set_user_default(key, std::to_string(value));
}

void reset_system_for_tests() {
  system_state() = SystemState{};
  // The tests' configuration folder is their own: a default one test set is
  // not the next test's.
  std::remove(user_defaults_path().c_str());
}

void set_system_version_for_tests(int32_t version) {
  system_state().version = version;
}

}  // namespace bw::platform
