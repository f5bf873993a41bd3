// One poll of the pointer watcher runs ten times a second for the life of
// the process: a hover pass over 100 registered objects should stay within
// a few microseconds (target: 5 us per poll in a release build).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/framework/mac/MouseOverTracker.h"
#include "platform/toolbox/events.h"

namespace mouse_over_tracker_bench {

namespace fw = Quarn::Brushwerk::Framework;

class Tracked : public fw::IMouseTrackedObject {
 public:
  bool IsMouseTrackingEnabled() override { return true; }
  bool IsMouseInside() override { return inside; }
  void OnDragOver() override { ++drags; }
  void OnDragEnd() override {}
  void OnMouseEnter() override { inside = true; }
  void OnMouseLeave() override { inside = false; }
  bool inside = false;
  int drags = 0;
};

void BM_HoverPoll(benchmark::State& state) {
  const int count = int(state.range(0));
  std::vector<Tracked> objects(static_cast<size_t>(count));
  fw::MouseOverTracker& tracker = fw::MouseOverTracker::Instance();
  tracker.SetMode(fw::MouseOverTracker::kModeHover);
  for (int i = 0; i < count; ++i) {
    tracker.Add(&objects[size_t(i)]);
    tracker.SetRect(&objects[size_t(i)], {(i % 10) * 100, (i / 10) * 80, 90, 70});
  }
  int32_t step = 0;
  for (auto _ : state) {
    // The pointer wanders over the grid, so enters and leaves happen.
    bw::platform::set_last_mouse_location((step * 37) % 1000, (step * 53) % 800);
    ++step;
    tracker.Poll();
  }
  for (Tracked& t : objects) tracker.Remove(&t);
}
BENCHMARK(BM_HoverPoll)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace mouse_over_tracker_bench
