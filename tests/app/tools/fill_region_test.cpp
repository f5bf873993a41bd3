#include "app/tools/FillRegion.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "app/services/Progress.h"
#include "app/services/ServiceSeams.h"
#include "platform/os/clock.h"

namespace {

using namespace Quarn::Brushwerk::Tools;

// A synthetic picture of 32-bit pixels (top byte, then red, green, blue).
struct Picture {
  int32_t w, h;
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> channel;
  Picture(int32_t width, int32_t height, uint32_t fill)
      : w(width),
        h(height),
        pixels(size_t(width) * height, fill),
        channel(size_t(width) * height, 0) {}
  uint32_t& at(int32_t x, int32_t y) { return pixels[size_t(y) * w + x]; }
  FillTarget target(bool transparent_seed = false, bool channel_target = false) {
    FillTarget t;
    t.width = w;
    t.height = h;
    t.context = this;
    t.transparent_seed = transparent_seed;
    t.channel_target = channel_target;
    t.read_colour = [](void* c, int32_t x, int32_t y) {
      auto* p = static_cast<Picture*>(c);
      return p->pixels[size_t(y) * p->w + x];
    };
    t.read_channel = [](void* c, int32_t x, int32_t y) {
      auto* p = static_cast<Picture*>(c);
      return p->channel[size_t(y) * p->w + x];
    };
    return t;
  }
};

// The 4-connected pixels accepted by `in`, within `limit`, by a plain search.
template <typename In>
std::vector<uint8_t> oracle(const Picture& p, int32_t x, int32_t y, const FillRect& limit, In in) {
  std::vector<uint8_t> out(size_t(p.w) * p.h, 0);
  auto ok = [&](int32_t px, int32_t py) {
    return px >= limit.left && px < limit.right && py >= limit.top && py < limit.bottom &&
           !out[size_t(py) * p.w + px] && in(px, py);
  };
  if (!ok(x, y)) return out;
  std::deque<std::pair<int32_t, int32_t>> q{{x, y}};
  out[size_t(y) * p.w + x] = 1;
  while (!q.empty()) {
    auto [px, py] = q.front();
    q.pop_front();
    const int32_t dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
    for (int d = 0; d < 4; ++d)
      if (ok(px + dx[d], py + dy[d])) {
        out[size_t(py + dy[d]) * p.w + px + dx[d]] = 1;
        q.push_back({px + dx[d], py + dy[d]});
      }
  }
  return out;
}

std::vector<uint8_t> marks(const FillRegion& r, const Picture& p) {
  std::vector<uint8_t> out(size_t(p.w) * p.h, 0);
  for (int32_t y = 0; y < p.h; ++y)
    for (int32_t x = 0; x < p.w; ++x) out[size_t(y) * p.w + x] = r.marked(x, y) ? 1 : 0;
  return out;
}

TEST(FillRegion, BothSearchesFindExactlyTheConnectedMatchingPixels) {
  std::mt19937 random(11);
  for (int round = 0; round < 60; ++round) {
    Picture p(64, 64, 0);
    for (auto& px : p.pixels) px = (random() % 3 == 0) ? 0x00FF0000u : 0x00000000u + random() % 8;
    const int32_t x = random() % 64, y = random() % 64;
    FillMatch m;
    m.kind = round % 2 ? FillMatchKind::kExact : FillMatchKind::kDistance;
    m.limit = round % 2 ? 0 : 3;
    m.limit_rect = {int32_t(random() % 8), int32_t(random() % 8), 64 - int32_t(random() % 8),
                    64 - int32_t(random() % 8)};
    const uint32_t seed = p.at(x, y) & 0xFFFFFF;
    const auto expected = oracle(p, x, y, m.limit_rect, [&](int32_t px, int32_t py) {
      const uint32_t c = p.at(px, py);
      return m.kind == FillMatchKind::kExact ? (c & 0xFFFFFF) == seed
                                             : colour_distance(c, seed) <= m.limit;
    });
    FillRegion a, b;
    ASSERT_TRUE(a.allocate(p.target()));
    ASSERT_TRUE(b.allocate(p.target()));
    a.search_by_colour(x, y, m);
    b.span_fill(x, y, m);
    EXPECT_EQ(marks(a, p), expected) << "round " << round;
    EXPECT_EQ(marks(b, p), expected) << "round " << round;
  }
}

TEST(FillRegion, TransparentSeedsTreatAllNonOpaquePixelsAlike) {
  Picture p(64, 64, 0xFF123456u);                              // transparent, any colour
  for (int32_t y = 0; y < 64; ++y) p.at(30, y) = 0x00777777u;  // an opaque wall
  p.at(5, 5) = 0x40ABCDEFu;                                    // partly transparent
  FillMatch m;
  m.kind = FillMatchKind::kDistance;
  m.limit_rect = {0, 0, 64, 64};
  for (int32_t limit : {127, 128}) {
    m.limit = limit;
    FillRegion r;
    ASSERT_TRUE(r.allocate(p.target(true)));
    r.span_fill(2, 2, m);
    EXPECT_TRUE(r.marked(5, 5));
    EXPECT_EQ(r.marked(30, 10), limit >= 128) << limit;
    EXPECT_EQ(r.marked(40, 10), limit >= 128) << limit;
  }
}

TEST(FillRegion, AScriptLimitBeyondTheTargetIsHeldToIt) {
  Picture p(20, 10, 0);
  FillMatch m;
  m.limit_rect = {-32767, -32767, 32767, 32767};
  FillRegion a, b;
  ASSERT_TRUE(a.allocate(p.target()));
  ASSERT_TRUE(b.allocate(p.target()));
  a.span_fill(3, 3, m);
  b.search_by_colour(3, 3, m);
  EXPECT_EQ(a.bounds(), (FillRect{0, 0, 10, 20}));
  EXPECT_EQ(b.bounds(), (FillRect{0, 0, 10, 20}));
}

TEST(FillRegion, ASeedFailingItsOwnTestStillFillsToItsLeft) {
  Picture p(16, 4, 0);
  for (int32_t x = 0; x < 6; ++x)
    for (int32_t y = 0; y < 4; ++y) p.at(x, y) = 0xFF000000u;  // top byte above the threshold
  FillMatch m;
  m.kind = FillMatchKind::kThreshold;
  m.threshold = 0x80;
  m.limit_rect = {0, 0, 4, 16};
  FillRegion r;
  ASSERT_TRUE(r.allocate(p.target()));
  r.span_fill(6, 1, m);  // the seed's own top byte is 0
  EXPECT_FALSE(r.marked(6, 1));
  EXPECT_TRUE(r.marked(0, 3));
  EXPECT_TRUE(r.marked(5, 0));
  EXPECT_FALSE(r.marked(7, 1));
  // A seed with nothing of its row in the region marks nothing.
  FillRegion none;
  ASSERT_TRUE(none.allocate(p.target()));
  none.span_fill(10, 1, m);
  EXPECT_EQ(marks(none, p), std::vector<uint8_t>(64, 0));
}

TEST(FillRegion, DilationStaysInTheLimitAndKeepsTopOne) {
  Picture p(32, 32, 0x00FFFFFFu);
  for (int32_t y = 1; y < 6; ++y)
    for (int32_t x = 10; x < 14; ++x) p.at(x, y) = 0;
  FillMatch m;
  m.limit_rect = {0, 0, 32, 13};  // columns 0-12
  FillRegion r;
  ASSERT_TRUE(r.allocate(p.target()));
  r.span_fill(11, 3, m);
  ASSERT_EQ(r.bounds(), (FillRect{1, 10, 6, 13}));
  r.dilate(m.limit_rect);
  EXPECT_EQ(r.bounds(), (FillRect{1, 8, 8, 15}));  // top 1 stays
  EXPECT_TRUE(r.marked(11, 0));
  EXPECT_TRUE(r.marked(9, 3));
  EXPECT_TRUE(r.marked(12, 6));
  EXPECT_FALSE(r.marked(13, 3));  // beyond the limit's columns
  EXPECT_FALSE(r.marked(9, 0));   // no diagonal growth
}

TEST(FillRegion, SpanBlocksDroppedOrCancelKeepWhatWasMarked) {
  Picture p(256, 256, 0);
  for (int32_t y = 1; y < 256; y += 2)  // a comb of columns joined by one row
    for (int32_t x = 1; x < 256; x += 2) p.at(x, y) = 0x00FFFFFFu;
  FillMatch m;
  m.limit_rect = {0, 0, 256, 256};
  FillRegion r;
  ASSERT_TRUE(r.allocate(p.target()));
  r.set_span_block_limit(1);
  r.span_fill(0, 0, m);
  EXPECT_TRUE(r.marked(0, 0));
  EXPECT_GE(r.greatest_span_depth(), 1u);

  bw::seams::install(ServicesShellServices{[] { return true; }});  // the user cancels
  FillRegion c;
  ASSERT_TRUE(c.allocate(p.target()));
  EXPECT_EQ(c.search_by_colour(0, 0, m), -1);
  EXPECT_TRUE(c.marked(0, 0));
  bw::seams::install(ServicesShellServices{});
}

TEST(FillRegion, MatchHelpers) {
  EXPECT_EQ(colour_luminance(0xFF0000), 77);
  EXPECT_EQ(colour_distance(0x000000, 0x808080), 128);
  EXPECT_EQ(transparency_map_entry(0), 0x808080u);
  EXPECT_EQ(transparency_map_entry(255), 0u);
  EXPECT_EQ(transparency_map_entry(1), 254u << 24);
  EXPECT_EQ(transparency_distance(0x10000000, 0xF0FFFFFF), 0xE0);
}

// The table the map is read from, built in groups of four, and built again
// the same after it is marked dirty.
TEST(FillRegion, TheTransparencyTableHoldsTheMapAfterEveryRebuild) {
  for (int pass = 0; pass < 2; ++pass) {
    const uint32_t* table = transparency_map_table();
    EXPECT_EQ(table[0], 0x808080u) << pass;
    for (uint32_t t = 1; t < 256; ++t) ASSERT_EQ(table[t], (255 - t) << 24) << t;
    mark_transparency_map_dirty();
  }
}

}  // namespace

namespace {

struct Sink {
  std::vector<uint32_t> colour;
  std::vector<uint8_t> channel;
  int32_t w;
};

FillRowWriter writer_to(Sink* sink) {
  FillRowWriter w;
  w.context = sink;
  w.source_row = [](void*, int32_t, int32_t, int32_t n, uint32_t* out) {
    for (int32_t i = 0; i < n; ++i) out[i] = 0xAAFF0000u;  // red, whatever its top byte
  };
  w.write_colour = [](void* c, int32_t x, int32_t y, int32_t n, const uint32_t* px) {
    auto* s = static_cast<Sink*>(c);
    for (int32_t i = 0; i < n; ++i) {
      uint32_t& d = s->colour[size_t(y) * s->w + x + i];
      d = (d & 0xFF000000u) | (px[i] & 0xFFFFFF);
    }
  };
  w.write_pixels = [](void* c, int32_t x, int32_t y, int32_t n, const uint32_t* px) {
    auto* s = static_cast<Sink*>(c);
    for (int32_t i = 0; i < n; ++i) s->colour[size_t(y) * s->w + x + i] = px[i];
  };
  w.write_channel = [](void* c, int32_t x, int32_t y, int32_t n, const uint8_t* b) {
    auto* s = static_cast<Sink*>(c);
    for (int32_t i = 0; i < n; ++i) s->channel[size_t(y) * s->w + x + i] = b[i];
  };
  return w;
}

TEST(FillRegion, TheHardPassWritesExactlyTheRegion) {
  Picture p(64, 64, 0x00FFFFFFu);
  for (int32_t y = 0; y < 64; ++y) p.at(20, y) = 0x11000000u;  // a wall
  FillMatch m;
  m.limit_rect = {0, 0, 64, 64};
  FillRegion r;
  ASSERT_TRUE(r.allocate(p.target()));
  r.span_fill(5, 5, m);
  Sink sink{p.pixels, std::vector<uint8_t>(64 * 64, 0), 64};
  ASSERT_TRUE(r.fill_hard(writer_to(&sink)));
  EXPECT_EQ(sink.colour[5 * 64 + 19], 0x00FF0000u);  // colour written, top byte kept
  EXPECT_EQ(sink.colour[5 * 64 + 20], 0x11000000u);
  EXPECT_EQ(sink.colour[5 * 64 + 21], 0x00FFFFFFu);

  // A channel target takes the source's luminance.
  Picture c(8, 8, 0);
  FillRegion cr;
  ASSERT_TRUE(cr.allocate(c.target(false, true)));
  cr.span_fill(0, 0, m);
  Sink channel{c.pixels, std::vector<uint8_t>(64, 0), 8};
  ASSERT_TRUE(cr.fill_hard(writer_to(&channel)));
  EXPECT_EQ(channel.channel, std::vector<uint8_t>(64, 77));
}

}  // namespace

namespace {

TEST(FillRegion, TheSoftPassFadesOverTheFeatherAndTheEdge) {
  // A row of greys 0, 10, 20 ... from the seed; tolerance 20, feather 20.
  Picture p(16, 3, 0x00FFFFFFu);
  for (int32_t x = 0; x < 8; ++x) p.at(x, 1) = 0x00010101u * uint32_t(10 * x);
  FillMatch m;
  m.kind = FillMatchKind::kDistance;
  m.limit = 40;
  m.limit_rect = {0, 0, 3, 16};
  FillRegion r;
  ASSERT_TRUE(r.allocate(p.target()));
  r.span_fill(0, 1, m);
  ASSERT_EQ(r.bounds(), (FillRect{1, 0, 2, 5}));
  Sink sink{p.pixels, {}, 16};
  ASSERT_TRUE(r.fill_soft(writer_to(&sink), 20, 20, false));
  const auto red_of = [&](int32_t x) { return (sink.colour[16 + x] >> 16) & 0xFF; };
  EXPECT_EQ(red_of(0), 255u);  // d 0: the source
  EXPECT_EQ(red_of(2), 255u);  // d 20: still within the tolerance
  // d 30: c = 256 - 10 * 256 / 20 = 128: (255 * 128 + 30 * 128) >> 8
  EXPECT_EQ(red_of(3), (255u * 128 + 30 * 128) >> 8);
  EXPECT_EQ(red_of(4), 40u);  // d 40: c = 0, untouched
  EXPECT_EQ(sink.colour[16 + 3] & 0x00FFFF, ((30u * 128) >> 8) * 0x101);

  // With antialias every pixel of this one-row region is an edge pixel:
  // c = 256 - (d - 20) * 256 / 236, so d 0 and 20 give the source.
  Sink edge{p.pixels, {}, 16};
  ASSERT_TRUE(r.fill_soft(writer_to(&edge), 20, 20, true));
  EXPECT_EQ((edge.colour[16 + 2] >> 16) & 0xFF, 255u);
  EXPECT_LT((edge.colour[16 + 4] >> 16) & 0xFF, 255u);
  // Tolerance 255 divides by 1 and never faults.
  EXPECT_TRUE(r.fill_soft(writer_to(&edge), 255, 0, true));
}

}  // namespace

namespace {

TEST(FillRegion, TheThresholdPassScalesTheSourceByTheMaskByte) {
  Picture p(4, 1, 0);
  p.at(0, 0) = 0xFF000000u;
  p.at(1, 0) = 0x80000000u;
  p.at(2, 0) = 0x81000000u;
  FillMatch m;
  m.kind = FillMatchKind::kThreshold;
  m.threshold = 0x7F;
  m.limit_rect = {0, 0, 1, 4};
  FillRegion r;
  ASSERT_TRUE(r.allocate(p.target()));
  r.span_fill(0, 0, m);
  Sink sink{p.pixels, {}, 4};
  ASSERT_TRUE(r.fill_by_threshold(writer_to(&sink), true));
  EXPECT_EQ(sink.colour[0], 0x00FF0000u);
  EXPECT_EQ(sink.colour[1], uint32_t((255 * (0x80 * 257)) >> 16) << 16);
  EXPECT_EQ(sink.colour[3], 0u);  // not in the region
}

}  // namespace

namespace {

// The colour selection marks by the colour-range test alone (no
// connectivity) and writes the selection lookup of each marked pixel.
TEST(FillRegion, ColourSelectionMarksByRangeAndWritesTheLookup) {
  Picture p(16, 8, 0x00000000u);
  p.at(1, 1) = 0x00FF0000u;
  p.at(14, 6) = 0x00FE0000u;  // not connected to the first
  p.at(3, 3) = 0x000000FFu;
  FillTarget t = p.target();
  t.colour_in_range = [](void*, uint32_t px) { return ((px >> 16) & 0xFF) >= 0xF0; };
  FillRegion r;
  ASSERT_TRUE(r.allocate(t));
  r.mark_by_colour_range({0, 0, 8, 100});  // held to the picture
  EXPECT_TRUE(r.marked(1, 1));
  EXPECT_TRUE(r.marked(14, 6));
  EXPECT_FALSE(r.marked(3, 3));
  EXPECT_EQ(r.bounds(), (FillRect{1, 1, 7, 15}));

  static std::vector<std::pair<int32_t, uint8_t>> written;
  written.clear();
  FillSelectionWriter w;
  w.selection_value = [](void*, uint32_t px) { return uint8_t(255 - ((px >> 16) & 0xFF)); };
  w.write_mask = [](void*, int32_t x, int32_t y, int32_t n, const uint8_t* bytes) {
    for (int32_t i = 0; i < n; ++i) written.push_back({y * 16 + x + i, bytes[i]});
  };
  ASSERT_TRUE(r.apply_to_selection(w));
  EXPECT_EQ(written, (std::vector<std::pair<int32_t, uint8_t>>{{17, 0}, {110, 1}}));
  EXPECT_FALSE(r.apply_to_selection(FillSelectionWriter{}));
}

// A search still running two seconds (120 ticks) after it began shows its
// progress once, and takes it down at its end.
TEST(FillRegion, ALongSearchShowsProgressOnce) {
  bw::platform::SetVirtualTickCount(1000);
  // Each cancel check finds 100 ticks gone by.
  bw::seams::install(ServicesShellServices{[] {
    bw::platform::SetVirtualTickCount(bw::platform::TickCount() + 100);
    return false;
  }});
  Picture p(64, 64, 0);  // 4096 pixels: a cancel check every 1024
  FillMatch m;
  m.limit_rect = {0, 0, 64, 64};
  FillRegion r;
  ASSERT_TRUE(r.allocate(p.target()));
  uint32_t begun = progress_begin_count();
  EXPECT_GE(r.search_by_colour(0, 0, m), 0);
  EXPECT_EQ(progress_begin_count(), begun + 1);
  EXPECT_EQ(progress_depth(), 0);  // ended
  begun = progress_begin_count();
  FillRegion quick;
  ASSERT_TRUE(quick.allocate(p.target()));
  quick.span_fill(0, 0, m);  // under 4096 pops: no check at all
  EXPECT_EQ(progress_begin_count(), begun);
  bw::seams::install(ServicesShellServices{});
  bw::platform::ClearVirtualTickCount();
}

}  // namespace
