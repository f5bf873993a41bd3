// Bitmap, PCX and Targa files: saving a 12-megapixel document (4000 x 3000)
// and opening the file written, each format; the PCX run-length encoder
// alone over the planes of a painted-looking row (bytes per second). The
// 1-megapixel cases are the quick ones the test build runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/bmp/BmpFiles.h"
#include "app/formats/pcx/PcxFiles.h"
#include "app/formats/targa/TargaFiles.h"
#include "foundation/TVXiostream.h"
#include "raster_bench_document.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "tests/support/saved_file.h"

namespace raster_files_bench {

using raster_bench_document::Colour;
using raster_bench_document::Folder;
using raster_bench_document::MakeDocument;

enum Kind { kBmp, kPcx, kTga };

int16_t Save(Kind kind, canvas* c) {
  if (kind == kBmp) return bwtest::SaveDocument(c, write_bmp_file, false);
  if (kind == kPcx) return bwtest::SaveDocument(c, write_pcx_file, false);
  return bwtest::SaveDocument(c, write_targa_file, false, false, "bench");
}

canvas* Read(Kind kind, TVXiostream& s, const char* path) {
  if (kind == kBmp) return read_bmp_file(s, path, false, false, false, false).value_or(nullptr);
  if (kind == kPcx) return read_pcx_file(s, path, false, false, false, false).value_or(nullptr);
  return read_targa_file(s, path, false, false, false, false).value_or(nullptr);
}

const char* const kNames[] = {"/bench.bmp", "/bench.pcx", "/bench.tga"};

void BM_RasterWrite(benchmark::State& state) {
  const auto kind = Kind(state.range(1));
  const int32_t w = state.range(0) == 12 ? 4000 : 1000, h = state.range(0) == 12 ? 3000 : 1000;
  canvas* c = MakeDocument(w, h, Folder() + kNames[kind]);
  if (c == nullptr) {
    state.SkipWithError("no document");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Save(kind, c));
  release_picture(c);
}
BENCHMARK(BM_RasterWrite)
    ->ArgNames({"mp", "format"})
    ->ArgsProduct({{1, 12}, {kBmp, kPcx, kTga}})
    ->Unit(benchmark::kMillisecond);

void BM_RasterRead(benchmark::State& state) {
  const auto kind = Kind(state.range(1));
  const int32_t w = state.range(0) == 12 ? 4000 : 1000, h = state.range(0) == 12 ? 3000 : 1000;
  const std::string path = Folder() + kNames[kind];
  canvas* c = MakeDocument(w, h, path);
  if (c == nullptr || Save(kind, c) != 0) {
    state.SkipWithError("no file");
    return;
  }
  release_picture(c);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), {});
  for (auto _ : state) {
    TVXstrstream s(file.data(), int32_t(file.size()), TVXiostream::kRead);
    canvas* back = Read(kind, s, path.c_str());
    if (back != nullptr) release_picture(back);
  }
}
BENCHMARK(BM_RasterRead)
    ->ArgNames({"mp", "format"})
    ->ArgsProduct({{1, 12}, {kBmp, kPcx, kTga}})
    ->Unit(benchmark::kMillisecond);

void BM_PcxEncodeRow(benchmark::State& state) {
  const int32_t w = 4000, bpl = w;
  std::vector<uint8_t> planes(size_t(3 * bpl)), out(size_t(6 * bpl + 4));
  for (int32_t x = 0; x < w; ++x) {
    const uint32_t p = Colour(x, 17);
    planes[size_t(x)] = uint8_t(p >> 16);
    planes[size_t(bpl + x)] = uint8_t(p >> 8);
    planes[size_t(2 * bpl + x)] = uint8_t(p);
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(pcx_encode_line(planes.data(), planes.size(), out.data()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(planes.size()));
}
BENCHMARK(BM_PcxEncodeRow);

}  // namespace raster_files_bench
