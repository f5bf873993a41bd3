// Row resampling over a table of sizes and layouts, wide rows included,
// against digests of the results the resampler has always given: a faster
// kernel or a vector form that changes one bit fails here. Each case runs
// at one and at four threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "app/effects/image/ResampleRows.h"
#include "rip/CubicWeightTable.h"

namespace resample_digests_test {

struct Case {
  int8_t method;
  bool smooth;
  int32_t sr, sc, dr, dc;
  uint64_t digest;
};

// The source rows, and an FNV-1a hash of the rows written.
struct Hasher {
  std::vector<uint32_t> source;  // sr x sc
  int32_t sc = 0, dc = 0;
  int32_t read = 0, written = 0;
  uint64_t hash = 1469598103934665603ull;
};

std::vector<uint32_t> source_pixels(const Case& c) {
  std::mt19937 rng(uint32_t(c.sr * 7919 + c.sc * 31 + c.method));
  std::vector<uint32_t> px(size_t(c.sr) * size_t(c.sc));
  for (size_t i = 0; i < px.size(); ++i) {
    uint32_t v = rng();
    // Runs of hard edges (every lane 0 or its maximum) beside noise, so the
    // cubic overshoot and its clamp are reached.
    if ((i / 13) % 3 == 0) v = (v & 1) != 0 ? 0xFFFFFFFFu : 0u;
    if (c.method == 3) v = std::bit_cast<uint32_t>(float(v >> 8) / 16777216.0f);
    if (c.method == 2) v = uint32_t(int32_t(v % 200001) - 100000);
    px[i] = v;
  }
  return px;
}

uint64_t hash_run(const Case& c, int16_t* result) {
  Hasher h;
  h.source = source_pixels(c);
  h.sc = c.sc;
  h.dc = c.dc;
  *result = resample_rows(
      c.smooth, c.sr, c.sc, c.dr, c.dc,
      [](void* data, uint32_t* row) {
        auto* p = static_cast<Hasher*>(data);
        ASSERT_LT(p->read, int32_t(p->source.size() / size_t(p->sc)));
        const uint32_t* from = p->source.data() + size_t(p->read) * size_t(p->sc);
        std::copy(from, from + p->sc, row);
        ++p->read;
      },
      &h,
      [](void* data, const uint32_t* row) -> int16_t {
        auto* p = static_cast<Hasher*>(data);
        for (int32_t x = 0; x < p->dc; ++x) {
          p->hash ^= row[x];
          p->hash *= 1099511628211ull;
        }
        ++p->written;
        return 0;
      },
      &h, false, c.method, c.method == 2 ? -90000.0 : 0.0, c.method == 2 ? 90000.0 : 1.0);
  return h.written == c.dr ? h.hash : 0;
}

// Enlargements (both sizes up, or rows down and columns up), reductions
// (integral and not), one-row and one-pixel edges, and wide rows.
constexpr Case kCases[] = {
    {0, true, 7, 5, 13, 11, 0x98af8b6361bc43cfull},
    {0, false, 7, 5, 13, 11, 0xc91ba10a5d9f68ffull},
    {0, true, 40, 1300, 81, 2900, 0x5a251d404150b385ull},
    {0, false, 40, 1300, 81, 2900, 0xa38ff14db14a90bbull},
    {0, false, 30, 2500, 9, 700, 0x5226caf3e44f435dull},
    {0, false, 37, 3001, 12, 1000, 0x2f768f335b397299ull},
    {0, true, 20, 2000, 10, 3000, 0xf3dc18e0030d6547ull},
    {0, false, 20, 2000, 10, 3000, 0x35b4e5ac32f9030cull},
    {0, false, 5, 5000, 4, 5000, 0x5d58df05ca90a96eull},
    {0, true, 1, 9, 3, 20, 0x56d9b5f74baa1105ull},
    {0, false, 3, 3, 1, 1, 0x037eee442af0343full},
    {0, true, 2, 2, 1, 5, 0x90c5dbba0e679b50ull},
    {0, false, 12, 4096, 3, 1024, 0x960f4252f866f2d3ull},
    {0, true, 24, 3333, 50, 6667, 0x6ddc5e0f4857081aull},
    {4, true, 40, 1300, 81, 2900, 0xa098562befba67f3ull},
    {4, false, 40, 1300, 81, 2900, 0xecfe999fc2ba67f3ull},
    {4, false, 37, 3001, 12, 1000, 0xa2249aa0faa87603ull},
    {4, true, 7, 5, 13, 11, 0xff42aac332de2531ull},
    {5, true, 40, 1300, 81, 2900, 0xcfe9a113d399b049ull},
    {5, false, 40, 1300, 81, 2900, 0xc43160f85286fe1dull},
    {5, false, 37, 3001, 12, 1000, 0xdbafd2841c374c95ull},
    {5, true, 7, 5, 13, 11, 0x0cd488990ed2b594ull},
    {2, true, 9, 700, 19, 1500, 0xd7dadd94d28c3512ull},
    {2, false, 30, 2500, 9, 700, 0x7de250ab06416f8full},
    {3, true, 9, 700, 19, 1500, 0x7221d0a9ff59febfull},
    {3, false, 30, 2500, 9, 700, 0xb58ab9b33aa4ee02ull},
    {0, true, 6, 9000, 13, 20000, 0x5c931ad3f96f5c37ull},
    {0, false, 6, 9000, 13, 20000, 0xcc3eb3139d752308ull},
    {0, false, 9, 32000, 4, 16000, 0x114786a1cad5d9f1ull},
    {4, false, 9, 32000, 4, 16000, 0xe6cf2ca63b42bb83ull},
    {5, true, 6, 9000, 13, 20000, 0x2e33ea160431c3c7ull},
};

TEST(ResampleDigests, EveryLayoutKeepsItsResultsAtOneAndFourThreads) {
  build_cubic_weight_table();
  const int saved = omp_get_max_threads();
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    for (const Case& c : kCases) {
      int16_t result = -1;
      const uint64_t d = hash_run(c, &result);
      EXPECT_EQ(result, 0);
      EXPECT_EQ(d, c.digest) << "method " << int(c.method) << (c.smooth ? " smooth " : " ") << c.sr
                             << "x" << c.sc << " -> " << c.dr << "x" << c.dc << " at " << threads
                             << " threads";
    }
  }
  omp_set_num_threads(saved);
}

}  // namespace resample_digests_test
