// The native row codec on a whole canvas: the Huffman histogram pass, the
// compressed write of a section (histogram, code, blocks) into a memory
// stream, and the read back. Pixel rows come from memory; the document
// writer adds the tile reads around this. Counters: MB/s of pixel data
// (bytes_per_second), the output ratio, and heap allocations per row.
// BM_RiffUnpack decodes the same section's blocks with the pattern table
// and with a walk of the tree one bit at a time, side by side in one run.
#include <benchmark/benchmark.h>

#include <istream>
#include <random>
#include <sstream>
#include <vector>

#include "app/fileio/NativeFormat.h"
#include "app/fileio/RiffCodec.h"
#include "app/fileio/RiffDataStream.h"
#include "bench/support/allocation_counter.h"
#include "platform/os/endian.h"
#include "tests/support/riff_bit_walk.h"

namespace bf = bw::fileio;

namespace {

using Plane = std::vector<std::vector<uint32_t>>;

Plane make_plane(int content, int width, int height) {
  std::mt19937 random(3);
  Plane plane(static_cast<size_t>(height), std::vector<uint32_t>(static_cast<size_t>(width)));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t p = 0xFFFFFFFFu;  // blank white
      if (content == 0) {
        const uint32_t r = uint32_t(x / 7 + y / 5 + (random() & 7)) & 0xFF;
        const uint32_t g = uint32_t((x * y) / 4000 + (random() & 3)) & 0xFF;
        const uint32_t b = uint32_t(200 - y / 20 + (random() & 3)) & 0xFF;
        p = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
      plane[size_t(y)][size_t(x)] = p;
    }
  return plane;
}

// One compressed section of the plane; the bytes it took.
size_t write_section(std::iostream* out, const Plane& plane) {
  const int16_t rows = int16_t(plane.size()), columns = int16_t(plane[0].size());
  auto w = bf::open_riff_writer(out, rows, columns, bf::kRiffPixels32, 5, false, -1);
  uint32_t counts[256] = {};
  for (const auto& row : plane) bf::count_riff_row_bytes(w.get(), row.data(), counts);
  bf::build_riff_section_code(w.get(), counts);
  bf::write_riff_section_start(w.get());
  bf::begin_riff_stream(w.get(), bf::kRiffPixels32, 0);
  for (const auto& row : plane) bf::encode_riff_row(w.get(), row.data());
  bf::finish_riff_writer(std::move(w), true);
  return size_t(out->tellp());
}

void BM_RiffHistogram(benchmark::State& state) {
  const Plane plane = make_plane(int(state.range(0)), int(state.range(1)), int(state.range(2)));
  std::stringstream out;
  for (auto _ : state) {
    auto w = bf::open_riff_writer(&out, int16_t(plane.size()), int16_t(plane[0].size()),
                                  bf::kRiffPixels32, 5, false, 0);
    uint32_t counts[256] = {};
    for (const auto& row : plane) bf::count_riff_row_bytes(w.get(), row.data(), counts);
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 4 * state.range(1) * state.range(2));
}

void BM_RiffWrite(benchmark::State& state) {
  const int sections = int(state.range(3));
  const Plane plane = make_plane(int(state.range(0)), int(state.range(1)), int(state.range(2)));
  size_t bytes = 0;
  int64_t allocations = 0;
  for (auto _ : state) {
    bw::fileio::mystringbuf buffer;
    std::iostream out(&buffer);
    const int64_t before = bw::bench::AllocationCount();
    for (int s = 0; s < sections; ++s) bytes = write_section(&out, plane);
    allocations = bw::bench::AllocationCount() - before;
  }
  const int64_t pixels = 4 * state.range(1) * state.range(2) * sections;
  state.SetBytesProcessed(int64_t(state.iterations()) * pixels);
  state.counters["ratio"] = double(bytes) / double(pixels);
  state.counters["allocs_per_row"] = double(allocations) / double(state.range(2) * sections);
}

void BM_RiffRead(benchmark::State& state) {
  const Plane plane = make_plane(int(state.range(0)), int(state.range(1)), int(state.range(2)));
  std::stringstream file(std::ios::in | std::ios::out | std::ios::binary);
  write_section(&file, plane);
  const std::string bytes = file.str();
  std::vector<uint32_t> row(plane[0].size());
  for (auto _ : state) {
    std::istringstream in(bytes, std::ios::binary);
    auto r = bf::open_riff_reader(&in, 256, 0);
    bf::seek_riff_stream(r.get(), 0);
    while (bf::decode_riff_row(r.get(), row.data()) == bf::kRiffRowDone) {
    }
    benchmark::DoNotOptimize(row.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 4 * state.range(1) * state.range(2));
}

using bwtest::riff_walk_bit_by_bit;

// {0 table, 1 bit walk, content, width, height}: the Huffman blocks of
// stream 0 unpacked in memory, no row transform.
void BM_RiffUnpack(benchmark::State& state) {
  const bool bit_walk = state.range(0) == 1;
  const Plane plane = make_plane(int(state.range(1)), int(state.range(2)), int(state.range(3)));
  std::stringstream file(std::ios::in | std::ios::out | std::ios::binary);
  write_section(&file, plane);
  const std::string bytes = file.str();
  std::istringstream in(bytes, std::ios::binary);
  auto r = bf::open_riff_reader(&in, 256, 0);
  if (!r) {
    state.SkipWithError("open");
    return;
  }
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  struct Block {
    size_t at;
    int32_t size;
  };
  std::vector<Block> blocks;
  size_t at = size_t(r->header.stream_offsets[0]);
  for (int16_t y = 0; y < r->rows && at + 4 <= bytes.size(); ++y) {
    const int32_t length = bw::platform::LoadBE16(data + at + 2);
    if (data[at] == 0) blocks.push_back({at + 4, length - 4});
    at += size_t(length);
  }
  const int32_t n = bf::riff_row_bytes(bf::kRiffPixels32, r->columns);
  std::vector<uint8_t> b(static_cast<size_t>(n));
  for (auto _ : state) {
    for (const Block& block : blocks) {
      const bool ok = bit_walk ? riff_walk_bit_by_bit(data + block.at, block.size, b.data(), n)
                               : bf::unpack_riff_block(0, data + block.at, block.size, b.data(), n);
      if (!ok) state.SkipWithError("block");
    }
    benchmark::DoNotOptimize(b.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(blocks.size()) * n);
  state.counters["huffman_rows"] = double(blocks.size());
}

// {content (0 photographic, 1 blank white), width, height[, sections]}.
BENCHMARK(BM_RiffHistogram)
    ->Args({0, 400, 300})
    ->Args({0, 4000, 3000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RiffWrite)
    ->Args({0, 400, 300, 1})
    ->Args({0, 4000, 3000, 1})
    ->Args({1, 4000, 3000, 1})
    ->Args({0, 4000, 3000, 4})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RiffRead)->Args({0, 400, 300})->Args({0, 4000, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RiffUnpack)
    ->Args({0, 0, 400, 300})
    ->Args({1, 0, 400, 300})
    ->Args({0, 0, 4000, 3000})
    ->Args({1, 0, 4000, 3000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
