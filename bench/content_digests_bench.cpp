// The content digest checks of a workspace load: 1,000 variant files of
// 8 KB in 50 categories against their list. Target: well under 0.5 s.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/formats/FileDigest.h"
#include "app/workspace/ContentDigests.h"

namespace {

namespace fs = std::filesystem;

struct Library {
  fs::path root;
  std::string list;
  Library() {
    char pattern[] = "/tmp/bw-digest-bench-XXXXXX";
    root = mkdtemp(pattern);
    std::string records;
    uint32_t count = 0;
    std::string body(8192, 'v');
    for (int c = 0; c < 50; ++c) {
      const std::string category = "Category " + std::to_string(c);
      fs::create_directories(root / "Brushes" / category);
      for (int v = 0; v < 20; ++v) {
        const std::string name = "Variant " + std::to_string(v) + ".xml";
        body[0] = char('a' + c % 26);
        body[1] = char('a' + v);
        std::ofstream(root / "Brushes" / category / name, std::ios::binary) << body;
        std::string key = category + "_" + name;
        key.resize(kDigestListNameBytes, '\0');
        const Digest16 d = *DigestBuffer(body.data(), body.size());
        records += key + std::string(reinterpret_cast<const char*>(d.data()), d.size());
        ++count;
      }
    }
    list = (root / "Brushwerk Keys.keys").string();
    std::string header(4, '\0');
    for (int i = 0; i < 4; ++i) header[size_t(i)] = char((count >> (8 * i)) & 0xFF);
    std::ofstream(list, std::ios::binary) << header << records;
  }
  ~Library() { fs::remove_all(root); }
};

void BM_DigestBrushLibrary(benchmark::State& state) {
  static Library library;
  for (auto _ : state) {
    reset_content_digests_for_tests();
    load_digest_list_from(library.list);
    const bool ok = digest_brush_library((library.root / "Brushes").string());
    if (!ok) state.SkipWithError("the library did not match its list");
    benchmark::DoNotOptimize(ok);
  }
  reset_content_digests_for_tests();
}
BENCHMARK(BM_DigestBrushLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
