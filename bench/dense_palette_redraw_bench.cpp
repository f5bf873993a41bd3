// A full redraw of a dense palette: 60 peers (40 drawn image buttons, ten of
// them image-list entries with bordered pictures, one with an underlay
// tint's worth of derived pictures; 10 labels, 9 sliders and a group box)
// in one window, every control asked to draw into the window's picture.
// The buttons' derived pictures are made at the first paint and kept, so a
// redraw only composites: the case reports how many list-item pictures
// changed across the timed redraws (0 when nothing is rebuilt per paint).
// Target: 4 ms per redraw.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/framework/NativePicture.h"
#include "app/framework/Object.h"
#include "app/framework/mac/ButtonPeer.h"
#include "app/framework/mac/GroupPeer.h"
#include "app/framework/mac/LabelPeer.h"
#include "app/framework/mac/SliderPeer.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/cg/window_controls.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/window.h"

namespace {

namespace bp = bw::platform;
namespace fw = Quarn::Brushwerk::Framework;
namespace mac = Quarn::Brushwerk::Framework::Mac;
namespace ut = Quarn::Brushwerk::Utility;

constexpr int32_t kWidth = 320, kHeight = 420;

class Host : public fw::Object, public mac::IMacObject {
 public:
  Host() : Object(nullptr) {
    window = bp::NewWindow({200, 100, kWidth, kHeight}, "palette", true, 0, true, false, 0);
  }
  ~Host() override {
    for (fw::IFrameworkObject* child : made) {
      RemoveChild(child);
      delete child;
    }
    bp::DisposeWindow(window);
  }
  mac::WindowRef GetWindow() override { return window; }
  mac::ControlRef GetControl() override {
    mac::ControlRef root = nullptr;
    bp::GetRootControl(window, &root);
    return root;
  }
  bool EmbedsChildren() override { return false; }

  template <typename T>
  T* Make(std::map<std::string, std::string> attributes) {
    auto* object = new T(this);
    object->ReadLayoutAttributes(attributes);
    object->ResolveUnsetBounds();
    object->Create();
    object->ApplyInitialState();
    made.push_back(object);
    return object;
  }

  bp::WindowRef window;
  std::vector<fw::IFrameworkObject*> made;
};

std::map<std::string, std::string> At(int32_t x, int32_t y, int32_t w, int32_t h) {
  return {{"x", std::to_string(x)},
          {"y", std::to_string(y)},
          {"width", std::to_string(w)},
          {"height", std::to_string(h)}};
}

struct Palette {
  Palette() : context(kWidth, kHeight) {
    std::vector<uint32_t> pixels(24 * 24, 0xFF3070B0);
    for (size_t i = 0; i < pixels.size(); i += 7) pixels[i] = 0x80FFFFFF;
    picture = std::make_unique<ut::PixelPicture>(pixels.data(), 24, 24);
    for (int32_t i = 0; i < 40; ++i) {
      auto attributes = At(8 + (i % 8) * 38, 8 + (i / 8) * 38, 34, 34);
      attributes["image-button-type"] = i % 5 == 0 ? "iconic show-border" : "iconic";
      auto* button = host.Make<mac::Button>(attributes);
      button->SetNativePicture(picture.get());
      if (i < 10) {
        button->BuildListItemImages();
        listItems.push_back(button);
      }
    }
    for (int32_t i = 0; i < 10; ++i) {
      auto attributes = At(8, 200 + i * 14, 140, 14);
      attributes["caption"] = "Label " + std::to_string(i);
      host.Make<mac::Label>(attributes);
    }
    for (int32_t i = 0; i < 9; ++i) host.Make<mac::Slider>(At(160, 200 + i * 16, 150, 14));
    host.Make<mac::GroupBox>(At(4, 196, 312, 150));
  }

  int32_t Redraw() {
    context.Clear();
    return bp::cg::DrawWindowControls(host.window, &context);
  }

  // The list-item pictures now, to tell whether a paint rebuilt them.
  std::vector<const ut::NativePicture*> ListItemPictures() const {
    std::vector<const ut::NativePicture*> pictures;
    for (mac::Button* button : listItems)
      for (uint8_t state = 0; state < 4; ++state)
        pictures.push_back(button->GetListItemImage(state));
    return pictures;
  }

  Host host;
  bp::cg::Context context;
  std::unique_ptr<ut::NativePicture> picture;
  std::vector<mac::Button*> listItems;
};

void BM_DensePaletteFullRedraw(benchmark::State& state) {
  Palette palette;
  const int32_t drawn = palette.Redraw();
  const auto before = palette.ListItemPictures();
  for (auto _ : state) {
    palette.Redraw();
    benchmark::DoNotOptimize(palette.context.PixelAt(20, 20));
  }
  const auto after = palette.ListItemPictures();
  int32_t rebuilt = 0;
  for (size_t i = 0; i < before.size(); ++i) rebuilt += before[i] != after[i] ? 1 : 0;
  state.counters["peers"] = double(palette.host.made.size());
  state.counters["drawn_controls"] = drawn;
  state.counters["rebuilt_list_pictures"] = rebuilt;
}
BENCHMARK(BM_DensePaletteFullRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
