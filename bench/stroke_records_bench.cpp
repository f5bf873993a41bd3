// Stroke input and stroke records: packing points twenty to a record and
// reading them back (1M points), printing and parsing "pnt" lines (100k),
// and building the 4,096-level pressure table. Targets: encode and decode
// 30 ms each per 1M points, text 250 ms per 100k lines, table 0.5 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/tools/StrokeInput.h"
#include "app/tools/StrokeScriptRecords.h"

namespace {

using namespace Quarn::Brushwerk::Tools;

std::vector<StrokePoint> Points(int n) {
  std::vector<StrokePoint> points(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    StrokePoint& p = points[static_cast<size_t>(i)];
    p.x = (100 << 16) + (i % 5000) * 98304;
    p.y = (200 << 16) + (i % 97) * 40000;
    p.time = i / 3;
    p.pressure = (i * 131) & 0xFFFF;
    p.tilt = 20000;
    p.bearing = 30000;
    p.wheel = 65536;
  }
  return points;
}

void BM_EncodePackedRecords(benchmark::State& state) {
  const std::vector<StrokePoint> points = Points(int(state.range(0)));
  for (auto _ : state) {
    size_t bytes = 0;
    for (size_t i = 0; i < points.size(); i += kStrokeRecordPoints)
      bytes += encode_stroke_points(points.data() + i, kStrokeRecordPoints).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EncodePackedRecords)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_DecodePackedRecords(benchmark::State& state) {
  const std::vector<StrokePoint> points = Points(int(state.range(0)));
  std::vector<std::vector<uint8_t>> records;
  for (size_t i = 0; i < points.size(); i += kStrokeRecordPoints)
    records.push_back(encode_stroke_points(points.data() + i, kStrokeRecordPoints));
  std::vector<StrokePoint> out;
  out.reserve(points.size());
  for (auto _ : state) {
    out.clear();
    for (const auto& r : records) decode_stroke_points(r.data(), r.size(), &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DecodePackedRecords)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Each point printed from its own record and its line read back, the lines
// gathering into records twenty points at a time as an import's do.
void BM_PrintAndParsePointLines(benchmark::State& state) {
  namespace sc = bw::scriptcore;
  const std::vector<StrokePoint> points = Points(int(state.range(0)));
  const sc::ScriptCommandDecl* print =
      sc::script_decl_of_type_in(stroke_record_field_commands(), sc::kRecordStrokePoint);
  const sc::ScriptCommandDecl* read = sc::script_decl_in(stroke_record_field_commands(), "pnt");
  std::vector<uint8_t> records;
  for (auto _ : state) {
    records.clear();
    std::string line;
    for (const StrokePoint& p : points) {
      const std::vector<uint8_t> record = encode_stroke_points(&p, 1);
      sc::print_script_fields(*print, record.data(), record.size(), &line);
      sc::parse_script_fields(*read, line, &records);
    }
    benchmark::DoNotOptimize(records.data());
  }
  sc::forget_held_script_items();
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PrintAndParsePointLines)->Arg(100000)->Unit(benchmark::kMillisecond);

class LevelsTablet : public TVXTablet {
 public:
  LevelsTablet() { pressureLevels_ = 4096; }
  bool SyncToMouseDown(uint32_t, int32_t, int32_t) override { return false; }
  bool NextPacket(TVXTabletSample*) override { return false; }
  bool HoverPacket(TVXTabletSample*) override { return false; }
};

void BM_PressureTable(benchmark::State& state) {
  LevelsTablet tablet;
  StrokeInput input;
  input.tablet = &tablet;
  for (auto _ : state) {
    build_pressure_table(input, true, 0x47AE, 0x23AE1);
    benchmark::DoNotOptimize(input.pressure_table.data());
  }
}
BENCHMARK(BM_PressureTable)->Unit(benchmark::kMicrosecond);

}  // namespace
