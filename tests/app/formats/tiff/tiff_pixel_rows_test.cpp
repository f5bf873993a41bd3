// The TIFF reader's row conversions and predictor: every vector form against
// the scalar one, over random samples and lengths around each vector width,
// with a guard past the row that must stay untouched.
#include "app/formats/tiff/TiffPixelRows.h"
#include "platform/os/packbits.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>
#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <vector>

namespace {

using namespace tiff_pixel_rows;

constexpr uint32_t kGuard = 0xA5A5A5A5u;

// Four pages of samples between two pages that cannot be read: a read
// before the samples' start or past their end faults.
struct GuardedSpan {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t span = 4 * page;
  uint8_t* base = nullptr;
  GuardedSpan() {
    void* map =
        mmap(nullptr, span + 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    auto* first = static_cast<uint8_t*>(map);
    if (mprotect(first, page, PROT_NONE) != 0 ||
        mprotect(first + page + span, page, PROT_NONE) != 0) {
      munmap(map, span + 2 * page);
      return;
    }
    base = first + page;
  }
  ~GuardedSpan() {
    if (base != nullptr) munmap(base - page, span + 2 * page);
  }
  GuardedSpan(const GuardedSpan&) = delete;
  GuardedSpan& operator=(const GuardedSpan&) = delete;
  bool ready() const { return base != nullptr; }
};

std::vector<size_t> lengths() {
  std::vector<size_t> n;
  for (size_t i = 0; i <= 130; ++i) n.push_back(i);
  for (size_t i : {191u, 255u, 256u, 257u, 1000u, 4001u}) n.push_back(i);
  return n;
}

TEST(TiffPixelRows, EveryTargetConvertsAsTheScalarForm) {
  std::mt19937 rng(90);
  std::vector<uint8_t> samples(4 * 4100);
  for (uint8_t& b : samples) b = uint8_t(rng());
  const uint8_t* r = samples.data();
  const uint8_t* g = r + 4100;
  const uint8_t* b = g + 4100;
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (size_t n : lengths()) {
      for (uint8_t fill : {uint8_t{0}, uint8_t{255}}) {
        std::vector<uint32_t> fast(n + 1, kGuard), oracle(n + 1, kGuard);
        rgb_row(r, n, fill, fast.data());
        rgb_row_scalar(r, n, fill, oracle.data());
        ASSERT_EQ(fast, oracle) << "rgb " << n;
        planes_row(r, g, b, n, fill, fast.data());
        planes_row_scalar(r, g, b, n, fill, oracle.data());
        ASSERT_EQ(fast, oracle) << "planes " << n;
        grey_row(r, n, fill, fast.data());
        grey_row_scalar(r, n, fill, oracle.data());
        ASSERT_EQ(fast, oracle) << "grey " << n;
      }
      std::vector<uint32_t> fast(n + 1, kGuard), oracle(n + 1, kGuard);
      rgba_row(r, n, fast.data());
      rgba_row_scalar(r, n, oracle.data());
      ASSERT_EQ(fast, oracle) << "rgba " << n;
      ASSERT_EQ(fast[n], kGuard);
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Rows are read in place from a file in memory, so a row may start or end
// where the file's memory does: the vector forms, which load more than they
// use and may load the bytes before a vector's samples, must read nothing
// outside the row. The samples start or end at a page that cannot be read
// (the vector forms are built without the address checker).
TEST(TiffPixelRows, EveryTargetReadsNothingOutsideTheRow) {
  const GuardedSpan guarded;
  ASSERT_TRUE(guarded.ready());
  uint8_t* const base = guarded.base;
  const size_t span = guarded.span;
  std::mt19937 rng(3);
  for (size_t i = 0; i < span; ++i) base[i] = uint8_t(rng());
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (size_t n : lengths()) {
      for (bool at_end : {true, false}) {
        const uint8_t* rgb = at_end ? base + span - 3 * n : base;
        const uint8_t* rgba = at_end ? base + span - 4 * n : base;
        const uint8_t* grey = at_end ? base + span - n : base;
        std::vector<uint32_t> fast(n + 1, kGuard), oracle(n + 1, kGuard);
        rgb_row(rgb, n, 255, fast.data());
        rgb_row_scalar(rgb, n, 255, oracle.data());
        ASSERT_EQ(fast, oracle) << "rgb " << n << " at end " << at_end;
        rgba_row(rgba, n, fast.data());
        rgba_row_scalar(rgba, n, oracle.data());
        ASSERT_EQ(fast, oracle) << "rgba " << n << " at end " << at_end;
        grey_row(grey, n, 0, fast.data());
        grey_row_scalar(grey, n, 0, oracle.data());
        ASSERT_EQ(fast, oracle) << "grey " << n << " at end " << at_end;
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// A PackBits row unpacked and converted in one pass gives what unpacking it
// whole and then converting gives, and fails where that fails: rows of runs
// and literals, cut, damaged, or shorter or longer than the row wanted. The
// scratch samples start or end at an unreadable page, so the conversion,
// which reads them while later runs are still being unpacked, reads none
// outside them.
TEST(TiffPixelRows, EveryTargetDecodesPackBitsRowsAsUnpackingThenConverting) {
  const GuardedSpan guarded;
  ASSERT_TRUE(guarded.ready());
  uint8_t* const base = guarded.base;
  const size_t span = guarded.span;
  std::vector<size_t> widths = lengths();
  widths.insert(widths.end(), {600, 2000});
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    std::mt19937 rng(32773);
    for (size_t n : widths) {
      for (int round = 0; round < 6; ++round) {
        // Repeats of every length, from none (noise) to mostly runs.
        std::vector<uint8_t> row(3 * n + 200);
        for (size_t i = 0; i < row.size(); ++i)
          row[i] = i > 0 && int(rng() % 6) < round ? row[i - 1] : uint8_t(rng());
        const size_t packed_samples = round == 4 ? 3 * n + 3 * (rng() % 60) : 3 * n;
        std::vector<uint8_t> in(bw::platform::packed_bits_bound(packed_samples));
        in.resize(bw::platform::pack_bits(row.data(), packed_samples, in.data()));
        if (round == 2 && !in.empty()) in[rng() % in.size()] = uint8_t(rng());
        if (round == 3) in.resize(rng() % (in.size() + 1));
        if (round == 5) in.insert(in.begin() + long(rng() % (in.size() + 1)), 0x80);
        const uint8_t fill = round % 2 == 0 ? 255 : 0;
        uint8_t* scratch = round % 3 == 0 ? base : base + span - 3 * n;
        std::vector<uint32_t> fast(n + 1, kGuard), oracle(n + 1, kGuard);
        const int64_t used = packbits_rgb_row(in.data(), in.size(), scratch, n, fill, fast.data());
        std::vector<uint8_t> samples(3 * n);
        const int64_t expected =
            bw::platform::unpack_bits(in.data(), in.size(), samples.data(), samples.size());
        ASSERT_EQ(used, expected) << n << " round " << round;
        ASSERT_EQ(fast[n], kGuard) << n << " round " << round;
        if (used < 0) continue;
        rgb_row_scalar(samples.data(), n, fill, oracle.data());
        ASSERT_EQ(fast, oracle) << n << " round " << round;
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

TEST(TiffPixelRows, EveryTargetMakesTheWritersSamplesAsTheScalarForm) {
  std::mt19937 rng(91);
  std::vector<uint32_t> pixels(4100);
  for (uint32_t& p : pixels) p = uint32_t(rng());
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (size_t n : lengths()) {
      for (size_t samples : {3u, 4u}) {
        // Guard bytes past the row: nothing is written there.
        std::vector<uint8_t> fast(n * samples + 16, 0xA5), oracle(n * samples + 16, 0xA5);
        if (samples == 3) {
          pixels_to_rgb(pixels.data(), n, fast.data());
          pixels_to_rgb_scalar(pixels.data(), n, oracle.data());
        } else {
          pixels_to_rgba(pixels.data(), n, fast.data());
          pixels_to_rgba_scalar(pixels.data(), n, oracle.data());
        }
        ASSERT_EQ(fast, oracle) << samples << " samples, " << n;
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

TEST(TiffPixelRows, ScalarFormsPlaceSamplesInThePixel) {
  const uint8_t rgba[] = {0x11, 0x22, 0x33, 0x40};
  uint32_t out = 0;
  rgb_row_scalar(rgba, 1, 0xFF, &out);
  EXPECT_EQ(out, 0xFF112233u);
  rgba_row_scalar(rgba, 1, &out);
  EXPECT_EQ(out, 0xBF112233u);
  planes_row_scalar(rgba, rgba + 1, rgba + 2, 1, 0, &out);
  EXPECT_EQ(out, 0x00112233u);
  grey_row_scalar(rgba + 3, 1, 0xFF, &out);
  EXPECT_EQ(out, 0xFF404040u);
  uint8_t row[] = {250, 1, 2, 10, 3, 4, 255, 5, 6};
  const uint32_t pixel = 0x40112233u;
  uint8_t samples[4] = {};
  pixels_to_rgba_scalar(&pixel, 1, samples);
  EXPECT_EQ(std::vector<uint8_t>(samples, samples + 4),
            (std::vector<uint8_t>{0x11, 0x22, 0x33, 0xBF}));
  predict_row_scalar(row, 3, 3);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 9),
            (std::vector<uint8_t>{250, 1, 2, 4, 4, 6, 3, 9, 12}));
}

TEST(TiffPixelRows, EveryTargetPredictsAsTheScalarForm) {
  std::mt19937 rng(17);
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    for (uint32_t stride : {1u, 2u, 3u, 4u, 5u}) {
      for (size_t n : lengths()) {
        std::vector<uint8_t> fast(n * stride + 7);
        for (uint8_t& v : fast) v = uint8_t(rng());
        std::vector<uint8_t> oracle = fast;
        predict_row(fast.data(), n, stride);
        predict_row_scalar(oracle.data(), n, stride);
        ASSERT_EQ(fast, oracle) << "stride " << stride << " pixels " << n;
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
