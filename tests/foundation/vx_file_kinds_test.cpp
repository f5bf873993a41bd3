#include "foundation/VXFileKinds.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct KindsTest : ::testing::Test {
  void TearDown() override { ReleaseFileKindRegistry(); }
};

TVXFileKind Kind(uint32_t id, std::initializer_list<OSType> types, uint32_t attribute = 0) {
  TVXFileKind k;
  k.SetId(id);
  k.SetAttribute(attribute);
  for (OSType t : types) k.AddType(t);
  return k;
}
}  // namespace

TEST_F(KindsTest, TypesOfAKind) {
  TVXFileKind k;
  EXPECT_EQ(0u, k.GetId());
  EXPECT_EQ(0u, k.TypeAt(0));
  EXPECT_FALSE(k.HasType(0));
  EXPECT_TRUE(k.AddType(0x54455854));
  EXPECT_TRUE(k.AddType(0x54455854));
  EXPECT_EQ(1u, k.TypeCount());
  EXPECT_TRUE(k.AddType(0x4A504547));
  EXPECT_EQ(0x54455854u, k.TypeAt(0));
  EXPECT_EQ(0x4A504547u, k.TypeAt(1));
  EXPECT_EQ(0u, k.TypeAt(2));

  TVXFileKind copy(k);
  copy.AddType(1);
  EXPECT_EQ(3u, copy.TypeCount());
  EXPECT_EQ(2u, k.TypeCount());  // deep copy
}

TEST_F(KindsTest, ListSearches) {
  TVXFileKindList list;
  EXPECT_TRUE(AllFileKindsShareAttribute(list));
  list.Append(Kind(1, {10, 20}, 7));
  list.Append(Kind(2, {20, 30}, 7));
  EXPECT_TRUE(AllFileKindsShareAttribute(list));
  EXPECT_EQ(1u, FindFileKindByType(list, 20)->GetId());  // the earlier one wins
  EXPECT_EQ(2u, FindFileKindByType(list, 30)->GetId());
  EXPECT_EQ(nullptr, FindFileKindByType(list, 40));
  EXPECT_EQ(2u, FindFileKindById(list, 2)->GetId());
  EXPECT_EQ(nullptr, FindFileKindById(list, 3));
  list.Append(Kind(3, {}, 8));
  EXPECT_FALSE(AllFileKindsShareAttribute(list));
}

TEST_F(KindsTest, RecordArraysGrowLikeTVXArrayAndKeepTheirRecords) {
  TVXFileKindList list;
  std::vector<uint32_t> capacities;
  for (uint32_t i = 0; i < 12; ++i) {
    ASSERT_TRUE(list.Append(Kind(i, {i * 10, i * 10 + 1})));
    if (capacities.empty() || capacities.back() != list.Capacity())
      capacities.push_back(list.Capacity());
    for (uint32_t j = 0; j <= i; ++j) {
      ASSERT_EQ(j, list[j].GetId());
      ASSERT_EQ(j * 10 + 1, list[j].TypeAt(1));
    }
  }
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5, 7, 9, 11, 14}), capacities);
  list.SetSize(2);
  EXPECT_EQ(2u, list.Size());
  list.SetSize(4);  // new records are blank
  EXPECT_EQ(0u, list[3].GetId());
  EXPECT_EQ(0u, list[3].TypeCount());
  list.Clear();
  EXPECT_EQ(0u, list.Capacity());
}

TEST_F(KindsTest, NamedCodes) {
  EXPECT_FALSE(IsCodeRegistered(5));
  EXPECT_EQ(nullptr, GetNamedCodeTable());
  std::string forty(40, 'n');
  forty[30] = 'Z';
  RegisterNamedCode(5, TVXString255(forty));
  RegisterNamedCode(5, TVXString255("again"));
  EXPECT_TRUE(IsCodeRegistered(5));
  EXPECT_FALSE(IsCodeRegistered(6));
  const TVXNamedCodeList* table = GetNamedCodeTable();
  ASSERT_NE(nullptr, table);
  ASSERT_EQ(2u, table->Size());  // no check for duplicates
  EXPECT_EQ(31u, (*table)[0].name.ByteLength());
  EXPECT_EQ(forty.substr(0, 31), std::string((*table)[0].name.Buffer()));

  ReleaseFileKindRegistry();
  EXPECT_FALSE(IsCodeRegistered(5));
  ReleaseFileKindRegistry();  // twice: nothing
  EXPECT_EQ(nullptr, GetFileKindRegistry());
}
