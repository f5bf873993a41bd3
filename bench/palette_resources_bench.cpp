// The older palettes' stored form: reading and packing a palette of 200
// objects spread over the palette and 10 states (pages), each page with a
// radio group, the kinds mixed as the shipped palettes mix them. Each way
// should take at most 1 ms. Reading counts building every object and
// freeing the palette again; packing into a file counts replacing the
// palette's resource and writing the file's map.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/palettes/CompiledPalette.h"
#include "app/palettes/PaletteBuilder.h"
#include "app/palettes/palettes_wiring.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXFile.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/window.h"

namespace {

namespace pf = bw::platform;

constexpr int kPages = 10;
constexpr int kObjectsPerPage = 18;
constexpr int kPaletteObjects = 200 - kPages * kObjectsPerPage;

// Push buttons, texts, sliders, check boxes, pop-ups, edit fields, narrow
// sliders, colour swatches, dividers and rails.
constexpr int16_t kKinds[] = {12, 11, 8, 23, 9, 27, 22, 18, 4, 5, 13, 25, 20, 6, 17, 7};

legacy_palette* make_palette() {
  install_palettes_services();
  dispose_legacy_palettes();
  Result<legacy_palette*> made =
      find_or_add_palette("Bench", PaletteItem{{40, 40, 440, 340}, "Bench", 300, 400}, 45, 1,
                          kEmptyDrawerSecondHeight, 0);
  if (!made.ok()) return nullptr;
  legacy_palette* p = made.value();
  int16_t id = 1;
  size_t k = 0;
  auto add = [&](compiled_palette_state* page, int i) {
    const int16_t top = int16_t(10 + 20 * (i % 18));
    const PaletteItem item{{top, 10, int16_t(top + 16), 150}, "object " + std::to_string(id), 0, 0};
    const bool ok = new_palette_object(p, page, kKinds[k++ % std::size(kKinds)], id++, item).ok();
    return ok;
  };
  for (int i = 0; i < kPaletteObjects; ++i)
    if (!add(nullptr, i)) return nullptr;
  for (int s = 0; s < kPages; ++s) {
    const std::string name = "page " + std::to_string(s + 1);
    Result<compiled_palette_state*> page = find_or_add_state(
        p, name, PaletteItem{{0, 0, 400, 300}, name, 300, 400}, int16_t(s + 1), 200);
    if (!page.ok() || !new_radio_group(p, page.value(), 0).ok()) return nullptr;
    for (int i = 0; i < kObjectsPerPage; ++i)
      if (!add(page.value(), i)) return nullptr;
  }
  return p;
}

void drop_palettes() {
  dispose_legacy_palettes();
  pf::reset_windows_for_tests();
}

void BM_ReadPalette(benchmark::State& state) {
  legacy_palette* p = make_palette();
  if (p == nullptr) return state.SkipWithError("the palette was not made");
  const std::vector<uint8_t> bytes = pack_compiled_palette(*p->content);
  for (auto _ : state) {
    Result<std::unique_ptr<compiled_palette>> read = read_compiled_palette(bytes);
    if (!read.ok() || read.value()->states.size() != kPages) {
      state.SkipWithError("the palette did not read back");
      break;
    }
    benchmark::DoNotOptimize(read.value().get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.counters["bytes"] = benchmark::Counter(double(bytes.size()));
  drop_palettes();
}
BENCHMARK(BM_ReadPalette)->Unit(benchmark::kMicrosecond);

void BM_PackPalette(benchmark::State& state) {
  legacy_palette* p = make_palette();
  if (p == nullptr) return state.SkipWithError("the palette was not made");
  for (auto _ : state) benchmark::DoNotOptimize(pack_compiled_palette(*p->content));
  drop_palettes();
}
BENCHMARK(BM_PackPalette)->Unit(benchmark::kMicrosecond);

void BM_PackPaletteIntoFile(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("bw_bench_palette_" + std::to_string(getpid()) + ".rsrc"))
                               .string();
  std::filesystem::remove(path);
  {
    TVXFileHolder f;
    CreateVXFile(&f);
    TVXStringUTF8 u;
    u.SetUTF8(path.c_str());
    f->SetPath(u, false);
    if (CreateResourceFile(f.get(), 0, 0) != kVXNoErr) return state.SkipWithError("no file");
  }
  const ResFileRefNum file =
      OpenResFileAtPath(TVXStringUTF8(path.c_str()), kResPermReadWrite, true);
  legacy_palette* p = make_palette();
  if (file <= 0 || p == nullptr) return state.SkipWithError("no file or palette");
  for (auto _ : state) {
    if (!pack_palette(p, file, 1).ok()) {
      state.SkipWithError("the palette was not packed");
      break;
    }
  }
  CloseResFile(file);
  std::filesystem::remove(path);
  drop_palettes();
}
BENCHMARK(BM_PackPaletteIntoFile)->Unit(benchmark::kMicrosecond);

}  // namespace
