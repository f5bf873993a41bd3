#include "platform/system.h"

namespace bw::platform {
namespace {

struct SystemState {
  uint32_t ui_mode = 0;
  uint32_t ui_options = 0;
  int32_t version = kSystemVersion;
  std::map<std::string, bool> user_defaults;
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

bool GetUserDefaultBool(const char* key) {
  if (key == nullptr) return false;
  const auto& defaults = system_state().user_defaults;
  const auto it = defaults.find(key);
  return it != defaults.end() && it->second;
}

void SetUserDefaultBool(const std::string& key, bool value) {
  system_state().user_defaults[key] = value;
}

void reset_system_for_tests() {
  system_state() = SystemState{};
}

void set_system_version_for_tests(int32_t version) {
  system_state().version = version;
}

}  // namespace bw::platform
