// The grid of picture cells: its columns and rows from the view's width,
// the cell under a point as scrolled, selection and scrolling limits.
#include "platform/toolbox/cell_grid.h"

#include <gtest/gtest.h>

namespace bp = bw::platform;

namespace {

bp::PictureCellGrid Grid(int32_t width, int32_t height, size_t cells) {
  bp::PictureCellGrid g;
  g.view = {10, 20, 10 + width, 20 + height};
  bp::grid_set_cells(g, std::vector<bp::PictureCell>(cells));
  return g;
}

TEST(CellGrid, ColumnsAndRowsFollowTheViewAndTheCellCount) {
  struct Case {
    int32_t width;
    size_t cells;
    int32_t columns, rows;
  };
  for (const Case& c : {Case{159, 9, 4, 3}, Case{158, 9, 3, 3}, Case{39, 2, 1, 2},
                        Case{10, 1, 1, 1}, Case{200, 0, 5, 0}, Case{239, 12, 6, 2}}) {
    const bp::PictureCellGrid g = Grid(c.width, 110, c.cells);
    EXPECT_EQ(bp::grid_columns(g), c.columns) << c.width;
    EXPECT_EQ(bp::grid_rows(g), c.rows) << c.width << " " << c.cells;
  }
}

TEST(CellGrid, CellsAreHitAsScrolledAndTheScrollStaysInRange) {
  bp::PictureCellGrid g = Grid(159, 110, 10);  // 4 columns, 3 rows, 2 shown
  EXPECT_EQ(bp::grid_cell_at(g, 10, 20), 0);
  EXPECT_EQ(bp::grid_cell_at(g, 10 + 40 * 3 + 5, 20 + 55 + 1), 7);
  EXPECT_EQ(bp::grid_cell_at(g, 9, 20), -1);
  EXPECT_EQ(bp::grid_cell_rect(g, 5).left, 10 + 40);
  EXPECT_EQ(bp::grid_cell_rect(g, 5).top, 20 + 55);
  bp::grid_scroll_to(g, 9);
  EXPECT_EQ(g.top_row, 1);
  EXPECT_EQ(bp::grid_cell_at(g, 10 + 40, 20 + 55 + 1), 9);
  EXPECT_EQ(bp::grid_cell_at(g, 10 + 80, 20 + 55 + 1), -1);  // past the last cell
  bp::grid_scroll_to(g, -3);
  EXPECT_EQ(g.top_row, 0);

  EXPECT_TRUE(bp::grid_click(g, 10 + 41, 21));
  EXPECT_EQ(g.selected, 1);
  EXPECT_FALSE(bp::grid_click(g, 10 + 41, 21));
  g.selected = 9;
  bp::grid_reveal_selection(g);
  EXPECT_EQ(g.top_row, 1);
  const int32_t builds = g.builds;
  bp::grid_set_cells(g, {});
  EXPECT_EQ(g.selected, -1);
  EXPECT_EQ(g.top_row, 0);
  EXPECT_EQ(g.builds, builds + 1);
}

}  // namespace
