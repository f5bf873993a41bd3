// Reading the brush tracker's list: 25 items, each a variant definition
// with a captured dab of 20 KB embedded as Base64, as the file holds them
// after a session of captured brushes. Target: the whole list read in at
// most 20 ms (the tracker is read once at start-up).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/Base64.h"
#include "app/brushes/BrushTracker.h"
#include "app/brushes/VariantXml.h"

namespace {

std::string TrackerListText(int items, size_t dab_bytes) {
  std::vector<uint8_t> dab(dab_bytes);
  for (size_t i = 0; i < dab.size(); ++i) dab[i] = uint8_t(i * 131 + 17);
  std::string data(Base64EncodedLength(dab.size(), 0), '\0');
  size_t length = data.size();
  Base64Encode(dab.data(), dab.size(), data.data(), &length, 0);
  data.resize(length);
  std::string text = "<?xml version=\"1.0\"?>\n<brushwerk-tracker-list>\n";
  for (int n = 0; n < items; ++n) {
    brush_variant v;
    v.pen_type = 2;
    v.profile = v.oil_profile;
    v.radius = 4.0f + float(n);
    v.dab_type = 3;
    std::string definition;
    FormatVariantXml(&v, &definition, true);
    text +=
        "<brushwerk-tracker-item>\n\t<item-parameters brush-style=\"Captured\" variant-name=\"d" +
        std::to_string(n) + "\" locked=\"false\"/>\n" + definition + "\t<captured-dab size=\"" +
        std::to_string(dab.size()) + "\" data=\"\n\t\t" + data +
        "\t\n\"></captured-dab>\n</brushwerk-tracker-item>\n";
  }
  return text + "</brushwerk-tracker-list>\n";
}

void BM_TrackerListRead(benchmark::State& state) {
  const std::string text = TrackerListText(25, size_t(state.range(0)));
  for (auto _ : state) {
    BLTrackerBuddy tracker("bench-tracker", "BenchTracker.xml");
    benchmark::DoNotOptimize(tracker.parse_list(text));
    benchmark::DoNotOptimize(tracker.count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TrackerListRead)->Arg(20 << 10)->Unit(benchmark::kMillisecond);

}  // namespace
