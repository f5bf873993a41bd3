// The numbered data sources' hot paths.
// - A notification burst: a variant selection publishes the 149 brush-control
//   ids; with more than 47 palettes in the registry every publication first
//   asks each command button of the custom palettes (five of 20 buttons
//   here) whether its command is enabled. Bound: 10 ms per burst. Measured
//   with and without palette_command_refresh_suspended, which bulk updates
//   set.
// - Id look-ups: mixed hits and misses. Bound: 100 ns each, no allocation.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/databinding/PaletteServices.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DataSourceIds.h"
#include "app/services/ServiceSeams.h"
#include "platform/os/seams.h"

namespace {

namespace db = Quarn::Brushwerk::DataBinding;

class Control : public db::PaletteValueObject {
 public:
  explicit Control(int16_t kind = 0) : kind_(kind) {}
  void SetShortValue(int16_t v, int32_t) override { value_ = v; }
  void SetEnabled(bool enable, bool) override { enabled_ = enable; }
  int16_t ObjectKind() const override { return kind_; }
  const unsigned char* CommandKey() const override {
    return reinterpret_cast<const unsigned char*>("\x04Undo");
  }
  // A palette's root walks its buttons.
  db::PaletteValueObject* NextChild(db::PaletteValueObject* after) override {
    if (children_.empty()) return nullptr;
    if (after == nullptr) return children_.front();
    for (size_t b = 0; b + 1 < children_.size(); ++b)
      if (children_[b] == after) return children_[b + 1];
    return nullptr;
  }
  int16_t value_ = 0;
  bool enabled_ = true;
  std::vector<db::PaletteValueObject*> children_;

 private:
  int16_t kind_;
};

struct Scene {
  std::vector<std::unique_ptr<Control>> roots;
  std::vector<std::vector<std::unique_ptr<Control>>> buttons;
  std::vector<std::unique_ptr<Control>> listeners;
};

Scene& scene() {
  static Scene s;
  return s;
}

constexpr int32_t kPalettes = 52;  // 47 built-in, five custom

void build_scene() {
  Scene& s = scene();
  if (!s.roots.empty()) return;
  s.buttons.resize(kPalettes);
  for (int32_t i = 0; i < kPalettes; ++i) {
    s.roots.push_back(std::make_unique<Control>());
    if (i >= kFirstCustomPaletteIndex)
      for (int b = 0; b < 20; ++b)
        s.buttons[i].push_back(std::make_unique<Control>(kPaletteObjectCommandButton));
  }
  std::vector<palette_obj_ref*> roots;
  for (int32_t i = 0; i < kPalettes; ++i) {
    for (auto& b : s.buttons[i]) s.roots[i]->children_.push_back(b.get());
    roots.push_back(s.roots[i].get());
  }
  bw::seams::install(ServicesMenuServices{[](const unsigned char* key) { return key[0] > 3; }});
  reset_data_source_bridge_for_tests();
  set_legacy_palette_roots(roots);
  // Two listeners for each of the 149 ids (a slider and its text).
  for (int16_t id = 0; id < 149; ++id) {
    for (int k = 0; k < 2; ++k) {
      s.listeners.push_back(std::make_unique<Control>());
      register_data_source_listener(true, id, s.listeners.back().get());
    }
  }
}

void BM_NotificationBurst(benchmark::State& state) {
  build_scene();
  palette_command_refresh_suspended = uint8_t(state.range(0));
  for (auto _ : state) {
    for (int16_t id = 0; id < 149; ++id) set_data_source_value(id, int16_t(id + 1), false);
    benchmark::ClobberMemory();
  }
  palette_command_refresh_suspended = 0;
}
BENCHMARK(BM_NotificationBurst)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_IdLookups(benchmark::State& state) {
  std::vector<std::string> names;
  for (const DataSourceIdEntry& e : data_source_id_entries()) {
    names.push_back(e.name);
    names.push_back(std::string(e.name) + "x");  // a miss after a long shared prefix
  }
  names.push_back("zoom factor");
  names.push_back("");
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ds_name_to_id(names[i].c_str()));
    if (++i == names.size()) i = 0;
  }
}
BENCHMARK(BM_IdLookups);

}  // namespace
