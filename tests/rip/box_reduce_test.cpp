// Box reduction rows: every vector form against the scalar reference, over
// random blocks of every side, with and without the transparency weights.
#include "rip/BoxReduce.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Pixels whose top bytes include the ends (0 and 255) often, so that blocks
// of one colour, fully transparent blocks and mixed weights all occur.
std::vector<uint32_t> random_block_rows(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> px(n);
  for (uint32_t& p : px) {
    const uint32_t v = rng();
    const uint32_t kind = v & 3;
    const uint32_t top = kind == 0 ? 0 : kind == 1 ? 255 : (v >> 24);
    p = (top << 24) | (rng() & 0x00FFFFFF);
  }
  return px;
}

TEST(BoxReduce, EveryTargetMatchesTheScalarReference) {
  constexpr int kRowLength = 600;
  const std::vector<uint32_t> src = random_block_rows(size_t(kRowLength) * 16, 5);
  const std::vector<uint32_t> clear(size_t(kRowLength) * 16, 0xFF000000u | 0x123456);
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (const std::vector<uint32_t>* pixels : {&src, &clear}) {
      for (int n = 2; n <= box_reduce::kMaxBlock; ++n) {
        const uint32_t* rows[box_reduce::kMaxBlock];
        for (int j = 0; j < n; ++j) rows[j] = pixels->data() + j * kRowLength;
        for (int x0 : {0, 1, 7}) {
          const int count = (kRowLength - x0) / n;
          for (bool ignore : {false, true}) {
            std::vector<uint32_t> fast(size_t(count), 0), oracle(size_t(count), 1);
            box_reduce::reduce_row(rows, n, x0, count, ignore, fast.data());
            box_reduce::reduce_row_scalar(rows, n, x0, count, ignore, oracle.data());
            ASSERT_EQ(fast, oracle) << "side " << n << " from " << x0 << " ignore " << ignore;
          }
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// The overlapping 2 x 2 blocks of the 5:4 and 3:2 reductions: every vector
// form against the scalar reference, from outputs on and off the pattern's
// period, rows shorter than a vector included.
TEST(BoxReduce, OverlappingPairsOnEveryTargetMatchTheScalarReference) {
  constexpr int kRowLength = 600;
  const std::vector<uint32_t> src = random_block_rows(size_t(kRowLength) * 2, 9);
  const uint32_t* rows[2] = {src.data(), src.data() + kRowLength};
  std::vector<uint8_t> bytes(src.size());
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = uint8_t(src[k] >> 5);
  const uint8_t* byte_rows[2] = {bytes.data(), bytes.data() + kRowLength};
  struct Ratio {
    int num, den;
  };
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (const Ratio& q : {Ratio{5, 4}, Ratio{3, 2}, Ratio{7, 4}, Ratio{9, 4}, Ratio{7, 3}}) {
      const int most = ((kRowLength - 1) * q.den + q.num - 1) / q.num;  // start + 2 <= length
      for (int i0 : {0, 1, 3, 6, 37}) {
        for (int count : {1, 3, 5, 17, most - i0}) {
          for (bool ignore : {false, true}) {
            std::vector<uint32_t> fast(size_t(count), 0), oracle(size_t(count), 1);
            box_reduce::reduce_pairs_row(rows, kRowLength, q.num, q.den, i0, count, ignore,
                                         fast.data());
            box_reduce::reduce_pairs_row_scalar(rows, q.num, q.den, i0, count, ignore,
                                                oracle.data());
            ASSERT_EQ(fast, oracle) << q.num << ":" << q.den << " from " << i0 << " count " << count
                                    << " ignore " << ignore;
          }
          std::vector<uint8_t> fast_bytes(size_t(count), 0), oracle_bytes(size_t(count), 1);
          box_reduce::reduce_byte_pairs_row(byte_rows, kRowLength, q.num, q.den, i0, count,
                                            fast_bytes.data());
          box_reduce::reduce_byte_pairs_row_scalar(byte_rows, q.num, q.den, i0, count,
                                                   oracle_bytes.data());
          ASSERT_EQ(fast_bytes, oracle_bytes)
              << "bytes " << q.num << ":" << q.den << " from " << i0 << " count " << count;
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// The vector forms load whole vectors: none may read past the rows' ends.
// The second row (of pixels, then of bytes) ends where an inaccessible page
// begins.
TEST(BoxReduce, OverlappingPairsReadNothingPastTheRow) {
  constexpr int kRowLength = 600;
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t bytes = 2 * kRowLength * sizeof(uint32_t);
  const size_t pages = (bytes + page - 1) / page;
  void* map =
      mmap(nullptr, (pages + 1) * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  char* guard = static_cast<char*>(map) + pages * page;
  ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
  uint32_t* px = reinterpret_cast<uint32_t*>(guard - bytes);
  const std::vector<uint32_t> src = random_block_rows(size_t(kRowLength) * 2, 11);
  std::memcpy(px, src.data(), bytes);
  const uint32_t* rows[2] = {px, px + kRowLength};
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (int den : {4, 2}) {
      const int num = den + 1;
      const int count = ((kRowLength - 1) * den + num - 1) / num;
      for (int i0 : {0, 1, 2}) {
        std::vector<uint32_t> fast(size_t(count - i0), 0), oracle(size_t(count - i0), 1);
        box_reduce::reduce_pairs_row(rows, kRowLength, num, den, i0, count - i0, false,
                                     fast.data());
        box_reduce::reduce_pairs_row_scalar(rows, num, den, i0, count - i0, false, oracle.data());
        ASSERT_EQ(fast, oracle) << num << ":" << den << " from " << i0;
        uint8_t* b = reinterpret_cast<uint8_t*>(guard) - 2 * kRowLength;
        for (int k = 0; k < 2 * kRowLength; ++k) b[k] = uint8_t(src[size_t(k)]);
        const uint8_t* byte_rows[2] = {b, b + kRowLength};
        std::vector<uint8_t> fast_bytes(size_t(count - i0), 0), oracle_bytes(fast_bytes.size(), 1);
        box_reduce::reduce_byte_pairs_row(byte_rows, kRowLength, num, den, i0, count - i0,
                                          fast_bytes.data());
        box_reduce::reduce_byte_pairs_row_scalar(byte_rows, num, den, i0, count - i0,
                                                 oracle_bytes.data());
        ASSERT_EQ(fast_bytes, oracle_bytes) << "bytes " << num << ":" << den << " from " << i0;
        std::memcpy(px, src.data(), bytes);
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
  munmap(map, (pages + 1) * page);
}

}  // namespace
