#include "platform/os/script.h"

namespace bw::platform {
namespace script_detail {

int16_t g_key_script = kRomanKeyScript;

}  // namespace script_detail

int16_t GetKeyScript() {
  return script_detail::g_key_script;
}

void KeyScript(int16_t script) {
  script_detail::g_key_script = script;
}

void reset_script_for_tests() {
  script_detail::g_key_script = kRomanKeyScript;
}

}  // namespace bw::platform
