// TIFF reading and writing: decoding a 12-megapixel RGB file (4000 x 3000)
// uncompressed, LZW with the predictor and PackBits, reported as decoded
// bytes per second; and encoding the same size with three and four
// samples. The 1-megapixel cases are the quick ones the test build runs.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/formats/tiff/TiffReader.h"
#include "app/formats/tiff/TiffWriter.h"
#include "foundation/TVXiostream.h"
#include "platform/packbits.h"
#include "tests/app/formats/tiff/tiff_builder.h"

namespace {

constexpr int32_t kRowsPerStrip = 8;

// Width x height RGB in strips of 8 rows; every strip holds the same rows,
// compressed once.
std::vector<uint8_t> MakeFile(uint32_t width, uint32_t height, uint16_t compression) {
  std::vector<uint8_t> rows(size_t{width} * 3 * kRowsPerStrip);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t((i / 3) * 7 / 5 + (i % 3) * 40);
  std::vector<uint8_t> strip = rows;
  if (compression == 5) {
    const size_t row = size_t{width} * 3;
    for (size_t r = 0; r < kRowsPerStrip; ++r)
      for (size_t i = row - 1; i >= 3; --i)
        strip[r * row + i] = uint8_t(strip[r * row + i] - strip[r * row + i - 3]);
    strip = tifftest::LzwEncode(strip);
  } else if (compression == 32773) {
    std::vector<uint8_t> packed;
    const size_t row = size_t{width} * 3;
    std::vector<uint8_t> buffer(bw::platform::packed_bits_bound(row));
    for (size_t r = 0; r < kRowsPerStrip; ++r) {
      const size_t n = bw::platform::pack_bits(rows.data() + r * row, row, buffer.data());
      packed.insert(packed.end(), buffer.begin(), buffer.begin() + long(n));
    }
    strip = packed;
  }
  const uint32_t strips = (height + kRowsPerStrip - 1) / kRowsPerStrip;
  tifftest::TiffImage im =
      tifftest::BasicImage(width, height, 2, 3, 8, compression,
                           std::vector<std::vector<uint8_t>>(strips, strip), kRowsPerStrip);
  if (compression == 5) im.Short(317, 2);
  return tifftest::TiffWriter(false).Build({im});
}

void BM_TiffDecode(benchmark::State& state) {
  const uint32_t width = state.range(0) == 12 ? 4000 : 1000;
  const uint32_t height = state.range(0) == 12 ? 3000 : 1000;
  std::vector<uint8_t> file = MakeFile(width, height, uint16_t(state.range(1)));
  std::vector<uint32_t> row(width);
  for (auto _ : state) {
    TVXstrstream s(reinterpret_cast<char*>(file.data()), int32_t(file.size()), TVXiostream::kRead);
    TiffImageReader reader(s);
    if (reader.Open(false) != 0 || !reader.Prepare()) {
      state.SkipWithError("the file was refused");
      return;
    }
    for (uint32_t y = 0; y < height; ++y) reader.ReadRow(row.data());
    benchmark::DoNotOptimize(row.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 3);
}
BENCHMARK(BM_TiffDecode)
    ->ArgNames({"mp", "compression"})
    ->Args({1, 1})
    ->Args({12, 1})
    ->Args({12, 5})
    ->Args({12, 32773})
    ->Args({1, 5})
    ->Args({1, 32773})
    ->Unit(benchmark::kMillisecond);

void BM_TiffEncode(benchmark::State& state) {
  TiffEncodeJob job;
  job.width = state.range(0) == 12 ? 4000 : 1000;
  job.height = state.range(0) == 12 ? 3000 : 1000;
  job.samples = int(state.range(1));
  const int32_t width = job.width;
  job.row = [width](int32_t y, uint32_t* row) {
    for (int32_t x = 0; x < width; ++x) row[x] = uint32_t(x) * 2654435761u + uint32_t(y);
  };
  std::vector<uint8_t> out;
  for (auto _ : state) {
    out.clear();
    TiffMemorySink sink(&out);
    encode_tiff(job, sink);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * job.width * job.height * job.samples);
}
BENCHMARK(BM_TiffEncode)
    ->ArgNames({"mp", "samples"})
    ->Args({1, 3})
    ->Args({12, 3})
    ->Args({12, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace
