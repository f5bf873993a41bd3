// Other running programs, as the kernel lists them under /proc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bw::platform {

struct RunningProcess {
  int32_t pid = 0;
  std::string name;        // the kernel's command name (/proc/<pid>/comm)
  std::string executable;  // path of the program file; empty when not readable
};

// Every live process /proc shows, in ascending process-id order. Processes
// that have ended (also those not yet collected) are left out.
std::vector<RunningProcess> ListRunningProcesses();

// The path of this process's own program file (empty when unreadable).
std::string OwnExecutablePath();

}  // namespace bw::platform
