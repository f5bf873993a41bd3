// Brush definition files: writing one variant and reading it back (a
// definition is about 6 KB; a read should stay well under 100 us).
#include <benchmark/benchmark.h>

#include <string>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/VariantXml.h"

namespace {

std::string definition_text() {
  brush_variant v;
  v.pen_type = 2;
  v.profile = v.oil_profile;
  v.radius = 12.0f;
  std::string text;
  FormatVariantXml(&v, &text, false);
  return text;
}

void BM_FormatVariantXml(benchmark::State& state) {
  brush_variant v;
  v.pen_type = 2;
  v.profile = v.oil_profile;
  for (auto _ : state) {
    // The writer keeps its last text: each turn formats anew.
    state.PauseTiming();
    forget_variant_xml_memos();
    state.ResumeTiming();
    std::string text;
    FormatVariantXml(&v, &text, false);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_FormatVariantXml);

void BM_ParseVariantXml(benchmark::State& state) {
  const std::string text = definition_text();
  state.SetBytesProcessed(0);
  for (auto _ : state) {
    // The reader keeps its last text: each turn parses anew.
    state.PauseTiming();
    forget_variant_xml_memos();
    state.ResumeTiming();
    brush_variant v;
    const bool ok = ParseVariantXml(&v, std::string_view(text), "bench");
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseVariantXml);

}  // namespace
