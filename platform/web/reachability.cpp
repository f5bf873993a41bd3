#include "platform/web/reachability.h"

#include "platform/toolbox/events.h"

namespace bw::platform::web {

namespace {

struct ReachabilityState {
  ReachabilityCallback callback = nullptr;
  void* context = nullptr;
  EventLoopTimerRef timer = 0;
  bool reachable = false;
};
ReachabilityState& state() {
  static ReachabilityState s;
  return s;
}

void report(void*) {
  ReachabilityState& s = state();
  s.timer = 0;
  const ReachabilityCallback callback = s.callback;
  void* context = s.context;
  // Each watch reports once.
  s.callback = nullptr;
  s.context = nullptr;
  if (callback != nullptr) callback(s.reachable, context);
}

}  // namespace

bool WatchHostReachability(const std::string& host, ReachabilityCallback callback, bool* started,
                           void* context) {
  if (started != nullptr) *started = true;
  ReachabilityState& s = state();
  s.callback = callback;
  s.context = context;
  if (host.empty()) return false;
  if (s.timer == 0) s.timer = InstallEventLoopTimer(0.0, &report, nullptr);
  return s.timer != 0;
}

bool reachability_report_pending() {
  return state().callback != nullptr && state().timer != 0;
}

void set_hosts_reachable_for_tests(bool reachable) {
  state().reachable = reachable;
}

void reset_reachability_for_tests() {
  RemoveEventLoopTimer(state().timer);
  state() = ReachabilityState{};
}

}  // namespace bw::platform::web
