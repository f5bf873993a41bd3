// TIFF reading and writing: decoding a 12-megapixel RGB file (4000 x 3000)
// uncompressed, LZW with the predictor and PackBits, reported as decoded
// bytes per second; and encoding the same size with three and four
// samples. The 1-megapixel cases are the quick ones the test build runs.
//
// With the peer library at hand, its rows sit beside ours: it decodes the
// same files from memory, a scanline at a time into one reused buffer (the
// samples as they stand, no conversion to pixels), and encodes the same
// picture, uncompressed in the same strips, into memory: each row made by
// the same row function and packed into samples as an application would.
// BM_TiffFileRead copies the PackBits file's bytes without decoding them:
// the pace of main memory that any decoder of that file is held to.
// BM_TiffDecodeFromDisk reads the same files from a file on disk, as the
// application does.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#if BW_HAVE_LIBTIFF
#include <tiffio.h>
#endif

#include "app/formats/tiff/TiffReader.h"
#include "app/formats/tiff/TiffWriter.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TVXiostream.h"
#include "platform/os/packbits.h"
#include "tests/app/formats/tiff/tiff_builder.h"

namespace {

constexpr int32_t kRowsPerStrip = 8;

// Width x height RGB in strips of 8 rows; every strip holds the same rows,
// compressed once.
// `noisy`: the gradient with a little noise on every sample, as a scan or
// a photograph has, so that LZW strings stay short.
std::vector<uint8_t> MakeFile(uint32_t width, uint32_t height, uint16_t compression,
                              bool noisy = false) {
  std::vector<uint8_t> rows(size_t{width} * 3 * kRowsPerStrip);
  uint32_t seed = 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i] = uint8_t((i / 3) * 7 / 5 + (i % 3) * 40);
    if (noisy) rows[i] = uint8_t(rows[i] + ((seed = seed * 1103515245u + 12345u) >> 28));
  }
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
  std::vector<uint8_t> file =
      MakeFile(width, height, uint16_t(state.range(1)), state.range(2) != 0);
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
    ->ArgNames({"mp", "compression", "noisy"})
    ->Args({1, 1, 0})
    ->Args({12, 1, 0})
    ->Args({12, 5, 0})
    ->Args({12, 5, 1})
    ->Args({12, 32773, 0})
    ->Args({1, 5, 0})
    ->Args({1, 32773, 0})
    ->Unit(benchmark::kMillisecond);

// The same files read from disk as the application opens them: through a
// file stream with its 64 KB buffer, strips copied out of it. The file is
// in the page cache after the first pass, so this is the reader's own cost
// beside BM_TiffDecode's file held in memory.
void BM_TiffDecodeFromDisk(benchmark::State& state) {
  const uint32_t width = state.range(0) == 12 ? 4000 : 1000;
  const uint32_t height = state.range(0) == 12 ? 3000 : 1000;
  const std::vector<uint8_t> file = MakeFile(width, height, uint16_t(state.range(1)));
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tiff_bench_" + std::to_string(getpid()) + ".tif");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!out) {
      state.SkipWithError("the file could not be written");
      return;
    }
  }
  std::vector<uint32_t> row(width);
  for (auto _ : state) {
    TVXfstream s(TVXStringUTF8(path.c_str()), TVXiostream::kRead | TVXiostream::kNoCreate, 65536);
    TiffImageReader reader(s);
    if (s.fail() || reader.Open(false) != 0 || !reader.Prepare()) {
      state.SkipWithError("the file was refused");
      break;
    }
    for (uint32_t y = 0; y < height; ++y) reader.ReadRow(row.data());
    benchmark::DoNotOptimize(row.data());
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 3);
}
BENCHMARK(BM_TiffDecodeFromDisk)
    ->ArgNames({"mp", "compression"})
    ->Args({1, 32773})
    ->Args({12, 1})
    ->Args({12, 32773})
    ->Unit(benchmark::kMillisecond);

#if BW_HAVE_LIBTIFF
// The peer's view of a file in memory: reads, seeks and (for its own mapping)
// the bytes themselves; writes grow the buffer.
struct PeerFile {
  std::vector<uint8_t>* bytes;
  uint64_t position = 0;
};
tsize_t peer_read(thandle_t h, tdata_t data, tsize_t n) {
  auto* f = static_cast<PeerFile*>(h);
  const uint64_t size = f->bytes->size();
  const uint64_t count =
      f->position >= size ? 0 : std::min<uint64_t>(uint64_t(n), size - f->position);
  std::memcpy(data, f->bytes->data() + f->position, count);
  f->position += count;
  return tsize_t(count);
}
tsize_t peer_write(thandle_t h, tdata_t data, tsize_t n) {
  auto* f = static_cast<PeerFile*>(h);
  const uint64_t end = f->position + uint64_t(n);
  const auto* b = static_cast<const uint8_t*>(data);
  if (f->position == f->bytes->size()) {
    f->bytes->insert(f->bytes->end(), b, b + n);
  } else {
    if (end > f->bytes->size()) f->bytes->resize(end);
    std::memcpy(f->bytes->data() + f->position, b, size_t(n));
  }
  f->position = end;
  return n;
}
toff_t peer_seek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<PeerFile*>(h);
  const uint64_t base = whence == SEEK_SET   ? 0
                        : whence == SEEK_CUR ? f->position
                                             : f->bytes->size();
  f->position = base + offset;
  return f->position;
}
int peer_close(thandle_t) {
  return 0;
}
toff_t peer_size(thandle_t h) {
  return static_cast<PeerFile*>(h)->bytes->size();
}
int peer_map(thandle_t h, tdata_t* base, toff_t* size) {
  auto* f = static_cast<PeerFile*>(h);
  *base = f->bytes->data();
  *size = f->bytes->size();
  return 1;
}
void peer_unmap(thandle_t, tdata_t, toff_t) {}

TIFF* peer_open(PeerFile* f, const char* mode) {
  return TIFFClientOpen("memory", mode, f, peer_read, peer_write, peer_seek, peer_close, peer_size,
                        peer_map, peer_unmap);
}

void BM_TiffDecodePeer(benchmark::State& state) {
  const uint32_t width = state.range(0) == 12 ? 4000 : 1000;
  const uint32_t height = state.range(0) == 12 ? 3000 : 1000;
  std::vector<uint8_t> file =
      MakeFile(width, height, uint16_t(state.range(1)), state.range(2) != 0);
  TIFFSetWarningHandler(nullptr);
  const bool pixels = state.range(3) != 0;
  std::vector<uint8_t> row;
  std::vector<uint32_t> words(width);
  for (auto _ : state) {
    PeerFile f{&file};
    TIFF* t = peer_open(&f, "r");
    if (t == nullptr) {
      state.SkipWithError("the peer refused the file");
      return;
    }
    row.resize(size_t(TIFFScanlineSize(t)));
    for (uint32_t y = 0; y < height; ++y) {
      if (TIFFReadScanline(t, row.data(), y, 0) < 0) {
        state.SkipWithError("the peer failed on a row");
        break;
      }
      if (pixels) {
        // What a caller of the peer does to get the pixels ours hands back.
        for (uint32_t x = 0; x < width; ++x)
          words[x] = 0xFF000000u | uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 |
                     row[3 * x + 2];
        benchmark::DoNotOptimize(words.data());
      }
    }
    benchmark::DoNotOptimize(row.data());
    TIFFClose(t);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 3);
}
// pixels:0 is the peer's bytes as they stand in the file; pixels:1 adds the
// step to the 32-bit pixels BM_TiffDecode delivers, the same work as ours.
BENCHMARK(BM_TiffDecodePeer)
    ->ArgNames({"mp", "compression", "noisy", "pixels"})
    ->Args({1, 1, 0, 0})
    ->Args({12, 1, 0, 0})
    ->Args({12, 5, 0, 0})
    ->Args({12, 5, 1, 0})
    ->Args({12, 32773, 0, 0})
    ->Args({1, 5, 0, 0})
    ->Args({1, 32773, 0, 0})
    ->Args({12, 1, 0, 1})
    ->Args({12, 5, 1, 1})
    ->Args({12, 32773, 0, 1})
    ->Unit(benchmark::kMillisecond);
#endif

// What reading the PackBits file costs any decoder, before any decoding:
// its bytes copied a row's worth at a time into one reused buffer. Both
// decoders above come from main memory at this pace at best.
void BM_TiffFileRead(benchmark::State& state) {
  const uint32_t width = state.range(0) == 12 ? 4000 : 1000;
  const uint32_t height = state.range(0) == 12 ? 3000 : 1000;
  const std::vector<uint8_t> file = MakeFile(width, height, 32773);
  const size_t row = size_t{width} * 3;
  std::vector<uint8_t> buffer(row);
  for (auto _ : state) {
    for (size_t at = 0; at + row <= file.size(); at += row) {
      std::memcpy(buffer.data(), file.data() + at, row);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * width * height * 3);
}
BENCHMARK(BM_TiffFileRead)->ArgNames({"mp"})->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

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

#if BW_HAVE_LIBTIFF
void BM_TiffEncodePeer(benchmark::State& state) {
  const uint32_t width = state.range(0) == 12 ? 4000 : 1000;
  const uint32_t height = state.range(0) == 12 ? 3000 : 1000;
  const int samples = int(state.range(1));
  // The strips our writer makes: at most 32,000 bytes.
  const uint32_t rows_per_strip = std::max<uint32_t>(1, 32000 / (width * uint32_t(samples)));
  std::vector<uint32_t> pixels(width);
  std::vector<uint8_t> row(size_t{width} * uint32_t(samples));
  std::vector<uint8_t> out;
  for (auto _ : state) {
    out.clear();
    PeerFile f{&out};
    TIFF* t = peer_open(&f, "wm");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
    if (samples == 4) {
      const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) pixels[x] = x * 2654435761u + y;
      uint8_t* o = row.data();
      for (uint32_t p : pixels) {
        o[0] = uint8_t(p >> 16);
        o[1] = uint8_t(p >> 8);
        o[2] = uint8_t(p);
        if (samples == 4) o[3] = uint8_t(255u - (p >> 24));
        o += samples;
      }
      if (TIFFWriteScanline(t, row.data(), y, 0) < 0) {
        state.SkipWithError("the peer failed on a row");
        break;
      }
    }
    TIFFClose(t);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * width * height * samples);
}
BENCHMARK(BM_TiffEncodePeer)
    ->ArgNames({"mp", "samples"})
    ->Args({1, 3})
    ->Args({12, 3})
    ->Args({12, 4})
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
