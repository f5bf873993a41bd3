// A dialog's value snapshot: capturing the text of every source bound in a
// tree of 300 widgets, and giving all of them back after a cancel in which
// every value changed (target: at most 2 ms each).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSnapshot.h"
#include "app/databinding/DataSource.h"
#include "app/framework/Object.h"
#include "app/framework/framework_wiring.h"

namespace {

namespace fw = Quarn::Brushwerk::Framework;
namespace db = Quarn::Brushwerk::DataBinding;

constexpr int kWidgets = 300;

struct BoundTree {
  fw::Object root{nullptr};
  std::vector<std::unique_ptr<db::DataSource<int32_t>>> sources;

  BoundTree() {
    for (int i = 0; i < kWidgets; ++i) {
      const std::string name = "bench-dialog-value-" + std::to_string(i);
      sources.push_back(std::make_unique<db::DataSource<int32_t>>(name, i, false));
      auto* widget = new fw::Object(&root);
      std::map<std::string, std::string> attributes{{"data-source", name}};
      widget->ReadLayoutAttributes(attributes);
      widget->Create();
    }
  }
};

void BM_SnapshotCapture(benchmark::State& state) {
  install_framework_services();
  {
    BoundTree tree;
    fw::ValueSnapshot snapshot;
    snapshot.Init(&tree.root);
    for (auto _ : state) benchmark::DoNotOptimize(snapshot.Capture());
  }
  reset_framework_for_tests();
}
BENCHMARK(BM_SnapshotCapture)->Unit(benchmark::kMicrosecond);

void BM_SnapshotRestoreAfterCancel(benchmark::State& state) {
  install_framework_services();
  {
    BoundTree tree;
    fw::ValueSnapshot snapshot;
    snapshot.Init(&tree.root);
    snapshot.Capture();
    for (auto _ : state) {
      state.PauseTiming();
      for (auto& source : tree.sources) source->SetValue(source->GetValue() + 1000);
      state.ResumeTiming();
      snapshot.Restore();
    }
  }
  reset_framework_for_tests();
}
BENCHMARK(BM_SnapshotRestoreAfterCancel)->Unit(benchmark::kMicrosecond);

}  // namespace
