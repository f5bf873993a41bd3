// Selector reload against the workspace: ordering 2,000 items by an element
// of 2,000 children (every other one shown, a few hidden, the rest of the
// items unnamed), as a list panel's Rebuild and a selector's ReloadItems
// do. Target at most 30 ms; the names are looked up through an index, so
// the cost grows with items + children rather than their product.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/palettes/DropDownList.h"
#include "app/palettes/ListPanel.h"
#include "app/workspace/WorkspaceOrder.h"

namespace {

std::vector<WorkspaceOrderEntry> g_children;

bool lookup(const std::string&, const std::string&, std::vector<WorkspaceOrderEntry>* out) {
  *out = g_children;
  return true;
}

void make_children(int count) {
  g_children.clear();
  for (int i = count - 1; i >= 0; --i)
    g_children.push_back({"item " + std::to_string(i * 2), "Label", i % 7 != 0});
}

class Selector : public palettes::CDropDownListControl {
 public:
  void Fill(int count) {
    items_.clear();
    for (int i = 0; i < count; ++i) {
      auto item = std::make_unique<CellInfo>();
      item->SetName("item " + std::to_string(i));
      items_.push_back(std::move(item));
    }
  }
};

void BM_SelectorReload(benchmark::State& state) {
  make_children(2000);
  set_workspace_order_lookup(&lookup);
  Selector selector;
  for (auto _ : state) {
    state.PauseTiming();
    selector.Fill(2000);
    state.ResumeTiming();
    selector.ReloadItems();
    benchmark::DoNotOptimize(selector.GetItemCount());
  }
  set_workspace_order_lookup(nullptr);
}
BENCHMARK(BM_SelectorReload)->Unit(benchmark::kMillisecond);

void BM_ListMerge(benchmark::State& state) {
  make_children(2000);
  set_workspace_order_lookup(&lookup);
  std::vector<std::unique_ptr<CListItem>> rows;
  for (auto _ : state) {
    state.PauseTiming();
    rows.clear();
    for (int i = 0; i < 2000; ++i) {
      auto row = std::make_unique<CListItem>();
      row->SetName("item " + std::to_string(i));
      rows.push_back(std::move(row));
    }
    state.ResumeTiming();
    merge_list_items_with_workspace(rows, "images", "");
    benchmark::DoNotOptimize(rows.size());
  }
  set_workspace_order_lookup(nullptr);
}
BENCHMARK(BM_ListMerge)->Unit(benchmark::kMillisecond);

}  // namespace
