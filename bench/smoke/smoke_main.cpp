// The test build's one benchmark program: every benchmark source linked
// together, run one file at a time so each file is its own test.
//
//   bench_smoke --file=<source name> [--smoke=<regex>] [benchmark flags]
//
// runs the benchmarks registered by bench/<source name>.cpp whose names the
// regular expression finds (default: all). Without --file every benchmark
// runs, as in a program of its own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kMarker = "@file:";

std::string EscapeRegex(const std::string& text) {
  static const std::string_view kSpecial = "\\^$.|?*+()[]{}";
  std::string out;
  for (char c : text) {
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Every registered benchmark instance, in registration order.
std::vector<std::string> ListBenchmarks(const char* program) {
  std::vector<std::string> args = {program, "--benchmark_list_tests=true", "--benchmark_filter=."};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  int argc = static_cast<int>(argv.size());
  benchmark::Initialize(&argc, argv.data());
  std::ostringstream listed;
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&listed);
  reporter.SetErrorStream(&listed);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::vector<std::string> names;
  std::istringstream lines(listed.str());
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file;
  std::string smoke = ".";
  std::vector<std::string> args = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.starts_with("--file="))
      file = a.substr(7);
    else if (a.starts_with("--smoke="))
      smoke = a.substr(8);
    else
      args.emplace_back(a);
  }

  if (!file.empty()) {
    const std::vector<std::string> names = ListBenchmarks(argv[0]);
    const std::regex wanted(smoke);
    std::string filter;
    bool inside = false;
    bool found_file = false;
    for (const std::string& name : names) {
      if (name.starts_with(kMarker)) {
        inside = name.substr(kMarker.size()) == file;
        found_file = found_file || inside;
        continue;
      }
      if (!inside || !std::regex_search(name, wanted)) continue;
      filter += filter.empty() ? "^(" : "|";
      filter += EscapeRegex(name);
    }
    if (!found_file) {
      std::fprintf(stderr, "bench_smoke: no benchmark source named \"%s\"\n", file.c_str());
      return 2;
    }
    if (filter.empty()) {
      std::fprintf(stderr, "bench_smoke: \"%s\" has no benchmark matching \"%s\"\n", file.c_str(),
                   smoke.c_str());
      return 2;
    }
    args.push_back("--benchmark_list_tests=false");
    args.push_back("--benchmark_filter=" + filter + ")$");
  } else {
    // The markers are not benchmarks; a filter given on the command line
    // comes later and wins.
    args.insert(args.begin() + 1, "--benchmark_filter=^[^@]");
  }

  std::vector<char*> argvs;
  for (std::string& a : args) argvs.push_back(a.data());
  int count = static_cast<int>(argvs.size());
  benchmark::Initialize(&count, argvs.data());
  if (benchmark::ReportUnrecognizedArguments(count, argvs.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
