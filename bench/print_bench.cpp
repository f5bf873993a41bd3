// Printing: one colour PostScript page (print type 2) of a 12-megapixel
// document into a print file, and the four plates of a separation job
// (print type 3, plates through the shipped separation tables); and
// the hexadecimal emission alone, reported as text bytes per second. The
// PostScript-to-PDF conversion is not measured. The 1-megapixel cases are
// the quick ones the test build runs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/PictureCreation.h"
#include "app/printing/PostScriptPage.h"
#include "app/printing/PrintCommand.h"
#include "app/printing/SeparationTables.h"
#include "app/services/ResourceFileHelpers.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/printing.h"
#include "platform/os/seams.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

canvas* PrintBenchDocument(int32_t w, int32_t h) {
  if (!StartRasterLibrary()) return nullptr;
  canvas* c = NewPicture(h, w, "/tmp/print_bench.rif", 0xFFFFFFFFu, false);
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

bool load_shipped_separations() {
  const std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                            "resources" / "Brushwerk Separations")
                               .string();
  const int16_t file = open_resource_file(TVXStringUTF8(path.c_str()), false);
  if (file <= 0) return false;
  const bool ok = load_separation_tables_from(file, "Standard");
  CloseResFile(file);
  return ok;
}

int PrintBenchAnswer(bw::platform::PrintDialogKind, bw::platform::PageFormat&,
                     bw::platform::PrintSettings& s) {
  s.destination = bw::platform::PrintDestination::kFile;
  s.file_format = "none";  // the file is written; nothing is handed on
  return 1;
}

void BM_PrintPage(benchmark::State& state) {
  const bool big = state.range(0) == 12;
  canvas* c = PrintBenchDocument(big ? 4000 : 1000, big ? 3000 : 1000);
  if (c == nullptr) {
    state.SkipWithError("no document");
    return;
  }
  if (state.range(1) == 3 && !load_shipped_separations()) {
    state.SkipWithError("no shipped separations");
    release_picture(c);
    return;
  }
  bw::platform::SetPrintDialogRunner(&PrintBenchAnswer);
  print_state().print_type = int16_t(state.range(1));
  print_state().size_to_fit = true;
  print_state().objects_made = false;
  for (auto _ : state) {
    // Deliver off: the pages are laid out, not written; on: written.
    benchmark::DoNotOptimize(print_document(c, false, state.range(2) != 0, false));
  }
  remove_print_files();
  bw::platform::SetPrintDialogRunner(nullptr);
  release_picture(c);
  reset_separation_tables_for_tests();
}
BENCHMARK(BM_PrintPage)
    ->ArgNames({"mp", "type", "deliver"})
    ->Args({1, 2, 1})
    ->Args({12, 2, 0})
    ->Args({12, 2, 1})
    ->Args({12, 3, 1})
    ->Unit(benchmark::kMillisecond);

// The hexadecimal rows alone, into memory.
class PrintBenchSink : public IPSWriter {
 public:
  bool BeginDocument(const std::string&) override { return true; }
  bool BeginPage(int32_t, int32_t) override { return true; }
  bool BeginPageSetup() override { return true; }
  bool EndPage() override { return true; }
  bool EndDocument() override { return true; }
  bool InProlog() const override { return false; }
  bool Write(const char* bytes, int32_t length) override {
    written += size_t(length);
    benchmark::DoNotOptimize(bytes);
    return true;
  }
  size_t written = 0;
};

void BM_HexRows(benchmark::State& state) {
  std::vector<uint8_t> row(12000);
  for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 13);
  PrintBenchSink sink;
  for (auto _ : state) emit_ps_hex_row(&sink, row.data(), int32_t(row.size()));
  state.SetBytesProcessed(int64_t(sink.written));
}
BENCHMARK(BM_HexRows);

}  // namespace
