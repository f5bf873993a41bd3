#include "rip/SortRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Rec {
  int32_t key;
  int32_t tag;
};

bool KeyGreater(const void* a, const void* b) {
  return static_cast<const Rec*>(a)->key > static_cast<const Rec*>(b)->key;
}

bool Never(const void*, const void*) {
  return false;
}

std::vector<Rec> Shuffled(int32_t n, uint32_t seed, int32_t key_range) {
  std::mt19937 rng(seed);
  std::vector<Rec> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) v[size_t(i)] = {int32_t(rng() % uint32_t(key_range)), i};
  return v;
}

bool Sorted(const std::vector<Rec>& v) {
  return std::is_sorted(v.begin(), v.end(),
                        [](const Rec& a, const Rec& b) { return a.key < b.key; });
}

bool SameMultiset(std::vector<Rec> a, std::vector<Rec> b) {
  auto by_tag = [](const Rec& x, const Rec& y) { return x.tag < y.tag; };
  std::sort(a.begin(), a.end(), by_tag);
  std::sort(b.begin(), b.end(), by_tag);
  return std::equal(a.begin(), a.end(), b.begin(),
                    [](const Rec& x, const Rec& y) { return x.key == y.key && x.tag == y.tag; });
}

}  // namespace

TEST(SortRecords, SortsUnderGreaterThan) {
  for (int32_t n : {0, 1, 2, 3, 10, 11, 12, 21, 100, 1000, 40000}) {
    for (int32_t range : {3, 1000000}) {
      std::vector<Rec> v = Shuffled(n, uint32_t(n * 31 + range), range);
      const std::vector<Rec> original = v;
      sort_records(v.data(), n, sizeof(Rec), KeyGreater);
      EXPECT_TRUE(Sorted(v)) << n << " " << range;
      EXPECT_TRUE(SameMultiset(v, original)) << n;
    }
  }
}

TEST(SortRecords, AlreadyOrderedAndReversed) {
  std::vector<Rec> up(500), down(500);
  for (int32_t i = 0; i < 500; ++i) up[size_t(i)] = {i, i}, down[size_t(i)] = {499 - i, i};
  sort_records(up.data(), 500, sizeof(Rec), KeyGreater);
  sort_records(down.data(), 500, sizeof(Rec), KeyGreater);
  EXPECT_TRUE(Sorted(up));
  EXPECT_TRUE(Sorted(down));
}

TEST(SortRecords, AlwaysFalseOrdering) {
  std::vector<Rec> ten = Shuffled(10, 1, 100);
  const std::vector<Rec> ten_before = ten;
  sort_records(ten.data(), 10, sizeof(Rec), Never);
  for (size_t i = 0; i < ten.size(); ++i) EXPECT_EQ(ten[i].tag, ten_before[i].tag);

  std::vector<Rec> eleven = Shuffled(11, 2, 100);
  const std::vector<Rec> eleven_before = eleven;
  sort_records(eleven.data(), 11, sizeof(Rec), Never);
  bool moved = false;
  for (size_t i = 0; i < eleven.size(); ++i) moved |= eleven[i].tag != eleven_before[i].tag;
  EXPECT_TRUE(moved);  // the partition step exchanges equal records
  EXPECT_TRUE(SameMultiset(eleven, eleven_before));
}

TEST(SortRecords, OneRecordIsUntouched) {
  Rec r{5, 9};
  sort_records(&r, 1, sizeof r, [](const void*, const void*) -> bool {
    ADD_FAILURE() << "no comparison expected";
    return false;
  });
  EXPECT_EQ(r.key, 5);
}

namespace {
struct BigRec {
  int32_t key;
  uint8_t payload[1020];
};
bool BigGreater(const void* a, const void* b) {
  return static_cast<const BigRec*>(a)->key > static_cast<const BigRec*>(b)->key;
}
}  // namespace

TEST(SortRecords, RecordsLargerThanTheInlineBuffer) {
  std::vector<BigRec> v(50);
  std::mt19937 rng(5);
  for (BigRec& r : v) {
    r.key = int32_t(rng() % 1000);
    std::memset(r.payload, r.key & 0xFF, sizeof r.payload);
  }
  sort_records(v.data(), 50, sizeof(BigRec), BigGreater);
  for (size_t i = 1; i < v.size(); ++i) EXPECT_LE(v[i - 1].key, v[i].key);
  for (const BigRec& r : v) {
    EXPECT_EQ(r.payload[0], r.key & 0xFF);
    EXPECT_EQ(r.payload[sizeof r.payload - 1], r.key & 0xFF);
  }
}

namespace {
std::vector<std::vector<Rec>>* g_inner = nullptr;
bool NestedGreater(const void* a, const void* b) {
  // The ordering function may itself sort.
  for (auto& inner : *g_inner)
    sort_records(inner.data(), int32_t(inner.size()), sizeof(Rec), KeyGreater);
  return KeyGreater(a, b);
}
}  // namespace

TEST(SortRecords, Reentrant) {
  std::vector<std::vector<Rec>> inner = {Shuffled(30, 7, 50)};
  g_inner = &inner;
  std::vector<Rec> outer = Shuffled(40, 8, 50);
  sort_records(outer.data(), 40, sizeof(Rec), NestedGreater);
  g_inner = nullptr;
  EXPECT_TRUE(Sorted(outer));
  EXPECT_TRUE(Sorted(inner[0]));
}

TEST(SortRecords, InconsistentOrderingStaysInBounds) {
  // A function that answers true both ways must not walk off the array.
  std::vector<Rec> v = Shuffled(200, 3, 1000);
  sort_records(v.data(), 200, sizeof(Rec), [](const void*, const void*) { return true; });
  SUCCEED();
}
