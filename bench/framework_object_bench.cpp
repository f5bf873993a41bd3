// The broadcast that follows the palettes' visibility: "palette-visibility-
// change" through a tree of 500 objects, each bound to a command key whose
// enabled state it asks (bound: 2 ms per broadcast).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "app/databinding/SharedNames.h"
#include "app/framework/Object.h"
#include "app/shell/shell_wiring.h"

namespace {

namespace fw = Quarn::Brushwerk::Framework;

void BM_PaletteVisibilityBroadcast(benchmark::State& state) {
  wire_application();
  auto root = std::make_unique<fw::Object>(nullptr);
  for (int i = 0; i < 500; ++i) {
    auto* object = new fw::Object(root.get());
    std::map<std::string, std::string> texts{{"enabled", "MenuFile|Save"}};
    object->ReadLayoutAttributes(texts);
  }
  for (auto _ : state) root->Notify(Quarn::Brushwerk::DataBinding::kEventPaletteVisibilityChange);
}
BENCHMARK(BM_PaletteVisibilityBroadcast)->Unit(benchmark::kMillisecond);

}  // namespace
