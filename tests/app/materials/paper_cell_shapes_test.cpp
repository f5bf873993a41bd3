// The paper cell shapes at the places that define them, the kind table,
// and the order of a cell's places: the comparator's tolerance and a merge
// sort that stays stable where the tolerance makes the order intransitive.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/materials/PaperCellShapes.h"

namespace paper_cell_shapes_test {
namespace {

TEST(PaperCellShapes, EachKindAtThePlacesThatDefineIt) {
  struct Case {
    int16_t kind;
    float a, b;
    double value;
  };
  const Case cases[] = {
      {6, 0, 0, 1},          {6, 1, 0, 0},          {6, 1, 1, -0.41421356},   {2, 0, 0, -1},
      {2, 0.95f, 0, 0.0988}, {2, 0.5f, 0, -0.5},  // inside the ring: the plain dot
      {5, 0, 0.7f, 1},       {5, -0.3f, 0, 1},      {5, 0.5f, -0.25f, 0.75},  {3, -0.9f, 0.5f, 0.5},
      {3, 0.9f, 0.5f, 0.5},  {4, 0.5f, -0.5f, 0.5}, {8, 0.25f, -0.75f, -0.5}, {1, 0.5f, 0.5f, 1},
      {1, -0.5f, 0, -0.5},   {7, 0.5f, 0.5f, 1},    {7, 0.5f, -0.5f, -0.1},
  };
  for (const Case& c : cases) {
    const PaperCellShape f = paper_cell_shape(c.kind);
    ASSERT_NE(f, nullptr) << c.kind;
    EXPECT_NEAR(f(c.a, c.b), c.value, 1e-4) << "kind " << c.kind << " at " << c.a << ", " << c.b;
  }
  for (int16_t kind : {0, 9, -1}) EXPECT_EQ(paper_cell_shape(kind), nullptr) << kind;
}

TEST(PaperCellShapes, CloseValuesAreOrderedBySecondKeyAlone) {
  const PaperCellRecord high{0, 0.5f, -3}, low{1, 0.4f, 3};
  EXPECT_EQ(compare_paper_cells(high, low), 1);
  EXPECT_EQ(compare_paper_cells(low, high), 0);
  // 0.0005 apart: the second key decides, the value not at all.
  const PaperCellRecord p{0, 0.5f, 1}, q{1, 0.5005f, 2};
  EXPECT_EQ(compare_paper_cells(q, p), 1);
  EXPECT_EQ(compare_paper_cells(p, q), 0);
  const PaperCellRecord r{2, 0.5005f, 0.5f};
  EXPECT_EQ(compare_paper_cells(p, r), 1);
  // Equal second keys: neither comes first.
  const PaperCellRecord s{3, 0.5003f, 1};
  EXPECT_EQ(compare_paper_cells(p, s), 0);
  EXPECT_EQ(compare_paper_cells(s, p), 0);
}

TEST(PaperCellShapes, TheSortIsStableAndDefinedForAnIntransitiveChain) {
  // Values 0.0008 apart in a long chain: neighbours tie by the tolerance,
  // ends do not, so no total order agrees with every answer. The sort must
  // still give a permutation, keep ties in their given order, and put far
  // values in value order.
  std::vector<PaperCellRecord> records;
  for (uint32_t i = 0; i < 300; ++i)
    records.push_back({i, 0.0008f * float(i % 100), float((i * 37) % 11)});
  sort_paper_cells(records);
  ASSERT_EQ(records.size(), 300u);
  std::vector<bool> seen(300, false);
  for (const PaperCellRecord& r : records) seen[r.index] = true;
  for (bool s : seen) EXPECT_TRUE(s);
  for (size_t i = 0; i < records.size(); ++i)
    for (size_t j = i + 1; j < records.size(); ++j)
      if (records[j].value > records[i].value + 0.01f) {
        ADD_FAILURE() << "value " << records[j].value << " after " << records[i].value;
        return;
      }
  // Records that tie both ways keep the order they came in.
  std::vector<PaperCellRecord> ties = {{0, 1, 0}, {1, 1, 0}, {2, 2, 0}, {3, 1, 0}};
  sort_paper_cells(ties);
  std::vector<uint32_t> order;
  for (const PaperCellRecord& r : ties) order.push_back(r.index);
  EXPECT_EQ(order, (std::vector<uint32_t>{2, 0, 1, 3}));
}

}  // namespace
}  // namespace paper_cell_shapes_test
