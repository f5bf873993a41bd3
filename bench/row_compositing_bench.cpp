// Document row compositing: rows a second for a 4,000-pixel row over 1, 4
// and 16 pixel layers, with and without a layer mask on every layer, with
// and without impasto shading. The floor is reading 4 bytes a pixel of every
// covering layer; impasto adds one combined depth row a row (the line cache
// keeps the previous one).
#include <benchmark/benchmark.h>

#include <vector>

#include "app/document/compositing/CompositeKernelChoice.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/document_wiring.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/selection/LayerMasks.h"
#include "platform/os/seams.h"
#include "rip/PicDB.h"
#include "rip/Renderer.h"
#include "rip/Tiles.h"

namespace {

constexpr int kWidth = 4000, kHeight = 240;

struct Scene {
  canvas* doc = nullptr;
  TilePictureRef mask;  // the one plane every layer's mask shares
  Renderer::CEmap map;
};

Scene* g_scene = nullptr;

Renderer::CEmap* Map(const canvas*) {
  return &g_scene->map;
}

void Fill(TilePictureRef& ref, uint32_t salt) {
  std::vector<uint32_t> row(kWidth);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x)
      row[size_t(x)] = (uint32_t(x * 2654435761u) ^ salt) & 0x7FFFFFFF;
    PutPictureRow(ref.GetPicture(), int16_t(y), 0, kWidth, row.data());
  }
}

Scene* Build(int layers, bool masked, bool impasto) {
  reset_tile_store_for_tests();
  GetTileManager()->max_tiles = 2000;
  alloc_composite_buffers();
  auto* s = new Scene;
  s->doc = new canvas();
  s->doc->width = kWidth;
  s->doc->height = kHeight;
  s->doc->bounds = QDRect{0, 0, kHeight, kWidth};
  s->doc->colour_plane.Create(nullptr, kWidth, kHeight, 0x00FFFFFF, kPixelARGB, 0, 0, 0);
  s->mask.Create(nullptr, kWidth / 4, kHeight, int32_t(0x80808080), kPixelARGB, 0, 0, 0);
  if (impasto) {
    s->doc->depth_plane.Create(nullptr, kWidth, kHeight, 0x080000, kPixelARGB, 0, 0, 0);
    Fill(s->doc->depth_plane, 7);
    s->doc->impasto_shown = 1;
    s->doc->emap = reinterpret_cast<ImpastoMap*>(&s->map);
  }
  for (int i = 0; i < layers; ++i) {
    auto* l = new layer();
    l->bounds = QDRect{0, 0, kHeight, kWidth};
    l->width = kWidth;
    l->height = kHeight;
    l->layer_opacity = 0xC000;
    l->colour_plane.Create(nullptr, kWidth, kHeight, 0, kPixelARGB, 0, 0, 0);
    Fill(l->colour_plane, uint32_t(i) * 77);
    if (masked) {
      auto* m = new LayerMask();
      m->plane.Assign(s->mask);
      l->mask_entry = m;
    }
    append_child(s->doc, l);
  }
  return s;
}

// range(0): layers; range(1): mask; range(2): impasto.
void BM_CompositeRow(benchmark::State& st) {
  g_scene = Build(int(st.range(0)), st.range(1) != 0, st.range(2) != 0);
  reset_document_seams_for_tests();
  DocumentWetMediaServices wet;
  wet.lighting_map = &Map;
  bw::seams::install(wet);
  std::vector<uint32_t> out(kWidth);
  reset_impasto_line_cache();
  int y = 0;
  for (auto _ : st) {
    composite_layer_row(g_scene->doc, int16_t(y), 0, kWidth, out.data(), false, false, false);
    benchmark::DoNotOptimize(out.data());
    if (++y == kHeight) y = 0;  // top to bottom, as the exporters go
  }
  st.SetItemsProcessed(st.iterations());
  g_scene->doc->emap = nullptr;
  release_picture(g_scene->doc);
  g_scene->mask.Release();
  delete g_scene;
  g_scene = nullptr;
  reset_document_seams_for_tests();
}
BENCHMARK(BM_CompositeRow)
    ->ArgsProduct({{1, 4, 16}, {0, 1}, {0, 1}})
    ->ArgNames({"layers", "mask", "impasto"});

}  // namespace
