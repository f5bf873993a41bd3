// Marks where one benchmark source's registrations begin in the test build's
// single benchmark program (bench/smoke/smoke_main.cpp). A marker translation
// unit is linked just before its source, and static initialisation follows
// link order, so every benchmark registered after "@file:<name>" and before
// the next marker belongs to <name>.
#pragma once

#include <benchmark/benchmark.h>

#define BW_BENCH_FILE_MARKER(name)                                               \
  static benchmark::internal::Benchmark* const bw_bench_file_marker =            \
      benchmark::RegisterBenchmark("@file:" #name, [](benchmark::State& state) { \
        for (auto _ : state) {                                                   \
        }                                                                        \
      })
