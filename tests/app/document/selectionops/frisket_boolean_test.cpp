#include "app/document/selectionops/FrisketBoolean.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"

namespace frisket_boolean_test {

constexpr int32_t kUnit = 65536;

frisket* rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  frisket* f = frisket_init();
  f->points = {{x0 * kUnit, y0 * kUnit},
               {x1 * kUnit, y0 * kUnit},
               {x1 * kUnit, y1 * kUnit},
               {x0 * kUnit, y1 * kUnit},
               {x0 * kUnit, y0 * kUnit}};
  f->point_count = 4;
  set_frisket_orientation(f, kFrisketBooleanDirection);
  return f;
}

// A 2 x 1 comb: three teeth hanging from a bar, so that a bar across the
// teeth crosses it six times.
frisket* comb() {
  frisket* f = frisket_init();
  const std::vector<std::pair<int, int>> corners = {{0, 0},   {50, 0},  {50, 40}, {40, 40},
                                                    {40, 10}, {30, 10}, {30, 40}, {20, 40},
                                                    {20, 10}, {10, 10}, {10, 40}, {0, 40}};
  for (auto [x, y] : corners) f->points.push_back({x * kUnit, y * kUnit});
  f->points.push_back(f->points.front());
  f->point_count = int16_t(corners.size());
  set_frisket_orientation(f, kFrisketBooleanDirection);
  return f;
}

bool inside_list(ListLinks* head, double x, double y) {
  const LongPoint p{int32_t(x * kUnit), int32_t(y * kUnit)};
  int hits = 0;
  for (ListLinks* l = head->next; l != head; l = l->next)
    if (point_in_frisket(p, frisket_of(l))) ++hits;
  return hits > 0;
}

bool wanted(FrisketOp op, bool in_a, bool in_b) {
  switch (op) {
    case FrisketOp::kUnion:
      return in_a || in_b;
    case FrisketOp::kAMinusB:
      return in_a && !in_b;
    case FrisketOp::kBMinusA:
      return in_b && !in_a;
    case FrisketOp::kIntersection:
      return in_a && in_b;
  }
  return false;
}

// "points/holes" of each top-level result, e.g. "4/0 4/1".
std::string summary(ListLinks* head) {
  std::string out;
  for (ListLinks* l = head->next; l != head; l = l->next) {
    const frisket* f = frisket_of(l);
    if (!out.empty()) out += " ";
    out += std::to_string(f->point_count) + "/" + std::to_string(list_count(&f->children));
  }
  return out;
}

bool same_points(const std::vector<LongPoint>& p, const std::vector<LongPoint>& q) {
  if (p.size() != q.size()) return false;
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i].x != q[i].x || p[i].y != q[i].y) return false;
  return true;
}

struct Pair {
  const char* name;
  frisket* (*a)();
  frisket* (*b)();
  // The summary per op (union, A - B, B - A, intersection); null: the
  // samples alone.
  const char* expected[4];
};

const Pair kPairs[] = {
    {"disjoint",
     [] { return rect(0, 0, 10, 10); },
     [] { return rect(20, 0, 30, 10); },
     {"4/0 4/0", "4/0", "4/0", ""}},
    {"nested",
     [] { return rect(0, 0, 30, 30); },
     [] { return rect(10, 10, 20, 20); },
     {"4/0", "4/1", "", "4/0"}},
    {"overlapping",
     [] { return rect(0, 0, 10, 10); },
     [] { return rect(5, 5, 15, 15); },
     {"8/0", "6/0", "6/0", "4/0"}},
    {"comb and bar",
     &comb,
     [] { return rect(-5, 20, 55, 30); },
     {nullptr, nullptr, "4/0 4/0 4/0 4/0", "4/0 4/0 4/0"}},
    {"shared sides",
     [] { return rect(0, 0, 10, 10); },
     [] { return rect(5, 0, 15, 10); },
     {nullptr, nullptr, nullptr, nullptr}},
};

TEST(FrisketBoolean, EachOperationCoversWhatItsSetRuleSays) {
  const FrisketOp ops[] = {FrisketOp::kUnion, FrisketOp::kAMinusB, FrisketOp::kBMinusA,
                           FrisketOp::kIntersection};
  for (const Pair& pair : kPairs) {
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(std::string(pair.name) + " op " + std::to_string(k));
      frisket* a = pair.a();
      frisket* b = pair.b();
      const std::vector<LongPoint> a_before = a->points, b_before = b->points;
      ListLinks result;
      list_init(&result);
      bool crossed = true;
      ASSERT_TRUE(combine_frisket_pair(ops[k], a, b, &result, &crossed));
      if (pair.expected[k] != nullptr) {
        EXPECT_EQ(summary(&result), pair.expected[k]);
      }
      EXPECT_EQ(crossed,
                std::string(pair.name) != "disjoint" && std::string(pair.name) != "nested");
      // Every sample off the edges is inside the result exactly when the
      // operation's rule says so.
      for (double y = -7.25; y < 57; y += 1.5)
        for (double x = -7.25; x < 57; x += 1.5) {
          const LongPoint p{int32_t(x * kUnit), int32_t(y * kUnit)};
          ASSERT_EQ(inside_list(&result, x, y),
                    wanted(ops[k], point_in_frisket(p, a), point_in_frisket(p, b)))
              << x << "," << y;
        }
      for (ListLinks* l = result.next; l != &result; l = l->next)
        EXPECT_EQ(frisket_orientation(frisket_of(l)), 0);
      EXPECT_TRUE(same_points(a->points, a_before));
      EXPECT_TRUE(same_points(b->points, b_before));
      free_frisket_list(&result);
      free_frisket(a);
      free_frisket(b);
    }
  }
}

TEST(FrisketBoolean, CombiningTheSelectedFrisketsMakesSelectedResults) {
  ListLinks list;
  list_init(&list);
  frisket* crossed = rect(0, 0, 10, 10);
  frisket* apart = rect(40, 40, 50, 50);
  frisket* unselected = rect(6, 6, 9, 9);
  crossed->flags |= kFrisketSelected;
  apart->flags |= kFrisketSelected;
  append_frisket(&list, crossed);
  append_frisket(&list, apart);
  append_frisket(&list, unselected);
  frisket* f = rect(5, 5, 15, 15);

  struct Case {
    int16_t mode;
    const char* summary;
  };
  // Mode 2 cuts F out of each; mode 1 merges F with what it crosses and
  // copies the rest.
  for (const Case k : {Case{2, "6/0 4/0"}, Case{1, "4/0 8/0"}, Case{7, ""}}) {
    ListLinks output;
    list_init(&output);
    ASSERT_TRUE(combine_friskets(&list, f, k.mode, &output));
    EXPECT_EQ(summary(&output), k.summary) << k.mode;
    for (ListLinks* l = output.next; l != &output; l = l->next)
      EXPECT_NE(frisket_of(l)->flags & kFrisketSelected, 0) << k.mode;
    free_frisket_list(&output);
  }
  EXPECT_EQ(list_count(&list), 3);
  free_frisket_list(&list);
  free_frisket(f);
}

}  // namespace frisket_boolean_test
