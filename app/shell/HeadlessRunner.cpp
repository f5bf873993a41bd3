#include "app/shell/HeadlessRunner.h"

#include <omp.h>

#include <cstdio>
#include <cstdlib>

#include "app/shell/FeatureSwitches.h"
#include "app/shell/ShellSeams.h"
#include "app/shell/Startup.h"
#include "foundation/VXFlippers.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace {

void print_trace_line(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Points the user's folders (XDG) below `home`, creating it.
bool use_home(const std::string& home, std::string* error) {
  if (!bw::platform::MakeDirs(home)) {
    *error = "cannot make the home folder " + home;
    return false;
  }
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  return true;
}

}  // namespace

const char* runner_usage() {
  return "usage: brushwerk --headless [--home DIR] [--alert-log PATH] [--feature KEY]...\n"
         "                 [--trace-startup] [--script FILE] [--quit-when-idle] [FILE...]\n"
         "       brushwerk --version | --help\n";
}

bool parse_runner_options(const std::vector<std::string>& args, RunnerOptions* options,
                          std::string* error) {
  *options = RunnerOptions{};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        *error = "option '" + a + "' needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    if (a == "--headless") {
      options->headless = true;
    } else if (a == "--trace-startup") {
      options->trace_startup = true;
    } else if (a == "--quit-when-idle") {
      options->quit_when_idle = true;
    } else if (a == "--version") {
      options->version = true;
    } else if (a == "--help") {
      options->help = true;
    } else if (a == "--home") {
      if (!value(&options->home)) return false;
    } else if (a == "--alert-log") {
      if (!value(&options->alert_log)) return false;
    } else if (a == "--script") {
      if (!value(&options->script)) return false;
    } else if (a == "--feature") {
      std::string key;
      if (!value(&key)) return false;
      options->features.push_back(key);
    } else if (a.size() > 1 && a[0] == '-') {
      *error = "unknown option '" + a + "'";
      return false;
    } else {
      options->files.push_back(a);
    }
  }
  return true;
}

int run_application(const RunnerOptions& options) {
  if (!options.headless) {
    std::fprintf(stderr,
                 "brushwerk: this build has no display back end; run it with --headless\n%s",
                 runner_usage());
    return kExitUsage;
  }
  std::string error;
  if (!options.home.empty() && !use_home(options.home, &error)) {
    std::fprintf(stderr, "brushwerk: %s\n", error.c_str());
    return kExitUsage;
  }
  for (const std::string& key : options.features) Quarn::Brushwerk::enable_feature_for_run(key);
  if (!options.script.empty()) {
    std::fprintf(stderr, "brushwerk: cannot play '%s': this build has no script player yet\n",
                 options.script.c_str());
    return kExitScript;
  }
  set_startup_trace(options.trace_startup ? &print_trace_line : nullptr);

  // The OpenMP runtime first: the thread count is fixed from here on.
  (void)omp_get_max_threads();
  if (IsFeatureEnabled("FullScreenMode")) bw::platform::SetSystemUIMode(4, 0);
  InstallResourceFlippers();
  int status = kExitSuccess;
  if (!InitToolbox()) {
    status = kExitStartupBase;
  } else if (!StartApplication()) {
    const StartupReport& report = startup_report();
    status = kExitStartupBase + (report.failure_code > 0 ? report.failure_code : 0);
  } else {
    if (!options.files.empty())
      std::fprintf(stderr,
                   "brushwerk: %zu document(s) not opened: opening documents is not built yet\n",
                   options.files.size());
    // The event loop comes with the main dispatcher.
  }
  end_application(false);

  const StartupReport& report = startup_report();
  const ShellAlertServices& alerts = shell_alert_services();
  const int32_t logged = alerts.alerts_logged != nullptr ? alerts.alerts_logged() : 0;
  std::printf(
      "brushwerk: phases run %d, skipped %d; documents opened 0, saved 0; alerts logged %d%s\n",
      report.ran, report.skipped, logged,
      alerts.alert_log_failed != nullptr && alerts.alert_log_failed()
          ? " (warning: the alert log could not be written)"
          : "");
  return status;
}
