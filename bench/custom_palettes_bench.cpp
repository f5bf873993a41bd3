// Custom palettes: a library command's search of the content folder (10,000
// files in 500 folders, the library in the last folder searched; target at
// most 50 ms with a warm file-system cache, and only files of the wanted
// name are probed for their type), and reading "CustomPalettes.pal" with 20
// palettes of 30 picture buttons, each icon 48 x 48 pixels in hex text
// (target at most 50 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/fileio/FileHelpers.h"
#include "app/menus/PaletteCommands.h"
#include "app/palettes/CustomPalettes.h"
#include "app/palettes/palettes_wiring.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"

namespace {

namespace cmd = Quarn::Brushwerk::Commands;
namespace fs = std::filesystem;
namespace pf = bw::platform;

fs::path bench_folder(const char* name) {
  const fs::path root = fs::temp_directory_path() / (std::string("bw_bench_") + name);
  fs::remove_all(root);
  fs::create_directories(root);
  return root;
}

void BM_LibraryFileSearch(benchmark::State& state) {
  const fs::path root = bench_folder("library_search");
  for (int folder = 0; folder < 500; ++folder) {
    const fs::path dir =
        root / ("set" + std::to_string(folder / 25)) / ("f" + std::to_string(folder));
    fs::create_directories(dir);
    for (int file = 0; file < 20; ++file)
      std::ofstream(dir / ("item" + std::to_string(file) + ".dat")) << "x";
  }
  const fs::path wanted = root / "set19" / "f499" / "Gradients.grd";
  std::ofstream(wanted) << "library";
  bw::fileio::set_file_type_creator(wanted.string(), pf::FourCC("QZGZ"), pf::FourCC("QZPC"));
  int64_t probes = 0;
  for (auto _ : state) {
    const int64_t before = cmd::library_search_probe_count();
    const std::string found =
        cmd::find_library_file(root.string(), "gradients.grd", {pf::FourCC("QZGZ")});
    probes = cmd::library_search_probe_count() - before;
    if (found != wanted.string() || probes != 1) state.SkipWithError("wrong match or extra probes");
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["probes"] = double(probes);
  fs::remove_all(root);
}
BENCHMARK(BM_LibraryFileSearch)->Unit(benchmark::kMillisecond);

std::string palette_file() {
  cmd::CommandTextOutput out;
  for (int p = 0; p < 20; ++p) {
    out.WriteLine("<card>" + std::to_string(47 + p) + ",200,Palette " + std::to_string(p) +
                  "</card>");
    for (int b = 0; b < 30; ++b) {
      TVXStringUTF8 lib;
      lib.AssignUTF8("Papers.lib");
      cmd::CCmdSetPaper paper(lib, "Paper " + std::to_string(b), "Paper");
      paper.row = int16_t(b / 6);
      paper.column = int16_t(b % 6);
      paper.span = 1;
      paper.icon = pf::NewHandle(8 + 4 * 48 * 48);
      const int16_t header[4] = {0, 0, 48, 48};
      std::memcpy(*paper.icon, header, 8);
      for (int i = 0; i < 48 * 48; ++i) {
        const uint32_t pixel = 0xff000000u | uint32_t(i * 2654435761u >> 8);
        std::memcpy(*paper.icon + 8 + 4 * i, &pixel, 4);
      }
      paper.Write(out);
    }
    out.WriteLine("");
  }
  return out.Text();
}

void BM_LoadCustomPalettes(benchmark::State& state) {
  const fs::path root = bench_folder("custom_palettes");
  const std::string text = palette_file();
  const fs::path file = root / "CustomPalettes.pal";
  std::ofstream(file, std::ios::binary) << text;
  cmd::reset_command_classes_for_tests();
  for (auto _ : state) {
    set_custom_palettes_path_for_tests(file.string());
    const int32_t made = LoadCustomPalettes("");
    if (made != 20) state.SkipWithError("palettes not read");
    state.PauseTiming();
    reset_palettes_for_tests();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  reset_palettes_for_tests();
  fs::remove_all(root);
}
BENCHMARK(BM_LoadCustomPalettes)->Unit(benchmark::kMillisecond);

}  // namespace
