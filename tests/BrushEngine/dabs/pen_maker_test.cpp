#include "BrushEngine/dabs/PenMaker.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "BrushEngine/engine_host_fixture.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/memory.h"
#include "platform/os/seams.h"
#include "rip/Tiles.h"

namespace {

using enginetest::FakeHost;

PenShape Round(float radius) {
  PenShape s;
  s.radius = radius;
  return s;
}

std::unique_ptr<PenTable> Build(const PenShape& shape, int threads = 0,
                                const CapturedDab& dab = {}) {
  PenBuildOptions options;
  options.thread_limit = threads;
  std::unique_ptr<PenTable> table;
  EXPECT_EQ(build_pen_table(shape, dab, static_bristle_pattern(), options, &table), kPenBuilt);
  return table;
}

// Every byte of a table: counts, extents, each pen's record and its images.
std::vector<uint8_t> Bytes(const PenTable& t) {
  std::vector<uint8_t> out;
  auto put = [&out](const void* p, size_t n) {
    out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  };
  put(&t.pen_height, 2);
  put(&t.pen_width, 2);
  put(&t.bounds, sizeof(t.bounds));
  for (int i = 0; i < t.pen_count; ++i) {
    const pen_record* p = t.pens[i];
    put(&p->radius, 4);
    put(p->forward, 16);
    put(&p->phase_count, 2);
    for (int ph = 0; ph < p->phase_count * p->phase_count; ++ph) {
      const pen_image* img = p->phases[ph];
      put(img, sizeof(pen_image) + size_t(img->rows) * size_t(img->columns));
    }
  }
  return out;
}

uint8_t At(const pen_image* img, int row_from_centre, int col_from_centre) {
  return img->Coverage()[size_t(img->origin_row + row_from_centre) * size_t(img->columns) +
                         size_t(img->origin_column + col_from_centre)];
}

class PenMakerTest : public ::testing::Test {
 protected:
  void SetUp() override { enginetest::ResetEngine(); }
  void TearDown() override { enginetest::ResetEngine(); }
};

TEST_F(PenMakerTest, OneSizeAngleAndSqueezeGiveOnePen) {
  auto t = Build(Round(4.0f));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->pen_count, 1);
  EXPECT_EQ(t->pens[0]->phase_count, 4);  // 2 <= R < 10
  const pen_image* img = t->pens[0]->phases[0];
  EXPECT_EQ(img->rows, 12);  // 2 x 4 + 4
  EXPECT_EQ(img->columns, 12);
  EXPECT_EQ(img->origin_row, 6);
  EXPECT_EQ(img->origin_column, 6);
  EXPECT_EQ(At(img, 0, 0), 255);  // the Cusp profile is full at the centre
  EXPECT_EQ(At(img, 0, 5), 0);    // and empty beyond the radius
  EXPECT_EQ(t->pen_height, 12);
  EXPECT_EQ(t->bounds.top, -6);
  EXPECT_EQ(t->bounds.right, 6);
}

TEST_F(PenMakerTest, PhaseCountFollowsTheRadius) {
  struct Case {
    float radius;
    int phases;
  } cases[] = {{1.9f, 8}, {2.0f, 4}, {9.5f, 4}, {10.0f, 2}, {29.0f, 2}, {30.0f, 1}};
  for (const Case& c : cases) {
    auto t = Build(Round(c.radius));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pens[0]->phase_count, c.phases) << c.radius;
  }
}

TEST_F(PenMakerTest, AngleStepsNeverFinerThanTwoDegrees) {
  PenShape s = Round(20.0f);
  s.delta_angle = float(std::numbers::pi);
  s.min_angle = 0.001f;
  PenSteps st = compute_pen_steps(s);
  EXPECT_EQ(st.angle_count, 91);
  EXPECT_EQ(st.Angle(0), 0);
  EXPECT_NEAR(st.Angle(90), 205887, 90);  // runs to base + delta
  s.min_angle = 0.2f;                     // 205887 / 13107 = 15.7 -> 16 steps
  EXPECT_EQ(compute_pen_steps(s).angle_count, 17);
}

TEST_F(PenMakerTest, SizeStepsFromTheMinimumOrFromOnePixel) {
  PenShape s = Round(40.0f);
  s.min_radius_fraction = 0.2f;
  s.radius_log = 1.05f;
  PenSteps st = compute_pen_steps(s);
  EXPECT_EQ(st.size_count, 34);  // ln 5 / ln 1.05 = 32.99 -> 33 steps
  EXPECT_NEAR(st.SizeRadius(0) / 65536.0, 8.0, 0.001);
  EXPECT_NEAR(st.SizeRadius(33) / 65536.0, 40.0, 0.05);

  s.min_radius_fraction = 0.01f;  // 0.4 pixels: sizes start at one pixel
  st = compute_pen_steps(s);
  EXPECT_TRUE(st.from_one_pixel);
  EXPECT_EQ(st.SizeRadius(0), 0x10000);
  EXPECT_NEAR(st.SizeRadius(st.size_count - 1) / 65536.0, 40.0, 0.1);

  s.radius_log = 1.0f;  // no step ratio: one size instead of a division by zero
  EXPECT_EQ(compute_pen_steps(s).size_count, 1);
}

TEST_F(PenMakerTest, ThinSqueezesAreRaisedToOnePixel) {
  PenShape s = Round(10.0f);
  s.min_x_squeeze = 0.01f;
  s.max_x_squeeze = 1.0f;
  PenSteps st = compute_pen_steps(s);
  ASSERT_TRUE(st.squeeze_flag);
  ASSERT_GT(st.squeeze_count, 2);
  int32_t sx, sy;
  st.Squeeze(st.squeeze_count - 1, &sx, &sy);
  EXPECT_GE(int64_t(sx) * 10, 65536);  // at least one pixel across
  EXPECT_EQ(sy, 0x10000);
  st.Squeeze(0, &sx, &sy);
  EXPECT_EQ(sx, 0x10000);  // the table runs from the maximum squeeze
}

TEST_F(PenMakerTest, AngleTransformsInvertEachOther) {
  PenShape s = Round(10.0f);
  s.thinness = 0.5f;
  PenSteps plain = compute_pen_steps(s);
  s.min_x_squeeze = 0.4f;
  PenSteps squeezed = compute_pen_steps(s);
  for (const PenSteps* st : {&plain, &squeezed}) {
    for (int32_t theta : {0, 40000, 102944, -150000}) {
      const PenTransform t = pen_angle_transform(*st, theta, 0x8000, 0xC000);
      // inverse x forward is the identity.
      auto m = [&t](int r, int c) {
        return (double(t.inverse[2 * r]) * t.forward[c] +
                double(t.inverse[2 * r + 1]) * t.forward[2 + c]) /
               65536.0 / 65536.0;
      };
      const double a = m(0, 0), b = m(0, 1), c = m(1, 0), d = m(1, 1);
      EXPECT_NEAR(a, 1.0, 1e-3);
      EXPECT_NEAR(d, 1.0, 1e-3);
      EXPECT_NEAR(b, 0.0, 1e-3);
      EXPECT_NEAR(c, 0.0, 1e-3);
    }
  }
}

TEST_F(PenMakerTest, ThinPensAreFlattenedAcrossTheirAngle) {
  PenShape s = Round(12.0f);
  s.thinness = 0.5f;
  s.profile = kProfileLinear;
  auto flat = Build(s);
  ASSERT_TRUE(flat);
  const pen_image* img = flat->pens[0]->phases[0];
  EXPECT_GT(At(img, 0, 9), 0);  // 9 px along: inside
  EXPECT_EQ(At(img, 9, 0), 0);  // 9 px across: outside (half height 6)
  EXPECT_GT(At(img, 4, 0), 0);

  s.delta_angle = float(std::numbers::pi / 2);
  s.min_angle = float(std::numbers::pi / 2);
  auto turned = Build(s);
  ASSERT_TRUE(turned);
  ASSERT_EQ(turned->angle_count, 2);
  img = turned->PenAt(0, 1, 0)->phases[0];  // turned a quarter
  EXPECT_EQ(At(img, 0, 9), 0);
  EXPECT_GT(At(img, 9, 0), 0);
  EXPECT_NE(turned->PenAt(0, 1, 0)->forward[1], 0);
}

TEST_F(PenMakerTest, ProfilesWithoutCoverageGiveEmptyImages) {
  for (int profile = 8; profile <= 13; ++profile) {
    PenShape s = Round(6.0f);
    s.profile = profile;
    auto t = Build(s);
    ASSERT_TRUE(t);
    const pen_record* p = t->pens[0];
    for (int ph = 0; ph < p->phase_count * p->phase_count; ++ph) {
      const pen_image* img = p->phases[ph];
      for (int i = 0; i < img->rows * img->columns; ++i)
        ASSERT_EQ(img->Coverage()[i], 0) << profile;
    }
  }
}

TEST_F(PenMakerTest, WaterColourRim) {
  EXPECT_EQ(watercolour_rim_value(0.0, 6.0), 0);
  EXPECT_EQ(watercolour_rim_value(1.3, 6.0), 254);
  EXPECT_EQ(watercolour_rim_value(1.5, 6.0), 255);
  EXPECT_EQ(watercolour_rim_value(1.99, 6.0), 255);
  EXPECT_EQ(watercolour_rim_value(4.0, 6.0), 65);
  EXPECT_EQ(watercolour_rim_value(12.0, 6.0), 65);
  EXPECT_EQ(watercolour_rim_value(0.6, 6.0) & 1, 0);  // the rising edge is even
  EXPECT_EQ(watercolour_rim_value(3.0, 6.0) & 1, 1);  // the falling edge odd

  PenShape s = Round(30.0f);
  s.profile = kProfileWaterColor;
  auto t = Build(s);
  ASSERT_TRUE(t);
  const pen_image* img = t->pens[0]->phases[0];
  EXPECT_EQ(At(img, 0, 0), 65);    // interior
  EXPECT_EQ(At(img, 0, 20), 65);   // 10 px in
  EXPECT_EQ(At(img, 0, 28), 255);  // 2 px in... the flat top
  EXPECT_EQ(At(img, 0, 30), 0);    // the rim
  EXPECT_EQ(At(img, 0, -30), 0);
}

TEST_F(PenMakerTest, PencilAndTrapezoidStayInRange) {
  for (int profile : {kProfileTrapezoid, kProfilePencil}) {
    PenShape s = Round(12.0f);
    s.profile = profile;
    s.thinness = 0.5f;
    auto t = Build(s);
    ASSERT_TRUE(t);
    const pen_image* img = t->pens[0]->phases[0];
    EXPECT_GT(At(img, 0, 0), 0) << profile;
    EXPECT_EQ(At(img, 0, img->columns - img->origin_column - 1), 0) << profile;
  }
}

TEST_F(PenMakerTest, TableIsTheSameAtAnyThreadCount) {
  PenShape sizes = Round(24.0f);  // sizes the largest dimension
  sizes.min_radius_fraction = 0.1f;
  sizes.radius_log = 1.15f;
  sizes.profile = kProfileCubic;
  PenShape angles = Round(9.0f);  // angles the largest
  angles.delta_angle = 1.5f;
  angles.min_angle = 0.1f;
  angles.thinness = 0.4f;
  angles.profile = kProfilePencil;
  PenShape squeezes = Round(7.0f);  // squeezes the largest
  squeezes.min_x_squeeze = 0.05f;
  squeezes.squeeze_log = 1.1f;
  squeezes.profile = kProfileWaterColor;
  const int most = std::max(2, omp_get_max_threads());
  for (const PenShape& s : {sizes, angles, squeezes}) {
    auto one = Build(s, 1);
    auto many = Build(s, most);
    ASSERT_TRUE(one && many);
    EXPECT_GT(one->pen_count, 3);
    EXPECT_EQ(Bytes(*one), Bytes(*many));
  }
}

TEST_F(PenMakerTest, StaticBristlesAreRepeatable) {
  // A 16-bit count, then x, y and size as 32-bit fractions.
  std::vector<uint8_t> data(2 + 3 * 12);
  const int16_t count = 3;
  std::memcpy(data.data(), &count, 2);
  const uint32_t rec[9] = {0x40000000u, 0x40000000u, 0x10000000u, 0xC0000000u, 0x80000000u,
                           0x10000000u, 0x20000000u, 0xE0000000u, 0x04000000u};
  std::memcpy(data.data() + 2, rec, sizeof(rec));
  BristlePattern pattern;
  ASSERT_TRUE(parse_static_bristle_pattern(data.data(), data.size(), &pattern));
  EXPECT_EQ(pattern.count, 3);
  EXPECT_NEAR(pattern.mean_size, (0.25 + 0.25 + 0.125) / 3, 1e-9);
  EXPECT_FALSE(parse_static_bristle_pattern(data.data(), 20, &pattern));  // short

  PenShape s = Round(8.0f);
  s.dab_type = kDabStaticBristle;
  s.speckle_scale = 3.0f;
  s.factor = 1.0f;
  s.rand_rad = 0.5f;
  ASSERT_TRUE(parse_static_bristle_pattern(data.data(), data.size(), &pattern));
  std::unique_ptr<PenTable> a, b;
  PenBuildOptions one, all;
  one.thread_limit = 1;
  ASSERT_EQ(build_pen_table(s, {}, pattern, one, &a), kPenBuilt);
  ASSERT_EQ(build_pen_table(s, {}, pattern, all, &b), kPenBuilt);
  EXPECT_EQ(a->pens[0]->phase_count, 4);
  EXPECT_EQ(Bytes(*a), Bytes(*b));
  int painted = 0;
  const pen_image* img = a->pens[0]->phases[0];
  for (int i = 0; i < img->rows * img->columns; ++i) painted += img->Coverage()[i] > 0;
  EXPECT_GT(painted, 0);

  s.pen_type = kPenGrainMarkerSubtractive;  // a marker: 0 or 65 only
  ASSERT_EQ(build_pen_table(s, {}, pattern, all, &a), kPenBuilt);
  img = a->pens[0]->phases[0];
  for (int i = 0; i < img->rows * img->columns; ++i) {
    const uint8_t v = img->Coverage()[i];
    ASSERT_TRUE(v == 0 || v == 65);
  }
}

TEST_F(PenMakerTest, CancelLeavesNoTable) {
  PenShape s = Round(10.0f);
  s.delta_angle = 1.0f;
  PenBuildOptions options;
  int calls = 0;
  options.progress = [](double, void* c) { return ++*static_cast<int*>(c) >= 1; };
  options.progress_context = &calls;
  std::unique_ptr<PenTable> t;
  EXPECT_EQ(build_pen_table(s, {}, static_bristle_pattern(), options, &t), kPenCancelled);
  EXPECT_FALSE(t);
  EXPECT_GE(calls, 1);
}

// ---- MakePen through the host tables -------------------------------------

TEST_F(PenMakerTest, MakePenPublishesTheTableAndTheBuiltVariant) {
  FakeHost host;
  host.variant.radius = 12.0f;
  host.variant.delta_angle = 0.5f;
  host.variant.min_angle = 0.1f;
  host.Install();
  ASSERT_EQ(MakePen(nullptr, nullptr), kPenBuilt);
  EXPECT_EQ(host.angle_count, 6);
  EXPECT_EQ(host.size_count, 1);
  EXPECT_EQ(host.pen_count, 6);
  ASSERT_NE(host.pen_table, nullptr);
  EXPECT_EQ(host.pen_table[0], current_pen_table()->pens[0]);
  EXPECT_EQ(host.pen_width, 28);
  EXPECT_EQ(host.built.radius, 12.0f);
  EXPECT_TRUE(current_engine_scratch().allocated);
  EXPECT_TRUE(host.alerts.empty());
}

TEST_F(PenMakerTest, MoreThan32767PensIsRefusedBeforeAnyAllocation) {
  FakeHost host;
  host.variant.radius = 100.0f;
  host.variant.min_radius_fraction = 0.0782f;
  host.variant.radius_log = std::exp(0.01f);
  host.variant.delta_angle = 127 * 2288 / 65536.0f;
  host.Install();
  const PenSteps st = compute_pen_steps(pen_shape_of(host.variant));
  ASSERT_EQ(st.size_count * st.angle_count, 32768);
  ASSERT_EQ(MakePen(nullptr, nullptr), kPenOutOfMemory);
  EXPECT_EQ(host.alerts, std::vector<int16_t>{kAlertOutOfMemory});
  EXPECT_EQ(current_pen_table(), nullptr);
  EXPECT_FALSE(current_engine_scratch().allocated);
}

TEST_F(PenMakerTest, CapturedDabIsLoadedOnDemand) {
  FakeHost host;
  host.variant.dab_type = kDabCaptured;
  host.variant.radius = 5.0f;
  host.built.radius = 3.0f;
  host.Install();
  EXPECT_EQ(MakePen(nullptr, nullptr), kPenCapturedDabMissing);
  EXPECT_EQ(host.alerts, std::vector<int16_t>{kAlertCapturedDabMissing});
  EXPECT_EQ(host.built.radius, 3.0f);  // unchanged
  EXPECT_EQ(current_pen_table(), nullptr);

  // A loader that finds the image: the same call builds from it.
  static bw::platform::Handle loaded = nullptr;
  loaded = bw::platform::NewHandle(16);
  std::memset(*loaded, 200, 16);
  host.captured_width = host.captured_height = 4;
  pen_maker_host_services services;
  services.current_captured_dab = [] { return loaded; };
  bw::seams::install(services);
  EXPECT_EQ(MakePen(nullptr, nullptr), kPenBuilt);
  const pen_image* img = current_pen_table()->pens[0]->phases[0];
  EXPECT_EQ(At(img, 0, 0), 200);
  EXPECT_EQ(At(img, 0, 6), 0);  // outside the unit square
  bw::platform::DisposeHandle(loaded);
}

TEST_F(PenMakerTest, CapturedDabOfTheWrongSizeCountsAsMissing) {
  FakeHost host;
  host.variant.dab_type = kDabCaptured;
  host.captured_width = host.captured_height = 8;  // 64 bytes wanted
  host.Install();
  bw::platform::Handle small = bw::platform::NewHandle(16);
  EXPECT_EQ(MakePen(small, nullptr), kPenCapturedDabMissing);
  EXPECT_EQ(host.alerts, std::vector<int16_t>{kAlertCapturedDabMissing});
  bw::platform::DisposeHandle(small);
}

TEST_F(PenMakerTest, TableAboveTheMemoryShareIsRefusedAndTheOldOneKept) {
  FakeHost host;
  host.variant.radius = 6.0f;
  host.Install();
  ASSERT_EQ(MakePen(nullptr, nullptr), kPenBuilt);
  const PenTable* old = current_pen_table();
  reset_tile_store_for_tests();
  GetTileManager()->max_tiles = 8;  // about 1.8 MB of tiles
  host.variant.radius = 700.0f;     // one pen of 1,404 x 1,404 bytes is more than 80 %
  EXPECT_EQ(MakePen(nullptr, nullptr), kPenOutOfMemory);
  EXPECT_EQ(host.alerts, std::vector<int16_t>{kAlertOutOfMemory});
  EXPECT_EQ(current_pen_table(), old);
  EXPECT_EQ(host.built.radius, 6.0f);
  host.variant.radius = 0.0f;  // an empty variant has no pen to make
  reset_tile_store_for_tests();
  EXPECT_EQ(MakePen(nullptr, nullptr), kPenOutOfMemory);
  reset_tile_store_for_tests();
}

TEST_F(PenMakerTest, ZeroThinnessStillBuilds) {
  FakeHost host;
  host.variant.thinness = 0.0f;
  host.variant.radius = 8.0f;
  host.Install();
  EXPECT_EQ(MakePen(nullptr, nullptr), kPenBuilt);
  EXPECT_TRUE(host.alerts.empty());
}

TEST_F(PenMakerTest, CancelledMakePenMarksTheBuiltVariant) {
  FakeHost host;
  host.variant.radius = 10.0f;
  host.variant.delta_angle = 1.0f;
  host.built.radius = 10.0f;
  host.built.min_radius_fraction = 1.0f;
  host.callbacks.update_progress = [](double) { return true; };
  host.Install();
  TVXStringUTF8 message;
  message.AssignUTF8("Building brush");
  EXPECT_EQ(MakePen(nullptr, &message), kPenCancelled);
  EXPECT_EQ(current_pen_table(), nullptr);
  EXPECT_EQ(host.pen_table, nullptr);
  EXPECT_EQ(host.built.radius, 0.0f);
  EXPECT_EQ(host.built.min_radius_fraction, 0.0f);
  EXPECT_TRUE(host.alerts.empty());
}

TEST_F(PenMakerTest, ProgressThatReentersBuildsNothingNested) {
  FakeHost host;
  host.variant.radius = 10.0f;
  host.variant.delta_angle = 1.0f;
  static int nested = -1;
  host.callbacks.update_progress = [](double) {
    nested = MakePen(nullptr, nullptr);
    alloc_engine_scratch();  // must not pull buffers from under the build
    return false;
  };
  host.Install();
  TVXStringUTF8 message;
  message.AssignUTF8("Building brush");
  EXPECT_EQ(MakePen(nullptr, &message), kPenBuilt);
  EXPECT_EQ(nested, kPenCancelled);
  EXPECT_NE(current_pen_table(), nullptr);
}

TEST_F(PenMakerTest, BrushModelVariantsNeedNoPen) {
  FakeHost host;
  host.variant.dab_type = 7;
  host.variant.radius = 33.0f;
  host.Install();
  EXPECT_EQ(MakePen(nullptr, nullptr), kPenBuilt);
  EXPECT_EQ(current_pen_table(), nullptr);
  EXPECT_EQ(host.built.radius, 33.0f);
}

// Going back to a shape publishes the table it had, untouched; whatever
// else may have changed what its table holds builds it anew, to the bytes
// a fresh build gives.
TEST_F(PenMakerTest, AShapeUsedLatelyGetsItsTableBackUnlessItMayHaveChanged) {
  struct Case {
    const char* name;
    void (*between)(FakeHost&);
    bool kept;
  };
  const Case cases[] = {
      {"another shape between", [](FakeHost& h) { h.variant.radius = 9.0f; }, true},
      {"the same shape twice", [](FakeHost&) {}, true},
      {"sixteen other shapes between",
       [](FakeHost& h) {
         for (int i = 0; i < 16; ++i) {
           h.variant.radius = 7.0f + float(i);
           ASSERT_EQ(MakePen(nullptr, nullptr), kPenBuilt);
         }
       },
       false},
      {"the bristle pattern reloaded",
       [](FakeHost& h) {
         h.variant.radius = 9.0f;
         reset_static_bristle_pattern();
       },
       false},
      {"the table taken and given back", [](FakeHost&) { restore_pen_table(take_pen_table()); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enginetest::ResetEngine();
    FakeHost host;
    host.Install();
    host.variant.radius = 6.0f;
    host.variant.delta_angle = 0.5f;
    host.variant.min_angle = 0.1f;
    const brush_variant first = host.variant;
    ASSERT_EQ(MakePen(nullptr, nullptr), kPenBuilt);
    const PenTable* table = current_pen_table();
    const std::vector<uint8_t> bytes = Bytes(*table);
    c.between(host);
    host.variant = first;
    const uint32_t made = pen_images_made();
    ASSERT_EQ(MakePen(nullptr, nullptr), kPenBuilt);
    ASSERT_NE(current_pen_table(), nullptr);
    EXPECT_EQ(pen_images_made() == made, c.kept);
    if (c.kept) {
      EXPECT_EQ(current_pen_table(), table);
    }
    EXPECT_EQ(Bytes(*current_pen_table()), bytes);
    EXPECT_EQ(Bytes(*current_pen_table()), Bytes(*Build(pen_shape_of(first))));
    EXPECT_EQ(host.pen_table, reinterpret_cast<void**>(current_pen_table()->pens));
    EXPECT_EQ(host.pen_count, 6);
    EXPECT_EQ(host.pen_width, current_pen_table()->pen_width);
    EXPECT_EQ(host.built.radius, 6.0f);
    EXPECT_TRUE(current_engine_scratch().allocated);
  }
}

// A captured dab's table reads the host's pixels, which change without
// the shape changing: it is built from them every time.
TEST_F(PenMakerTest, ACapturedDabsTableIsBuiltFromItsPixelsEachTime) {
  FakeHost host;
  host.variant.dab_type = kDabCaptured;
  host.variant.radius = 5.0f;
  host.captured_width = host.captured_height = 4;
  host.Install();
  bw::platform::Handle dab = bw::platform::NewHandle(16);
  std::memset(*dab, 200, 16);
  ASSERT_EQ(MakePen(dab, nullptr), kPenBuilt);
  EXPECT_EQ(At(current_pen_table()->pens[0]->phases[0], 0, 0), 200);
  host.variant.dab_type = 0;
  ASSERT_EQ(MakePen(nullptr, nullptr), kPenBuilt);
  host.variant.dab_type = kDabCaptured;
  std::memset(*dab, 90, 16);
  ASSERT_EQ(MakePen(dab, nullptr), kPenBuilt);
  EXPECT_EQ(At(current_pen_table()->pens[0]->phases[0], 0, 0), 90);
  bw::platform::DisposeHandle(dab);
}

}  // namespace
