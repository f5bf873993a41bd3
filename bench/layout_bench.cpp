// Layout files and layout passes: every layout of a folder of 60 files with
// 5,000 elements in all loaded into the item factory, objects included
// (target: at most 100 ms), and a relayout of a 300-object palette tree with
// one auto flow (flow-retry 30, every pass recursive) and two weighted
// flows (target: at most 5 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/framework/ObjectFactory.h"
#include "app/framework/framework_wiring.h"

namespace {

namespace fs = std::filesystem;
namespace fw = Quarn::Brushwerk::Framework;

fw::ObjectCreator<fw::Object> object_creator;

fs::path MakeLayoutFolder(int files, int elementsPerFile) {
  const fs::path folder =
      fs::temp_directory_path() / ("bw_layout_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  for (int f = 0; f < files; ++f) {
    std::ofstream out(folder / ("layout" + std::to_string(f) + ".xml"));
    out << "<brushwerk-ui><palette id=\"p" << f << "\" width=\"200\" height=\"300\">";
    for (int e = 1; e < elementsPerFile; ++e)
      out << "<container id=\"c" << e << "\" width=\"20\" height=\"20\" anchor=\"left\""
          << " pad-left=\"4\" weight=\"1\"/>";
    out << "</palette></brushwerk-ui>";
  }
  return folder;
}

void BM_LoadAllLayouts(benchmark::State& state) {
  install_framework_services();
  fw::RegisterObjectCreator("palette", &object_creator);
  fw::RegisterObjectCreator("container", &object_creator);
  const fs::path folder = MakeLayoutFolder(60, 5000 / 60);
  for (auto _ : state) {
    benchmark::DoNotOptimize(fw::LoadAllLayouts(folder.string()));
    state.PauseTiming();
    fw::ClearTopObjects();
    state.ResumeTiming();
  }
  fs::remove_all(folder);
  reset_framework_for_tests();
}
BENCHMARK(BM_LoadAllLayouts)->Unit(benchmark::kMillisecond);

void BM_RelayoutPalette(benchmark::State& state) {
  fw::Object root(nullptr);
  std::map<std::string, std::string> auto_flow{{"flow", "auto"}, {"flow-retry", "30"}};
  root.ReadLayoutAttributes(auto_flow);
  root.SetBounds(0, 0, 100, 100);
  for (int group = 0; group < 2; ++group) {
    auto* weighted = new fw::Object(&root);
    std::map<std::string, std::string> flow{
        {"flow", group == 0 ? "equal-horizontal" : "equal-vertical"}};
    weighted->ReadLayoutAttributes(flow);
    for (int i = 0; i < 148; ++i) {
      auto* child = new fw::Object(weighted);
      child->SetBounds(0, 0, 10, 10);
    }
  }
  for (auto _ : state) {
    root.SetBounds(0, 0, 100, 100);
    root.Relayout();
  }
}
BENCHMARK(BM_RelayoutPalette)->Unit(benchmark::kMillisecond);

}  // namespace
