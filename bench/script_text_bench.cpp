// The script text form and session recording: importing and exporting a
// 100,000-line script (targets 0.5 s each), and appending 10 MB of records
// through the recording writer to the automatic session entry of a session
// data file (target 100 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/ScriptText.h"
#include "app/scripts/scripts_wiring.h"

namespace {

std::vector<uint8_t> ScriptLines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i)
    text += (i % 2 == 0) ? "paste left " + std::to_string(i % 3000) + " top 20\n" : "cut\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

void BM_ImportTextScript(benchmark::State& state) {
  install_scripts_services();
  const std::vector<uint8_t> text = ScriptLines(int(state.range(0)));
  for (auto _ : state) {
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    const bool ok = import_text_script_bytes(s, text);
    benchmark::DoNotOptimize(ok);
    close_record_stream(s);
    delete s;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ImportTextScript)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ExportTextScript(benchmark::State& state) {
  install_scripts_services();
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  import_text_script_bytes(s, ScriptLines(int(state.range(0))));
  finish_record_stream(s);
  const std::vector<uint8_t> records = record_stream_bytes(s);
  delete s;
  for (auto _ : state) {
    record_stream* in = open_memory_record_stream(records);
    std::string text;
    export_script_as_text(in, &text, false);
    benchmark::DoNotOptimize(text.data());
    close_record_stream(in);
    delete in;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ExportTextScript)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RecordIntoSessionFile(benchmark::State& state) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/bench_session_" +
                           std::to_string(getpid()) + ".dat";
  const int64_t bytes = state.range(0);
  const int32_t value = 12345;
  for (auto _ : state) {
    state.PauseTiming();
    create_session_data_file(path);
    SessionDataFile* f = open_session_data_file(path, SessionAccess::kReadWrite);
    record_stream* s = create_session_record_stream(f, true);
    s->flags |= kStreamRecording;
    state.ResumeTiming();
    // 12-byte parameter records: header and one 32-bit value.
    for (int64_t written = 0; written < bytes; written += 12) {
      record_parameter_int32(7, value);
    }
    finish_record_stream(s);
    state.PauseTiming();
    delete s;
    close_session_data_file(f);
    state.ResumeTiming();
  }
  unlink(path.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_RecordIntoSessionFile)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
