#include "platform/os/processes.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace bw::platform {

namespace {

std::string ReadLink(const std::string& path) {
  std::string buffer(4096, '\0');
  const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
  if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

bool ParsePid(const char* text, int32_t& pid) {
  if (text == nullptr || *text == '\0') return false;
  int64_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    if (value > INT32_MAX) return false;
  }
  pid = static_cast<int32_t>(value);
  return pid > 0;
}

// False for a process that has ended but not been collected yet (or whose
// status can no longer be read).
bool IsAlive(const std::string& base) {
  std::ifstream stat(base + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  const char state = line[close + 2];
  return state != 'Z' && state != 'X' && state != 'x';
}

}  // namespace

std::vector<RunningProcess> ListRunningProcesses() {
  std::vector<RunningProcess> result;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
  if (!dir) return result;
  while (const dirent* entry = ::readdir(dir.get())) {
    int32_t pid = 0;
    if (!ParsePid(entry->d_name, pid)) continue;
    const std::string base = std::string("/proc/") + entry->d_name;
    if (!IsAlive(base)) continue;
    std::ifstream comm(base + "/comm");
    if (!comm) continue;  // ended meanwhile
    RunningProcess process;
    process.pid = pid;
    std::getline(comm, process.name);
    if (!comm && process.name.empty()) continue;
    process.executable = ReadLink(base + "/exe");
    result.push_back(std::move(process));
  }
  std::sort(result.begin(), result.end(),
            [](const RunningProcess& a, const RunningProcess& b) { return a.pid < b.pid; });
  return result;
}

std::string OwnExecutablePath() {
  return ReadLink("/proc/self/exe");
}

}  // namespace bw::platform
