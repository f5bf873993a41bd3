// EPS export: the separation set of a 3000 x 1500 document at 300 pixels an
// inch (the main file with its colour composite and the four plates) with
// ASCII hexadecimal data, into files of a scratch folder, reported as bytes
// of output a second. Target: at least 50 MB/s. The 300 x 150 case is the
// quick one the test build runs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/PictureCreation.h"
#include "app/formats/OutputTarget.h"
#include "app/printing/EpsExport.h"
#include "app/printing/PostScriptPage.h"
#include "app/printing/SeparationTables.h"
#include "app/services/ResourceFileHelpers.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

namespace fs = std::filesystem;

fs::path resources_folder() {
  return fs::read_symlink("/proc/self/exe").parent_path() / "resources";
}

canvas* EpsBenchDocument(int32_t w, int32_t h) {
  if (!StartRasterLibrary()) return nullptr;
  canvas* c = NewPicture(h, w, "/tmp/eps_bench.rif", 0xFFFFFFFFu, false);
  if (c == nullptr) return nullptr;
  c->resolution = 300.0f;
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x)
      row[size_t(x)] = 0xFF000000u | uint32_t((x * 7 + y) & 255) << 16 |
                       uint32_t((y * 3) & 255) << 8 | uint32_t((x ^ y) & 255);
    WritePictureRow(colour_plane_of(c), y, 0, w, row.data());
  }
  return c;
}

void BM_EpsExport(benchmark::State& state) {
  const int32_t w = int32_t(state.range(0)), h = w / 2;
  const int16_t separations = open_resource_file(
      TVXStringUTF8((resources_folder() / "Brushwerk Separations").c_str()), false);
  const bool tables = separations > 0 && load_separation_tables_from(separations, "Standard");
  if (separations > 0) CloseResFile(separations);
  const ResFileRefNum app = OpenResFileAtPath(
      TVXStringUTF8((resources_folder() / "Brushwerk.rsrc").c_str()), kResPermRead, true);
  if (app > 0) UseResFile(app);
  canvas* c = EpsBenchDocument(w, h);
  if (!tables || c == nullptr || ps_fragment(72).empty()) {
    state.SkipWithError("no document, separation tables or PostScript texts");
    if (c != nullptr) release_picture(c);
    if (app > 0) CloseResFile(app);
    return;
  }
  const fs::path folder = fs::temp_directory_path() / ("eps_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string path = (folder / "Bench.eps").string();
  EpsOptions options;
  options.hexadecimal = true;
  int64_t bytes = 0;
  for (auto _ : state) {
    auto main = FileOutputTarget::Open(path);
    if (main == nullptr || !write_eps_files(*c, *main, path, options).ok() || main->Commit() != 0) {
      state.SkipWithError("the set was not written");
      break;
    }
    for (const auto& entry : fs::directory_iterator(folder)) bytes += int64_t(entry.file_size());
  }
  state.SetBytesProcessed(bytes);
  fs::remove_all(folder);
  release_picture(c);
  release_separation_resources();
  if (app > 0) CloseResFile(app);
}
BENCHMARK(BM_EpsExport)->ArgNames({"w"})->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
