#include "rip/SeedFill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

// A picture of open ('.') and wall ('#') points; the test accepts open
// points once and marks them.
struct Grid {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> open, marked;
  std::vector<int> visits;
  struct Run {
    int32_t x0, x1, y;
  };
  std::vector<Run> runs;
  int abort_after_runs = 0;

  explicit Grid(const std::vector<std::string>& rows)
      : w(static_cast<int32_t>(rows[0].size())), h(static_cast<int32_t>(rows.size())) {
    for (const std::string& r : rows)
      for (char c : r) open.push_back(c == '.' ? 1 : 0);
    marked.assign(open.size(), 0);
    visits.assign(open.size(), 0);
  }
  Grid(int32_t width, int32_t height, uint8_t value)
      : w(width),
        h(height),
        open(size_t(width) * height, value),
        marked(open.size(), 0),
        visits(open.size(), 0) {}

  int32_t fill(int32_t x, int32_t y) {
    SeedFillCallbacks cb;
    cb.context = this;
    cb.test = [](void* c, int32_t x, int32_t y) -> int {
      auto* g = static_cast<Grid*>(c);
      if (x < 0 || y < 0 || x >= g->w || y >= g->h) return 0;
      const size_t i = size_t(y) * g->w + x;
      if (!g->open[i] || g->marked[i]) return 0;
      g->marked[i] = 1;
      return 1;
    };
    cb.run = [](void* c, int32_t x0, int32_t x1, int32_t y) {
      auto* g = static_cast<Grid*>(c);
      g->runs.push_back({x0, x1, y});
      for (int32_t x = x0; x <= x1; ++x) ++g->visits[size_t(y) * g->w + x];
      if (g->abort_after_runs != 0 && int(g->runs.size()) == g->abort_after_runs) seed_fill_abort();
    };
    return seed_fill(x, y, cb);
  }

  // The 4-connected open region of the seed, by a plain search.
  std::vector<uint8_t> oracle(int32_t x, int32_t y) const {
    std::vector<uint8_t> in(open.size(), 0);
    if (!open[size_t(y) * w + x]) return in;
    std::deque<std::pair<int32_t, int32_t>> queue{{x, y}};
    in[size_t(y) * w + x] = 1;
    while (!queue.empty()) {
      auto [px, py] = queue.front();
      queue.pop_front();
      const int32_t dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
      for (int d = 0; d < 4; ++d) {
        const int32_t nx = px + dx[d], ny = py + dy[d];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const size_t i = size_t(ny) * w + nx;
        if (open[i] && !in[i]) {
          in[i] = 1;
          queue.push_back({nx, ny});
        }
      }
    }
    return in;
  }
};

TEST(SeedFill, SmallRegions) {
  {
    Grid g({"###", "#.#", "###"});
    EXPECT_EQ(g.fill(1, 1), 0);
    ASSERT_EQ(g.runs.size(), 1u);
    EXPECT_EQ(g.runs[0].x0, 1);
    EXPECT_EQ(g.runs[0].x1, 1);
  }
  {
    Grid g({"###", "#.#", "###"});
    EXPECT_EQ(g.fill(0, 0), 0);  // the seed is refused
    EXPECT_TRUE(g.runs.empty());
  }
  {
    Grid g(7, 5, 1);
    EXPECT_EQ(g.fill(3, 2), 0);
    ASSERT_EQ(g.runs.size(), 5u);
    for (const auto& r : g.runs) {
      EXPECT_EQ(r.x0, 0);
      EXPECT_EQ(r.x1, 6);
    }
  }
}

TEST(SeedFill, AUShapeSeededInOneArmReachesTheOtherOnce) {
  Grid g({".##.", ".##.", ".##.", "...."});
  EXPECT_EQ(g.fill(0, 0), 0);
  EXPECT_EQ(g.marked, g.oracle(0, 0));
  for (size_t i = 0; i < g.visits.size(); ++i) EXPECT_LE(g.visits[i], 1) << i;
}

// Random pictures, mazes and spirals: every point of the region is reported
// exactly once and nothing else.
TEST(SeedFill, MatchesAPlainSearchOnRandomPictures) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const int32_t w = 1 + random() % 40, h = 1 + random() % 40;
    const int wall_percent = 10 + random() % 45;
    Grid g(w, h, 0);
    for (auto& o : g.open) o = (random() % 100) >= unsigned(wall_percent) ? 1 : 0;
    const int32_t x = random() % w, y = random() % h;
    ASSERT_EQ(g.fill(x, y), 0);
    ASSERT_EQ(g.marked, g.oracle(x, y)) << "round " << round;
    for (size_t i = 0; i < g.visits.size(); ++i)
      ASSERT_EQ(g.visits[i], g.marked[i]) << "round " << round << " point " << i;
  }
}

TEST(SeedFill, AbortAndOutOfMemoryStopWithTheRunsSoFar) {
  Grid big(64, 2000, 1);
  big.abort_after_runs = 1024;
  EXPECT_EQ(big.fill(5, 1000), -1);
  EXPECT_EQ(big.runs.size(), 1024u);

  Grid g(9, 60, 0);
  for (int32_t y = 0; y < 60; ++y)  // a comb: many spans at once
    for (int32_t x = 0; x < 9; ++x) g.open[size_t(y) * 9 + x] = (x % 2 == 0 || y == 30) ? 1 : 0;
  set_seed_fill_span_limit(4);
  EXPECT_EQ(g.fill(0, 30), -1);
  EXPECT_FALSE(g.runs.empty());
  set_seed_fill_span_limit(0);
  Grid again = g;
  again.marked.assign(again.open.size(), 0);
  again.runs.clear();
  EXPECT_EQ(again.fill(0, 30), 0);  // nothing of the stopped fill lingers
  EXPECT_EQ(again.marked, again.oracle(0, 30));
  seed_fill_abort();  // outside a fill: nothing happens
  EXPECT_EQ(Grid(3, 3, 1).fill(1, 1), 0);
}

}  // namespace
