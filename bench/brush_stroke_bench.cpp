// The brush tool's stroke loop per tablet sample: 100k packets through the
// sample decode, damping, the four-entry ring, Catmull-Rom sub-sampling
// (four points per sample), the point filter's alignment step (alignment
// off: every point passes) and the stroke recording with a session open,
// against no engine. Target: at most 1 us per sample (0.3 us per emitted
// point), and no heap allocation per sample once warm: the "allocs" counter
// reports the operator-new calls per sample of the timed loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/document/seams/ScriptSeams.h"
#include "app/tools/BrushStrokeMath.h"
#include "app/tools/StrokeInput.h"
#include "app/tools/StrokePointFilter.h"
#include "app/tools/StrokeScriptRecords.h"
#include "bench/support/allocation_counter.h"

namespace {

using namespace Quarn::Brushwerk::Tools;

// The session: a block reused for every run, as a recording grows in
// whole chunks.
std::vector<uint8_t>& SessionBlock() {
  static std::vector<uint8_t> block(64 << 20);
  return block;
}
size_t& SessionUsed() {
  static size_t used = 0;
  return used;
}

void WriteField(const void* data, int32_t size, int16_t) {
  std::vector<uint8_t>& block = SessionBlock();
  size_t& used = SessionUsed();
  if (used + size_t(size) > block.size()) used = 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::copy(bytes, bytes + size, block.begin() + long(used));
  used += size_t(size);
}

std::vector<TVXTabletSample> Packets(int n) {
  std::vector<TVXTabletSample> packets(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    TVXTabletSample& s = packets[size_t(i)];
    s.buttonDown = true;
    s.pressureValid = true;
    s.tiltValid = true;
    s.pressure = uint16_t((i * 37) % 4096);
    s.normX = 100 + (i % 4000) * 0.75;
    s.normY = 200 + (i % 311) * 0.5;
    s.tiltMagnitude = 0.3;
    s.azimuth = (i % 100) / 100.0;
    s.eventTicks = uint32_t(i / 2);
  }
  return packets;
}

void BM_StrokeLoopPerSample(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::vector<TVXTabletSample> packets = Packets(n);
  DocumentScriptServices script;
  script.write_script_field = &WriteField;
  script.record_simple_command = [](int16_t) {};
  bw::seams::install(script);
  StrokeInput input;
  input.pressure_table.assign(4096, 0);
  for (int i = 0; i < 4096; ++i) input.pressure_table[size_t(i)] = i * 16;
  const int32_t damping = stroke_damping_factor(0.25f);
  int64_t allocations = 0;
  for (auto _ : state) {
    stroke_point ring[4];
    int count = 0;
    int newest = -1;
    int64_t emitted = 0;
    record_stroke_start();
    const int64_t before = bw::bench::AllocationCount();
    for (const TVXTabletSample& packet : packets) {
      stroke_point sample = decode_tablet_sample(input, packet, nullptr);
      if (count > 0) damp_stroke_sample(&sample, ring[newest], damping);
      newest = (newest + 1) & 3;
      ring[newest] = sample;
      if (++count < 4) continue;
      stroke_point span[4];
      for (int i = 0; i < 4; ++i) span[i] = ring[(newest + 1 + i) & 3];
      stroke_point points[4];
      subsample_stroke_span(span, points);
      for (stroke_point& p : points) {
        if (!point_filter_offer(&p, false)) continue;
        record_stroke_point(p);
        ++emitted;
      }
    }
    allocations += bw::bench::AllocationCount() - before;
    record_stroke_end();
    benchmark::DoNotOptimize(emitted);
  }
  bw::seams::install(DocumentScriptServices{});
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
  state.counters["allocs"] =
      benchmark::Counter(double(allocations) / double(int64_t(state.iterations()) * n));
}
BENCHMARK(BM_StrokeLoopPerSample)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
