// The program's command line and its run without a display: the start-up,
// the event loop fed by the in-process event queue, and the ordered end.
//
//   brushwerk --headless [--home DIR] [--alert-log PATH] [--feature K]...
//             [--trace-startup] [--script FILE] [--quit-when-idle] [FILE...]
//
// Exit status: 0 success; 10 + the failure code for a failed start-up (10
// for a phase that fails silently); 2 a bad command line or a script that
// cannot be played; 3 a refused quit; 4 a FILE that cannot be opened.
#pragma once

#include <string>
#include <vector>

struct RunnerOptions {
  bool headless = false;
  bool trace_startup = false;
  bool quit_when_idle = false;
  bool version = false;
  bool help = false;
  std::string home;
  std::string alert_log;
  std::string script;
  std::vector<std::string> features;
  std::vector<std::string> files;
};

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitScript = 2;
inline constexpr int kExitQuitRefused = 3;
inline constexpr int kExitNotOpened = 4;
inline constexpr int kExitStartupBase = 10;

// Reads the arguments after the program name. False with `error` set for an
// unknown option or an option without its value.
bool parse_runner_options(const std::vector<std::string>& args, RunnerOptions* options,
                          std::string* error);

// The usage text.
const char* runner_usage();

// Runs the program as main does and answers its exit status; lines of the
// trace and the summary go to stdout, errors to stderr.
int run_application(const RunnerOptions& options);
