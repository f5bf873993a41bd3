// Preset files: saving and loading a preset of 50 members (bounds 10 ms and
// 5 ms); every value is found by walking the document.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/framework/Object.h"
#include "app/framework/PresetsSerializer.h"

namespace {

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

struct Group {
  std::vector<std::unique_ptr<db::DataSource<int32_t>>> sources;
  std::vector<std::unique_ptr<fw::Object>> members;
  Group() {
    for (int i = 0; i < 50; ++i) {
      const std::string name = "presets-bench-" + std::to_string(i);
      sources.push_back(std::make_unique<db::DataSource<int32_t>>(name, i, false));
      auto object = std::make_unique<fw::Object>(nullptr);
      std::map<std::string, std::string> attributes{{"data-source", name},
                                                    {"presetID", "presets-bench"}};
      object->ReadLayoutAttributes(attributes);
      object->Create();
      object->ApplyInitialState();
      members.push_back(std::move(object));
    }
  }
};

std::filesystem::path bench_file() {
  const auto dir =
      std::filesystem::temp_directory_path() / ("bw-presets-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir / "presets-bench.xml";
}

void BM_SavePresetOf50(benchmark::State& state) {
  Group group;
  const auto file = bench_file();
  {
    fw::PresetsSerializer presets(file.wstring(), "presets-bench");
    for (auto _ : state) presets.SavePreset(L"Bench");
  }
  group.members.clear();
  fw::ReleasePresetMembers();
  fw::ReleasePresetsSerializers();
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_SavePresetOf50)->Unit(benchmark::kMillisecond);

void BM_LoadPresetOf50(benchmark::State& state) {
  Group group;
  const auto file = bench_file();
  {
    fw::PresetsSerializer presets(file.wstring(), "presets-bench");
    presets.SavePreset(L"Other");
    presets.SavePreset(L"Bench");
    for (auto _ : state) presets.LoadPreset(L"Bench");
  }
  group.members.clear();
  fw::ReleasePresetMembers();
  fw::ReleasePresetsSerializers();
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_LoadPresetOf50)->Unit(benchmark::kMillisecond);

}  // namespace
