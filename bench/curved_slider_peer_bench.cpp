// The curved slider peer's cost per drag event at a width of 300: the value
// from the pointer, the label and the source, and the paint through the
// window's port (a fresh port drawing, track, thumb, and its blend over the
// window's surface).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/framework/Object.h"
#include "app/framework/mac/CurvedSliderPeer.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace {

namespace fw = Quarn::Brushwerk::Framework;
namespace mac = Quarn::Brushwerk::Framework::Mac;
namespace bp = bw::platform;

// A native parent that owns one window, as the palettes do.
class Host : public fw::Object, public mac::IMacObject {
 public:
  Host() : Object(nullptr) {
    window = bp::NewWindow({100, 100, 400, 400}, "bench", true, 0, true, false, 0);
    window->surface = &surface;
    SetBounds(0, 0, 300, 300);
  }
  ~Host() override {
    window->surface = nullptr;
    bp::DisposeWindow(window);
  }
  mac::WindowRef GetWindow() override { return window; }
  mac::ControlRef GetControl() override {
    mac::ControlRef root = nullptr;
    bp::GetRootControl(window, &root);
    return root;
  }
  bool EmbedsChildren() override { return false; }

  bp::Surface surface{300, 300};
  bp::WindowRef window = nullptr;
};

void BM_DragStep(benchmark::State& state) {
  Host host;
  Quarn::Brushwerk::DataBinding::DataSource<int32_t> value("curved-bench", 0, false);
  auto* slider = new mac::CurvedSlider(&host);
  std::map<std::string, std::string> attributes{{"data-source", "curved-bench"},
                                                {"update", "live"}};
  slider->ReadLayoutAttributes(attributes);
  slider->ResolveUnsetBounds();
  slider->Create();
  slider->ApplyInitialState();
  double x = 90;
  for (auto _ : state) {
    // Back and forth along the chord, so every step writes a new value.
    x = x > 210 ? 90 : x + 3;
    slider->SetValueFromPoint({x, 270}, false);
  }
  benchmark::DoNotOptimize(value.GetValue());
  host.RemoveChild(slider);
  delete slider;
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
