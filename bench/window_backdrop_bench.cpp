// The backdrop window's frame-mode paint on a large display (the opening's
// even-odd path over the whole screen, the docked margins measured over the
// top-level objects each time), and the brush-category strip with its tabs
// and icons.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/menus/PaletteCommands.h"
#include "app/windows/mac/BackgroundWindowPeer.h"
#include "app/windows/mac/BrushCategoryTabsPeer.h"
#include "app/windows/windows_wiring.h"
#include "platform/os/memory.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

namespace {

namespace fw = Quarn::Brushwerk::Framework;
namespace db = Quarn::Brushwerk::DataBinding;
namespace cmd = Quarn::Brushwerk::Commands;
namespace bp = bw::platform;

fw::ObjectCreator<fw::Object> panel_creator;

void BM_BackdropFramePaint(benchmark::State& state) {
  bp::DisplayInfo display;
  display.bounds = {0, 0, 2560, 1440};
  display.work_area = {0, 22, 2560, 1400};
  display.main = true;
  bp::SetHeadlessDisplays({display});
  install_windows_services();
  fw::RegisterObjectCreator("bench-panel", &panel_creator);
  // The backdrop and 50 palettes docked at the three edges.
  std::string body = "<background-window color=\"FF404040\"/>";
  const char* anchors[] = {"left", "top", "right"};
  for (int i = 0; i < 50; ++i)
    body += "<bench-panel width=\"" + std::to_string(100 + i) + "\" height=\"" +
            std::to_string(40 + i) + "\" anchor=\"" + anchors[i % 3] + "\"/>";
  const auto path = std::filesystem::temp_directory_path() / "bw_backdrop_bench.xml";
  std::ofstream(path) << "<?xml version=\"1.0\"?>\n<brushwerk-ui>" << body << "</brushwerk-ui>\n";
  fw::ObjectFactory().LoadLayoutFile(path.string(), true, nullptr);
  fw::Mac::Background_Window* window = nullptr;
  for (fw::IFrameworkObject* top : fw::ObjectFactory().TopObjects())
    if (auto* w = dynamic_cast<fw::Mac::Background_Window*>(top)) window = w;
  db::DataSource<int16_t> frame("", 0, false);
  window->OnDataSourceChanged(&frame);
  for (auto _ : state) {
    window->Paint();
    benchmark::DoNotOptimize(window->GetPaintedImage());
  }
  fw::ClearTopObjects();
  std::filesystem::remove(path);
  bp::reset_displays_for_tests();
}
BENCHMARK(BM_BackdropFramePaint)->Unit(benchmark::kMillisecond);

class Categories : public cmd::CDropDownListControl {
 public:
  explicit Categories(int32_t count) : count_(count) {
    icon_ = bp::NewHandle(8 + 32 * 32 * 4);
    const int16_t rect[4] = {0, 0, 32, 32};
    std::memcpy(*icon_, rect, sizeof rect);
    for (int i = 0; i < 32 * 32; ++i) {
      const uint32_t pixel = 0x00336699u + uint32_t(i);
      std::memcpy(*icon_ + 8 + i * 4, &pixel, 4);
    }
  }
  ~Categories() override { bp::DisposeHandle(icon_); }
  int32_t GetItemCount() const override { return count_; }
  std::string GetItemName(int32_t n) const override { return std::to_string(n); }
  std::string GetItemLabel(int32_t n) const override { return std::to_string(n); }
  bp::Handle GetItemData(int32_t) const override { return icon_; }
  int32_t SelectedIndex() const override { return 3; }
  bool SelectByName(const std::string&) override { return true; }
  std::unique_ptr<cmd::CCommand> MakeItemCommand(int32_t) override { return nullptr; }

 private:
  int32_t count_;
  bp::Handle icon_ = nullptr;
};
Categories* categories = nullptr;

class Host : public fw::Object, public fw::Mac::IMacObject {
 public:
  explicit Host(bp::WindowRef window) : Object(nullptr), window_(window) {}
  bp::WindowRef GetWindow() override { return window_; }
  bp::ControlRef GetControl() override { return nullptr; }
  bool EmbedsChildren() override { return false; }

 private:
  bp::WindowRef window_;
};

void BM_DrawTabs(benchmark::State& state) {
  Categories selector(int32_t(state.range(0)));
  categories = &selector;
  cmd::set_library_selector(cmd::LibraryKind::kBrushCategory, [] { return categories; });
  const QDRect bounds{0, 0, 200, 800};
  bp::WindowRef window = nullptr;
  bp::CreateNewWindow(bp::kFloatingWindowClass, bp::kWindowNoTitleBarAttribute, &bounds, &window);
  {
    Host host(window);
    auto* tabs = new fw::Mac::Tabs(&host);
    std::map<std::string, std::string> attributes = {
        {"x", "0"}, {"y", "0"}, {"width", "800"}, {"height", "100"}};
    tabs->ReadLayoutAttributes(attributes);
    tabs->Create();
    bp::cg::Context image(800, 200);
    for (auto _ : state) benchmark::DoNotOptimize(tabs->DrawTabs(image));
  }
  cmd::set_library_selector(cmd::LibraryKind::kBrushCategory, nullptr);
  bp::DisposeWindow(window);
}
BENCHMARK(BM_DrawTabs)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
