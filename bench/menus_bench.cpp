// The menu update's costs: update_all_command_states over every condition
// on a document of 200 layers in 20 groups with 30 selected, with the
// command menus of a bound menu bar (bound: 1 ms per call), every record's
// enabler over the same document (bound: 2 ms per pass), and command-name
// look-ups, hits and misses mixed (bound: 100 ns each, no allocation), and
// the read of the shipped menu data files (bound: 250 us).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandIds.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuModel.h"
#include "app/shell/shell_wiring.h"
#include "platform/toolbox/menus.h"
#include "tests/support/feature_rule.h"

namespace {

namespace menus = Quarn::Brushwerk::Menus;

void BM_CommandNameToId(benchmark::State& state) {
  std::vector<std::string> names;
  for (size_t i = 0; i < menus::command_name_count(); i += 7) {
    names.emplace_back(menus::command_name_at(i));
    names.push_back(names.back() + "x");  // a miss of the same length class
  }
  names.push_back("lower case");
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(menus::command_name_to_id(names[i]));
    if (++i == names.size()) i = 0;
  }
}
BENCHMARK(BM_CommandNameToId);

// A key lookup in the command map (bound: 0.2 us).
void BM_CommandKeyLookup(benchmark::State& state) {
  std::vector<std::string> keys;
  for (const menus::CommandRecord* r : menus::command_records()) keys.emplace_back(r->key);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(menus::find_command_record(keys[i]));
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_CommandKeyLookup);

// The by-id scan in table order, worst case last (bound: 1 us).
void BM_CommandIdScan(benchmark::State& state) {
  const int32_t ids[] = {265, 855, 0, 618, 999};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(menus::find_command_record_by_id(ids[i]));
    if (++i == std::size(ids)) i = 0;
  }
}
BENCHMARK(BM_CommandIdScan);

// A document of 200 layers in 20 groups, 30 of them selected.
struct BenchDocument {
  canvas document;
  BenchDocument() {
    document.file_name = "bench";
    int selected = 0;
    for (int g = 0; g < 20; ++g) {
      auto* group = new cruiser_group();
      group->kind = kFloaterGroup;
      for (int l = 0; l < 9; ++l) {
        auto* layer = new cruiser();
        layer->selected = selected < 30 && l % 3 == 0 ? (++selected, 1) : 0;
        append_child(group, layer);
      }
      append_child(&document, group);
      document.current_floater = group;
    }
    for (int l = 0; l < 20; ++l) append_child(&document, new cruiser());
    set_current_picture(&document);
  }
  ~BenchDocument() { set_current_picture(nullptr); }
};

void BM_UpdateAllCommandStates(benchmark::State& state) {
  wire_application();
  BenchDocument doc;
  // Every command of the table on a menu of its own group of 30 items.
  for (int16_t id = 0; id < 28; ++id) {
    bw::platform::MenuRef m = bw::platform::NewMenu(int16_t(400 + id), "M");
    for (size_t n = size_t(id) * 30; n < size_t(id + 1) * 30 && n < menus::command_name_count();
         ++n)
      bw::platform::AppendMenuItemText(m, menus::command_name_at(n));
    bw::platform::InsertMenu(m, 0);
    menus::bind_menu_commands(m);
  }
  for (auto _ : state) menus::update_all_command_states();
  menus::init_command_menus();
  bw::platform::reset_menu_manager_for_tests();
}
BENCHMARK(BM_UpdateAllCommandStates)->Unit(benchmark::kMicrosecond);

// Every record's enabler, then the default enabler, on an item of its own
// in the menu bar, with a current shortcut table of 400 entries, on the
// same document (bound: 2 ms per full pass). The default enabler's shortcut
// look-up scans the table.
void BM_RunEveryEnabler(benchmark::State& state) {
  wire_application();
  BenchDocument doc;
  menus::add_shortcut_table("bench");
  menus::select_shortcut_table("bench");
  const auto records = menus::command_records();
  for (size_t i = 0; i < 400; ++i)
    menus::register_shortcut(0x01000000u | uint32_t(i),
                             std::string(records[i % records.size()]->key).c_str());
  std::vector<menus::CommandEnableRecord> items;
  for (size_t n = 0; n < records.size(); ++n) {
    const int16_t id = int16_t(500 + n / 100);
    bw::platform::MenuRef m = bw::platform::GetMenuHandle(id);
    if (m == nullptr) {
      m = bw::platform::NewMenu(id, "M");
      bw::platform::InsertMenu(m, 0);
    }
    bw::platform::AppendMenuItemText(m, "item");
    items.push_back({true, id, int16_t(n % 100 + 1), std::string(records[n]->key)});
  }
  for (auto _ : state) {
    for (menus::CommandEnableRecord& item : items) {
      item.enable = true;
      menus::run_command_enabler(item);
    }
  }
  state.counters["enablers"] = double(items.size());
  bw::platform::reset_menu_manager_for_tests();
}
BENCHMARK(BM_RunEveryEnabler)->Unit(benchmark::kMicrosecond);

// The menu model read again from the three shipped data files, as every
// start reads it, without the digest check ("Hashing" off: the bench has
// not loaded the digest list; reading the model asks no other switch)
// (bound: 250 us).
void BM_LoadMenuData(benchmark::State& state) {
  wire_application();
  bwtest::SwitchEveryFeatureOff();
  for (auto _ : state) benchmark::DoNotOptimize(menus::reload_menu_data());
  state.counters["bars"] = double(menus::GetMenuModel().command_bars.size());
  reset_feature_set_for_tests();
  menus::delete_menu_model();
}
BENCHMARK(BM_LoadMenuData)->Unit(benchmark::kMicrosecond);

}  // namespace
