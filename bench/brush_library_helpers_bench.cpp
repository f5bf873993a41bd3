// The brush library's byte and pixel helpers: Base64 both ways (the tracker
// file embeds captured dabs of about 20 KB; target at least 200 MB/s), and
// the falloff kernel (weights built once per radius, at most 50 us; sampling
// with transparency at most 1 ns a tap).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/brushes/Base64.h"
#include "app/brushes/FalloffKernel.h"

static void BM_Base64Encode(benchmark::State& state) {
  std::vector<uint8_t> bytes(size_t(state.range(0)));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 31 + 7);
  std::string out(Base64EncodedLength(bytes.size(), 0), '\0');
  for (auto _ : state) {
    size_t cap = out.size();
    Base64Encode(bytes.data(), bytes.size(), out.data(), &cap, 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Base64Encode)->Arg(20 << 10);

static void BM_Base64Decode(benchmark::State& state) {
  std::vector<uint8_t> bytes(size_t(state.range(0)));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 31 + 7);
  std::string text(Base64EncodedLength(bytes.size(), 0), '\0');
  size_t length = text.size();
  Base64Encode(bytes.data(), bytes.size(), text.data(), &length, 0);
  text.resize(length);
  for (auto _ : state) {
    size_t cap = bytes.size();
    Base64DecodeInto(text.data(), text.size(), bytes.data(), &cap);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Base64Decode)->Arg(20 << 10);

static void BM_FalloffWeights(benchmark::State& state) {
  for (auto _ : state) {
    FalloffKernel k;
    init_falloff_kernel(&k, int32_t(state.range(0)) << 16);
    build_falloff_kernel_weights(&k);
    benchmark::DoNotOptimize(k.weights.data());
  }
}
BENCHMARK(BM_FalloffWeights)->Arg(8)->Arg(40);

static void BM_FalloffSampleWithTransparency(benchmark::State& state) {
  FalloffKernel k;
  init_falloff_kernel(&k, 8 << 16);
  build_falloff_kernel_weights(&k);
  std::vector<uint32_t> buffer(k.weights.size());
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint32_t(i * 2654435761u);
  for (auto _ : state)
    benchmark::DoNotOptimize(falloff_kernel_sample(k, buffer.data(), {.with_transparency = true}));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_FalloffSampleWithTransparency);
