// The float-plane kernels: the pyramid blur against a direct [1 2 1]/4
// reference and its octave plan's edge cases, the high-pass blend, the
// Laplacian edge response and the whitening of bright interiors, and that
// no kernel reads beyond its rectangle.
#include "app/effects/image/FloatFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "rip/PicDB.h"
#include "rip/TilePictureRef.h"

namespace float_filters_test {
namespace {

using Values = std::vector<float>;

// A plane whose words around any rectangle are the work pictures' fill,
// 0xff000000 (about -1.7e38 as a float): a stray read shows at once.
struct Planes {
  int16_t w, h;
  TilePictureRef plane, scratch, keep;
  Planes(int16_t width, int16_t height) : w(width), h(height) {
    for (TilePictureRef* p : {&plane, &scratch, &keep})
      p->Create(nullptr, w, h, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0);
  }
  QDRect whole() const { return QDRect{0, 0, h, w}; }
  void put(const QDRect& r, const Values& v) const {
    const int32_t rw = r.right - r.left;
    std::vector<uint32_t> row(static_cast<size_t>(rw));
    for (int32_t y = r.top; y < r.bottom; ++y) {
      for (int32_t x = 0; x < rw; ++x)
        row[size_t(x)] = std::bit_cast<uint32_t>(v[size_t((y - r.top) * rw + x)]);
      WritePictureRow(plane.GetPicture(), y, r.left, rw, row.data());
    }
  }
  void put(const Values& v) const { put(whole(), v); }
  Values get(const QDRect& r) const {
    const int32_t rw = r.right - r.left;
    Values v(size_t(rw) * size_t(r.bottom - r.top));
    std::vector<uint32_t> row(static_cast<size_t>(rw));
    for (int32_t y = r.top; y < r.bottom; ++y) {
      ReadPictureRow(plane.GetPicture(), y, r.left, rw, row.data());
      for (int32_t x = 0; x < rw; ++x)
        v[size_t((y - r.top) * rw + x)] = std::bit_cast<float>(row[size_t(x)]);
    }
    return v;
  }
  Values get() const { return get(whole()); }
  uint32_t word(int32_t y, int32_t x) const {
    uint32_t v = 0;
    ReadPictureRow(plane.GetPicture(), y, x, 1, &v);
    return v;
  }
};

Values ramp(size_t n, uint32_t seed) {
  Values v(n);
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = float(seed >> 8) / float(1u << 24);
  }
  return v;
}

// One [1 2 1]/4 pass with spacing s down the columns, then along the rows,
// the ends repeated, in the kernel's order of operations.
Values reference_pass(const Values& in, int w, int h, int s) {
  const auto at = [](const Values& v, int w, int y, int x) { return v[size_t(y * w + x)]; };
  Values mid(in.size()), out(in.size());
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      const float l = y >= s ? at(in, w, y - s, x) : at(in, w, 0, x);
      const float r = y + s < h ? at(in, w, y + s, x) : at(in, w, h - 1, x);
      mid[size_t(y * w + x)] = (l + 2.0f * at(in, w, y, x) + r) * 0.25f;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float l = x >= s ? at(mid, w, y, x - s) : at(mid, w, y, 0);
      const float r = x + s < w ? at(mid, w, y, x + s) : at(mid, w, y, w - 1);
      out[size_t(y * w + x)] = (l + 2.0f * at(mid, w, y, x) + r) * 0.25f;
    }
  return out;
}

int reports = 0;
void count_report(float) {
  ++reports;
}

void expect_near_all(const Values& got, const Values& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i], want[i], 1e-6f * std::max(1.0f, std::fabs(want[i]))) << "at " << i;
}

TEST(FloatPyramidBlur, FollowsTheOctavePlan) {
  const int16_t w = 13, h = 9;
  const Values in = ramp(size_t(w) * h, 7);
  struct Case {
    float radius;
    const char* what;
  };
  // Radius 0 and radii up to 1 leave the plane; radius 2 is one spacing-1
  // pass; radius 4 is a spacing-1 then a spacing-2 pass; 1.5 is 58.5 % of
  // the way to one pass.
  for (const Case& c : {Case{0.0f, "zero"}, Case{0.5f, "below one"}, Case{1.0f, "one"},
                        Case{2.0f, "two"}, Case{4.0f, "four"}, Case{1.5f, "one and a half"}}) {
    SCOPED_TRACE(c.what);
    Planes p(w, h);
    p.put(in);
    fximage::FloatFilterState state;
    reports = 0;
    ASSERT_TRUE(fximage::float_pyramid_blur(&state, p.plane.GetPicture(), p.scratch.GetPicture(),
                                            p.whole(), c.radius, &count_report));
    Values want = in;
    if (c.radius >= 2.0f) want = reference_pass(want, w, h, 1);
    if (c.radius >= 4.0f) want = reference_pass(want, w, h, 2);
    if (c.radius == 1.5f) {
      const Values pass = reference_pass(in, w, h, 1);
      const float f = float(double(std::log(1.5f)) / std::log(2.0));
      for (size_t i = 0; i < want.size(); ++i) want[i] = in[i] + (pass[i] - in[i]) * f;
    }
    expect_near_all(p.get(), want);
    if (c.radius == 0.0f) {
      EXPECT_EQ(reports, 0);
    }
  }
}

TEST(FloatPyramidBlur, NeverReadsOrWritesBeyondItsRectangle) {
  // The fill around the rectangle is -1.7e38: one stray read would show.
  Planes p(20, 16);
  const QDRect r{3, 4, 11, 14};
  const Values in = ramp(size_t(8) * 10, 11);
  p.put(r, in);
  fximage::FloatFilterState state;
  ASSERT_TRUE(fximage::float_pyramid_blur(&state, p.plane.GetPicture(), p.scratch.GetPicture(), r,
                                          3.0f, nullptr));
  for (float v : p.get(r)) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 20; ++x)
      if (y < r.top || y >= r.bottom || x < r.left || x >= r.right) {
        ASSERT_EQ(p.word(y, x), 0xFF000000u) << y << "," << x;
      }
}

TEST(FloatPyramidBlur, ConstantPlanesStayAndHugeRadiiDoNotExtrapolate) {
  for (const float radius : {3.0f, 100.0f}) {
    Planes p(6, 5);
    p.put(Values(30, 0.25f));
    fximage::FloatFilterState state;
    ASSERT_TRUE(fximage::float_pyramid_blur(&state, p.plane.GetPicture(), p.scratch.GetPicture(),
                                            p.whole(), radius, nullptr));
    for (float v : p.get()) EXPECT_FLOAT_EQ(v, 0.25f);
  }
  // A large radius on a small rectangle blends its last octave in fully:
  // the values stay within the input's range.
  Planes p(6, 5);
  const Values in = ramp(30, 3);
  p.put(in);
  fximage::FloatFilterState state;
  ASSERT_TRUE(fximage::float_pyramid_blur(&state, p.plane.GetPicture(), p.scratch.GetPicture(),
                                          p.whole(), 100.0f, nullptr));
  const auto [lo, hi] = std::minmax_element(in.begin(), in.end());
  for (float v : p.get()) {
    EXPECT_GE(v, *lo);
    EXPECT_LE(v, *hi);
  }
  // A rectangle one pixel wide is left as it is.
  Planes thin(1, 8);
  const Values column = ramp(8, 5);
  thin.put(column);
  ASSERT_TRUE(fximage::float_pyramid_blur(&state, thin.plane.GetPicture(),
                                          thin.scratch.GetPicture(), thin.whole(), 4.0f, nullptr));
  EXPECT_EQ(thin.get(), column);
}

TEST(FloatHighpassBlend, ConstantPlaneBecomesHalfUnderUnitGain) {
  struct Case {
    float c, k;
  };
  for (const Case& c : {Case{0.8f, 1.0f}, Case{0.2f, 0.5f}, Case{0.0f, 0.25f}}) {
    Planes p(8, 8);
    p.put(Values(64, c.c));
    fximage::FloatFilterState state;
    ASSERT_TRUE(fximage::float_highpass_blend(&state, p.plane.GetPicture(), p.scratch.GetPicture(),
                                              p.keep.GetPicture(), p.whole(), 4.0f, c.k, nullptr));
    const float want = c.c + 0.5f * c.k - c.k * c.c;
    for (float v : p.get()) EXPECT_NEAR(v, want, 1e-6f);
  }
}

TEST(FloatHighpassBlend, IsTheKeptCopyPlusGainTimesHalfLessTheBlur) {
  const int16_t w = 9, h = 7;
  const Values in = ramp(size_t(w) * h, 19);
  Planes p(w, h);
  p.put(in);
  fximage::FloatFilterState state;
  ASSERT_TRUE(fximage::float_highpass_blend(&state, p.plane.GetPicture(), p.scratch.GetPicture(),
                                            p.keep.GetPicture(), p.whole(), 2.0f, 0.75f, nullptr));
  const Values blurred = reference_pass(in, w, h, 1);
  Values want(in.size());
  for (size_t i = 0; i < in.size(); ++i) want[i] = (0.5f - blurred[i]) * 0.75f + in[i];
  expect_near_all(p.get(), want);
  // Radius 0: no change, and no copy or combine stage.
  Planes q(w, h);
  q.put(in);
  reports = 0;
  ASSERT_TRUE(fximage::float_highpass_blend(&state, q.plane.GetPicture(), q.scratch.GetPicture(),
                                            q.keep.GetPicture(), q.whole(), 0.0f, 1.0f,
                                            &count_report));
  EXPECT_EQ(q.get(), in);
  EXPECT_EQ(reports, 0);
}

// A plane of 0.6 with one pixel darker by d in the middle.
Values dimple(int w, int h, float d) {
  Values v(size_t(w) * size_t(h), 0.6f);
  v[size_t((h / 2) * w + w / 2)] = 0.6f - d;
  return v;
}

TEST(FloatLaplacianEdges, RespondsToADarkPixelAsRemapped) {
  const int w = 7, h = 7, cx = 3, cy = 3;
  struct Case {
    float gain, d;
  };
  // gain x d below 0.62, between 0.62 and 1, and from 1 on; and a centre
  // driven below -1 (clamped to 0).
  for (const Case& c : {Case{1.0f, 0.05f}, Case{2.0f, 0.4f}, Case{4.0f, 0.3f}, Case{8.0f, 0.5f}}) {
    SCOPED_TRACE(c.gain * c.d);
    Planes p(w, h);
    p.put(dimple(w, h, c.d));
    fximage::FloatFilterState state;
    ASSERT_TRUE(
        fximage::float_laplacian_edges(&state, p.plane.GetPicture(), p.whole(), c.gain, nullptr));
    const Values out = p.get();
    const float gd = c.gain * c.d;
    EXPECT_NEAR(out[size_t(cy * w + cx)], std::max(0.0f, 1.0f - 8.0f * gd), 1e-5f);
    const float neighbour = (gd > 0.62f && gd < 1.0f) ? gd : 1.0f;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (x == cx && y == cy) continue;
        const bool near = std::abs(x - cx) <= 1 && std::abs(y - cy) <= 1;
        EXPECT_NEAR(out[size_t(y * w + x)], near ? neighbour : 1.0f, 1e-5f) << x << "," << y;
      }
  }
}

TEST(FloatLaplacianEdges, GainZeroChangesNothingAndAConstantPlaneBecomesOne) {
  const Values in = ramp(30, 23);
  Planes p(6, 5);
  p.put(in);
  fximage::FloatFilterState state;
  reports = 0;
  ASSERT_TRUE(
      fximage::float_laplacian_edges(&state, p.plane.GetPicture(), p.whole(), 0.0f, &count_report));
  EXPECT_EQ(p.get(), in);
  EXPECT_EQ(reports, 0);
  for (const float gain : {0.5f, -3.0f, 40.0f}) {
    Planes c(6, 5);
    c.put(Values(30, 0.3f));
    ASSERT_TRUE(
        fximage::float_laplacian_edges(&state, c.plane.GetPicture(), c.whole(), gain, nullptr));
    for (float v : c.get()) EXPECT_EQ(v, 1.0f);
  }
}

TEST(FloatWhitenInterior, WhitensOnlyBrightInteriors) {
  // A bright 3 x 3 block on a dark plane: only its centre has eight bright
  // neighbours.
  const int w = 6, h = 6;
  Values in(size_t(w) * h, 0.2f);
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 3; ++x) in[size_t(y * w + x)] = 0.8f;
  Planes p(w, h);
  p.put(in);
  fximage::FloatFilterState state;
  ASSERT_TRUE(
      fximage::float_whiten_interior(&state, p.plane.GetPicture(), p.whole(), 0.5f, 0.5f, nullptr));
  Values want = in;
  want[size_t(2 * w + 2)] = 1.0f;
  EXPECT_EQ(p.get(), want);
  // A centre threshold at the largest value changes nothing (strictly
  // greater).
  Planes q(w, h);
  q.put(in);
  ASSERT_TRUE(
      fximage::float_whiten_interior(&state, q.plane.GetPicture(), q.whole(), 0.8f, 0.0f, nullptr));
  EXPECT_EQ(q.get(), in);
  // At the border the repeated edge values count as neighbours: a bright
  // corner whose in-plane neighbours are bright is whitened; a single
  // column is its own left and right neighbour.
  Planes corner(3, 3);
  corner.put(Values(9, 0.9f));
  ASSERT_TRUE(fximage::float_whiten_interior(&state, corner.plane.GetPicture(), corner.whole(),
                                             0.5f, 0.5f, nullptr));
  for (float v : corner.get()) EXPECT_EQ(v, 1.0f);
  Planes column(1, 4);
  column.put(Values{0.9f, 0.9f, 0.9f, 0.1f});
  ASSERT_TRUE(fximage::float_whiten_interior(&state, column.plane.GetPicture(), column.whole(),
                                             0.5f, 0.5f, nullptr));
  EXPECT_EQ(column.get(), (Values{1.0f, 1.0f, 0.9f, 0.1f}));
}

}  // namespace
}  // namespace float_filters_test
