#include "BrushEngine/models/bristle/BristleRenderers.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/merge/WetLookupTables.h"
#include "BrushEngine/paint_layer_fixture.h"
#include "rip/PackedDensity.h"

namespace {

// Each point's dirty rectangle as one thread's.
void ExpectSameRects(const std::vector<IntRect>& rects, const std::vector<IntRect>& expected) {
  ASSERT_EQ(rects.size(), expected.size());
  for (size_t k = 0; k < rects.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(rects[k].left, expected[k].left);
    EXPECT_EQ(rects[k].top, expected[k].top);
    EXPECT_EQ(rects[k].right, expected[k].right);
    EXPECT_EQ(rects[k].bottom, expected[k].bottom);
  }
}

// What a stroke of points painted at one team size: its picture and each
// point's dirty rectangle and rows, which every size must paint as one
// thread does.
struct StrokeOutcome {
  std::vector<uint32_t> picture;
  std::vector<IntRect> rects;
  std::vector<std::vector<int32_t>> rows;
};

void ExpectSameOutcome(const StrokeOutcome& got, const StrokeOutcome& expected) {
  EXPECT_EQ(got.picture, expected.picture);
  EXPECT_EQ(got.rows, expected.rows);
  ExpectSameRects(got.rects, expected.rects);
}

class BristleRenderersTest : public enginetest::PaintLayerTest {
 protected:
  void SetUp() override {
    PaintLayerTest::SetUp();
    init_bristle_paint_context(&ctx_);
    ctx_.target = layer_;
    ctx_.canvas = nullptr;
    ctx_.bounds = {0, 0, 500, 300};
  }
  IntRect Empty() { return {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}; }
  bool Paint(float x0, float y0, float x1, float y1, EnginePixel c = 0, float a = 1.0f,
             bool pickup = false, bool depth = false) {
    IntRect dirty = Empty();
    return paint_bristle_segment(&ctx_, x0, y0, a, c, x1, y1, a, c, &dirty, pickup, depth, false);
  }
  int Darkness(int16_t x, int16_t y) { return 255 - int(Pixel(x, y) & 0xFF); }
  std::vector<uint32_t> Rows(int16_t top, int16_t bottom) {
    std::vector<uint32_t> out(size_t(500) * size_t(bottom - top));
    for (int16_t y = top; y < bottom; ++y)
      GetPictureRow(Colour(), y, 0, 500, out.data() + size_t(y - top) * 500);
    return out;
  }
  // The layer made again, white, with a row of colour every `step` rows
  // from `top` down, pixel x of row y coloured (x * factor + y).
  void NewStripedLayer(int16_t top, int16_t step, uint32_t factor) {
    layer_->colour_plane.Release();
    layer_->colour_plane.Create(layer_, 500, 300, 0x00FFFFFF, kPixelARGB, 1, 0, 0);
    for (int16_t y = top; y < 300; y += step) {
      std::vector<uint32_t> row(500);
      for (size_t x = 0; x < row.size(); ++x) row[x] = uint32_t(x * factor + y) & 0xFFFFFF;
      PutPictureRow(Colour(), y, 0, 500, row.data());
    }
  }
  // A context a member of the largest team the tests use (8 or the
  // machine's), each painting the test's layer within ctx_'s bounds.
  const std::vector<bristle_paint_context*>& TeamContexts() {
    team_contexts_.assign(size_t(std::max(8, omp_get_max_threads())), bristle_paint_context{});
    team_.clear();
    for (auto& c : team_contexts_) {
      init_bristle_paint_context(&c);
      c.target = layer_;
      c.bounds = ctx_.bounds;
      team_.push_back(&c);
    }
    return team_;
  }
  bristle_paint_context ctx_;
  std::vector<bristle_paint_context> team_contexts_;
  std::vector<bristle_paint_context*> team_;
};

TEST_F(BristleRenderersTest, SegmentsAlongEitherAxisAndDegenerateOnes) {
  Paint(10.0f, 20.0f, 40.0f, 20.0f);  // horizontal: x-major
  EXPECT_GT(Darkness(25, 20), 0);
  EXPECT_EQ(Darkness(25, 23), 0);
  Paint(100.0f, 10.0f, 100.0f, 40.0f);  // vertical: y-major
  EXPECT_GT(Darkness(100, 25), 0);
  EXPECT_EQ(Darkness(103, 25), 0);
  const IntRect none = segment_box(&ctx_, 5.0f, 5.0f, 5.0f, 5.0f);
  EXPECT_LE(none.right, none.left);
  IntRect dirty = Empty();
  paint_bristle_segment(&ctx_, 60, 60, 1, 0, 60, 60, 1, 0, &dirty, false, false, false);
  EXPECT_EQ(dirty.left, INT32_MAX);
  EXPECT_EQ(Darkness(60, 60), 0);
  // A segment across a tile border paints on both sides of it.
  Paint(235.0f, 50.0f, 245.0f, 51.0f);
  EXPECT_GT(Darkness(237, 50), 0);
  EXPECT_GT(Darkness(243, 50) + Darkness(243, 51), 0);
}

TEST_F(BristleRenderersTest, ZeroOpacityPaintsNothingButIsStillPickedUp) {
  Paint(10.0f, 10.0f, 10.0f, 40.0f, 0, 0.0f);
  for (int16_t y = 8; y < 42; ++y) EXPECT_EQ(Darkness(10, y) + Darkness(11, y), 0);
  uint32_t result = 0xDEADBEEF;
  ctx_.result = &result;
  EXPECT_TRUE(Paint(10.0f, 10.0f, 10.0f, 40.0f, 0, 0.0f, true));
  EXPECT_EQ(result, 0x00FFFFFFu);
}

TEST_F(BristleRenderersTest, APickupOutsideThePictureReadsNothing) {
  uint32_t result = 0x12345678;
  ctx_.result = &result;
  EXPECT_FALSE(Paint(-50.0f, -50.0f, -20.0f, -40.0f, 0, 1.0f, true));
  EXPECT_EQ(result, 0x12345678u);
}

TEST_F(BristleRenderersTest, TheJointOfTwoSegmentsIsNoDarkerThanTheLine) {
  // One bristle moving straight down in two steps; the shared end is in the
  // middle of row 30.
  const float first[4] = {50.3f, 10.0f, 50.3f, 30.4f};
  Paint(first[0], first[1], first[2], first[3]);
  ctx_.previous_segment = first;
  Paint(50.3f, 30.4f, 50.3f, 50.0f);
  for (int16_t x : {50, 51}) {
    const int interior = Darkness(x, 40);
    EXPECT_GT(interior, 0);
    EXPECT_NEAR(Darkness(x, 30), interior, 3) << "column " << x;
    EXPECT_NEAR(Darkness(x, 20), interior, 1);
  }
}

TEST_F(BristleRenderersTest, SelectionMaskModeTwoOverAnOpaqueMaskPaintsNothing) {
  host_.dab.mask_mode = kMaskSelection;  // layer pixels have top byte 0 here
  Paint(10.0f, 10.0f, 10.0f, 40.0f);
  EXPECT_EQ(Darkness(10, 20) + Darkness(11, 20), 0);
  host_.dab.mask_mode = kMaskNone;
  Paint(10.0f, 10.0f, 10.0f, 40.0f);
  EXPECT_GT(Darkness(10, 20) + Darkness(11, 20), 0);
}

TEST_F(BristleRenderersTest, DiggingLowersTheDepthButNeverBelowZero) {
  host_.dab.depth_8_8 = 0x4000;
  const uint32_t before = DepthAt(20, 20);
  Paint(20.0f, 10.0f, 20.0f, 30.0f, 0, 1.0f, false, true);
  const uint32_t raised = DepthAt(20, 20);
  EXPECT_EQ(raised >> 16, before >> 16);  // the high half is kept
  EXPECT_GT(raised & 0xFFFF, before & 0xFFFF);
  host_.dab.z_drawing_mask = 0x8;
  Paint(20.0f, 10.0f, 20.0f, 30.0f, 0, 1.0f, false, true);
  EXPECT_LT(DepthAt(20, 20) & 0xFFFF, raised & 0xFFFF);
  for (int i = 0; i < 20; ++i) Paint(20.0f, 10.0f, 20.0f, 30.0f, 0, 1.0f, false, true);
  EXPECT_EQ(DepthAt(20, 20) & 0xFFFF, 0u);
  EXPECT_EQ(blend_bristle_pixel(5, 0x00070000, 0, true), 0x00070000u);
}

// A tile whose undo save failed is not painted, locked or not.
TEST_F(BristleRenderersTest, TilesThatCouldNotBeSavedStayUnpainted) {
  refused.insert({Colour(), 1, 0});
  const float segs[2][4] = {{230.0f, 20.0f, 230.0f, 40.0f}, {250.0f, 20.0f, 250.0f, 40.0f}};
  lock_bristle_tiles(&ctx_, segs, 2, sizeof segs[0], false);
  IntRect dirty = Empty();
  for (const auto& s : segs)
    paint_bristle_segment(&ctx_, s[0], s[1], 1.0f, 0, s[2], s[3], 1.0f, 0, &dirty, false, false,
                          true);
  unlock_bristle_tiles(&ctx_);
  EXPECT_GT(Darkness(230, 30), 0);
  EXPECT_EQ(Darkness(250, 30) + Darkness(251, 30), 0);
  Paint(260.0f, 20.0f, 260.0f, 40.0f);  // the unlocked path
  EXPECT_EQ(Darkness(260, 30) + Darkness(261, 30), 0);
  Paint(100.0f, 20.0f, 100.0f, 40.0f);
  EXPECT_GT(Darkness(100, 30), 0);
}

TEST(BristlePixelRules, LerpByteAndPixel) {
  EXPECT_EQ(lerp_byte(0, 255, 65535), 0);
  EXPECT_EQ(lerp_byte(0, 255, 0), 255);
  EXPECT_EQ(lerp_byte(200, 100, 32768), 150);
  EXPECT_EQ(lerp_pixel(0x00FF0000, 0x00000000, 255, false), 0x00FF0000u);
  EXPECT_EQ(lerp_pixel(0x00FF0000, 0x00000000, 0, false), 0u);
  EXPECT_EQ(lerp_pixel(1000, 0, 255, true), 1000u);
}

// Watercolour pigment laid by bristle and droplet writes: one stroke writes
// a pixel many times over, and the pixel must still show the brush colour
// (a red wash once piled up to black), a partial write moves part way, and
// a second colour mixes toward itself rather than darkening without end.
TEST(BristlePixelRules, PigmentMovesTowardTheBrushColourAndShowsIt) {
  const int16_t* density = wet_density_table();
  const uint8_t* absorption = wet_absorption_table();
  ASSERT_NE(density, nullptr);
  ASSERT_NE(absorption, nullptr);
  constexpr EnginePixel kRed = 0x00E61428;
  auto shown = [&](uint32_t word, int shift) {
    const int32_t d = shift == 16  ? density_red(word)
                      : shift == 8 ? density_green(word)
                                   : density_blue(word);
    return int(absorption[d]);
  };
  uint32_t word = 0;
  for (int i = 0; i < 80; ++i) word = deposit_pigment(kRed, word, 60000);
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(shown(word, shift), int((kRed >> shift) & 0xFF), 4)
        << std::hex << "word 0x" << word << " channel at bit " << shift;
  // A full write (coverage 256 x 257 exceeds 65536) lands on the colour.
  const uint32_t full = deposit_pigment(kRed, 0, 65792);
  EXPECT_EQ(density_green(full), density[0x14]);
  EXPECT_EQ(density_blue(full), density[0x28]);
  // Half a write from nothing: half the brush densities.
  const uint32_t half = deposit_pigment(kRed, 0, 0x8000);
  EXPECT_EQ(density_green(half), density[0x14] / 2);
  EXPECT_EQ(deposit_pigment(kRed, word, 0), word);
  // Blue over the red: the result lies between the two, never saturated.
  constexpr EnginePixel kBlue = 0x002040E0;
  const uint32_t mixed = deposit_pigment(kBlue, word, 0x8000);
  EXPECT_GT(density_red(mixed), density_red(word));
  EXPECT_LT(density_red(mixed), density[0x20]);
  EXPECT_LT(density_green(mixed), 1023);
}

struct PointJob {
  std::vector<float> segs;  // x0 y0 x1 y1 per bristle
  std::vector<EnginePixel> colours;
  bool locked;
  bool depth = false;
};

void PaintOne(void* user, bristle_paint_context* ctx, int32_t i, IntRect* dirty) {
  const PointJob* job = static_cast<const PointJob*>(user);
  const float* s = &job->segs[size_t(i) * 4];
  paint_bristle_segment(ctx, s[0], s[1], 0.8f, job->colours[size_t(i)], s[2], s[3], 0.6f,
                        job->colours[size_t(i)], dirty, false, job->depth, job->locked);
}

// Many crossing bristles of one point, across the corner of four tiles: the
// picture is the same whatever the number of threads, and the same as
// painting them one by one; for a point painted on the calling thread (few
// segments) and for one painted by a team, split by rows (the painting
// context locked the point's tiles and knows where its segments lie) or
// not, on the colour and on the depth plane.
// The boxes of a large point are shared out among the team before it is
// locked: every segment's row and the locked rectangle are those of one pass
// over the segments, at any team size, the slices of each thread lying in
// other parts of the picture.
TEST_F(BristleRenderersTest, ALargePointLocksTheTilesOfEverySegmentAtAnyThreadCount) {
  constexpr int kSegments = 9000;
  std::vector<float> segs;
  for (int i = 0; i < kSegments; ++i) {
    // Down the picture in segment order, each slice of the point lower.
    const float x = float(20 + (i * 7) % 460), y = float(5 + (i * 290) / kSegments);
    segs.insert(segs.end(), {x, y, x + float(i % 5) - 2.0f, y + 3.0f});
  }
  segs.insert(segs.end(), {600.0f, 10.0f, 700.0f, 10.0f});  // outside: no box
  const int count = kSegments + 1;
  std::vector<int32_t> rows(size_t(count), INT32_MIN);
  IntRect all = Empty();
  for (int i = 0; i < count; ++i) {
    const float* g = &segs[size_t(i) * 4];
    const IntRect box = segment_box(&ctx_, g[0], g[1], g[2], g[3]);
    if (box.right <= box.left) continue;
    union_int_rect(&all, box);
    rows[size_t(i)] = box.top + (box.bottom - box.top) / 2;
  }
  // A caller's preparation moves each record before its box is taken: here
  // every segment 10 columns right, so the rectangle moves with it.
  struct Moving {
    std::vector<float> segs;
    std::vector<int> calls;  // per record
  };
  auto prepare = [](void* user, const int32_t* bristles, int32_t begin, int32_t end, int32_t) {
    auto* m = static_cast<Moving*>(user);
    for (int32_t at = begin; at < end; ++at) {
      const int32_t i = bristles != nullptr ? bristles[at] : at;
      m->segs[size_t(i) * 4] += 10.0f;
      m->segs[size_t(i) * 4 + 2] += 10.0f;
      ++m->calls[size_t(i)];
    }
  };
  const int saved = omp_get_max_threads();
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    for (bool moving : {false, true}) {
      Moving m{segs, std::vector<int>(size_t(count), 0)};
      lock_bristle_tiles(&ctx_, m.segs.data(), count, 4 * sizeof(float), false,
                         moving ? +prepare : nullptr, &m);
      EXPECT_EQ(ctx_.segment_rows, rows);
      EXPECT_EQ(ctx_.lock_rect.left, all.left + (moving ? 10 : 0));
      EXPECT_EQ(ctx_.lock_rect.top, all.top);
      EXPECT_EQ(ctx_.lock_rect.right, all.right + (moving ? 10 : 0));
      EXPECT_EQ(ctx_.lock_rect.bottom, all.bottom);
      EXPECT_EQ(m.calls, std::vector<int>(size_t(count), moving ? 1 : 0));
      unlock_bristle_tiles(&ctx_);
    }
  }
  omp_set_num_threads(saved);
  EXPECT_EQ(locked_plane_sets(), 0);
}

// Spread over 80 rows the bands of a team own rows; crowded into a few (a
// flat brush dragged along them) they take even runs of segments instead:
// the same picture either way.
TEST_F(BristleRenderersTest, APointPaintsTheSameAtAnyThreadCount) {
  for (const bool crowded : {false, true}) {
    SCOPED_TRACE(crowded ? "crowded rows" : "spread rows");
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(200.0f, 280.0f), step(-3.0f, 3.0f),
        row(200.0f, 203.0f);
    PointJob job;
    job.locked = true;
    constexpr int kMost = 1500;
    for (int i = 0; i < kMost; ++i) {
      const float x = pos(rng), y = crowded ? row(rng) : pos(rng) - 20.0f;
      job.segs.insert(job.segs.end(), {x, y, x + step(rng), y + step(rng)});
      job.colours.push_back(EnginePixel(rng() & 0xFFFFFF));
    }
    host_.dab.depth_8_8 = 0x2000;
    const std::vector<bristle_paint_context*>& pointers = TeamContexts();
    struct Run {
      int threads;        // 0: one by one; negative: teams as the machine decides
      bool lock_by_team;  // the team's first context locks (and knows the rows)
    };
    const Run runs[] = {{0, false}, {1, true},  {3, true},  {8, true},
                        {3, false}, {8, false}, {-8, true}, {2, true}};
    for (bool depth : {false, true}) {
      job.depth = depth;
      for (int segments : {150, 400, kMost}) {
        std::vector<std::vector<uint32_t>> results;
        std::vector<IntRect> rects;
        for (const Run& run : runs) {
          use_bristle_teams_always_for_tests(run.threads > 0);
          const int threads = std::abs(run.threads);
          layer_->colour_plane.Release();
          layer_->colour_plane.Create(layer_, 500, 300, 0x00FFFFFF, kPixelARGB, 1, 0, 0);
          layer_->depth_plane.Release();
          layer_->depth_plane.Create(layer_, 500, 300, 0x080000, kPixelInt32, 1, 0, 0);
          IntRect dirty = Empty();
          if (threads == 0) {
            job.locked = false;
            for (int i = 0; i < segments; ++i) PaintOne(&job, &ctx_, i, &dirty);
          } else {
            job.locked = true;
            bristle_paint_context* locker = run.lock_by_team ? pointers[0] : &ctx_;
            lock_bristle_tiles(locker, job.segs.data(), segments, 4 * sizeof(float), depth);
            paint_bristles_in_parallel(pointers.data(), threads, segments, PaintOne, &job, &dirty);
            unlock_bristle_tiles(locker);
          }
          std::vector<uint32_t> rows(size_t(500) * 150);
          for (int16_t y = 150; y < 300; ++y)
            GetPictureRow(depth ? Depth() : Colour(), y, 0, 500,
                          rows.data() + size_t(y - 150) * 500);
          results.push_back(std::move(rows));
          rects.push_back(dirty);
        }
        for (size_t k = 1; k < results.size(); ++k) {
          const std::string where = std::to_string(segments) + " segments, depth " +
                                    std::to_string(depth) + ", run " + std::to_string(k);
          EXPECT_EQ(results[0], results[k]) << where;
          EXPECT_EQ(rects[0].left, rects[k].left) << where;
          EXPECT_EQ(rects[0].top, rects[k].top) << where;
          EXPECT_EQ(rects[0].right, rects[k].right) << where;
          EXPECT_EQ(rects[0].bottom, rects[k].bottom) << where;
        }
        EXPECT_GT(rects[0].right, rects[0].left);
        EXPECT_NE(results[0],
                  std::vector<uint32_t>(results[0].size(), depth ? 0x080000u : 0x00FFFFFFu));
      }
    }
    use_bristle_teams_always_for_tests(false);
    EXPECT_EQ(locked_plane_sets(), 0);
  }
}

// Bristles that pick up what lies under their path and then paint a colour
// taken from it, each segment joined to its bristle's last: painted in
// place after every bristle has read (a stripe of columns or rows each
// band) they give the picture and the dirty rectangle of the recorded
// writes applied in segment order, at any team size, for a point crowded
// into a few rows or columns (a flat brush dragged along them) and for one
// spread across the corner of four tiles.
struct ReadingPoint {
  std::vector<float> segs;      // x0 y0 x1 y1 per bristle
  std::vector<float> previous;  // the bristle's last segment, ending at x0 y0
  std::vector<EnginePixel> colours;
  // Some bristles pick up along, or paint, another segment than their
  // record's (the one the point is boxed and locked with), a few pixels off.
  bool moves = false;
  // How often each bristle was read (ReadOnly): a bristle's read moves its
  // own state on, so a team must read every bristle exactly once.
  std::vector<int32_t> reads;
  bool ReadOnceEach() {
    const bool once = std::all_of(reads.begin(), reads.end(), [](int32_t n) { return n == 1; });
    std::fill(reads.begin(), reads.end(), 0);
    return once;
  }
};

// A stroke's preparation of records begin .. end (by number, or as
// `bristles` lists them): each bristle's segment moves on from its last end
// to its new place, two floats a bristle in `to`.
void MoveSegmentsOn(ReadingPoint& point, const float* to, const int32_t* bristles, int32_t begin,
                    int32_t end) {
  for (int32_t at = begin; at < end; ++at) {
    const auto i = size_t(bristles != nullptr ? bristles[at] : at);
    float* seg = &point.segs[i * 4];
    std::copy_n(seg, 4, &point.previous[i * 4]);
    seg[0] = seg[2];
    seg[1] = seg[3];
    seg[2] = to[i * 2];
    seg[3] = to[i * 2 + 1];
  }
}

// A stroke's bristle places, two floats a bristle a point: each bristle's
// own offset (across, along) drawn once from `seed`, then `place(at, p,
// across, along, w0, w1)` sets its place at point p, w0 and w1 two fresh
// wobbles within +-`wobble`.
template <class Place>
std::vector<float> BristlePlaces(int points, int bristles, uint32_t seed, float across, float along,
                                 float wobble, Place place) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> across_of(-across, across), along_of(-along, along),
      wobble_of(-wobble, wobble);
  std::vector<float> offsets;
  for (int i = 0; i < bristles; ++i) offsets.insert(offsets.end(), {across_of(rng), along_of(rng)});
  std::vector<float> places(size_t(points) * size_t(bristles) * 2);
  for (int p = 0; p < points; ++p)
    for (int i = 0; i < bristles; ++i) {
      const float w0 = wobble_of(rng), w1 = wobble_of(rng);
      place(&places[(size_t(p) * size_t(bristles) + size_t(i)) * 2], p, offsets[size_t(i) * 2],
            offsets[size_t(i) * 2 + 1], w0, w1);
    }
  return places;
}

bristle_segment ReadingSegment(const ReadingPoint& p, bristle_paint_context* ctx, int32_t i) {
  const float* s = &p.segs[size_t(i) * 4];
  const float pick = p.moves && i % 7 == 2 ? 1.5f : 0.0f;
  const float paint = p.moves && i % 5 == 1 ? -1.25f : 0.0f;
  EnginePixel picked = 0;
  ctx->result = &picked;
  const bool found = paint_bristle_segment(ctx, s[0] + pick, s[1], 1.0f, 0, s[2] + pick, s[3], 1.0f,
                                           0, nullptr, true, false, true);
  ctx->result = nullptr;
  const EnginePixel colour =
      found ? lerp_pixel(p.colours[size_t(i)], picked, 128, false) : p.colours[size_t(i)];
  bristle_segment out{s[0],         s[1] + paint, 0.9f,   s[2],
                      s[3] + paint, 0.5f,         colour, p.colours[size_t(i)]};
  std::copy_n(&p.previous[size_t(i) * 4], 4, out.previous);
  out.has_previous = i % 3 != 0;
  out.paints = i % 17 != 5;
  return out;
}

void ReadThenPaintRecorded(void* user, bristle_paint_context* ctx, int32_t i, IntRect* dirty) {
  const auto& p = *static_cast<const ReadingPoint*>(user);
  const bristle_segment s = ReadingSegment(p, ctx, i);
  if (!s.paints) return;
  ctx->previous_segment = s.has_previous ? s.previous : nullptr;
  paint_bristle_segment(ctx, s.x0, s.y0, s.a0, s.c0, s.x1, s.y1, s.a1, s.c1, dirty, false, false,
                        true);
  ctx->previous_segment = nullptr;
}

void ReadOnly(void* user, bristle_paint_context* ctx, int32_t i, bristle_segment* out) {
  auto& p = *static_cast<ReadingPoint*>(user);
  std::atomic_ref<int32_t>(p.reads[size_t(i)]).fetch_add(1, std::memory_order_relaxed);
  *out = ReadingSegment(p, ctx, i);
}

TEST_F(BristleRenderersTest, BristlesReadFirstPaintWhatTheirRecordedWritesPaint) {
  // (kNone: every segment a point, so there is nothing to lock or split;
  // kMoved: spread, some bristles reading or painting off their records;
  // kInOrder: bristles numbered along the few rows, so that the first
  // slices lie in one tile and the last ones in the next)
  enum Shape { kFewRows, kFewColumns, kSpread, kNone, kMoved, kInOrder };
  for (const Shape shape : {kFewRows, kFewColumns, kSpread, kNone, kMoved, kInOrder}) {
    SCOPED_TRACE(shape);
    const bool spread = shape == kSpread || shape == kMoved;
    std::mt19937 rng(11);
    // Along a few rows the point is many cache lines wide: its stripes are
    // of columns.
    const bool wide = shape == kFewRows;
    std::uniform_real_distribution<float> along(wide ? 20.0f : 200.0f, wide ? 480.0f : 280.0f),
        across(wide ? 238.0f : 236.0f, wide ? 239.0f : 240.0f), step(-3.0f, 3.0f);
    ReadingPoint point;
    point.moves = shape == kMoved;
    constexpr int kSegments = 6000;
    for (int i = 0; i < kSegments; ++i) {
      const float a = shape == kInOrder ? 200.0f + 80.0f * float(i) / float(kSegments) : along(rng);
      const float b = spread ? along(rng) : across(rng);
      const float x = shape == kFewColumns ? b : a, y = shape == kFewColumns ? a : b;
      // Short segments along the point's long side (across it too when
      // spread), the last one along the other axis: half of them turn
      // the way a joint is corrected.
      const float dl = step(rng), dc = (spread ? 1.0f : 0.3f) * step(rng);
      float dx = shape == kFewColumns ? dc : dl, dy = shape == kFewColumns ? dl : dc;
      // (a spread point's still bristles, which paint nothing, amid the others)
      if (shape == kNone || (spread && i % 23 == 0)) dx = dy = 0.0f;
      point.segs.insert(point.segs.end(), {x, y, x + dx, y + dy});
      const bool xmajor = std::fabs(dx) > std::fabs(dy);
      const float px = xmajor ? 0.3f * dx : (dx >= 0 ? 2.0f : -2.0f);
      const float py = xmajor ? (dy >= 0 ? 2.0f : -2.0f) : 0.3f * dy;
      point.previous.insert(point.previous.end(), {x - px, y - py, x, y});
      point.colours.push_back(EnginePixel(rng() & 0xFFFFFF));
    }
    point.reads.assign(kSegments, 0);
    const std::vector<bristle_paint_context*>& pointers = TeamContexts();
    const int saved = omp_get_max_threads();
    std::vector<uint32_t> expected;
    std::vector<int32_t> expected_rows, expected_columns;
    IntRect expected_rect = Empty();
    // First the recorded writes on one thread, then the painting in place,
    // after the lock or with it (the boxes then worked out by the reading
    // jobs). With the lock each team size paints the point twice: the
    // second time its stripes are those the first planned, and the slices
    // whose boxes lie in the cells the calling thread's own slice locked
    // are read without waiting for the rest (in kInOrder the last slices lie
    // in the next tile, whose lock then waits for those reads).
    struct Run {
      int threads;
      bool with_lock;
    };
    for (const Run run :
         {Run{0, false}, Run{1, false}, Run{2, false}, Run{3, false}, Run{8, false}, Run{1, true},
          Run{2, true}, Run{2, true}, Run{3, true}, Run{3, true}, Run{8, true}, Run{8, true}}) {
      const int threads = run.threads;
      SCOPED_TRACE(threads);
      SCOPED_TRACE(run.with_lock);
      omp_set_num_threads(std::max(threads, 1));
      use_bristle_teams_always_for_tests(true);
      // A picture to pick up from: stripes of colour.
      NewStripedLayer(180, 7, 0x010203u);
      IntRect dirty = Empty();
      // (what the last run noted is no help: the point notes every one)
      pointers[0]->segment_rows.assign(kSegments, -7);
      pointers[0]->segment_columns.assign(kSegments, -7);
      if (run.with_lock) {
        lock_and_paint_bristles_reading_first(pointers.data(), threads, point.segs.data(),
                                              kSegments, 4 * sizeof(float), nullptr, nullptr,
                                              ReadOnly, &point, &dirty);
      } else {
        lock_bristle_tiles(pointers[0], point.segs.data(), kSegments, 4 * sizeof(float), false);
        if (threads == 0)
          paint_bristles_in_parallel(pointers.data(), 1, kSegments, ReadThenPaintRecorded, &point,
                                     &dirty);
        else
          paint_bristles_reading_first(pointers.data(), threads, kSegments, ReadOnly, &point,
                                       &dirty);
      }
      unlock_bristle_tiles(pointers[0]);
      const std::vector<uint32_t> picture = Rows(150, 300);
      if (threads == 0) {
        expected = picture;
        expected_rect = dirty;
        expected_rows = pointers[0]->segment_rows;
        expected_columns = pointers[0]->segment_columns;
        continue;
      }
      // The team's slices note the rows and columns apart: the first
      // context holds every bristle's once the point is painted, as the lock
      // notes them.
      EXPECT_EQ(pointers[0]->segment_rows, expected_rows);
      EXPECT_EQ(pointers[0]->segment_columns, expected_columns);
      EXPECT_TRUE(point.ReadOnceEach());
      EXPECT_EQ(picture, expected);
      EXPECT_EQ(dirty.left, expected_rect.left);
      EXPECT_EQ(dirty.top, expected_rect.top);
      EXPECT_EQ(dirty.right, expected_rect.right);
      EXPECT_EQ(dirty.bottom, expected_rect.bottom);
    }
    omp_set_num_threads(saved);
    use_bristle_teams_always_for_tests(false);
    EXPECT_EQ(expected_rect.right > expected_rect.left, shape != kNone);
    EXPECT_EQ(locked_plane_sets(), 0);
  }
}

// A slice read before the lock of the whole point takes the tiles that lock
// would give it: here the calling thread's slice locks the left tile, the
// last slices lie in the right one (the lock is made again), and the slice
// between ends a pixel short of the right tile, where one of its bristles
// picks up a pixel and a half off its record. The second point of each team
// size, its stripes planned by the first, reads on the early lock.
TEST_F(BristleRenderersTest, ASliceReadOnTheEarlyLockSeesWhatTheWholeLockGives) {
  constexpr int kSegments = 64, kSlice = kSegments / 8;
  ReadingPoint point;
  point.moves = true;
  for (int i = 0; i < kSegments; ++i) {
    const int slice = i / kSlice, k = i % kSlice;
    // (slice 3 ends by 238.9: its boxes stop short of the right tile at 240,
    // and bristle 30 picks up along 235.9 .. 240.4)
    const float x0 = slice < 3 ? 200.0f + float(k) : slice == 3 ? 234.0f : 250.0f + float(k);
    const float x1 = slice == 3 ? 238.9f : x0 + 2.5f;
    const float y = 236.3f + 0.1f * float(k);
    point.segs.insert(point.segs.end(), {x0, y, x1, y});
    point.previous.insert(point.previous.end(), {x0 - 2.0f, y - 0.5f, x0, y});
    point.colours.push_back(EnginePixel(0x203040u * uint32_t(i + 1)) & 0xFFFFFF);
  }
  point.reads.assign(kSegments, 0);
  const std::vector<bristle_paint_context*>& pointers = TeamContexts();
  const int saved = omp_get_max_threads();
  std::vector<uint32_t> expected;
  for (const int threads : {0, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(std::max(threads, 1));
    use_bristle_teams_always_for_tests(true);
    for (int repeat = 0; repeat < (threads == 0 ? 1 : 2); ++repeat) {
      SCOPED_TRACE(repeat);
      NewStripedLayer(180, 1, 0x050301u);
      IntRect dirty = Empty();
      if (threads == 0) {
        lock_bristle_tiles(pointers[0], point.segs.data(), kSegments, 4 * sizeof(float), false);
        paint_bristles_in_parallel(pointers.data(), 1, kSegments, ReadThenPaintRecorded, &point,
                                   &dirty);
      } else {
        lock_and_paint_bristles_reading_first(pointers.data(), threads, point.segs.data(),
                                              kSegments, 4 * sizeof(float), nullptr, nullptr,
                                              ReadOnly, &point, &dirty);
        EXPECT_TRUE(point.ReadOnceEach());
      }
      unlock_bristle_tiles(pointers[0]);
      const std::vector<uint32_t> picture = Rows(230, 245);
      if (threads == 0)
        expected = picture;
      else
        EXPECT_EQ(picture, expected);
    }
  }
  omp_set_num_threads(saved);
  use_bristle_teams_always_for_tests(false);
  EXPECT_EQ(locked_plane_sets(), 0);
}

// A flat brush's stroke: bristles numbered all over the point's box, each
// point moving every bristle a few rows off its place beside the others,
// so that a team deals them to other reading jobs (by where the last point
// painted them) from point to point. The records are moved by the
// preparation, which the team runs on the members it deals them to. Each
// point paints, notes and reads what one thread does.
TEST_F(BristleRenderersTest, BristlesDealtByPlacePaintWhatOneThreadPaints) {
  constexpr int kBristles = 191, kPoints = 12;
  const std::vector<float> places =
      BristlePlaces(kPoints, kBristles, 31, 7.0f, 12.0f, 2.5f,
                    [](float* at, int p, float across, float along, float w0, float w1) {
                      at[0] = 205.0f + 1.5f * float(p) + across + 0.3f * w0;
                      at[1] = 232.0f + 0.8f * float(p) + along + w1;
                    });
  struct Stroke {
    ReadingPoint point;
    const float* to = nullptr;  // this point's places
    std::vector<int32_t> prepared;
  };
  // Each record's segment runs from its last end to its new place.
  auto prepare = [](void* user, const int32_t* bristles, int32_t begin, int32_t end, int32_t) {
    auto& s = *static_cast<Stroke*>(user);
    MoveSegmentsOn(s.point, s.to, bristles, begin, end);
    for (int32_t at = begin; at < end; ++at)
      std::atomic_ref<int32_t>(s.prepared[size_t(bristles != nullptr ? bristles[at] : at)])
          .fetch_add(1, std::memory_order_relaxed);
  };
  const std::vector<bristle_paint_context*>& pointers = TeamContexts();
  const int saved = omp_get_max_threads();
  StrokeOutcome expected;
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    use_bristle_teams_always_for_tests(true);
    NewStripedLayer(200, 3, 0x030102u);
    Stroke stroke;
    std::mt19937 colours(7);
    for (int i = 0; i < kBristles; ++i) {
      const float x = places[size_t(i) * 2] - 1.0f, y = places[size_t(i) * 2 + 1];
      stroke.point.segs.insert(stroke.point.segs.end(), {x - 1.0f, y, x, y});
      stroke.point.previous.insert(stroke.point.previous.end(), {x - 2.0f, y, x - 1.0f, y});
      stroke.point.colours.push_back(EnginePixel(colours() & 0xFFFFFF));
    }
    stroke.point.reads.assign(kBristles, 0);
    StrokeOutcome got;
    for (int p = 0; p < kPoints; ++p) {
      SCOPED_TRACE(p);
      stroke.to = &places[size_t(p) * kBristles * 2];
      stroke.prepared.assign(kBristles, 0);
      IntRect dirty = Empty();
      paint_bristle_point_behind(pointers.data(), threads, stroke.point.segs.data(), kBristles,
                                 4 * sizeof(float), +prepare, &stroke, ReadOnly, &stroke.point,
                                 &dirty);
      got.rects.push_back(dirty);
      got.rows.push_back(pointers[0]->segment_rows);
      finish_painting_behind();
      EXPECT_TRUE(stroke.point.ReadOnceEach());
      EXPECT_EQ(stroke.prepared, std::vector<int32_t>(kBristles, 1));
    }
    EXPECT_EQ(locked_plane_sets(), 0);
    got.picture = Rows(200, 270);
    if (threads == 1)
      expected = got;
    else
      ExpectSameOutcome(got, expected);
  }
  omp_set_num_threads(saved);
  use_bristle_teams_always_for_tests(false);
}

// A flat brush's stroke painted behind itself: each point is posted while
// the last one's stripes still paint, its records moved and boxed by the
// helpers done with theirs, and its bristles pick up across the rows those
// stripes paint (every bristle moves six rows a point, over a box of 40
// rows, so that its reading job reads rows another member painted). The
// bristles of the box's middle rows sweep 70 pixels sideways at every
// point, so the stripes there end well after the others. Its reads must
// wait for every stripe they read (the point's lock waits for the last
// point's end): the picture, each point's dirty rectangle and rows, and the
// tiles saved for undo are one thread's, at any team size.
TEST_F(BristleRenderersTest, PointsPostedBehindTheLastPaintWhatOneThreadPaints) {
  constexpr int kBristles = 3000, kPoints = 10;
  const std::vector<float> places = BristlePlaces(
      kPoints, kBristles, 41, 9.0f, 20.0f, 1.5f,
      [](float* at, int p, float across, float down, float w0, float w1) {
        const float sweep = std::fabs(down) < 4.0f ? (p % 2 == 0 ? 35.0f : -35.0f) : 0.0f;
        at[0] = 225.0f + 0.7f * float(p) + across + sweep + 0.3f * w0;
        at[1] = 215.0f + 6.0f * float(p) + down + w1;
      });
  struct Stroke {
    ReadingPoint point;
    const float* to = nullptr;
  };
  auto prepare = [](void* user, const int32_t* bristles, int32_t begin, int32_t end, int32_t) {
    auto& s = *static_cast<Stroke*>(user);
    MoveSegmentsOn(s.point, s.to, bristles, begin, end);
  };
  const std::vector<bristle_paint_context*>& pointers = TeamContexts();
  const int saved = omp_get_max_threads();
  // (the tiles of the layer's colour plane, made again for each size)
  using Saved = std::set<std::tuple<int16_t, int16_t, bool>>;
  StrokeOutcome expected;
  Saved expected_saves;
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    use_bristle_teams_always_for_tests(true);
    NewStripedLayer(180, 2, 0x030102u);
    saves.clear();
    Stroke stroke;
    std::mt19937 colours(9);
    for (int i = 0; i < kBristles; ++i) {
      const float x = places[size_t(i) * 2], y = places[size_t(i) * 2 + 1] - 2.0f;
      stroke.point.segs.insert(stroke.point.segs.end(), {x, y - 1.0f, x, y});
      stroke.point.previous.insert(stroke.point.previous.end(), {x, y - 2.0f, x, y - 1.0f});
      stroke.point.colours.push_back(EnginePixel(colours() & 0xFFFFFF));
    }
    stroke.point.reads.assign(kBristles, 0);
    StrokeOutcome got;
    const int64_t behind_before = bristle_points_posted_behind_last();
    for (int p = 0; p < kPoints; ++p) {
      SCOPED_TRACE(p);
      stroke.to = &places[size_t(p) * kBristles * 2];
      IntRect dirty = Empty();
      paint_bristle_point_behind(pointers.data(), threads, stroke.point.segs.data(), kBristles,
                                 4 * sizeof(float), +prepare, &stroke, ReadOnly, &stroke.point,
                                 &dirty);
      got.rects.push_back(dirty);
      got.rows.push_back(pointers[0]->segment_rows);
    }
    finish_painting_behind();
    EXPECT_EQ(locked_plane_sets(), 0);
    Saved saved;
    for (const enginetest::SaveCall& c : saves) saved.insert({c.column, c.row, c.save});
    got.picture = Rows(180, 300);
    if (threads == 1) {
      expected = got;
      expected_saves = saved;
      continue;
    }
    // (every point after the first was posted behind the last)
    EXPECT_EQ(bristle_points_posted_behind_last() - behind_before, kPoints - 1);
    ExpectSameOutcome(got, expected);
    EXPECT_EQ(saved, expected_saves);
  }
  omp_set_num_threads(saved);
  use_bristle_teams_always_for_tests(false);
}

// A stroke of points left painting behind their return, each point's
// bristles picking up just off where the last one painted: the pictures
// and dirty rectangles are those of points painted at once on one
// thread, at any team size; a reader finishing what is kept
// (finish_painting_behind) finds the last point painted and its tiles
// let go.
TEST_F(BristleRenderersTest, PointsLeftPaintingBehindPaintWhatPointsPaintedAtOncePaint) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> place(190.0f, 290.0f), step(-3.0f, 3.0f);
  constexpr int kSegments = 3000, kPoints = 4;
  std::vector<ReadingPoint> points(kPoints);
  for (int i = 0; i < kSegments; ++i) {
    float x = place(rng), y = place(rng);
    const EnginePixel colour = EnginePixel(rng() & 0xFFFFFF);
    for (ReadingPoint& point : points) {
      const float dx = step(rng), dy = step(rng);
      point.segs.insert(point.segs.end(), {x, y, x + dx, y + dy});
      point.previous.insert(point.previous.end(), {x - dy, y + dx, x, y});
      point.colours.push_back(colour ^ (rng() & 0x0F0F0F));
      // (the next point's segment starts by this one's end)
      x += dx + 0.5f;
      y += dy - 0.5f;
    }
  }
  for (ReadingPoint& point : points) point.reads.assign(kSegments, 0);
  const std::vector<bristle_paint_context*>& pointers = TeamContexts();
  const int saved = omp_get_max_threads();
  std::vector<uint32_t> expected;
  std::vector<IntRect> expected_rects;
  for (const int threads : {0, 1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(std::max(threads, 1));
    use_bristle_teams_always_for_tests(true);
    NewStripedLayer(150, 5, 0x030201u);
    std::vector<IntRect> rects;
    int left = 0;
    for (ReadingPoint& point : points) {
      IntRect dirty = Empty();
      if (threads == 0) {
        lock_and_paint_bristles_reading_first(pointers.data(), 1, point.segs.data(), kSegments,
                                              4 * sizeof(float), nullptr, nullptr, ReadOnly, &point,
                                              &dirty);
        unlock_bristle_tiles(pointers[0]);
      } else {
        paint_bristle_point_behind(pointers.data(), threads, point.segs.data(), kSegments,
                                   4 * sizeof(float), nullptr, nullptr, ReadOnly, &point, &dirty);
        left += bristles_painting_behind() ? 1 : 0;
      }
      rects.push_back(dirty);
    }
    finish_painting_behind();
    for (ReadingPoint& point : points) EXPECT_TRUE(point.ReadOnceEach());
    EXPECT_FALSE(bristles_painting_behind());
    EXPECT_EQ(locked_plane_sets(), 0);
    const std::vector<uint32_t> picture = Rows(150, 300);
    if (threads == 0) {
      expected = picture;
      expected_rects = rects;
      continue;
    }
    // (a team's points are left painting behind)
    if (threads > 1) {
      EXPECT_EQ(left, kPoints);
    }
    EXPECT_EQ(picture, expected);
    ExpectSameRects(rects, expected_rects);
  }
  omp_set_num_threads(saved);
  use_bristle_teams_always_for_tests(false);
}

}  // namespace
