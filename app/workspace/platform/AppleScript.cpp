#include "app/workspace/platform/AppleScript.h"

#include "platform/os/forks.h"

int16_t RunAppleScript(const std::string& /*script*/, std::string* /*result*/) {
  return bw::platform::kParamErr;
}
