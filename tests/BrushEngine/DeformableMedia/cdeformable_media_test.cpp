#include "BrushEngine/DeformableMedia/CDeformableMedia.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "BrushEngine/DeformableMedia/CWeightsGrid.h"

namespace {

constexpr double kMediaTestPi = std::numbers::pi;

struct MediaOffset {
  float x, y;
};

// Bristle offsets on a square grid inside a disc of the radius.
std::vector<MediaOffset> MediaDiscOffsets(float radius, int per_side) {
  std::vector<MediaOffset> out;
  for (int i = 0; i < per_side; ++i) {
    for (int k = 0; k < per_side; ++k) {
      const float x = -radius + (2 * radius) * (float(i) + 0.5f) / float(per_side);
      const float y = -radius + (2 * radius) * (float(k) + 0.5f) / float(per_side);
      if (x * x + y * y < radius * radius) out.push_back({x, y});
    }
  }
  return out;
}

bristle_offsets OffsetsView(const std::vector<MediaOffset>& offsets) {
  if (offsets.empty()) return {};
  return bristle_offsets{&offsets[0].x, &offsets[0].y, sizeof(MediaOffset),
                         int32_t(offsets.size())};
}

deformable_media_setup MediaParams(int32_t kind, int32_t m) {
  deformable_media_setup s;
  s.radius = 10;
  s.fanness = 0.1 + 0.35 * 0.1;
  s.roundness = 1;
  s.profile = 1;
  s.length = 3;
  s.rigidity = 0.5;
  s.friction = 0.5;
  s.control_spines = m;
  s.joints = 3;
  s.kind = kind;
  s.profile_kind = 1;
  s.boost = 0.5;
  return s;
}

deformable_media_input MediaInput(double x, double y, double z, bool first = false) {
  deformable_media_input in;
  in.root[0] = x;
  in.root[1] = y;
  in.root[2] = z;
  in.bearing = 0.2;
  in.tilt = 0.3;
  in.rotation = 0.1;
  in.first = first;
  in.boost = 0.5;
  return in;
}

TEST(TipProfile, KindsByDistance) {
  struct Case {
    int32_t kind;
    double p, t, expected;
  } cases[] = {
      {1, 1, 0, 1},       {1, 1, 0.5, 0.25}, {1, 0.5, 1, 0.5}, {2, 1, 0.5, 0.5},
      {3, 1, 0.25, 0.75}, {4, 1, 0.5, 0.75}, {8, 1, 0.7, 1},   {8, 1, 0.875, 0.75},
      {9, 1, 0.95, 0.05}, {10, 1, 0.95, 1},  {0, 0.3, 0.9, 1}, {12, 0.3, 0.9, 1},
      {99, 0.3, 0.9, 1},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(tip_profile(c.kind, c.p, c.t), c.expected, 1e-12)
        << "kind " << c.kind << " t " << c.t;
  }
  for (double t = 0; t <= 1; t += 0.01) {
    const double v = tip_profile(10, 1, t);
    EXPECT_GE(v, -1);
    EXPECT_LE(v, 1);
  }
}

TEST(CDeformableMedia, BitmapMediaHasOneCentreSpineAndNoBristles) {
  CDeformableMedia media;
  media.Build(bristle_offsets{}, MediaParams(5, 1));
  ASSERT_EQ(media.control_spines().size(), 1u);
  const CSpine& spine = media.control_spines()[0];
  EXPECT_EQ(spine.root_joint().length, 0.0);
  EXPECT_DOUBLE_EQ(spine.joint(0).a, kMediaTestPi / 2);
  ASSERT_NE(media.bristle_set(), nullptr);
  EXPECT_EQ(media.bristle_set()->bristle_count(), 0);
  EXPECT_DOUBLE_EQ(media.spread_radius(), 10 * std::numbers::sqrt2);
  EXPECT_DOUBLE_EQ(media.bristle_length(), 30);

  media.Reset();
  media.Update(MediaInput(50, -40, 20, true));
  EXPECT_EQ(media.brush_joint().position[0], 50);
  const std::array<double, 4> tip = media.GetControlTip(0);
  EXPECT_TRUE(std::isfinite(tip[0]) && std::isfinite(tip[2]));
  EXPECT_EQ(media.GetTipCentroidOffset()[0], 0.0);
}

TEST(CDeformableMedia, RingPlacementAndBristleSetUp) {
  const std::vector<MediaOffset> offsets = {{0, 0}, {5, 0}, {-3, 4}};
  CDeformableMedia media;
  media.Build(OffsetsView(offsets), MediaParams(5, 5));
  const double a = 10 * std::numbers::sqrt2;
  // Spines 0..3 on the ring at pi/2, pi, 3 pi/2 and 2 pi; the last at the
  // centre.
  EXPECT_NEAR(media.control_spines()[0].root_joint().length, a, 1e-9);
  EXPECT_NEAR(media.control_spines()[0].root_joint().c, kMediaTestPi / 2, 1e-3);
  EXPECT_NEAR(media.control_spines()[1].root_joint().c, kMediaTestPi, 1e-3);
  EXPECT_EQ(media.control_spines()[4].root_joint().length, 0.0);
  EXPECT_DOUBLE_EQ(media.control_spines()[4].joint(0).a, kMediaTestPi / 2);

  const CInterpolatedSpineTips& set = *media.bristle_set();
  ASSERT_EQ(set.bristle_count(), 3);
  // The centre bristle: distance 0, profile 1 for the kinds 1 to 4.
  EXPECT_DOUBLE_EQ(media.GetBristleProfile(0), 1.0);
  EXPECT_DOUBLE_EQ(media.GetBristleProfile(1), 0.25);  // t = 0.5, cubic, amount 1
  // The weights are the grid's at the offset in brush radii.
  const grid_weights w = weights_grid_lookup(-0.3, 0.4);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(set.weights[size_t(2 * 5 + k)], w[size_t(k)]);
  EXPECT_EQ(set.bristles[0].joints[0].stiffness, 0.0);
}

TEST(CDeformableMedia, FlatKindsSqueezeTheFootprintAcross) {
  const std::vector<MediaOffset> offsets = {{0, 4}, {9.99f, 0.1f}, {10, 0}};
  CDeformableMedia flat;
  flat.Build(OffsetsView(offsets), MediaParams(6, 5));
  const CInterpolatedSpineTips& set = *flat.bristle_set();
  EXPECT_NEAR(set.bristles[0].offset_y, 4 * 0.3, 1e-12);  // f = 0.3 on the axis
  EXPECT_TRUE(std::isfinite(set.bristles[1].offset_y));
  EXPECT_EQ(set.bristles[2].offset_y, 0.0);  // on the edge: stays on the axis

  deformable_media_setup squeezed = MediaParams(5, 5);
  squeezed.roundness = 0.1;
  CDeformableMedia round;
  round.Build(OffsetsView(offsets), squeezed);
  EXPECT_NEAR(round.bristle_set()->bristles[0].offset_y, 0.4, 1e-12);
}

TEST(CDeformableMedia, StylusAnglesAreSmoothedTheShortWayRound) {
  CDeformableMedia media;
  media.Build(bristle_offsets{}, MediaParams(5, 1));
  media.Reset();
  deformable_media_input in = MediaInput(0, 0, 30, true);
  in.bearing = 0.95;
  in.tilt = 0.1;
  media.Update(in);
  EXPECT_EQ(media.brush_joint().a, 0.95);  // first: taken as given

  struct Case {
    double boost, bearing, expected;
  } cases[] = {
      {1.0, 0.05, 0.96},   // up through 1.0 (0.95 + 0.1 x 0.1), not down through 0.5
      {0.0, 0.06, 0.961},  // 1 % of the short way at boost 0
  };
  for (const Case& c : cases) {
    in.first = false;
    in.boost = c.boost;
    in.bearing = c.bearing;
    media.Update(in);
    EXPECT_NEAR(media.brush_joint().a, c.expected, 1e-12);
  }
  // Wrapping past a whole turn.
  in.first = true;
  in.bearing = 0.99;
  media.Update(in);
  in.first = false;
  in.boost = 1;
  in.bearing = 0.2;
  media.Update(in);
  EXPECT_NEAR(media.brush_joint().a, 0.99 + 0.1 * 0.21 - 1, 1e-12);
}

TEST(CDeformableMedia, DampingDrawsTheTipsToTheCentreSpine) {
  const std::vector<MediaOffset> offsets = MediaDiscOffsets(10, 8);
  for (double d : {0.0, 1.0, 0.5}) {
    SCOPED_TRACE(d);
    CDeformableMedia media;
    media.Build(OffsetsView(offsets), MediaParams(5, 5));
    media.Reset();
    deformable_media_input in = MediaInput(100, -80, 20, true);
    in.damping = d;
    media.Update(in);
    const std::array<double, 4> centre = media.GetControlTip(4);
    const CInterpolatedSpineTips& set = *media.bristle_set();
    for (int32_t b = 0; b < set.bristle_count(); ++b) {
      // Where the weights alone put the tip.
      double wx = 0, wy = 0, wz = 0;
      for (int k = 0; k < 5; ++k) {
        const std::array<double, 4> t = media.GetControlTip(k);
        const double w = set.weights[size_t(b * 5 + k)];
        wx += w * t[0];
        wy += w * t[1];
        wz += w * t[2];
      }
      const std::array<double, 4> tip = media.GetBristleTip(b);
      EXPECT_NEAR(tip[0], centre[0] + (wx - centre[0]) * d, 1e-9);
      EXPECT_NEAR(tip[1], centre[1] + (wy - centre[1]) * d, 1e-9);
      EXPECT_NEAR(tip[2], wz, 1e-9);  // z is never damped
    }
  }
}

TEST(CDeformableMedia, KnifeRootIsOnlyEverRaised) {
  const std::vector<MediaOffset> offsets = MediaDiscOffsets(10, 6);
  CDeformableMedia knife;
  knife.Build(OffsetsView(offsets), MediaParams(7, 5));
  knife.Reset();
  for (double z : {0.0, 50.0}) {
    knife.Update(MediaInput(0, 0, z, true));
    EXPECT_GE(knife.brush_joint().position[2], z);
    for (const CSpine& spine : knife.control_spines()) {
      EXPECT_GE(spine.joint(0).position[2], -1e-9);
    }
  }
}

TEST(CDeformableMedia, BristlesAreTheSameAtAnyThreadCount) {
  const std::vector<MediaOffset> offsets = MediaDiscOffsets(40, 120);  // about 11,000 bristles
  auto run = [&](int threads) {
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    CDeformableMedia media;
    media.Build(OffsetsView(offsets), MediaParams(5, 5));
    media.Reset();
    for (int point = 0; point < 8; ++point) {
      deformable_media_input in = MediaInput(3.0 * point, -2.0 * point, 20 - point, point == 0);
      in.damping = 0.7;
      media.Update(in);
    }
    omp_set_num_threads(saved);
    std::vector<double> out;
    for (int32_t b = 0; b < media.bristle_set()->bristle_count(); ++b) {
      const auto tip = media.GetBristleTip(b);
      out.insert(out.end(), tip.begin(), tip.end());
      const double* root = media.bristle_set()->bristles[size_t(b)].position;
      out.insert(out.end(), root, root + 4);
    }
    return out;
  };
  const std::vector<double> one = run(1);
  ASSERT_GT(one.size(), 10000u * 8);
  for (int threads : {4, 8}) {
    const std::vector<double> many = run(threads);
    ASSERT_EQ(one.size(), many.size());
    EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(double)), 0) << threads;
  }
}

}  // namespace
