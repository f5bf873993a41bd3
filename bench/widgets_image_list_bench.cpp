// The picture lists: rebuilding every entry button of an image list when its
// content changes (50 and 200 entries, with and without layer badges, whose
// pictures are the shipped framework images; bound 10 ms for 200 without
// badges, 25 ms with them) and placing a simple list of 100 entries whose
// keeper caches its pictures (bound 2 ms); and moving a drag over a window
// of 10 entries with 128 x 128 thumbnails, which places the entries for the
// drop on every move (bound 1 ms a move).
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/ListDataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/DragDrop.h"
#include "app/framework/widgets/ImageList.h"
#include "app/framework/widgets/SimpleImageList.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "app/services/ContentFolders.h"
#include "foundation/TVXStringUTF8.h"

namespace {

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;

class BenchButton : public fw::Button {
 public:
  explicit BenchButton(fw::IFrameworkObject* parent) : Button(parent) {}
  void StartHoldTimer() override {}
  void StopHoldTimer() override {}
  void ApplyImage() override {}
};
fw::ObjectCreator<BenchButton> bench_button_creator;

class Keeper : public ut::NativePicturePromiseKeeper {
 public:
  std::wstring GetName(const std::wstring& key) override { return key; }

 protected:
  ut::NativePicture* CreatePicture(const std::wstring&) override { return new ut::NativePicture(); }
};

class Nobody : public db::EventResponder {
 public:
  Nobody() : EventResponder("image-list-bench-click") {}
};

std::vector<ut::NativePicturePromise> Entries(Keeper& keeper, int count) {
  std::vector<ut::NativePicturePromise> out;
  for (int i = 0; i < count; ++i) out.emplace_back(L"entry " + std::to_wstring(i), &keeper);
  return out;
}

void BM_ImageListRebuild(benchmark::State& state) {
  // The shipped resources beside the program: the badges load the real
  // framework images.
  int16_t status = 0;
  GetContentFolders().SetUp(kResetNone, &status);
  install_frameworkwidgets_services();
  fw::RegisterObjectCreator("button", &bench_button_creator);
  Keeper keeper;
  Nobody nobody;
  const auto count = int(state.range(0));
  db::DataSource<std::vector<ut::NativePicturePromise>> content{"image-list-bench-content",
                                                                Entries(keeper, count), false};
  db::DataSource<TVXStringUTF8> selected{"image-list-bench-selected", TVXStringUTF8(), false};
  fw::Object palette(nullptr);
  fw::LayoutAttributes attributes{{"content-source", "image-list-bench-content"},
                                  {"data-source", "image-list-bench-selected"},
                                  {"onClick", "event-responder:image-list-bench-click"},
                                  {"numCols", "4"},
                                  {"scrolling", "top"}};
  if (state.range(1) != 0) attributes["badge"] = "true";
  auto* list = dynamic_cast<fw::ImageListControl*>(
      fw::ObjectFactory().CreateChildObjects("imagelist", &palette, attributes));
  list->SetBounds(0, 0, 200, 400);
  for (auto _ : state) list->RebuildEntries();
  state.counters["buttons"] = double(list->EntryButtons().size());
  reset_frameworkwidgets_for_tests();
}
BENCHMARK(BM_ImageListRebuild)
    ->ArgNames({"entries", "badges"})
    ->Args({50, 0})
    ->Args({200, 0})
    ->Args({50, 1})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond);

// Thumbnails of 128 x 128 pixels, made once per key and kept by the keeper.
class ThumbnailKeeper : public ut::NativePicturePromiseKeeper {
 public:
  std::wstring GetName(const std::wstring& key) override { return key; }

 protected:
  ut::NativePicture* CreatePicture(const std::wstring& key) override {
    const std::vector<uint32_t> pixels(128 * 128, 0xFF000000u | uint32_t(key.size() * 977));
    return new ut::PixelPicture(pixels.data(), 128, 128);
  }
};

benchmark::State* drag_state = nullptr;

// The drag: every iteration is one move over the list, alternating between
// two rows so the placement changes each time.
bool RunDragMoves(fw::DragDrop::ISource* source, fw::DragDrop::IData*, const ut::NativePicture*) {
  auto* list = dynamic_cast<fw::ImageListControl*>(source);
  if (list == nullptr || drag_state == nullptr) return false;
  const int32_t top = list->GetArrowHeight() + 1;
  bool low = false;
  for (auto _ : *drag_state) {
    low = !low;
    list->DragOver({10, top + (low ? 7 : 2) * 38 + 10});
  }
  return true;
}

void BM_ImageListDragOver10(benchmark::State& state) {
  install_frameworkwidgets_services();
  fw::RegisterObjectCreator("button", &bench_button_creator);
  ThumbnailKeeper keeper;
  Nobody nobody;
  std::vector<ut::NativePicturePromise> entries;
  for (int i = 0; i < 10; ++i) entries.emplace_back(L"thumbnail " + std::to_wstring(i), &keeper);
  db::DataSource<std::vector<ut::NativePicturePromise>> content{"image-list-bench-content", entries,
                                                                false};
  db::DataSource<TVXStringUTF8> selected{"image-list-bench-selected", TVXStringUTF8(), false};
  fw::Object palette(nullptr);
  fw::LayoutAttributes attributes{{"content-source", "image-list-bench-content"},
                                  {"data-source", "image-list-bench-selected"},
                                  {"onClick", "event-responder:image-list-bench-click"},
                                  {"numCols", "1"},
                                  {"scrolling", "top"},
                                  {"numInView", "10"},
                                  {"drag-drop", "1768711268"}};
  auto* list = dynamic_cast<fw::ImageListControl*>(
      fw::ObjectFactory().CreateChildObjects("imagelist", &palette, attributes));
  list->SetBounds(0, 0, 40, 2 * list->GetArrowHeight() + 2 + 10 * 38);
  fw::DragDrop::SetDragRunner(&RunDragMoves);
  drag_state = &state;
  list->EntryButtons()[1]->HandleDrag();
  drag_state = nullptr;
  reset_frameworkwidgets_for_tests();
}
BENCHMARK(BM_ImageListDragOver10)->Unit(benchmark::kMicrosecond);

void BM_SimpleListPlace100(benchmark::State& state) {
  install_frameworkwidgets_services();
  fw::RegisterObjectCreator("button", &bench_button_creator);
  Keeper keeper;
  Nobody nobody;
  db::DataSource<std::vector<ut::NativePicturePromise>> content{"image-list-bench-content",
                                                                Entries(keeper, 100), false};
  db::DataSource<TVXStringUTF8> selected{"image-list-bench-selected", TVXStringUTF8(), false};
  fw::Object palette(nullptr);
  fw::LayoutAttributes attributes{{"content-source", "image-list-bench-content"},
                                  {"data-source", "image-list-bench-selected"},
                                  {"onClick", "event-responder:image-list-bench-click"}};
  auto* list = dynamic_cast<fw::SimpleImageListControl*>(
      fw::ObjectFactory().CreateChildObjects("simpleimagelist", &palette, attributes));
  int32_t width = 400;
  for (auto _ : state) {
    width = width == 400 ? 401 : 400;
    list->SetBounds(0, 0, width, 300);
  }
  reset_frameworkwidgets_for_tests();
}
BENCHMARK(BM_SimpleListPlace100)->Unit(benchmark::kMillisecond);

}  // namespace
