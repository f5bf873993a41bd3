// Typing into a text layer: one call takes a key and the 2047 keystrokes
// queued behind it (the most one call gathers) and hands each character
// to the text layer. Bound: 20 ms per call.
#include <benchmark/benchmark.h>

#include "app/menus/NamedEntryPoints.h"
#include "app/views/DocKeyboard.h"
#include "platform/toolbox/events.h"

namespace document_keys_bench {
namespace {

void BM_TypeQueuedKeys(benchmark::State& state) {
  namespace menus = Quarn::Brushwerk::Menus;
  int64_t inserted = 0;
  menus::register_named_entry_point("insert_text_layer_character",
                                    [&inserted](const menus::EntryArguments&) {
                                      ++inserted;
                                      return 0;
                                    });
  const auto queued = int32_t(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    bw::platform::reset_events_for_tests();
    for (int32_t i = 0; i < queued; ++i) {
      bw::platform::EventRecord e;
      e.what = bw::platform::kKeyDownEvent;
      e.message = uintptr_t('a' + i % 26);
      e.when = 1;
      bw::platform::PostEvent(e);
    }
    state.ResumeTiming();
    bw::views::KeyEvent first;
    first.message = 'a';
    benchmark::DoNotOptimize(bw::views::type_text_keys(first));
  }
  state.counters["inserted_per_call"] =
      benchmark::Counter(double(inserted), benchmark::Counter::kAvgIterations);
  bw::platform::reset_events_for_tests();
  menus::reset_named_entry_points_for_tests();
}
BENCHMARK(BM_TypeQueuedKeys)->Arg(2047)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace document_keys_bench
