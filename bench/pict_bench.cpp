// Picture (PICT) files: saving a 12-megapixel document (4000 x 3000, the
// format's rows stop at 4,095 pixels) and opening the file written; the row
// packer alone over painted-looking rows (bytes of pixels per second). The
// 1-megapixel cases are the quick ones the test build runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/pict/PictFiles.h"
#include "foundation/TVXiostream.h"
#include "raster_bench_document.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "tests/support/saved_file.h"

namespace pict_bench {

using raster_bench_document::Colour;
using raster_bench_document::Folder;
using raster_bench_document::MakeDocument;

int32_t Width(const benchmark::State& state) {
  return state.range(0) == 12 ? 4000 : 1000;
}
int32_t Height(const benchmark::State& state) {
  return state.range(0) == 12 ? 3000 : 1000;
}

void BM_PictWrite(benchmark::State& state) {
  canvas* c = MakeDocument(Width(state), Height(state), Folder() + "/bench.pct");
  if (c == nullptr) {
    state.SkipWithError("no document");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(bwtest::SaveDocument(c, write_pict_file, false));
  release_picture(c);
}
BENCHMARK(BM_PictWrite)->ArgName("mp")->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_PictRead(benchmark::State& state) {
  const std::string path = Folder() + "/bench_read.pct";
  canvas* c = MakeDocument(Width(state), Height(state), path);
  if (c == nullptr || bwtest::SaveDocument(c, write_pict_file, false) != 0) {
    if (c != nullptr) release_picture(c);
    state.SkipWithError("no file");
    return;
  }
  release_picture(c);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  for (auto _ : state) {
    TVXstrstream s(bytes.data(), int32_t(bytes.size()), TVXiostream::kRead);
    canvas* back = read_pict_file(s, path.c_str(), false, false, false, false).value_or(nullptr);
    if (back == nullptr) {
      state.SkipWithError("not read");
      return;
    }
    release_picture(back);
  }
}
BENCHMARK(BM_PictRead)->ArgName("mp")->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_PictPackRows(benchmark::State& state) {
  constexpr int32_t kWidth = 4000, kRows = 64;
  std::vector<uint32_t> rows(size_t(kWidth) * kRows);
  for (int32_t y = 0; y < kRows; ++y)
    for (int32_t x = 0; x < kWidth; ++x) rows[size_t(y) * kWidth + size_t(x)] = Colour(x, y);
  std::vector<uint8_t> planes(size_t(kWidth) * 4), out(pict_packed_row_bound(kWidth));
  for (auto _ : state)
    for (int32_t y = 0; y < kRows; ++y)
      benchmark::DoNotOptimize(
          pict_pack_row(&rows[size_t(y) * kWidth], kWidth, planes.data(), out.data()));
  state.SetBytesProcessed(int64_t(state.iterations()) * kRows * kWidth * 4);
}
BENCHMARK(BM_PictPackRows);

}  // namespace pict_bench
