// Whether a host of the web can be reached, as the welcome pages ask before
// they show online pages.
//
// This build never probes the network: a watch reports "unreachable" once,
// from the event loop (a timer due at once), so a caller's dialog goes
// offline at its next pass. Tests can make the next reports say
// "reachable". A watch started while another waits replaces its callback:
// only the newer one is told. Main thread only.
#pragma once

#include <string>

namespace bw::platform::web {

using ReachabilityCallback = void (*)(bool reachable, void* context);

// Starts watching `host`: `*started` becomes true, the callback replaces
// any waiting one, and true is answered when the report could be
// scheduled. An empty host schedules nothing and answers false.
bool WatchHostReachability(const std::string& host, ReachabilityCallback callback, bool* started,
                           void* context);
// Whether a report is waiting (tests).
bool reachability_report_pending();
// Tests: what the reports say from now on (false: unreachable).
void set_hosts_reachable_for_tests(bool reachable);
void reset_reachability_for_tests();

}  // namespace bw::platform::web
