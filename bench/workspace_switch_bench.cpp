// Switching workspaces with the shipped content: the application started
// once in a private home, then each iteration switches to the other of two
// workspaces (save, teardown, content items set up again, settings,
// libraries, palettes, menu). Bound: 2 s wall per switch with "Hashing" off.
// The shipped-content digest check a switch runs under "Hashing" is timed
// on its own, with the bytes of the XML files it walks as the processed
// bytes. Bound: at least 200 MB/s.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/shell/Startup.h"
#include "app/shell/shell_wiring.h"
#include "app/workspace/ContentDigests.h"
#include "app/workspace/WorkspaceManager.h"
#include "platform/os/paths.h"

namespace {

namespace fs = std::filesystem;

// The run's folders point into a private home: the benchmark never touches
// the user's own workspaces.
bool start_in_private_home() {
  static bool started = [] {
    char pattern[] = "/tmp/bw-workspace-bench-XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home == nullptr) return false;
    const std::string root = home;
    setenv("HOME", root.c_str(), 1);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
      const std::string folder = root + "/" + name;
      fs::create_directories(folder);
      setenv(name, folder.c_str(), 1);
    }
    wire_application();
    return InitToolbox() && StartApplication() &&
           CWorkspaceManager::GetInstance().CreateWorkspace("Bench", "");
  }();
  return started;
}

void BM_SwitchWorkspace(benchmark::State& state) {
  if (!start_in_private_home()) {
    state.SkipWithError("the application did not start");
    return;
  }
  CWorkspaceManager& manager = CWorkspaceManager::GetInstance();
  for (auto _ : state) {
    const std::string next = manager.GetCurrentName() == "Bench" ? "Default" : "Bench";
    benchmark::DoNotOptimize(manager.SwitchWorkspace(next, false));
  }
}
BENCHMARK(BM_SwitchWorkspace)->Unit(benchmark::kMillisecond)->UseRealTime();

// The XML files below the resources folder, as the digest checks walk them.
int64_t shipped_xml_bytes() {
  int64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(bw::platform::ResourcesDir(), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string extension = it->path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (extension == ".XML" && it->is_regular_file(ec)) total += int64_t(it->file_size(ec));
  }
  return total;
}

void BM_ShippedContentDigests(benchmark::State& state) {
  if (!start_in_private_home()) {
    state.SkipWithError("the application did not start");
    return;
  }
  const int64_t bytes = shipped_xml_bytes();
  for (auto _ : state) benchmark::DoNotOptimize(check_shipped_content_digests());
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ShippedContentDigests)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
