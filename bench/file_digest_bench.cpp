// The file digests. Targets: DigestBuffer and the whole-file DigestFile at
// 400 MB/s or more; DigestFileHead of a large file reads its first 1 KiB
// only, so it takes well under 1 ms whatever the file's size.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <string>
#include <vector>

#include "app/formats/FileDigest.h"

namespace file_digest_bench {
namespace {

std::vector<uint8_t> Bytes(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i * 131) ^ (i >> 9));
  return b;
}

// A file of `mb` MiB in /tmp, removed when the case ends.
struct TempFile {
  std::string path;
  explicit TempFile(int64_t mb) {
    char pattern[] = "/tmp/bw-file-digest-bench-XXXXXX";
    const int fd = mkstemp(pattern);
    path = pattern;
    const std::vector<uint8_t> chunk = Bytes(1 << 20);
    for (int64_t i = 0; i < mb && fd >= 0; ++i)
      if (write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size())) break;
    if (fd >= 0) close(fd);
  }
  ~TempFile() { std::remove(path.c_str()); }
};

void BM_DigestBuffer(benchmark::State& state) {
  const std::vector<uint8_t> data = Bytes(size_t(state.range(0)) << 20);
  for (auto _ : state) benchmark::DoNotOptimize(DigestBuffer(data.data(), data.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_DigestBuffer)->ArgName("mb")->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_DigestFile(benchmark::State& state) {
  const TempFile file(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(DigestFile(file.path.c_str()));
  state.SetBytesProcessed(int64_t(state.iterations()) * (state.range(0) << 20));
}
BENCHMARK(BM_DigestFile)->ArgName("mb")->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_DigestFileHead(benchmark::State& state) {
  const TempFile file(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(DigestFileHead(file.path.c_str()));
}
BENCHMARK(BM_DigestFileHead)->ArgName("mb")->Arg(1)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace file_digest_bench
