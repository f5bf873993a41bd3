// The script player's loop: play_script over 100,000 parameter records whose
// handler does nothing, and over 100,000 point-like records needing a
// document with a stub stroke handler (target 2 us a record, 0.2 s in all),
// and the interactive driver's idle step (target 5,000 records a second).
#include <benchmark/benchmark.h>

#include <vector>

#include "app/document/model/Picture.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/scripts_wiring.h"

using namespace bw::scriptcore;

namespace {

constexpr int16_t kParameterIndex = 100;
constexpr int16_t kPointType = 310;  // not reserved

bool nothing(int16_t op, record_stream* stream, ScriptRecordHeader* header, void*, int16_t) {
  if (op == kScriptPlay) return skip_record_payload(stream, *header);
  return true;
}

void SetUpRegistry() {
  install_scripts_services();
  init_empty_script_registry_for_tests();
  register_parameter_command(kParameterIndex, &nothing, false);
  register_session_record_type(kPointType, &nothing, kRecordNeedsDocument | kRecordInsideStroke);
}

std::vector<uint8_t> Records(int n, bool points) {
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  for (int i = 0; i < n; ++i) {
    if (points) {
      stream_command_flags(s, kPointType, 0);
    } else {
      stream_command_int16(s, kParameterIndex, int16_t(i));
    }
  }
  finish_record_stream(s);
  std::vector<uint8_t> bytes = record_stream_bytes(s);
  close_record_stream(s);
  delete s;
  return bytes;
}

void BM_PlayScript(benchmark::State& state) {
  SetUpRegistry();
  const bool points = state.range(1) != 0;
  canvas* doc = new canvas();
  doc->is_document = 1;
  set_current_picture(doc);
  const std::vector<uint8_t> bytes = Records(int(state.range(0)), points);
  for (auto _ : state) {
    const bool ok = play_script_stream(open_memory_record_stream(bytes), PlaybackKind::kLook);
    if (!ok) state.SkipWithError("the script stopped early");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
  set_current_picture(nullptr);
  release_picture(doc);
  reset_scripts_for_tests();
}
BENCHMARK(BM_PlayScript)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

void BM_InteractiveIdleStep(benchmark::State& state) {
  SetUpRegistry();
  const std::vector<uint8_t> bytes = Records(int(state.range(0)), false);
  for (auto _ : state) {
    start_interactive_playback(open_memory_record_stream(bytes));
    while (script_is_playing()) {
      if (!play_next_record(player_state().current_playback, false)) end_playback(true);
      finish_playback_step();
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
  reset_scripts_for_tests();
}
BENCHMARK(BM_InteractiveIdleStep)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
