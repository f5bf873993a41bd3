// A list of 10,000 entries refreshed and drawn once: the rows are numbered,
// not copied, and the first draw asks only the visible rows for their texts
// (target: 2 ms for refresh and first draw in a release build; the counter
// "texts_per_draw" must stay at the visible rows).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/ListDataSource.h"
#include "app/framework/mac/ListBoxPeer.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/controls_databrowser.h"
#include "platform/toolbox/window.h"

namespace list_box_peer_bench {

namespace fw = Quarn::Brushwerk::Framework;
namespace mac = Quarn::Brushwerk::Framework::Mac;
namespace db = Quarn::Brushwerk::DataBinding;
namespace bp = bw::platform;

class Host : public fw::Object, public mac::IMacObject {
 public:
  Host() : Object(nullptr) {
    window = bp::NewWindow({100, 100, 600, 500}, "bench", true, 0, true, false, 0);
  }
  ~Host() override { bp::DisposeWindow(window); }
  mac::WindowRef GetWindow() override { return window; }
  mac::ControlRef GetControl() override {
    mac::ControlRef root = nullptr;
    bp::GetRootControl(window, &root);
    return root;
  }
  bool EmbedsChildren() override { return false; }
  bp::WindowRef window;
};

void BM_RefreshAndFirstDraw(benchmark::State& state) {
  const auto count = size_t(state.range(0));
  std::vector<std::wstring> texts;
  for (size_t i = 0; i < count; ++i) texts.push_back(L"Entry " + std::to_wstring(i));
  std::vector<std::wstring> shorter(texts.begin(), texts.end() - 1);
  db::DataSource<std::vector<std::wstring>> entries("list-bench-entries", {}, false);
  Host host;
  auto* list = new mac::ListBox(&host);
  std::map<std::string, std::string> attributes{{"items", "data-source: list-bench-entries;"},
                                                {"x", "10"},
                                                {"y", "10"},
                                                {"width", "200"},
                                                {"height", "300"}};
  list->ReadLayoutAttributes(attributes);
  list->ResolveUnsetBounds();
  list->Create();
  bp::cg::Context context(500, 400);
  int64_t asked = 0, draws = 0;
  bool flip = false;
  for (auto _ : state) {
    // Alternating counts, so every refresh rebuilds the rows.
    entries.SetValue(flip ? shorter : texts);
    flip = !flip;
    asked += bp::draw_data_browser(list->GetControl(), &context);
    ++draws;
  }
  state.counters["texts_per_draw"] = double(asked) / double(std::max<int64_t>(draws, 1));
  state.counters["visible_rows"] = bp::data_browser_visible_rows(list->GetControl());
  host.RemoveChild(list);
  delete list;
}
BENCHMARK(BM_RefreshAndFirstDraw)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace list_box_peer_bench
