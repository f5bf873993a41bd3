#include "foundation/TVXArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TVXArray, DefaultConstruction) {
  TVXArray a;
  EXPECT_EQ(a.Size(), 0u);
  EXPECT_EQ(a.Capacity(), 0u);
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_TRUE(a.IsValid());
  EXPECT_TRUE(a.IsZeroFill());
  EXPECT_TRUE(a.IsGrowthProportional());
  EXPECT_FALSE(a.IsFixed());
  EXPECT_EQ(a.GrowthAmount(), 1u);
}

TEST(TVXArray, ProportionalGrowthAndItsCap) {
  TVXArray a;
  std::vector<uint32_t> capacities;
  for (uint32_t i = 0; i < 6; ++i) {
    ASSERT_TRUE(a.Append(i * 10));
    capacities.push_back(a.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 3, 4, 5, 7}));
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(a.Data()[i], i * 10);
  EXPECT_EQ(a.Data()[6], 0u);  // gained by growing, zero-filled

  ASSERT_TRUE(a.SetSize(200000));
  EXPECT_EQ(a.GrowthAmount(), TVXArray::kProportionalGrowthCap);
  EXPECT_EQ(a.Data()[199999], 0u);

  TVXArray fixedStep;
  ASSERT_TRUE(fixedStep.Init(0, 0, 4, false));
  ASSERT_TRUE(fixedStep.Append(1));
  EXPECT_EQ(fixedStep.Capacity(), 4u);
  EXPECT_FALSE(fixedStep.IsGrowthProportional());
}

TEST(TVXArray, HoldsPointers) {
  std::string texts[3] = {"a", "b", "c"};
  TVXArray a;
  for (auto& t : texts) ASSERT_TRUE(a.Append(reinterpret_cast<uintptr_t>(&t)));
  EXPECT_EQ(*reinterpret_cast<std::string*>(a.Data()[2]), "c");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a.Data()) % alignof(uintptr_t), 0u);
}

TEST(TVXArray, CapacityChanges) {
  TVXArray a;
  for (uint32_t i = 1; i <= 10; ++i) a.Append(i);
  ASSERT_TRUE(a.SetCapacity(4));  // keeps the first elements
  EXPECT_EQ(a.Size(), 4u);
  EXPECT_EQ(a.Data()[3], 4u);
  ASSERT_TRUE(a.SetCapacity(0));
  EXPECT_EQ(a.Size(), 0u);
  EXPECT_EQ(a.Data(), nullptr);

  a.Append(5);
  a.Clear();
  EXPECT_EQ(a.Capacity(), 0u);
  EXPECT_TRUE(a.IsValid());

  TVXArray bad;
  EXPECT_FALSE(bad.Init(5, 3, 1, false));
  EXPECT_EQ(bad.Capacity(), 0u);

  TVXArray sized;
  ASSERT_TRUE(sized.Init(3, 8, 1, true));
  EXPECT_EQ(sized.Size(), 3u);
  EXPECT_EQ(sized.Capacity(), 8u);
  sized.SetAt(2, 99);
  EXPECT_EQ(sized.Data()[2], 99u);
  EXPECT_EQ(sized.Data()[7], 0u);
}

TEST(TVXArrayIterator, WalksTheElements) {
  TVXArray empty;
  TVXArrayIterator e(empty);
  EXPECT_EQ(e.First(), 0u);
  EXPECT_FALSE(e.HasMore());

  TVXArray a;
  for (uint32_t v : {4u, 0u, 6u}) a.Append(v);
  std::vector<uintptr_t> seen;
  TVXArrayIterator it(a);
  for (uintptr_t v = it.First(); it.HasMore(); v = it.Next()) {
    EXPECT_EQ(it.Index(), seen.size());
    seen.push_back(v);
  }
  EXPECT_EQ(seen, (std::vector<uintptr_t>{4, 0, 6}));
  EXPECT_EQ(it.Next(), 0u);  // past the end
}
