// The shipped script's wet passages on a small and a large canvas: the
// watercolour, impasto and liquid-ink passages of
// resources/scripts/first_strokes.txt (each from its variant line to the
// next variant or save), played through the real script player into a new
// 1,000 x 1,000 and 8,000 x 8,000 document with the whole application wired,
// each iteration on a fresh document made and closed outside the timing.
// Wet layers, liquid ink and the impasto depth plane cost what the strokes
// touch, not what the canvas holds: the large canvas should take at most
// 1.5 times the small one's time and memory.
//
// Counters: "tiles" the tiles in use when the passage has played (before
// the document closes; the store's free tiles not counted), "tile_MB"
// their memory, and
// "peak_MB" the process's peak resident set so far. The peak is only the
// case's own when one case runs in a process:
// bench/wet_passages_peak_memory.sh runs each so and prints the ratios.
#include <benchmark/benchmark.h>

#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/fileio/DocumentWindows.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptText.h"
#include "app/services/Progress.h"
#include "app/shell/Startup.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

namespace fs = std::filesystem;

// The passages, by the brush category their variant line names.
constexpr const char* kPassages[] = {"\"Watercolour\"", "\"Impasto\"", "\"Liquid Ink\""};

std::vector<uint8_t> Records(const std::string& text) {
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  const bool ok = import_text_script_bytes(s, std::vector<uint8_t>(text.begin(), text.end()));
  finish_record_stream(s);
  std::vector<uint8_t> bytes = ok ? record_stream_bytes(s) : std::vector<uint8_t>{};
  close_record_stream(s);
  delete s;
  return bytes;
}

std::vector<std::string> ShippedScriptLines() {
  const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
  std::ifstream in(here / "resources" / "scripts" / "first_strokes.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The script's random seed line, then the passage of `category`: its
// variant line up to the next variant or save line.
std::string PassageText(const std::vector<std::string>& lines, const std::string& category) {
  std::string text;
  for (const std::string& line : lines)
    if (line.rfind("start_random ", 0) == 0) text += line + "\n";
  bool inside = false;
  for (const std::string& line : lines) {
    const bool variant = line.rfind("variant ", 0) == 0;
    if (variant || line.rfind("save_as ", 0) == 0) inside = false;
    if (variant && line.find(category) != std::string::npos) inside = true;
    if (inside) text += line + "\n";
  }
  return text;
}

std::string NewDocumentText(int side) {
  return "new width " + std::to_string(side) + " height " + std::to_string(side) +
         " resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 "
         "paper_color red 244 green 236 blue 220\n";
}

struct Application {
  fs::path home;
  bool started = false;
  // Ends the application and takes its home away, once.
  void end() {
    if (started) end_application(true);
    started = false;
    std::error_code ec;
    if (!home.empty()) fs::remove_all(home, ec);
    home.clear();
  }
  ~Application() { end(); }
};

Application& App() {
  static Application app = [] {
    Application a;
    a.home = fs::temp_directory_path() / ("wet_passages_bench." + std::to_string(getpid()));
    fs::create_directories(a.home);
    setenv("HOME", a.home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (a.home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (a.home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (a.home / ".cache").c_str(), 1);
    set_progress_suppressed(true);
    a.started = InitToolbox() && StartApplication();
    return a;
  }();
  return app;
}

bool Play(const std::vector<uint8_t>& records) {
  return play_script_stream(open_memory_record_stream(records), PlaybackKind::kLibraryScript);
}

bool CloseDocuments() {
  while (bw::views::open_document_count() > 0)
    if (!bw::views::close_document(bw::views::document_at(0), false)) return false;
  return true;
}

double PeakResidentMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) * 1024.0 / 1e6;
}

// Argument 0: the passage (0 watercolour, 1 impasto, 2 liquid ink);
// argument 1: the canvas side.
void BM_WetPassage(benchmark::State& state) {
  Application& app = App();
  const std::vector<std::string> lines = ShippedScriptLines();
  const std::vector<uint8_t> document = Records(NewDocumentText(int(state.range(1))));
  const std::string passage_text = PassageText(lines, kPassages[state.range(0)]);
  const std::vector<uint8_t> passage = Records(passage_text);
  if (!app.started || document.empty() || passage.empty() ||
      passage_text.find("stroke_start") == std::string::npos) {
    state.SkipWithError("the application did not start or the passage did not import");
    return;
  }
  int32_t stats[3] = {0, 0, 0};
  for (auto _ : state) {
    state.PauseTiming();
    const bool made = Play(document);
    state.ResumeTiming();
    const bool played = made && Play(passage);
    state.PauseTiming();
    GetTileStats(stats);
    const bool closed = CloseDocuments();
    state.ResumeTiming();
    if (!played || !closed) {
      state.SkipWithError(played ? "the document did not close" : "the passage did not play");
      break;
    }
  }
  const double used = double(stats[0] - stats[2]);
  // What the application starts while it plays (the layer list's refresh
  // timer among it) is torn down by exit handlers that run before the
  // static record's own: the application is ended first, from a handler
  // registered after the play.
  std::atexit([] { App().end(); });
  state.counters["tiles"] = used;
  state.counters["tile_MB"] = used * kTileRecordBytes / 1e6;
  state.counters["peak_MB"] = PeakResidentMB();
  state.counters["threads"] = double(omp_get_max_threads());
}
BENCHMARK(BM_WetPassage)
    ->ArgNames({"passage", "side"})
    ->ArgsProduct({{0, 1, 2}, {1000, 8000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
