#include "BrushEngine/DeformableMedia/CWeightsGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/file_size_limit.h"
#include "support/test_env.h"

namespace {

struct ListedCell {
  int i, k;
  grid_weights w;
};

TEST(CWeightsGrid, CellsMatchTheListedValues) {
  const ListedCell cells[] = {
      {0, 0, {0.99715197, 0.0014491, 0.00047442, -0.00028152, 0.00120603}},
      {10, 10, {0, 0, 0, 0, 1}},
      {15, 15, {0.01661474, 0.06660989, 0.51661296, 0.06660992, 0.33355249}},
      {10, 0, {0.46417633, -0.0358297, -0.03582364, 0.46417027, 0.14330674}},
      {19, 19, {0.01434062, 0.01681345, 0.91440277, 0.01680968, 0.03763348}},
  };
  const weights_table& t = weights_grid_table();
  for (const ListedCell& cell : cells) {
    SCOPED_TRACE(testing::Message() << "[" << cell.i << "][" << cell.k << "]");
    for (int j = 0; j < kWeightsGridPoints; ++j) {
      EXPECT_NEAR(t[size_t(cell.i)][size_t(cell.k)][size_t(j)], cell.w[size_t(j)], 5e-9);
    }
  }
  for (const auto& column : t) {
    for (const grid_weights& w : column) {
      EXPECT_NEAR(w[0] + w[1] + w[2] + w[3] + w[4], 1.0, 1e-7);
    }
  }
}

TEST(CWeightsGrid, ShippedCellsAreTheBuildOutput) {
  // Cells away from the ones the brush data fixes come from the build.
  const int cells[][2] = {{0, 1}, {5, 12}, {18, 3}, {9, 10}};
  const weights_table& t = weights_grid_table();
  CWeightsGrid grid;
  for (const auto& c : cells) {
    SCOPED_TRACE(testing::Message() << "[" << c[0] << "][" << c[1] << "]");
    const grid_weights w = grid.SolveCell(c[0], c[1]);
    for (int j = 0; j < kWeightsGridPoints; ++j) {
      EXPECT_NEAR(w[size_t(j)], t[size_t(c[0])][size_t(c[1])][size_t(j)], 5e-9);
    }
  }
}

TEST(CWeightsGrid, LookupInterpolatesClampsAndExtrapolates) {
  const weights_table& t = weights_grid_table();
  const grid_weights centre = weights_grid_lookup(0, 0);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(centre[size_t(j)], 0.0);
  EXPECT_EQ(centre[4], 1.0);

  const grid_weights corner = weights_grid_lookup(1, 1);
  EXPECT_EQ(corner, t[19][19]);

  // Half a cell below the grid: 1.5 x cell 0 - 0.5 x cell 1 along x.
  const grid_weights below = weights_grid_lookup(-1.05, 0);
  for (int j = 0; j < kWeightsGridPoints; ++j) {
    EXPECT_NEAR(below[size_t(j)], 1.5 * t[0][10][size_t(j)] - 0.5 * t[1][10][size_t(j)], 1e-12);
  }
  // Between four cells.
  const grid_weights mid = weights_grid_lookup(0.55, 0.55);
  for (int j = 0; j < kWeightsGridPoints; ++j) {
    const double expected = 0.25 * (t[15][15][size_t(j)] + t[16][15][size_t(j)] +
                                    t[15][16][size_t(j)] + t[16][16][size_t(j)]);
    EXPECT_NEAR(mid[size_t(j)], expected, 1e-12);
  }
  // A place made of nothing reads a cell instead of memory outside the table.
  const grid_weights nan = weights_grid_lookup(std::nan(""), 0.0);
  EXPECT_TRUE(std::isfinite(nan[0]));
}

TEST(CWeightsGrid, TextFormNestsCellsInRows) {
  const std::string text = weights_grid_text(weights_grid_table());
  EXPECT_EQ(text.substr(0, 4), "{\n{ ");
  EXPECT_NE(text.find("{ 0.00000000, 0.00000000, 0.00000000, 0.00000000, 1.00000000}, \n"),
            std::string::npos);
  EXPECT_EQ(text.back(), '}');
  EXPECT_EQ(text.substr(text.size() - 4), " }\n}");
}

TEST(CWeightsGrid, DumpWritesTheTextFormOrNothing) {
  const std::filesystem::path dir = bwtest::FreshDir("weights-dump");
  const std::string path = (dir / "weightsgrid.txt").string();
  ASSERT_TRUE(CWeightsGrid::Dump(weights_grid_table(), path));
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), weights_grid_text(weights_grid_table()));
  const std::filesystem::path missing = dir / "no-such-folder" / "weightsgrid.txt";
  EXPECT_FALSE(CWeightsGrid::Dump(weights_grid_table(), missing.string()));
  EXPECT_FALSE(std::filesystem::exists(missing));
  // A dump that cannot be written whole leaves the file it would replace.
  { std::ofstream(path, std::ios::trunc) << "previous"; }
  {
    const bwtest::FileSizeLimit limit(64);
    EXPECT_FALSE(CWeightsGrid::Dump(weights_grid_table(), path));
  }
  std::ifstream kept(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "previous");
}

}  // namespace
