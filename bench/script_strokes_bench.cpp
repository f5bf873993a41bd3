// A long painting script end to end: 200 strokes of the shipped Soft Marker
// at radius 40, 120 points a stroke, on a new 2,000 x 2,000 document,
// imported from text once and played through the real script player into
// the real document with the whole application wired (each iteration on a
// fresh document, made and closed outside the timing).
// - BM_ScriptPerDab: the script on one thread, through the event loop's
//   interactive driver as a user's or a headless run's script plays
//   (loop:1), and in play_script's one call (loop:0); "us/dab" is its cost
//   per dab placed, the dabs counted as the classic path places them.
// - BM_ScriptThreads: the whole script through the event loop with a team
//   of 1, 2, 8 and 15 threads, real time; "x1" is the speed-up over the
//   one-thread row of the same run (the painting's scaling).
// - BM_FirstStrokesThreads: the painting of the shipped script
//   (resources/scripts/first_strokes.txt: watercolour, airbrush, bristle,
//   oils, knife, impasto, spatter, image, pencil, chalk and liquid-ink
//   strokes on 1,200 x 800) through the event loop with 1, 2, 8 and 15
//   threads, real time, "x1" as above, after one untimed play (the first
//   makes the categories' previews and files). Its new document is made
//   and its saves are left out: bench/first_strokes_bench.cpp times the
//   whole program with them, whose start-up and saves (about 0.3 s) do not
//   get faster with painting threads and bound that program's speed-up.
// - BM_FirstStrokesPassages: the same painting at 1 and 8 threads, each
//   passage (from one variant line to the next) timed apart, one counter a
//   passage in milliseconds by its variant's name: which passages keep the
//   script's speed-up down.
// - BM_FirstStrokesPassageAlone/<passage>: one passage's painting replayed
//   alone at 1 and 8 threads, without the brush switch and the category
//   record each passage's playback above also pays.
// - BM_FirstStrokesBrushSwitches: the shipped script's variant lines alone,
//   played one after another: the cost of one brush switch ("ms/switch").
// - BM_FirstStrokesImport: the shipped script's text read into records
//   ("us/line").
// - BM_PathSameDabs: the classic dab path alone (the layer stamp, the plain
//   row procedure and the opacity merge of dab_path_bench's
//   BM_PathPaintOpacity, undo copies made) on the very dab centres the
//   script placed, radius 40, one thread: the script's "us/dab" over this
//   row's is the cost of everything above the dab path (target: at most
//   1.3).
#include <benchmark/benchmark.h>

#include "dab_bench_scene.h"

#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/merge/ColourMerges.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "app/document/model/Picture.h"
#include "app/fileio/DocumentWindows.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptText.h"
#include "app/services/Progress.h"
#include "app/shell/EventLoop.h"
#include "app/shell/Startup.h"

namespace {

namespace fs = std::filesystem;

// The script's strokes: 200 for the figures; the test build's single run
// plays 4 (the benchmark's smoke filter).
constexpr int kStrokes = 200;
constexpr int kSmokeStrokes = 4;
constexpr int kPointsPerStroke = 120;
constexpr int kSide = 2000;

std::vector<uint8_t> Records(const std::string& text) {
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  const bool ok = import_text_script_bytes(s, std::vector<uint8_t>(text.begin(), text.end()));
  finish_record_stream(s);
  std::vector<uint8_t> bytes = ok ? record_stream_bytes(s) : std::vector<uint8_t>{};
  close_record_stream(s);
  delete s;
  return bytes;
}

std::string NewDocumentText() {
  return "new width " + std::to_string(kSide) + " height " + std::to_string(kSide) +
         " resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 "
         "paper_color red 255 green 255 blue 255\n";
}

// The brush and the strokes: gently curving rows across the page, ten to
// fifteen pixels between points, pressure rising and falling.
std::string StrokesText(int strokes) {
  std::string text =
      "variant \"Brushwerk Brushes\" \"Pens\" \"Soft Marker\"\n"
      "max_size_slider 40.0\n"
      "color red 60 green 120 blue 180\n";
  char line[128];
  for (int i = 0; i < strokes; ++i) {
    text += "stroke_start\n";
    const double y0 = 80 + (i * 137) % 1840;
    for (int k = 0; k < kPointsPerStroke; ++k) {
      const double x = 60 + k * (12.0 + (i % 4));
      const double y = y0 + 30.0 * ((k % 40) < 20 ? (k % 20) : 20 - (k % 20)) / 20.0;
      const double pressure = 0.5 + 0.4 * double((k + i) % 30) / 30.0;
      std::snprintf(line, sizeof line, "pnt x %.2f y %.2f time %d prs %.2f\n", x, y,
                    i * 1000 + k * 8, pressure);
      text += line;
    }
    text += "stroke_end\n";
  }
  return text;
}

struct Application {
  std::vector<uint8_t> new_document;
  std::map<int, std::vector<uint8_t>> strokes;  // by the number of strokes
  fs::path home;
  bool started = false;
  // The application ends before its home goes: what it still holds (the
  // persistent data sources among it) reads and writes the home as it is
  // let go, and would make the folders again after them.
  ~Application() {
    if (started) end_application(true);
    std::error_code ec;
    fs::remove_all(home, ec);
  }
};

// The application in a home of its own, started again after a path row
// ended it.
Application& App() {
  static Application app = [] {
    Application a;
    a.home = fs::temp_directory_path() / ("script_strokes_bench." + std::to_string(getpid()));
    const fs::path& home = a.home;
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    set_progress_suppressed(true);
    a.started = InitToolbox() && StartApplication();
    a.new_document = Records(NewDocumentText());
    for (const int n : {kStrokes, kSmokeStrokes}) a.strokes[n] = Records(StrokesText(n));
    return a;
  }();
  if (!app.started) app.started = InitToolbox() && StartApplication();
  return app;
}

// Closes every document without asking, as a headless run ends; true when
// none is left open.
bool CloseDocuments() {
  while (bw::views::open_document_count() > 0)
    if (!bw::views::close_document(bw::views::document_at(0), false)) return false;
  return true;
}

bool Play(const std::vector<uint8_t>& records) {
  return play_script_stream(open_memory_record_stream(records), PlaybackKind::kLibraryScript);
}

// As a script chosen by the user or given to a headless run plays: the
// interactive driver, one record per idle event of the main event loop,
// which runs until the script has ended.
void QuitWhenPlayed(LoopState*) {
  if (!script_is_playing()) loop_globals().quit_flag = true;
}
bool PlayInEventLoop(const std::vector<uint8_t>& records) {
  player_state().playback_failed = 0;
  if (!start_interactive_playback(open_memory_record_stream(records))) return false;
  set_loop_idle_hook(&QuitWhenPlayed);
  loop_globals().quit_flag = loop_globals().quit_in_progress = false;
  RunEventLoop(false);
  loop_globals().quit_flag = false;
  set_loop_idle_hook(nullptr);
  return player_state().playback_failed == 0;
}

// The dabs the classic path placed while counting (their segments, whose
// points are the centres, 16.16 in the target's coordinates).
std::vector<placed_dab> g_placed;
int64_t g_merged = 0;

// The dabs one play of the script places, counted in an untimed play, so
// that the thread rows play as a user's script does.
int64_t ScriptDabCount(int strokes) {
  static std::map<int, int64_t> counts;
  if (auto it = counts.find(strokes); it != counts.end()) return it->second;
  Application& app = App();
  int64_t n = 0;
  if (app.started && Play(app.new_document)) {
    g_placed.clear();
    record_placed_dabs(&g_placed);
    if (Play(app.strokes[strokes])) n = int64_t(g_placed.size());
    record_placed_dabs(nullptr);
    CloseDocuments();
  }
  counts[strokes] = n;
  return n;
}

// Plays the strokes on a fresh document per iteration, through the event
// loop or (`in_loop` false) in one call; the dabs placed. With `count`
// every dab and merged pixel is counted as it is painted; without, the
// script plays as a user's does and the dabs are those of an untimed count.
// `seconds`, when given, receives the time the plays took.
int64_t TimeScript(benchmark::State& state, int strokes, bool in_loop, bool count = true,
                   double* seconds = nullptr) {
  Application& app = App();
  const std::vector<uint8_t>& script = app.strokes[strokes];
  if (!app.started || script.empty()) {
    state.SkipWithError("the application did not start or the script did not import");
    return 0;
  }
  const int64_t counted = count ? 0 : ScriptDabCount(strokes);
  if (count) {
    g_placed.clear();
    g_placed.reserve(size_t(strokes) * kPointsPerStroke * 8);
    record_placed_dabs(&g_placed);
  }
  int64_t dabs = 0;
  bool opacity_merge = false;
  for (auto _ : state) {
    state.PauseTiming();
    const bool made = Play(app.new_document);
    g_placed.clear();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const bool played = made && (in_loop ? PlayInEventLoop(script) : Play(script));
    if (seconds != nullptr)
      *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    dabs += count ? int64_t(g_placed.size()) : counted;
    opacity_merge = engine_state().merge_proc == &paint_opacity;
    const bool closed = CloseDocuments();
    state.ResumeTiming();
    if (!played || !closed) {
      state.SkipWithError(played ? "the document did not close"
                                 : "the script stopped before its end");
      break;
    }
  }
  record_placed_dabs(nullptr);
  if (count) state.SetLabel(opacity_merge ? "opacity merge" : "another merge");
  return dabs;
}

void PerDabCounters(benchmark::State& state, int64_t dabs) {
  state.counters["dabs"] = double(dabs) / double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.counters["us/dab"] =
      benchmark::Counter(double(dabs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                         benchmark::Counter::OneK::kIs1000);
}

// loop:1 through the event loop; loop:0 play_script's one call.
void BM_ScriptPerDab(benchmark::State& state) {
  const int kept = omp_get_max_threads();
  omp_set_num_threads(1);
  const int64_t dabs = TimeScript(state, int(state.range(0)), state.range(1) != 0);
  omp_set_num_threads(kept);
  PerDabCounters(state, dabs);
}
BENCHMARK(BM_ScriptPerDab)
    ->ArgNames({"strokes", "loop"})
    ->ArgsProduct({{kStrokes, kSmokeStrokes}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The seconds one iteration of the one-thread row took, by strokes: the
// rows of more threads report their speed-up over it ("x1").
std::map<int, double> g_one_thread_seconds;

void BM_ScriptThreads(benchmark::State& state) {
  const int kept = omp_get_max_threads();
  const int strokes = int(state.range(0)), threads = int(state.range(1));
  omp_set_num_threads(threads);
  double seconds = 0;
  const int64_t dabs = TimeScript(state, strokes, true, false, &seconds);
  omp_set_num_threads(kept);
  PerDabCounters(state, dabs);
  const double each = seconds / double(std::max<int64_t>(1, int64_t(state.iterations())));
  if (threads == 1)
    g_one_thread_seconds[strokes] = each;
  else if (auto it = g_one_thread_seconds.find(strokes);
           it != g_one_thread_seconds.end() && each > 0)
    state.counters["x1"] = it->second / each;
}
BENCHMARK(BM_ScriptThreads)
    ->ArgNames({"strokes", "threads"})
    ->ArgsProduct({{kStrokes, kSmokeStrokes}, {1, 2, 8, 15}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The shipped script's first line (its new document) and the rest without
// its saves, imported; both empty when the script is missing.
struct ShippedScript {
  std::vector<uint8_t> new_document, painting;
};
const ShippedScript& FirstStrokes() {
  static const ShippedScript script = [] {
    ShippedScript s;
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    std::ifstream in(here / "resources" / "scripts" / "first_strokes.txt");
    std::string first, rest;
    for (std::string line; std::getline(in, line);) {
      if (first.empty() && line.rfind("new ", 0) == 0)
        first = line + "\n";
      else if (line.rfind("save_as ", 0) != 0)
        rest += line + "\n";
    }
    if (!first.empty()) {
      s.new_document = Records(first);
      s.painting = Records(rest);
    }
    return s;
  }();
  return script;
}

double g_first_strokes_one_thread = 0;

// The script's first play selects each of its brush categories for the
// first time in this home, making their previews and files: whichever row
// came first paid for that (up to a second), and its speed-up then said
// more of the disk than of the threads. One untimed play first; whether it
// played.
bool WarmFirstStrokes(const ShippedScript& script) {
  static const bool warmed = [&] {
    const bool played = Play(script.new_document) && PlayInEventLoop(script.painting);
    return CloseDocuments() && played;
  }();
  return warmed;
}

// Seconds since `start`.
double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// At range(0) threads, after the warming play: each iteration makes a new
// document of the shipped script, plays `untimed` and then `timed` on it
// and closes it, only `timed` in the time. False, with the row skipped,
// when a play failed.
template <class Untimed, class Timed>
bool PlayOnNewDocuments(benchmark::State& state, const ShippedScript& script,
                        const Untimed& untimed, const Timed& timed) {
  const int kept = omp_get_max_threads();
  omp_set_num_threads(int(state.range(0)));
  bool ok = WarmFirstStrokes(script);
  if (ok)
    for (auto _ : state) {
      state.PauseTiming();
      ok = Play(script.new_document) && untimed();
      state.ResumeTiming();
      ok = ok && timed();
      state.PauseTiming();
      ok = CloseDocuments() && ok;
      state.ResumeTiming();
      if (!ok) break;
    }
  omp_set_num_threads(kept);
  if (!ok) state.SkipWithError("the shipped script did not play");
  return ok;
}

void BM_FirstStrokesThreads(benchmark::State& state) {
  const int kept = omp_get_max_threads();
  const int threads = int(state.range(0));
  Application& app = App();
  const ShippedScript& script = FirstStrokes();
  if (!app.started || script.new_document.empty() || script.painting.empty()) {
    state.SkipWithError("the application did not start or the shipped script did not import");
    return;
  }
  omp_set_num_threads(threads);
  if (!WarmFirstStrokes(script)) {
    omp_set_num_threads(kept);
    state.SkipWithError("the shipped script did not play");
    return;
  }
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool made = Play(script.new_document);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const bool played = made && PlayInEventLoop(script.painting);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    const bool closed = CloseDocuments();
    state.ResumeTiming();
    if (!played || !closed) {
      state.SkipWithError(played ? "the document did not close"
                                 : "the script stopped before its end");
      break;
    }
  }
  omp_set_num_threads(kept);
  const double each = seconds / double(std::max<int64_t>(1, int64_t(state.iterations())));
  if (threads == 1)
    g_first_strokes_one_thread = each;
  else if (g_first_strokes_one_thread > 0 && each > 0)
    state.counters["x1"] = g_first_strokes_one_thread / each;
}
BENCHMARK(BM_FirstStrokesThreads)
    ->ArgNames({"threads"})
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The shipped script's painting in its passages (each from one variant
// line to the next), played one after another on one document and timed
// apart: which passages keep the script's speed-up down. Counters are each
// passage's milliseconds an iteration, by its variant's name.
struct Passage {
  std::string name;
  std::vector<uint8_t> records;
};

// A passage's name: the variant its variant line names (the last quoted
// word), spaces as underscores.
std::string PassageName(const std::string& line) {
  const size_t end = line.find_last_of('"');
  const size_t begin = end == std::string::npos ? end : line.find_last_of('"', end - 1);
  std::string name = begin == std::string::npos ? line : line.substr(begin + 1, end - begin - 1);
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}
const std::vector<Passage>& FirstStrokesPassages() {
  static const std::vector<Passage> passages = [] {
    std::vector<Passage> out;
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    std::ifstream in(here / "resources" / "scripts" / "first_strokes.txt");
    std::string name = "start", text;
    bool first = true;
    auto flush = [&] {
      if (!text.empty()) out.push_back({name, Records(text)});
      text.clear();
    };
    for (std::string line; std::getline(in, line);) {
      if (first && line.rfind("new ", 0) == 0) {
        first = false;
        continue;
      }
      if (line.rfind("save_as ", 0) == 0) continue;
      if (line.rfind("variant ", 0) == 0) {
        flush();
        name = PassageName(line);
      }
      text += line + "\n";
    }
    flush();
    return out;
  }();
  return passages;
}

void BM_FirstStrokesPassages(benchmark::State& state) {
  Application& app = App();
  const ShippedScript& script = FirstStrokes();
  const std::vector<Passage>& passages = FirstStrokesPassages();
  if (!app.started || script.new_document.empty() || passages.empty()) {
    state.SkipWithError("the application did not start or the shipped script did not import");
    return;
  }
  std::vector<double> seconds(passages.size(), 0.0);
  const bool played = PlayOnNewDocuments(
      state, script, [] { return true; },
      [&] {
        bool ok = true;
        for (size_t k = 0; ok && k < passages.size(); ++k) {
          const auto start = std::chrono::steady_clock::now();
          ok = PlayInEventLoop(passages[k].records);
          seconds[k] += Since(start);
        }
        return ok;
      });
  if (!played) return;
  const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
  for (size_t k = 0; k < passages.size(); ++k)
    state.counters[passages[k].name] += 1000.0 * seconds[k] / n;
}
BENCHMARK(BM_FirstStrokesPassages)
    ->ArgNames({"threads"})
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One passage's painting alone: its lines without its variant line,
// replayed kReplays times an iteration on the document the passages before
// it and the passage itself painted (played untimed first), at 1 and 8
// threads. "ms" is one replay: the passage as BM_FirstStrokesPassages
// times it, without the brush switch and the category record written at
// the end of each of its playbacks (both the same at any thread count).
// One row a passage, by its variant's name.
constexpr int kReplays = 10;
void FirstStrokesPassageAlone(benchmark::State& state, const std::string& name) {
  Application& app = App();
  const ShippedScript& script = FirstStrokes();
  const std::vector<Passage>& passages = FirstStrokesPassages();
  size_t at = 0;
  while (at < passages.size() && passages[at].name != name) ++at;
  static std::map<std::string, std::vector<uint8_t>> alone;
  if (at < passages.size() && !alone.count(name)) {
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    std::ifstream in(here / "resources" / "scripts" / "first_strokes.txt");
    std::string text;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("variant ", 0) == 0) {
        inside = PassageName(line) == name;
        continue;
      }
      if (inside && line.rfind("save_as ", 0) != 0) text += line + "\n";
    }
    alone[name] = Records(text);
  }
  const std::vector<uint8_t>& records = alone[name];
  if (!app.started || script.new_document.empty() || at == passages.size() || records.empty()) {
    state.SkipWithError("the application did not start or the shipped script did not import");
    return;
  }
  double seconds = 0;
  const bool played = PlayOnNewDocuments(
      state, script,
      [&] {
        bool ok = true;
        for (size_t k = 0; ok && k <= at; ++k) ok = PlayInEventLoop(passages[k].records);
        return ok;
      },
      [&] {
        bool ok = true;
        for (int r = 0; ok && r < kReplays; ++r) {
          const auto start = std::chrono::steady_clock::now();
          ok = PlayInEventLoop(records);
          seconds += Since(start);
        }
        return ok;
      });
  if (!played) return;
  const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
  state.counters["ms"] = 1000.0 * seconds / (n * kReplays);
}
// Registered by the names of the script's passages, read from its text.
const bool g_passages_alone = [] {
  const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
  std::ifstream in(here / "resources" / "scripts" / "first_strokes.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("variant ", 0) != 0) continue;
    const std::string name = PassageName(line);
    benchmark::RegisterBenchmark(("BM_FirstStrokesPassageAlone/" + name).c_str(),
                                 &FirstStrokesPassageAlone, name)
        ->ArgNames({"threads"})
        ->Arg(1)
        ->Arg(8)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  return true;
}();

// The shipped script's brush switches alone (its variant lines, in their
// order, on one document), after the untimed play that made the
// categories' files: "ms/switch" is what one switch costs a played script
// on a warm home.
void BM_FirstStrokesBrushSwitches(benchmark::State& state) {
  Application& app = App();
  const ShippedScript& script = FirstStrokes();
  static const std::pair<std::vector<uint8_t>, int> switches = [] {
    const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
    std::ifstream in(here / "resources" / "scripts" / "first_strokes.txt");
    std::string text;
    int count = 0;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("variant ", 0) == 0) {
        text += line + "\n";
        ++count;
      }
    return std::make_pair(Records(text), count);
  }();
  if (!app.started || script.new_document.empty() || switches.second == 0) {
    state.SkipWithError("the application did not start or the shipped script did not import");
    return;
  }
  if (!WarmFirstStrokes(script) || !Play(script.new_document)) {
    state.SkipWithError("the shipped script did not play");
    return;
  }
  bool ok = true;
  for (auto _ : state)
    if (!(ok = Play(switches.first))) break;
  ok = CloseDocuments() && ok;
  if (!ok) {
    state.SkipWithError("a brush switch failed");
    return;
  }
  state.counters["ms/switch"] = benchmark::Counter(
      double(switches.second) / 1000.0,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FirstStrokesBrushSwitches)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shipped script read from its text into records, as a script chosen
// by the user is before it plays: "us/line" is the cost of one line.
void BM_FirstStrokesImport(benchmark::State& state) {
  Application& app = App();
  const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
  std::ifstream in(here / "resources" / "scripts" / "first_strokes.txt");
  std::string text;
  int64_t lines = 0;
  for (std::string line; std::getline(in, line); ++lines) text += line + "\n";
  if (!app.started || lines == 0) {
    state.SkipWithError("the application did not start or the shipped script is missing");
    return;
  }
  for (auto _ : state)
    if (Records(text).empty()) {
      state.SkipWithError("the shipped script did not import");
      return;
    }
  state.counters["us/line"] =
      benchmark::Counter(double(lines) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_FirstStrokesImport)->Unit(benchmark::kMillisecond)->UseRealTime();

// The script's dab centres, from one untimed play, and the
// layer-transparency rule its dabs painted with.
struct ScriptDabs {
  std::vector<std::pair<int32_t, int32_t>> centres;
  uint8_t layer_transparency = 1;
};
ScriptDabs ScriptCentres(int strokes) {
  ScriptDabs dabs;
  Application& app = App();
  if (!app.started || !Play(app.new_document)) return dabs;
  g_placed.clear();
  record_placed_dabs(&g_placed);
  Play(app.strokes[strokes]);
  record_placed_dabs(nullptr);
  for (const placed_dab& d : g_placed) dabs.centres.emplace_back(d.point.x, d.point.y);
  if (engine_state().dab != nullptr)
    dabs.layer_transparency = engine_state().dab->write_layer_transparency;
  CloseDocuments();
  return dabs;
}

void CountingPaintOpacity(merge_run* run, dab_state* s) {
#pragma omp atomic
  g_merged += run->count;
  paint_opacity(run, s);
}

void BM_PathSameDabs(benchmark::State& state) {
  const int kept = omp_get_max_threads();
  omp_set_num_threads(1);
  const ScriptDabs dabs_placed = ScriptCentres(int(state.range(0)));
  const std::vector<std::pair<int32_t, int32_t>>& centres = dabs_placed.centres;
  if (centres.empty()) {
    omp_set_num_threads(kept);
    state.SkipWithError("the script placed no dabs");
    return;
  }
  // The scene takes the engine's tables and the tile store over: the
  // application ends first, and the next script row starts it again.
  end_application(true);
  App().started = false;
  {
    dab_bench::Scene scene(40.0f);
    alloc_dab_thread_state();
    store_dab_opacity(&scene.dab, 26214);  // the brush's 0.4
    scene.dab.mask_mode = 1;
    scene.dab.dab_colour = 0x3C78B4;
    scene.dab.write_layer_transparency = dabs_placed.layer_transparency;
    engine_state().row_proc = row_proc_plain;
    engine_state().merge_proc = CountingPaintOpacity;
    const pen_image* pen = scene.pens->pens[0]->phases[0];
    int64_t dabs = 0;
    g_merged = 0;
    for (auto _ : state) {
      state.PauseTiming();
      scene.NewUndoCopy(false);
      state.ResumeTiming();
      for (const auto& [x, y] : centres)
        stamp_dab_on_layer(pen, (uint32_t(x >> 16) << 16) | uint32_t(uint16_t(y >> 16)), nullptr,
                           scene.target, &scene.dab);
      dabs += int64_t(centres.size());
      state.PauseTiming();
      scene.DropUndoCopy();
      state.ResumeTiming();
    }
    free_dab_thread_state();
    PerDabCounters(state, dabs);
    state.counters["px/dab"] = double(g_merged) / double(std::max<int64_t>(1, dabs));
  }
  omp_set_num_threads(kept);
}
BENCHMARK(BM_PathSameDabs)
    ->ArgNames({"strokes"})
    ->Arg(kStrokes)
    ->Arg(kSmokeStrokes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
