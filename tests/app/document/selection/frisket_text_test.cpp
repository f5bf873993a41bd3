#include "app/document/selection/FrisketText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/selection/selection_fixture.h"

using namespace seltest;

namespace {

std::vector<std::string> text_of(const QzktBlock& block, int64_t offset) {
  std::vector<std::string> lines;
  EXPECT_TRUE(WriteFrisketText(block, offset, [&](const std::string& l) { lines.push_back(l); }));
  return lines;
}

// Reads the lines back into a new block with one record.
int64_t read_back(const std::vector<std::string>& lines, QzktBlock* block,
                  FrisketTextError* error = nullptr) {
  block->bytes().assign(12, 0);
  block->set_word(0, kQzktMagic);
  block->set_word(4, 1);
  block->set_word(8, 12);
  const std::string first = lines.empty() ? "" : lines[0];
  const std::string rest = first.rfind("frisket ", 0) == 0 ? first.substr(8) : first;
  size_t next = 1;
  auto source = [&](std::string* line) {
    if (next >= lines.size()) return false;
    *line = lines[next++];
    return true;
  };
  FrisketTextError ignored;
  return ReadFrisketText(rest, source, block, 12, error ? error : &ignored);
}

}  // namespace

TEST(FrisketText, PointsFormRoundTripsToAHundredthOfAPixel) {
  ListLinks list;
  list_init(&list);
  frisket* f = path({{1, 2}, {30, 2}, {30, 40}}, kFrisketInverted | kFrisketWinding);
  f->points[1].x += 3277;  // 30.05 pixels
  f->name.AssignUTF8("Outline \"3\"");
  f->feather_radius = kPx;
  append_frisket(&f->children, square(5, 5, 2, kFrisketInverted));
  append_frisket(&list, f);
  const QzktBlock block = *pack_frisket_list(&list, 0, true);
  const std::vector<std::string> lines = text_of(block, 12);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            "frisket points 4 holes 1 feather_radius 65536 name \"Outline \"\"3\"\"\" inverted "
            "winding\n");
  EXPECT_EQ(lines[2], "  fpnt x    1.00 y    2.00\n");
  EXPECT_EQ(lines[3], "  fpnt x   30.05 y    2.00\n");
  EXPECT_EQ(lines.back(), "end_frisket\n");

  QzktBlock again;
  const int64_t size = read_back(lines, &again);
  ASSERT_EQ(size, int64_t(block.size()) - 12);
  EXPECT_EQ(text_of(again, 12), lines);
  ListLinks back;
  list_init(&back);
  ASSERT_TRUE(read_qzkt_paths(&back, again, false, nullptr));
  frisket* g = frisket_of(back.next);
  EXPECT_NEAR(g->points[1].x, f->points[1].x, 655);
  EXPECT_STREQ(g->name.UTF8CString(), "Outline \"3\"");
  EXPECT_EQ(list_count(&g->children), 1);
  free_frisket_list(&back);
  free_frisket_list(&list);
}

TEST(FrisketText, ControlPointFormKeepsAThousandthOfAPixel) {
  frisket* f = frisket_init();
  f->flags = kFrisketCurved | kFrisketBezierClosed;
  f->opacity = 1000;
  f->control_points = {{1, kPx + 66, 0, 2 * kPx, 0, 3 * kPx, kPx},
                       {0, 4 * kPx, 4 * kPx, 3 * kPx, 5 * kPx, kPx, 5 * kPx}};
  const QzktBlock block = *pack_single_frisket(f, true);
  const std::vector<std::string> lines = text_of(block, 12);
  EXPECT_EQ(lines[0], "frisket cpoints 2 holes 0 opacity 1000 bezier_closed control_points\n");
  EXPECT_EQ(lines[2],
            "cpt fl 1 x    1.001 y    0.000 c1x    2.000 c1y    0.000 c2x    3.000 c2y    1.000\n");
  QzktBlock again;
  ASSERT_GT(read_back(lines, &again), 0);
  frisket* g = unpack_single_frisket(again);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->control_points[0].x, kPx + 66);  // 1.001 px to the nearest 1/65536
  EXPECT_EQ(g->control_points[0].fl, 1);
  EXPECT_GT(g->point_count, 0);  // flattened
  free_frisket(g);
  free_frisket(f);
}

TEST(FrisketText, MismatchesFail) {
  const std::vector<std::string> good = {"frisket points 2 holes 1 inverted\n",
                                         "frisket_start_points\n",
                                         "  fpnt x 1 y 1\n",
                                         "  fpnt x 1 y 1\n",
                                         "frisket_end_points\n",
                                         "frisket_hole 0\n",
                                         "frisket points 0 holes 0\n",
                                         "frisket_start_points\n",
                                         "frisket_end_points\n",
                                         "end_frisket\n",
                                         "frisket_end_hole 0\n",
                                         "end_frisket\n"};
  QzktBlock block;
  EXPECT_GT(read_back(good, &block), 0);
  // A points-form child with count 0 is stored without points and prints in
  // control-point form.
  EXPECT_EQ(text_of(block, 12)[6], "frisket cpoints 0 holes 0\n");

  struct Case {
    const char* what;
    size_t line;
    const char* text;
  };
  const Case cases[] = {
      {"open before inverted", 0, "frisket points 2 holes 1 open inverted\n"},
      {"hole number mismatch", 5, "frisket_hole 1\n"},
      {"end hole number mismatch", 10, "frisket_end_hole 3\n"},
      {"too many points", 0, "frisket points 40000 holes 1\n"},
      {"unknown form", 0, "frisket dots 2 holes 1\n"},
      {"text after a point", 2, "  fpnt x 1 y 1 z 2\n"},
      {"missing start", 1, "frisket_points\n"},
      {"opacity out of range", 0, "frisket points 2 holes 1 opacity 70000\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = good;
    lines[c.line] = c.text;
    FrisketTextError error;
    EXPECT_LT(read_back(lines, &block, &error), 0) << c.what;
    EXPECT_FALSE(error.message.empty()) << c.what;
  }
  std::vector<std::string> cut(good.begin(), good.begin() + 8);
  EXPECT_LT(read_back(cut, &block), 0);
}
