// PNG and JPEG: the document writers and readers at 12 megapixels (4000 x
// 3000) and 1 megapixel, PNG with a layer (the alpha path) and without;
// JPEG encoding at quality 0.65 and 1.0 and decoding through the codec
// handles; and the collection of an 8 MB profile from its APP2 segments.
// Beside the readers and writers, the codec libraries alone on the same
// files (BM_Libpng*, BM_Libjpeg*): the ratio of the two is the figure to
// watch. The 1-megapixel cases are the quick ones the test build runs.
#include <benchmark/benchmark.h>

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "app/document/layers/LayerCreation.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/jpeg/JpegCodec.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/formats/png/PngFiles.h"
#include "foundation/TVXiostream.h"
#include "raster_bench_document.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "tests/support/saved_file.h"

namespace {

bool VecWrite(void* ctx, const void* data, size_t size) {
  auto* v = static_cast<std::vector<uint8_t>*>(ctx);
  v->insert(v->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  return true;
}

void Size(const benchmark::State& state, int32_t* w, int32_t* h) {
  *w = state.range(0) == 12 ? 4000 : 1000;
  *h = state.range(0) == 12 ? 3000 : 1000;
}

using raster_bench_document::Folder;

// The painted-looking colour of pixel (x, y), top byte clear: every case
// encodes the same picture.
uint32_t PlaneColour(int32_t x, int32_t y) {
  return uint32_t((x * 7 + y) & 255) << 16 | uint32_t((y * 3) & 255) << 8 | uint32_t((x ^ y) & 255);
}

// A document with a painted-looking colour plane, and a layer when asked.
canvas* MakeDocument(int32_t w, int32_t h, bool layer, const std::string& path) {
  if (!StartRasterLibrary()) return nullptr;
  canvas* c = NewPicture(h, w, path.c_str(), 0xFFFFFFFFu, false);
  if (c == nullptr) return nullptr;
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) row[size_t(x)] = 0xFF000000u | PlaneColour(x, y);
    WritePictureRow(colour_plane_of(c), y, 0, w, row.data());
  }
  if (layer)
    new_floater_at(c, int16_t(w / 4), int16_t(h / 4), int16_t(w / 2), int16_t(h / 2), false, false,
                   0x40336699u, false, false, false);
  return c;
}

void BM_PngWrite(benchmark::State& state) {
  int32_t w, h;
  Size(state, &w, &h);
  canvas* c = MakeDocument(w, h, state.range(1) != 0, Folder() + "/bench.png");
  if (c == nullptr) {
    state.SkipWithError("no document");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(bwtest::SaveDocument(c, write_png_file, true, false));
  release_picture(c);
}
BENCHMARK(BM_PngWrite)
    ->ArgNames({"mp", "layer"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({12, 0})
    ->Args({12, 1})
    ->Unit(benchmark::kMillisecond);

// The bytes of a PNG file of the benchmark's size, as the writer writes it;
// false (the benchmark skipped) when it cannot be made.
bool PngFileBytes(benchmark::State& state, const char* name, int32_t* w, int32_t* h,
                  std::vector<char>* file) {
  Size(state, w, h);
  const std::string path = Folder() + "/" + name;
  canvas* c = MakeDocument(*w, *h, state.range(1) != 0, path);
  if (c == nullptr || bwtest::SaveDocument(c, write_png_file, true, false) != 0) {
    state.SkipWithError("no file");
    return false;
  }
  release_picture(c);
  std::ifstream in(path, std::ios::binary);
  file->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

void BM_PngRead(benchmark::State& state) {
  int32_t w, h;
  std::vector<char> file;
  if (!PngFileBytes(state, "bench_read.png", &w, &h, &file)) return;
  const std::string path = Folder() + "/bench_read.png";
  for (auto _ : state) {
    TVXstrstream s(file.data(), int32_t(file.size()), TVXiostream::kRead);
    canvas* back = read_png_file(s, path.c_str(), false, false, false, false).value_or(nullptr);
    if (back != nullptr) release_picture(back);
  }
}
BENCHMARK(BM_PngRead)
    ->ArgNames({"mp", "layer"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({12, 0})
    ->Args({12, 1})
    ->Unit(benchmark::kMillisecond);

// The codec's own figure for BM_PngRead: the same file decoded by the
// library alone, with the reader's transformations, into a buffer kept from
// one open to the next.
void BM_LibpngRead(benchmark::State& state) {
  int32_t w, h;
  std::vector<char> file;
  if (!PngFileBytes(state, "bench_libpng.png", &w, &h, &file)) return;
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) rows[size_t(y)] = pixels.data() + size_t(y) * size_t(w) * 4;
  struct Cursor {
    const char* at;
    const char* end;
  };
  for (auto _ : state) {
    Cursor cur{file.data(), file.data() + file.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
      png_destroy_read_struct(&png, &info, nullptr);
      state.SkipWithError("decode failed");
      return;
    }
    png_set_read_fn(png, &cur, [](png_structp p, png_bytep data, png_size_t n) {
      auto* k = static_cast<Cursor*>(png_get_io_ptr(p));
      if (size_t(k->end - k->at) < n) png_error(p, "short");
      std::memcpy(data, k->at, n);
      k->at += n;
    });
    png_read_info(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB)
      png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_invert_alpha(png);
    png_read_update_info(png, info);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_LibpngRead)
    ->ArgNames({"mp", "layer"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({12, 0})
    ->Args({12, 1})
    ->Unit(benchmark::kMillisecond);

std::vector<uint8_t> EncodeJpeg(int32_t w, int32_t h, float quality,
                                const std::vector<uint8_t>& profile) {
  std::vector<uint8_t> out;
  JpegCodecHandle* hd = OpenJpegCompressorOn(
      JpegOutput{&VecWrite, nullptr, &out}, uint32_t(w), uint32_t(h), 3, kJpegColourRGB, false,
      quality, 0.0f, 72, uint32_t(profile.size()), profile.empty() ? nullptr : profile.data());
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) row[size_t(x)] = PlaneColour(x, y);
    WriteJpegRow(hd, row.data());
  }
  CloseJpegCompressor(hd);
  return out;
}

void BM_JpegEncode(benchmark::State& state) {
  int32_t w, h;
  Size(state, &w, &h);
  const float quality = state.range(1) == 100 ? 1.0f : 0.65f;
  for (auto _ : state) benchmark::DoNotOptimize(EncodeJpeg(w, h, quality, {}).size());
}
BENCHMARK(BM_JpegEncode)
    ->ArgNames({"mp", "quality"})
    ->Args({1, 65})
    ->Args({12, 65})
    ->Args({12, 100})
    ->Unit(benchmark::kMillisecond);

void BM_JpegDecode(benchmark::State& state) {
  int32_t w, h;
  Size(state, &w, &h);
  const std::vector<uint8_t> file = EncodeJpeg(w, h, 0.65f, {});
  for (auto _ : state) {
    JpegMemoryInput mem{file.data(), file.size()};
    JpegCodecHandle* hd = OpenJpegDecompressorOn(mem.input());
    std::vector<uint8_t> row(hd->row_bytes);
    for (uint32_t y = 0; y < hd->height; ++y) ReadJpegRow(hd, row.data());
    CloseJpegDecompressor(hd);
  }
}
BENCHMARK(BM_JpegDecode)->ArgNames({"mp"})->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

// The document reader and writer at the default quality, through memory.
void BM_JpegOpen(benchmark::State& state) {
  int32_t w, h;
  Size(state, &w, &h);
  const std::vector<uint8_t> file = EncodeJpeg(w, h, 0.65f, {});
  if (!StartRasterLibrary()) {
    state.SkipWithError("no raster library");
    return;
  }
  for (auto _ : state) {
    JpegMemoryInput mem{file.data(), file.size()};
    canvas* c = decode_jpeg_input(mem.input(), "bench.jpg", false, false, false).value_or(nullptr);
    if (c == nullptr) {
      state.SkipWithError("decode failed");
      return;
    }
    release_picture(c);
  }
}
BENCHMARK(BM_JpegOpen)->ArgNames({"mp"})->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_JpegSave(benchmark::State& state) {
  int32_t w, h;
  Size(state, &w, &h);
  canvas* c = MakeDocument(w, h, false, Folder() + "/bench.jpg");
  if (c == nullptr) {
    state.SkipWithError("no document");
    return;
  }
  jpeg_save_options().quality = 0.65f;
  jpeg_save_options().smoothing = 0.0f;
  for (auto _ : state) {
    MemoryOutputTarget out;
    benchmark::DoNotOptimize(write_jpeg_file(c, out, false, false));
  }
  release_picture(c);
}
BENCHMARK(BM_JpegSave)->ArgNames({"mp"})->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

// The codec's own figures for BM_JpegOpen and BM_JpegSave: the library alone
// at the same settings, from and into buffers kept from one run to the next.
void BM_LibjpegDecode(benchmark::State& state) {
  int32_t w, h;
  Size(state, &w, &h);
  const std::vector<uint8_t> file = EncodeJpeg(w, h, 0.65f, {});
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
  for (auto _ : state) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = pixels.data() + size_t(d.output_scanline) * size_t(w) * 4;
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_LibjpegDecode)->ArgNames({"mp"})->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_LibjpegEncode(benchmark::State& state) {
  int32_t w, h;
  Size(state, &w, &h);
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      pixels[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | PlaneColour(x, y);
  for (auto _ : state) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    jpeg_mem_dest(&c, &out, &out_size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 4;
    c.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 65, TRUE);
    c.dct_method = JDCT_ISLOW;
    c.density_unit = 1;
    c.X_density = c.Y_density = 72;
    c.optimize_coding = TRUE;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row =
          reinterpret_cast<JSAMPROW>(pixels.data() + size_t(c.next_scanline) * size_t(w));
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    benchmark::DoNotOptimize(out_size);
    std::free(out);
  }
}
BENCHMARK(BM_LibjpegEncode)->ArgNames({"mp"})->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_JpegProfileCollection(benchmark::State& state) {
  std::vector<uint8_t> profile(size_t(state.range(0)) << 20);
  for (size_t i = 0; i < profile.size(); ++i) profile[i] = uint8_t(i * 31);
  const std::vector<uint8_t> file = EncodeJpeg(16, 16, 0.65f, profile);
  for (auto _ : state) {
    JpegMemoryInput mem{file.data(), file.size()};
    JpegCodecHandle* hd = OpenJpegDecompressorOn(mem.input());
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    benchmark::DoNotOptimize(GetJpegIccProfile(hd, &bytes, &length));
    CloseJpegDecompressor(hd);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(profile.size()));
}
BENCHMARK(BM_JpegProfileCollection)
    ->ArgNames({"mb"})
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);

}  // namespace
