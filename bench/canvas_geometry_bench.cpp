// Re-framing and mirroring whole documents: Canvas Size growing a canvas
// with its depth and wet planes by 100 pixels a side, and a whole-document
// horizontal flip of a canvas with ten pixel layers. Both copy every row of
// every plane once (the flip also keeps the old planes for undo), so they are
// bound by memory, not arithmetic. Targets (release): growing 8000 x 8000 by
// 100 a side in at most 3 s; flipping 4000 x 3000 with ten layers in at most
// 2 s. The small sizes are the test build's smoke run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/classic/CanvasSize.h"
#include "app/effects/classic/effectsclassic_wiring.h"
#include "app/effects/image/FlipDocument.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "rip/PicDB.h"
#include "rip/TilePictureRef.h"
#include "rip/Tiles.h"

namespace {

void fill(TilePicture* p, int32_t rows, int32_t cols, uint32_t seed) {
  std::vector<uint32_t> row(static_cast<size_t>(cols));
  for (int32_t y = 0; y < rows; ++y) {
    for (auto& w : row) w = (seed = seed * 1664525u + 1013904223u) & 0x00FFFFFFu;
    WritePictureRow(p, y, 0, cols, row.data());
  }
}

bool started() {
  // The tile store's budget, as start-up sets it.
  static const bool ok = StartRasterLibrary();
  return ok;
}

// A document shown in a view, current, as the commands expect.
struct Scene {
  canvas* document = nullptr;
  EditArea view;
  Scene(int16_t rows, int16_t cols) {
    document = NewPicture(rows, cols, "bench", 0xFFFFFFFF, false);
    if (document == nullptr) return;
    set_current_picture(document);
    view.document = document;
    view.visible = QDRect{0, 0, rows, cols};
    document->edit_area = &view;
    fill(document->colour_plane.GetPicture(), rows, cols, 1);
  }
  ~Scene() {
    if (document == nullptr) return;
    set_current_picture(nullptr);
    document->edit_area = nullptr;
    release_picture(document);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
};

void BM_CanvasSizeGrow(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("no tile store");
    return;
  }
  install_effectsclassic_services();
  const auto side = int16_t(state.range(0));
  Scene scene(side, side);
  canvas* c = scene.document;
  if (c == nullptr || !c->depth_plane.Create(c, side, side, 0, kPixelInt32, 1, 0.0, 0.0) ||
      !c->wet_plane.Create(c, side, side, int32_t(0xFFFFFFFF), kPixelARGB, 1, 0.0, 0.0)) {
    state.SkipWithError("no document");
    return;
  }
  fill(c->depth_plane.GetPicture(), side, side, 2);
  fill(c->wet_plane.GetPicture(), side, side, 3);
  const bw::effectsclassic::CanvasAmounts grow{100, 100, 100, 100};
  for (auto _ : state) {
    if (!bw::effectsclassic::change_canvas_size(grow).ok()) {
      state.SkipWithError("canvas size failed");
      break;
    }
    state.PauseTiming();
    undo_command(true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side * 3);
}
BENCHMARK(BM_CanvasSizeGrow)
    ->ArgName("side")
    ->Arg(8000)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_FlipDocument(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("no tile store");
    return;
  }
  install_effectsimage_services();
  const auto cols = int16_t(state.range(0)), rows = int16_t(state.range(1));
  Scene scene(rows, cols);
  if (scene.document == nullptr) {
    state.SkipWithError("no document");
    return;
  }
  // Ten layers of a quarter of the canvas each, spread over it.
  const auto lw = int16_t(cols / 2), lh = int16_t(rows / 2);
  for (int i = 0; i < 10; ++i) {
    layer* l = new_layer(lh, lw, 0xFF000000);
    if (l == nullptr) {
      state.SkipWithError("no layer");
      return;
    }
    l->origin_v = int16_t(i * (rows - lh) / 10);
    l->origin_h = int16_t(i * (cols - lw) / 10);
    l->bounds =
        QDRect{l->origin_v, l->origin_h, int16_t(l->origin_v + lh), int16_t(l->origin_h + lw)};
    fill(l->colour_plane.GetPicture(), lh, lw, uint32_t(7 + i));
    append_child(scene.document, l);
  }
  for (auto _ : state) {
    if (!fximage::flip_document(true, false, false).ok()) {
      state.SkipWithError("flip failed");
      break;
    }
    state.PauseTiming();
    undo_command(true);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * cols * rows * 7 / 2);
}
BENCHMARK(BM_FlipDocument)
    ->Args({4000, 3000})
    ->Args({256, 192})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
