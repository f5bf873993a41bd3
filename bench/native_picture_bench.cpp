// The interface's pictures: decoding a 256 x 256 PNG and JPEG (bound 3 ms
// each), loading a folder of six size variants (15 ms), a glow of a 64 x 64
// icon (1 ms) and the hover glow of a 48 x 48 one (0.3 ms), a centred
// overlay on 128 x 128 (0.5 ms), and building the pixel buffers of two
// 256 x 256 pictures and comparing them (0.5 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
//
#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/framework/NativePicture.h"
#include "platform/toolbox/cg/picture_codecs.h"

namespace {

namespace ut = Quarn::Brushwerk::Utility;
namespace cg = bw::platform::cg;

cg::ArgbImage bench_image(int32_t side) {
  cg::ArgbImage image = cg::MakeArgbImage(side, side);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      const bool inside =
          (x - side / 2) * (x - side / 2) + (y - side / 2) * (y - side / 2) < side * side / 5;
      image.pixels[size_t(y * side + x)] =
          inside ? 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x40 : 0;
    }
  return image;
}

std::vector<uint8_t> bench_jpeg(int32_t side) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = JDIMENSION(side);
  info.image_height = JDIMENSION(side);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(side) * 3);
  while (info.next_scanline < info.image_height) {
    for (int32_t x = 0; x < side; ++x) row[size_t(x) * 3] = uint8_t(x + int(info.next_scanline));
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  free(out);
  return bytes;
}

void BM_DecodePng256(benchmark::State& state) {
  std::vector<uint8_t> png;
  cg::EncodePngBytes(bench_image(256), &png);
  for (auto _ : state) {
    std::unique_ptr<ut::NativePicture> p(
        ut::NativePicture::FromData(png.data(), png.size(), 0, 0, 0, true, false));
    benchmark::DoNotOptimize(p.get());
  }
}
BENCHMARK(BM_DecodePng256)->Unit(benchmark::kMillisecond);

void BM_DecodeJpeg256(benchmark::State& state) {
  const std::vector<uint8_t> jpeg = bench_jpeg(256);
  for (auto _ : state) {
    std::unique_ptr<ut::NativePicture> p(
        ut::NativePicture::FromData(jpeg.data(), jpeg.size(), 0, 0, 0, true, false));
    benchmark::DoNotOptimize(p.get());
  }
}
BENCHMARK(BM_DecodeJpeg256)->Unit(benchmark::kMillisecond);

void BM_LoadVariantFolder(benchmark::State& state) {
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path folder =
      std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / "bw_bench_variants";
  std::filesystem::create_directories(folder);
  for (int32_t side : {16, 24, 32, 48, 64, 128}) {
    std::vector<uint8_t> png;
    cg::EncodePngBytes(bench_image(side), &png);
    std::ofstream(folder / ("icon" + std::to_string(side) + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  for (auto _ : state) {
    std::unique_ptr<ut::NativePicture> p(ut::LoadNativePicture(folder.string(), 32, true));
    benchmark::DoNotOptimize(p.get());
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadVariantFolder)->Unit(benchmark::kMillisecond);

void BM_Glow(benchmark::State& state) {
  std::unique_ptr<ut::NativePicture> icon(
      ut::NativePicture::FromImage(bench_image(int32_t(state.range(1)))));
  const bool orange = state.range(0) != 0;
  for (auto _ : state) {
    std::unique_ptr<ut::NativePicture> glow(orange ? icon->CreateOrangeGlow()
                                                   : icon->CreateBlueGlow());
    benchmark::DoNotOptimize(glow.get());
  }
}
BENCHMARK(BM_Glow)->Args({0, 64})->Args({1, 64})->Args({0, 48})->Unit(benchmark::kMicrosecond);

void BM_CompositeCentered128(benchmark::State& state) {
  std::unique_ptr<ut::NativePicture> base(ut::NativePicture::FromImage(bench_image(128)));
  std::unique_ptr<ut::NativePicture> overlay(ut::NativePicture::FromImage(bench_image(48)));
  for (auto _ : state) base->CompositeCentered(overlay.get(), 0.5f, 0.8f);
}
BENCHMARK(BM_CompositeCentered128)->Unit(benchmark::kMicrosecond);

// Each round copies the image into both pictures again (which drops their
// buffers), so every round builds both buffers before comparing.
void BM_PixelsAndDiffers256(benchmark::State& state) {
  const std::unique_ptr<ut::NativePicture> source(ut::NativePicture::FromImage(bench_image(256)));
  ut::NativePicture a(source.get()), b(source.get());
  for (auto _ : state) {
    a = *source;
    b = *source;
    benchmark::DoNotOptimize(a.Differs(&b));
  }
}
BENCHMARK(BM_PixelsAndDiffers256)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
