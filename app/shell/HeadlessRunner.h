// The program's command line and its run: the start-up, the event loop fed
// by the in-process event queue, and the ordered end. Without --headless the
// desktop is shown in an X window (DISPLAY names the server), whose size is
// the desktop's; headless, the desktop is in memory only.
//
//   brushwerk [--headless] [--configuration essentials|full] [--home DIR]
//             [--alert-log PATH] [--feature K]... [--trace-startup]
//             [--script FILE] [--quit-when-idle]
//             [--screen WxH] [--screenshot PNG] [--trace-input]
//             [--script-test baseline|compare|current --script-test-folder DIR
//              [--regression]] [FILE...]
//
// --configuration chooses the product configuration (app/databinding/
// FeatureSwitches.h); without it BRUSHWERK_CONFIGURATION names it, and
// without either the run is "full". --feature switches further keys on.
// --trace-input prints a line for each input the X display posts.
// --screen sets the desktop's size (default 1024x768 headless, the X
// screen's size on a display). --screenshot writes the desktop as the first
// idle moment of the run shows it, the same pixels on a display and
// headless. --script-test runs the script harness (app/scripts/
// ScriptRegression.h) over the "SCRIPTS" files of the folder given, into
// the test folder ($BRUSHWERK_TEST_DIR, else "AutomatedTests" beside the
// executable), after the start-up and instead of the event loop:
// "baseline" and "compare" run a batch, "current" the current script alone;
// --regression keeps and compares the documents as well.
//
// Exit status: 0 success; 10 + the failure code for a failed start-up (10
// for a phase that fails silently); 2 a bad command line, a script that
// cannot be played or a display that cannot be opened; 3 a quit refused
// where nobody can go on (headless, unattended or after SIGTERM; on the
// desktop a refused quit keeps the run going); 4 a FILE that cannot be
// opened; 5 a screenshot that cannot be written; 6 a script test that
// failed or whose results could not be written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/databinding/FeatureSwitches.h"

struct RunnerOptions {
  bool headless = false;
  bool trace_startup = false;
  bool trace_input = false;
  // The cursor drawn into the desktop picture instead of the display's own.
  bool soft_cursor = false;
  bool quit_when_idle = false;
  bool version = false;
  bool help = false;
  std::string home;
  std::string alert_log;
  std::string script;
  std::string screenshot;
  std::string script_test;  // "baseline", "compare", "current" or empty
  std::string script_test_folder;
  bool regression = false;
  // Fatal signals write a crash report (platform/os/crash_log.h): the
  // program's entry point asks for it; runs inside tests never do, their
  // sanitizer keeps the signals.
  bool capture_crashes = false;
  // 0 by 0: the default size.
  int32_t screen_width = 0;
  int32_t screen_height = 0;
  Quarn::Brushwerk::Configuration configuration = Quarn::Brushwerk::Configuration::kFull;
  std::vector<std::string> features;
  std::vector<std::string> files;
};

// Whether the run's alerts and questions are logged and answered without
// being shown (the silent mode); a desktop run with a user shows them.
bool alerts_logged_unshown(const RunnerOptions& options);

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitScript = 2;
inline constexpr int kExitQuitRefused = 3;
inline constexpr int kExitNotOpened = 4;
inline constexpr int kExitScreenshot = 5;
inline constexpr int kExitScriptTest = 6;
inline constexpr int kExitStartupBase = 10;

// Reads the arguments after the program name, and BRUSHWERK_CONFIGURATION
// when no --configuration is given. False with `error` set for an unknown
// option, an option without its value or a configuration of another name.
bool parse_runner_options(const std::vector<std::string>& args, RunnerOptions* options,
                          std::string* error);

// The usage text.
const char* runner_usage();

// Points the user's folders (XDG) below `home`, creating it; false with
// `error` set when it cannot be made.
bool use_home(const std::string& home, std::string* error);

// Runs the program as main does and answers its exit status; lines of the
// trace and the summary go to stdout, errors to stderr.
int run_application(const RunnerOptions& options);

// Deletes the files the process's destructors and exit handlers would
// delete at a normal exit: the tile store's scratch file, the temporary
// files and the print files.
void delete_files_outliving_run();

// The end of the program after run_application: a headless run, whose
// documents, recordings and preferences the run has already closed and
// written, ends the process here with `status` once the files that outlive
// it (delete_files_outliving_run) are deleted and the output is flushed; freeing the process-wide
// caches one by one would only slow the exit. Returns (and main returns) for any other run, and in
// sanitizer builds, whose leak check runs at the normal exit.
void end_process_after_run(const RunnerOptions& options, int status);
