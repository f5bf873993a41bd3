#include "app/tools/ToolEffectHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(PlacedElements, RecordBlockIsBigEndianAndTheListComesBackUnchanged) {
  PlacedElement e;
  e.row = 0x0102;
  e.column = 0x0304;
  e.depth = 1.0f;
  e.carried[0] = 0x0A0B0C0D;
  e.carried[1] = 7;
  e.weight = -1.0f;
  std::vector<uint8_t> list(kPlacedElementSize);
  store_placed_element(e, list.data());
  const std::vector<uint8_t> before = list;

  std::vector<uint8_t> record;
  append_placed_element_block(&record, list.data(), 1);
  const std::vector<uint8_t> head(record.begin(), record.begin() + 16);
  EXPECT_EQ(head, (std::vector<uint8_t>{0, 0, 0, 0x14, 1, 2, 3, 4, 0x3F, 0x80, 0, 0, 0x0A, 0x0B,
                                        0x0C, 0x0D}));
  EXPECT_EQ(record.size(), 24u);
  EXPECT_EQ(list, before);
  EXPECT_EQ(load_placed_element(list.data()).column, 0x0304);

  std::vector<uint8_t> empty;
  append_placed_element_block(&empty, nullptr, 0);
  EXPECT_EQ(empty, (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(PlacedElements, FlippingTwiceRestoresEveryByte) {
  std::vector<uint8_t> list(kPlacedElementSize * 3);
  for (size_t i = 0; i < list.size(); ++i) list[i] = uint8_t(i * 13 + 1);
  const std::vector<uint8_t> before = list;
  flip_placed_element_table(list.data(), 3);
  EXPECT_NE(list, before);
  flip_placed_element_table(list.data(), 3);
  EXPECT_EQ(list, before);
  flip_placed_element_table(list.data(), 0);  // a count of 0 changes nothing
  EXPECT_EQ(list, before);
}

TEST(LowestPointSearch, KeepsTheEarlierPointOnTies) {
  LowestPointSearch s;
  EXPECT_EQ(lowest_point_begin(&s, 10 << 16), 0);
  // (vertical, parameter, record index) samples in walk order.
  const struct {
    int32_t vertical, parameter, index;
  } samples[] = {{9 << 16, 100, 0}, {12 << 16, 30000, 1}, {12 << 16, 50000, 2}, {-1, 7, 3}};
  for (const auto& p : samples)
    EXPECT_EQ(lowest_point_sample(&s, p.vertical, p.parameter, p.index), 0);
  EXPECT_EQ(s.best_height, 12 << 16);
  EXPECT_EQ(s.best_parameter, 30000);
  EXPECT_EQ(s.best_index, 1);
  // No sample below the first point: the first point stays.
  lowest_point_begin(&s, 5);
  lowest_point_sample(&s, 5, 9, 4);
  EXPECT_EQ(s.best_index, 0);
  EXPECT_EQ(s.best_parameter, 0);
}

}  // namespace
