// One whole-panel sync of the brush controls over a numbered data-source
// bridge with about 250 bound controls: no more than 0.3 ms, and no
// re-check of the older palettes' command items while the sync flag is set
// (only the boost, deformable and hard-media steps publish after it).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushControlSync.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/brushes_wiring.h"
#include "app/databinding/PaletteServices.h"
#include "app/services/DataSourceBridge.h"

namespace {

// The bridge: each numbered source holds a value and its bound controls'
// enabled state; outside a sync every publication re-checks the command
// items of the palettes.
struct Bridge {
  std::map<int32_t, int32_t> values;
  std::map<int32_t, bool> enabled;
  std::vector<int32_t> palette_items = std::vector<int32_t>(250);
  int64_t rechecks = 0;
  int64_t rechecks_of_other_steps = 0;
};
Bridge& bridge() {
  static Bridge b;
  return b;
}

bool published_after_the_flag(int32_t id) {
  return id == 15 || (id >= 432 && id <= 439) || (id >= 481 && id <= 487);
}

void recheck(int32_t id) {
  if (brush_controls_sync_in_progress()) return;
  Bridge& b = bridge();
  ++b.rechecks;
  if (!published_after_the_flag(id)) ++b.rechecks_of_other_steps;
  for (int32_t& item : b.palette_items) item = b.enabled[item] ? 1 : 0;
}

// A bound control of one numbered source, in the application services'
// bridge.
class Control : public Quarn::Brushwerk::DataBinding::PaletteValueObject {
 public:
  explicit Control(int16_t id) : id_(id) {}
  void SetShortValue(int16_t v, int32_t) override { publish(v); }
  void SetFixedValue(int32_t v, int32_t) override { publish(v); }
  void Refresh(bool on) override { publish(on); }
  void SetEnabled(bool on, bool) override {
    bridge().enabled[id_] = on;
    recheck(id_);
  }

 private:
  void publish(int32_t v) {
    bridge().values[id_] = v;
    recheck(id_);
  }
  int16_t id_;
};

std::vector<std::unique_ptr<Control>>& controls() {
  static std::vector<std::unique_ptr<Control>> c;
  return c;
}

void install_bridge() {
  reset_data_source_bridge_for_tests();
  controls().clear();
  for (int16_t id = 0; id < kDataSourceTableSize; ++id) {
    controls().push_back(std::make_unique<Control>(id));
    register_data_source_listener(true, id, controls().back().get());
  }
}

void BM_SyncBrushControls(benchmark::State& state) {
  install_bridge();
  current_brush_variant() = brush_variant{};
  current_brush_variant().radius = 10.0f;
  for (auto _ : state) sync_brush_controls_from_variant();
  if (bridge().rechecks_of_other_steps != 0)
    state.SkipWithError("the palettes were re-checked while the sync flag was set");
  state.counters["controls"] = double(bridge().values.size());
  reset_data_source_bridge_for_tests();
  controls().clear();
  reset_brushes_for_tests();
}
BENCHMARK(BM_SyncBrushControls)->Unit(benchmark::kMicrosecond);

}  // namespace
