#include "platform/os/signals.h"

namespace bw::signals {
namespace {

std::vector<SignalInfo>& registry() {
  static std::vector<SignalInfo> r;
  return r;
}

}  // namespace

void note_connected(const SignalInfo& info) {
  auto& r = registry();
  for (const auto& s : r)
    if (s.signal == info.signal) return;
  r.push_back(info);
}

const std::vector<SignalInfo>& connected_signals() {
  return registry();
}

void reset_signals_for_tests() {
  for (const auto& s : registry()) s.disconnect_all(s.signal);
  registry().clear();
}

}  // namespace bw::signals
