// Reading the four string files at start-up: 10,000 entries in all should
// take no more than 50 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/services/StringTables.h"

namespace {

// Four files of 2,500 entries each in a private resources folder.
std::filesystem::path make_string_files() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bw-strings-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const StringFileSpec& file : kStringFiles) {
    std::ofstream out(dir / file.name);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<strings>\n";
    for (int section = 0; section < 25; ++section) {
      out << "<category key=\"Section " << section << "\">\n";
      for (int key = 0; key < 100; ++key)
        out << "  <string key=\"Key " << key << "\" value=\"The text of entry " << key
            << " in {FullProductName} &amp; friends\"/>\n";
      out << "</category>\n";
    }
    out << "</strings>\n";
  }
  return dir;
}

void BM_LoadStringTables(benchmark::State& state) {
  const std::filesystem::path dir = make_string_files();
  setenv("BRUSHWERK_RESOURCES", dir.c_str(), 1);
  for (auto _ : state) {
    reset_string_tables_for_tests();
    benchmark::DoNotOptimize(&GetStringTables());
  }
  reset_string_tables_for_tests();
  unsetenv("BRUSHWERK_RESOURCES");
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadStringTables)->Unit(benchmark::kMillisecond);

}  // namespace
