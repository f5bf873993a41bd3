// The preset control's snapshot of a changed member: each change of a member
// rewrites the presets file (the old snapshot out, the new one in), as a
// dragged slider does at every step. A file of 20 presets of 10 members;
// target: at most 2 ms per change.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/framework/Object.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/PresetsSerializer.h"
#include "app/framework/framework_wiring.h"
#include "app/framework/widgets/ComboBox.h"
#include "app/framework/widgets/Container.h"
#include "app/framework/widgets/PresetControl.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "app/services/ContentFolders.h"
#include "app/services/StringTables.h"

namespace widgets_presets_bench {

namespace fs = std::filesystem;
namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

constexpr int kPresets = 20;
constexpr int kMembers = 10;

class BenchCombo : public fw::ComboBox {
 public:
  using ComboBox::ComboBox;
  Rect GetMenuBounds() override { return {0, 0, 100, 22}; }
  Rect GetLabelBounds() override { return {0, 0, 0, 0}; }
  void RebuildMenu() override {}
  void SetSelectedIndex(int16_t index) override { selected_ = index; }
  int16_t GetSelectedIndex() override { return selected_; }

 private:
  int16_t selected_ = -1;
};

// The bundle and the user's data in the bench's own folder, and a presets
// file of kPresets presets of kMembers values.
fs::path SetUpFolders() {
  const fs::path root =
      fs::temp_directory_path() / ("bw_presets_bench_" + std::to_string(getpid()));
  fs::create_directories(root / "Support");
  setenv("BRUSHWERK_RESOURCES", root.c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  GetStringTables().ReadText(
      R"(<s><category key="Str#"><string key="400_223" value="Brushwerk"/>)"
      R"(<string key="400_224" value="Bench"/><string key="1003_6" value="Support"/>)"
      R"(</category></s>)",
      false, false);
  int16_t status = 0;
  GetContentFolders().SetUp(kResetNone, &status);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preset-control ID=\"B\">\n";
  for (int p = 0; p < kPresets; ++p) {
    xml += "<preset name=\"" + std::string(p == 0 ? "Default" : "P" + std::to_string(p)) + "\">";
    for (int m = 0; m < kMembers; ++m)
      xml += "<datasource name=\"bench-m" + std::to_string(m) + "\">" + std::to_string(p) +
             "</datasource>";
    xml += "</preset>\n";
  }
  xml += "</preset-control>\n";
  std::wstring path = L"B.xml";
  fw::ResolvePresetFilePath(path);
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(fs::path(path)) << xml;
  return root;
}

void BM_MemberChangeSnapshot(benchmark::State& state) {
  const fs::path root = SetUpFolders();
  install_framework_services();
  install_frameworkwidgets_services();
  static fw::ObjectCreator<BenchCombo> combo_creator;
  static fw::ObjectCreator<fw::Container> container_creator;
  fw::RegisterObjectCreator("combo", &combo_creator);
  fw::RegisterObjectCreator("container", &container_creator);
  std::vector<std::unique_ptr<db::DataSource<int32_t>>> sources;
  std::vector<std::unique_ptr<fw::Object>> members;
  for (int m = 0; m < kMembers; ++m) {
    const std::string name = "bench-m" + std::to_string(m);
    sources.push_back(std::make_unique<db::DataSource<int32_t>>(name, 0, false));
    auto member = std::make_unique<fw::Object>(nullptr);
    std::map<std::string, std::string> attributes{{"data-source", name}, {"presetID", "B"}};
    member->ReadLayoutAttributes(attributes);
    member->Create();
    member->ApplyInitialState();
    members.push_back(std::move(member));
  }
  auto parent = std::make_unique<fw::Object>(nullptr);
  std::map<std::string, std::string> attributes{
      {"ID", "B"}, {"default", "Default"}, {"custom", "false"}};
  if (fw::ObjectFactory().CreateChildObjects("preset-control", parent.get(), attributes) ==
      nullptr) {
    state.SkipWithError("no preset control");
    return;
  }
  int32_t value = 100;
  for (auto _ : state) sources[0]->SetValue(++value);
  std::vector<std::wstring> names;
  fw::GetFrameworkPresetsSerializer("B")->GetPresetNames(names);
  if (names.size() != kPresets + 1) state.SkipWithError("not one snapshot beside the presets");
  parent.reset();
  members.clear();
  reset_frameworkwidgets_for_tests();
  fw::ReleasePresetsSerializers();
  fw::ReleasePresetMembers();
  std::error_code error;
  fs::remove_all(root, error);
}
BENCHMARK(BM_MemberChangeSnapshot)->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace widgets_presets_bench

BENCHMARK_MAIN();
