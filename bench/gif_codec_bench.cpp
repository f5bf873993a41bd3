// The GIF LZW codec over 8-bit indices of photographic content (a
// quantised painted-looking picture), encoding and decoding, reported in
// bytes of indices a second; beside it, when the setup could install it,
// the system's GIF library on the same indices, so the two are measured
// side by side. Targets: encoding at least 40 MB/s, decoding at least
// 80 MB/s, within twice the library's time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/formats/gif/GifFiles.h"
#include "app/formats/quantize/ColorQuantizer.h"
#include "platform/os/memory.h"

#ifdef BW_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace gif_codec_bench {

// A picture with smooth ramps, edges and grain, as paintings have,
// reduced to 256 colours by the writer's own quantiser.
std::vector<uint8_t> Indices(int32_t w, int32_t h) {
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  uint32_t seed = 1;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const uint32_t grain = (seed >> 28) & 7;
      const uint32_t r = uint32_t((x * 255) / w + grain) & 255;
      const uint32_t g = uint32_t(((y * 255) / h) ^ ((x / 64) & 1 ? 40 : 0)) & 255;
      const uint32_t b = uint32_t((x + y) / 8 + grain) & 255;
      pixels[size_t(y) * size_t(w) + size_t(x)] = r << 16 | g << 8 | b;
    }
  ColorTable table;
  table.size = 255;
  alloc_color_histogram(5);
  add_to_color_histogram(pixels.data(), int32_t(pixels.size()), 5);
  median_cut_palette(&table, 0, 256, 5);
  free_color_histogram();
  bw::platform::Handle inverse = bw::platform::NewHandleClear(20000);
  build_inverse_table(&table, inverse, 5);
  const auto* cells = reinterpret_cast<const uint8_t*>(*inverse) + kInverseCellsOffset;
  std::vector<uint8_t> indices(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) indices[i] = cells[color_cell(pixels[i], 5)];
  bw::platform::DisposeHandle(inverse);
  return indices;
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& indices, int32_t w) {
  GifLzwEncoder encoder(8);
  std::vector<uint8_t> all;
  for (size_t at = 0; at < indices.size(); at += size_t(w)) {
    encoder.add(indices.data() + at, size_t(w));
    all.insert(all.end(), encoder.bytes().begin(), encoder.bytes().end());
    encoder.bytes().clear();
  }
  encoder.finish();
  all.insert(all.end(), encoder.bytes().begin(), encoder.bytes().end());
  return all;
}

void BM_Encode(benchmark::State& state) {
  const auto w = int32_t(state.range(0)), h = int32_t(state.range(1));
  const std::vector<uint8_t> indices = Indices(w, h);
  for (auto _ : state) benchmark::DoNotOptimize(Encode(indices, w).size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(indices.size()));
}
BENCHMARK(BM_Encode)->Args({1920, 1080})->Args({64, 64})->Unit(benchmark::kMillisecond);

void BM_Decode(benchmark::State& state) {
  const auto w = int32_t(state.range(0)), h = int32_t(state.range(1));
  const std::vector<uint8_t> indices = Indices(w, h);
  const std::vector<uint8_t> data = Encode(indices, w);
  std::vector<uint8_t> out(static_cast<size_t>(w));
  for (auto _ : state) {
    GifLzwDecoder decoder(8, data.data(), data.size());
    size_t total = 0, got = 0;
    for (int32_t y = 0; y < h; ++y) {
      decoder.read(out.data(), out.size(), &got);
      total += got;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(indices.size()));
}
BENCHMARK(BM_Decode)->Args({1920, 1080})->Args({64, 64})->Unit(benchmark::kMillisecond);

#ifdef BW_HAVE_GIFLIB
int WriteMemory(GifFileType* g, const GifByteType* bytes, int n) {
  auto* to = static_cast<std::vector<uint8_t>*>(g->UserData);
  to->insert(to->end(), bytes, bytes + n);
  return n;
}

std::vector<uint8_t> PeerEncode(std::vector<uint8_t>& indices, int32_t w, int32_t h) {
  std::vector<uint8_t> file;
  int error = 0;
  GifFileType* g = EGifOpen(&file, WriteMemory, &error);
  std::vector<GifColorType> colours(256);
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifPutScreenDesc(g, w, h, 8, 0, map);
  EGifPutImageDesc(g, 0, 0, w, h, false, nullptr);
  for (int32_t y = 0; y < h; ++y) EGifPutLine(g, indices.data() + size_t(y) * size_t(w), w);
  EGifCloseFile(g, &error);
  GifFreeMapObject(map);
  return file;
}

struct Reading {
  const std::vector<uint8_t>* file;
  size_t at = 0;
};

int ReadMemory(GifFileType* g, GifByteType* to, int n) {
  auto* r = static_cast<Reading*>(g->UserData);
  const size_t k = std::min(size_t(n), r->file->size() - r->at);
  std::memcpy(to, r->file->data() + r->at, k);
  r->at += k;
  return int(k);
}

void BM_PeerEncode(benchmark::State& state) {
  const auto w = int32_t(state.range(0)), h = int32_t(state.range(1));
  std::vector<uint8_t> indices = Indices(w, h);
  for (auto _ : state) benchmark::DoNotOptimize(PeerEncode(indices, w, h).size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(indices.size()));
}
BENCHMARK(BM_PeerEncode)->Args({1920, 1080})->Args({64, 64})->Unit(benchmark::kMillisecond);

void BM_PeerDecode(benchmark::State& state) {
  const auto w = int32_t(state.range(0)), h = int32_t(state.range(1));
  std::vector<uint8_t> indices = Indices(w, h);
  const std::vector<uint8_t> file = PeerEncode(indices, w, h);
  std::vector<uint8_t> out(static_cast<size_t>(w));
  for (auto _ : state) {
    Reading r{&file};
    int error = 0;
    GifFileType* g = DGifOpen(&r, ReadMemory, &error);
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    while (DGifGetRecordType(g, &type) == GIF_OK && type != IMAGE_DESC_RECORD_TYPE) {
    }
    DGifGetImageDesc(g);
    for (int32_t y = 0; y < h; ++y) DGifGetLine(g, out.data(), w);
    DGifCloseFile(g, &error);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(indices.size()));
}
BENCHMARK(BM_PeerDecode)->Args({1920, 1080})->Args({64, 64})->Unit(benchmark::kMillisecond);
#endif

}  // namespace gif_codec_bench
