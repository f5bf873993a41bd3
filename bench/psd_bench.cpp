// Opening a "psd" file: 4000 x 3000 (12 MP), five full-size pixel layers
// over a transparent bottom, PackBits throughout, two alpha channels; the
// 1-megapixel case is the quick one the test build runs. The reader holds
// only row buffers and row-count tables besides the pictures' tiles.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/document/document_wiring.h"
#include "app/document/model/Picture.h"
#include "app/formats/psd/PsdReader.h"
#include "foundation/TVXiostream.h"
#include "rip/Tiles.h"
#include "tests/app/formats/psd/psd_builder.h"

namespace {

std::vector<uint8_t> MakeFile(int32_t width, int32_t height) {
  psdtest::File f;
  f.width = uint32_t(width);
  f.height = uint32_t(height);
  f.channels = 6;  // RGB, the merged transparency and two alpha channels
  f.packed = true;
  f.layer_section = true;
  std::vector<uint8_t> gradient(size_t(width) * size_t(height));
  for (size_t i = 0; i < gradient.size(); ++i) gradient[i] = uint8_t((i % size_t(width)) * 7 / 5);
  for (int n = 0; n < 5; ++n) {
    psdtest::Layer l;
    l.bottom = height;
    l.right = width;
    l.name = "Layer";
    l.channels.push_back({-1, std::vector<uint8_t>(gradient.size(), 255)});
    for (int16_t id = 0; id < 3; ++id) l.channels.push_back({id, gradient});
    f.layers.push_back(std::move(l));
  }
  f.composite.assign(6, gradient);
  return psdtest::Build(f);
}

void BM_PsdRead(benchmark::State& state) {
  if (!StartRasterLibrary()) {
    state.SkipWithError("the tile store does not start");
    return;
  }
  install_document_services();
  const int32_t width = state.range(0) == 12 ? 4000 : 1000;
  const int32_t height = state.range(0) == 12 ? 3000 : 1000;
  std::vector<uint8_t> file = MakeFile(width, height);
  for (auto _ : state) {
    TVXstrstream s(reinterpret_cast<char*>(file.data()), int32_t(file.size()), TVXiostream::kRead);
    canvas* c = read_photoshop_file(s, "/bench/layers.psd", false, false, false, false, false)
                    .value_or(nullptr);
    if (c == nullptr) {
      state.SkipWithError("the file was refused");
      return;
    }
    release_picture(c);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_PsdRead)->ArgNames({"mp"})->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace
