// The application's entry point: the command line, then the run.
#include <cstdio>
#include <string>
#include <vector>

#include "app/shell/HeadlessRunner.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  RunnerOptions options;
  std::string error;
  if (!parse_runner_options(args, &options, &error)) {
    std::fprintf(stderr, "brushwerk: %s\n%s", error.c_str(), runner_usage());
    return kExitUsage;
  }
  if (options.version) {
    std::printf("Brushwerk %s\n", BW_VERSION);
    return 0;
  }
  if (options.help) {
    std::printf("%s", runner_usage());
    return 0;
  }
  options.capture_crashes = true;
  const int status = run_application(options);
  end_process_after_run(options, status);
  return status;
}
