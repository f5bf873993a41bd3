#include "app/text/DTCurveTransformation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/os/endian.h"

namespace {

struct Seg {
  DTPoint c1, c2, end;
  uint8_t flag;
};

// The stored form of a curve with the given base segments.
std::vector<uint8_t> Stored(const std::vector<Seg>& segs, float rotation = 0.0f,
                            float alignment = 0.0f) {
  std::vector<uint8_t> out(12 + 28 * segs.size());
  bw::platform::StoreBE32(out.data(), uint32_t(segs.size()));
  bw::platform::StoreBEFloat(out.data() + 4, rotation);
  bw::platform::StoreBEFloat(out.data() + 8, alignment);
  for (size_t i = 0; i < segs.size(); ++i) {
    uint8_t* p = out.data() + 12 + 28 * i;
    const float v[6] = {segs[i].c1.x, segs[i].c1.y,  segs[i].c2.x,
                        segs[i].c2.y, segs[i].end.x, segs[i].end.y};
    for (int k = 0; k < 6; ++k) bw::platform::StoreBEFloat(p + 4 * k, v[k]);
    bw::platform::StoreBE32(p + 24, uint32_t(int32_t(int8_t(segs[i].flag))));
  }
  return out;
}

bool ReadInto(DTCurveTransformation* c, const std::vector<uint8_t>& bytes) {
  const uint8_t* at = bytes.data();
  size_t left = bytes.size();
  return c->Read(&at, &left, false);
}

std::vector<uint8_t> Written(const DTCurveTransformation& c) {
  std::vector<uint8_t> out(c.StoredSize());
  uint8_t* at = out.data();
  c.Write(&at);
  EXPECT_EQ(at, out.data() + out.size());
  return out;
}

// A straight baseline along x from (0, 0) to (30, 0).
void MakeStraight(DTCurveTransformation* c) {
  ASSERT_TRUE(ReadInto(c, Stored({{{10, 0}, {20, 0}, {30, 0}, 1}})));
}

// The distance from p to the nearest step of the polyline.
float DistanceToPolyline(const DTCurvePolyline& poly, DTPoint p) {
  float best = 1e30f;
  for (uint32_t i = 0; i + 1 < poly.points.count(); ++i) {
    const DTPoint a = poly.points[i];
    const DTPoint d = poly.points[i + 1] - a;
    const float len2 = dt_length_squared(d);
    float t = len2 > 0 ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2 : 0.0f;
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    best = std::fmin(best, dt_length(p - (a + d * t)));
  }
  return best;
}

void ExpectNear(DTPoint got, DTPoint want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
}

void ExpectSegmentsNear(const DTArray<DTCurveSegment>& a, const DTArray<DTCurveSegment>& b,
                        float tolerance) {
  ASSERT_EQ(a.count(), b.count());
  for (uint32_t i = 0; i < a.count(); ++i) {
    ExpectNear(a[i].c1, b[i].c1, tolerance);
    ExpectNear(a[i].c2, b[i].c2, tolerance);
    ExpectNear(a[i].end, b[i].end, tolerance);
    EXPECT_EQ(a[i].node_flag, b[i].node_flag);
  }
}

QDPoint At(int16_t h, int16_t v) {
  return QDPoint{v, h};
}

TEST(CurveMapping, DefaultCurveStartsOneUnitEarly) {
  DTCurveTransformation c;
  EXPECT_EQ(c.SegmentCount(), 1u);
  EXPECT_EQ(c.SelectedNode(), -1);
  EXPECT_EQ(c.Mode(), kCurveModeNone);
  c.SetMode(kCurveModeBend);
  const DTPoint on_start = c.MapPoint({1, 0}, {0, 0});
  EXPECT_EQ(on_start.x, 0.0f);
  EXPECT_EQ(on_start.y, 0.0f);
  // One unit before the start along the first tangent, towards (70, -70).
  ExpectNear(c.MapPoint({0, 0}, {0, 0}), {-0.7071f, 0.7071f}, 0.05f);
  // Beyond the ends the curve goes on along its end tangents.
  const float last = polyline_last_length(c.Polyline());
  const DTPoint past = c.MapPoint({last + 10, 0}, {0, 0}) - DTPoint{200, 0};
  EXPECT_NEAR(dt_length(past), 10.0f, 1e-3f);
  ExpectNear(past / 10.0f, {0.7071f, 0.7071f}, 0.05f);
  const DTPoint before = c.MapPoint({-10, 0}, {0, 0});  // 11 units: lengths begin at 1
  EXPECT_NEAR(dt_length(before), 11.0f, 1e-3f);
  ExpectNear(before / -11.0f, {0.7071f, -0.7071f}, 0.05f);
  // The curve is symmetric about x = 100: its middle is (100, -52.5). With
  // centred alignment, x = 0.5 lands there and x = 0 half a unit before it.
  c.SetAlignment(1);
  EXPECT_EQ(c.Alignment(), 0.5f);
  ExpectNear(c.MapPoint({0.5f, 0}, {0, 0}), {100.0f, -52.5f}, 0.05f);
  EXPECT_NEAR(c.MapPoint({0, 0}, {0, 0}).x, 99.5f, 0.05f);
}

TEST(CurveMapping, ModesOnAStraightBaseline) {
  struct Case {
    uint8_t mode;
    DTPoint p, reference, want;
  };
  const Case cases[] = {
      {kCurveModeNone, {7, 3}, {0, 0}, {57, 63}},   // only the start is added
      {kCurveModeBend, {7, 3}, {0, 0}, {56, 63}},   // along less one unit, across on the normal
      {kCurveModeSkew, {7, 3}, {0, 0}, {59, 60}},   // across along the direction (90 degrees)
      {kCurveModeRigid, {7, 3}, {5, 0}, {56, 63}},  // carried rigidly around the reference
  };
  for (const Case& k : cases) {
    DTCurveTransformation c;
    MakeStraight(&c);
    c.Translate({50, 60});
    c.SetMode(k.mode);
    c.SetDirectionAngle(90.0f);
    SCOPED_TRACE(int(k.mode));
    ExpectNear(c.MapPoint(k.p, k.reference), k.want, 1e-3f);
  }
}

TEST(CurveMapping, AngleAndRotationConventions) {
  DTCurveTransformation c;
  EXPECT_EQ(c.Direction().x, 0.0f);
  EXPECT_EQ(c.Direction().y, 1.0f);
  c.SetDirectionAngle(90.0f);
  EXPECT_NEAR(c.Direction().x, 1.0f, 1e-6f);
  EXPECT_NE(c.Direction().y, 0.0f);  // 6.283 is not 2 pi
  EXPECT_NEAR(c.Direction().y, 4.6e-5f, 1e-5f);

  EXPECT_FALSE(c.ResetRotation());
  EXPECT_TRUE(c.RotateBy(-0.1));
  EXPECT_EQ(c.Rotation(), 6.1831855f);
  EXPECT_TRUE(c.RotateBy(0.2));
  EXPECT_NEAR(c.Rotation(), 0.1f, 1e-6f);
  EXPECT_FALSE(c.RotateBy(0.0));

  // A quarter turn (y down) sends the end (200, 0) to (0, -200).
  DTCurveTransformation q;
  q.RotateBy(M_PI / 2);
  ExpectNear(q.Segments()[0].end, {0, -200}, 1e-3f);
  ExpectNear(q.BaseSegments()[0].end, {200, 0}, 0);
  EXPECT_TRUE(q.ResetRotation());
  ExpectNear(q.Segments()[0].end, {200, 0}, 0);
}

TEST(CurveNodes, ClickNearTheCurveSplitsItWithoutChangingItsShape) {
  DTCurveTransformation c;
  std::vector<DTPoint> before(c.Polyline().points.begin(), c.Polyline().points.end());
  EXPECT_EQ(c.AddNode(At(100, -51)), 1);
  ASSERT_EQ(c.SegmentCount(), 2u);
  ExpectNear(c.Segments()[0].end, {100, -52.5f}, 1.5f);
  EXPECT_EQ(c.Segments()[0].node_flag, kCurveNodeSmooth);
  ExpectNear(c.Segments()[1].end, {200, 0}, 0);
  DTCurvePolyline old_shape;
  float running = 0;
  for (const DTPoint& p : before) polyline_append(&old_shape, p, &running, 1.0f);
  float worst = 0;
  for (const DTPoint& p : c.Polyline().points)
    worst = std::fmax(worst, DistanceToPolyline(old_shape, p));
  EXPECT_LE(worst, 0.5f);
  polyline_destroy(&old_shape);
  // The base copy follows (no rotation, origin at the start).
  ExpectSegmentsNear(c.BaseSegments(), c.Segments(), 1e-4f);
}

TEST(CurveNodes, ClickAwayAppendsAMirroredSegmentAndHandlesRefuse) {
  DTCurveTransformation c;
  EXPECT_EQ(c.AddNode(At(0, 2)), -1);  // on the start handle
  EXPECT_EQ(c.AddNode(At(300, 50)), 2);
  ASSERT_EQ(c.SegmentCount(), 2u);
  ExpectNear(c.Segments()[1].c1, {270, 70}, 1e-4f);  // 2 end - c2 of the last
  ExpectNear(c.Segments()[1].c2, {285, 60}, 1e-4f);
  ExpectNear(c.Segments()[1].end, {300, 50}, 0);
  ExpectSegmentsNear(c.BaseSegments(), c.Segments(), 1e-4f);

  // From a curve with no segments the new one runs straight from the start.
  DTCurveTransformation e;
  ASSERT_TRUE(ReadInto(&e, Stored({})));
  EXPECT_EQ(e.AddNode(At(30, 0)), 1);
  ExpectNear(e.Segments()[0].c1, {10, 0}, 1e-4f);
  ExpectNear(e.Segments()[0].c2, {20, 0}, 1e-4f);
}

// Edits on a rotated, moved curve go back into the base copy: reading the
// stored form again and putting it at the same place gives the same curve.
TEST(CurveNodes, EditsOnARotatedMovedCurveReachTheBaseCopy) {
  DTCurveTransformation c;
  c.RotateBy(0.5);
  c.Translate({40, 25});
  const DTPoint middle = c.MapPoint({0, 0}, {0, 0});  // mode 0: just the start
  EXPECT_EQ(middle.x, 40.0f);
  const DTPoint on_curve = c.Polyline().points[c.Polyline().points.count() / 2];
  ASSERT_EQ(c.AddNode(At(int16_t(std::lround(on_curve.x)), int16_t(std::lround(on_curve.y)))), 1);
  EXPECT_EQ(c.AddNode(At(260, 180)), 3);
  c.SelectNode(1);
  EXPECT_TRUE(c.MoveHandleTo(int32_t(c.SegmentCount()) + 2, At(150, -20), false, true));
  EXPECT_TRUE(c.MoveHandleTo(2, At(230, 90), false, false));

  DTCurveTransformation back;
  ASSERT_TRUE(ReadInto(&back, Written(c)));
  back.Translate(c.StartPoint());
  ExpectSegmentsNear(back.Segments(), c.Segments(), 2e-3f);
}

TEST(CurveNodes, DeletingNodes) {
  // The only end node: no segments remain, and every point is moved by the start.
  DTCurveTransformation only;
  only.SetMode(kCurveModeBend);
  only.Translate({5, 6});
  EXPECT_TRUE(only.DeleteNode(1));
  EXPECT_EQ(only.SegmentCount(), 0u);
  ExpectNear(only.MapPoint({10, 20}, {0, 0}), {15, 26}, 0);
  EXPECT_FALSE(only.DeleteNode(0));  // nothing left to delete

  const Seg a{{10, 0}, {20, 0}, {30, 0}, 1};
  const Seg b{{40, 10}, {50, 10}, {60, 0}, 2};
  const Seg z{{70, -10}, {80, -10}, {90, 0}, 2};
  {
    DTCurveTransformation c;
    ASSERT_TRUE(ReadInto(&c, Stored({a, b, z})));
    EXPECT_FALSE(c.DeleteNode(-1));
    EXPECT_FALSE(c.DeleteNode(4));
    EXPECT_TRUE(c.DeleteNode(0));  // the start moves to node 1
    ExpectNear(c.StartPoint(), {30, 0}, 0);
    ExpectNear(c.Origin(), {30, 0}, 0);
    EXPECT_EQ(c.SegmentCount(), 2u);
  }
  {
    DTCurveTransformation c;
    ASSERT_TRUE(ReadInto(&c, Stored({a, b, z})));
    c.SelectNode(1);
    EXPECT_TRUE(c.DeleteNode(1));  // merges segments 0 and 1
    EXPECT_EQ(c.SelectedNode(), -1);
    ASSERT_EQ(c.SegmentCount(), 2u);
    ExpectNear(c.Segments()[0].c1, a.c1, 0);
    ExpectNear(c.Segments()[0].c2, b.c2, 0);
    ExpectNear(c.Segments()[0].end, b.end, 0);
    EXPECT_EQ(c.Handles().count(), 3u);
  }
  {
    DTCurveTransformation c;
    ASSERT_TRUE(ReadInto(&c, Stored({a, b, z})));
    EXPECT_TRUE(c.DeleteNode(3));  // the end: the new end node turns smooth
    ASSERT_EQ(c.SegmentCount(), 2u);
    EXPECT_EQ(c.Segments()[1].node_flag, kCurveNodeSmooth);
    EXPECT_EQ(c.BaseSegments()[1].node_flag, kCurveNodeSmooth);
  }
}

TEST(CurveHandles, SelectionAddsControlHandles) {
  DTCurveTransformation c;
  ASSERT_TRUE(
      ReadInto(&c, Stored({{{10, 0}, {20, 0}, {30, 0}, 1}, {{40, 0}, {50, 0}, {60, 0}, 1}})));
  EXPECT_EQ(c.Handles().count(), 3u);
  EXPECT_FALSE(c.SelectNode(3));
  EXPECT_TRUE(c.SelectNode(1));
  EXPECT_FALSE(c.SelectNode(1));
  EXPECT_EQ(c.Handles().count(), 5u);
  EXPECT_EQ(c.HitTest(At(20, 0)), 3);  // incoming control
  EXPECT_EQ(c.HitTest(At(40, 0)), 4);  // outgoing control
  EXPECT_TRUE(c.SelectNode(0));        // the start has only an outgoing control
  EXPECT_EQ(c.Handles().count(), 4u);
  EXPECT_EQ(c.HandleIndex(3), -1);
  EXPECT_EQ(c.HitTest(At(12, 0)), 4);
  EXPECT_TRUE(c.SelectNode(-1));
  EXPECT_EQ(c.Handles().count(), 3u);
}

TEST(CurveHandles, HitTestRadiusAndOrder) {
  DTCurveTransformation c;
  c.ClearHandles();
  c.AddHandle({100, 100}, 7, 0);
  c.AddHandle({105, 100}, 8, 0);
  EXPECT_EQ(c.HitTest(At(103, 100)), 8);  // the later handle lies on top
  EXPECT_EQ(c.HitTest(At(90, 110)), 7);   // 10 in both directions
  EXPECT_EQ(c.HitTest(At(89, 100)), -1);
  c.SetScale(0.05f);  // 0.5 truncates to 0, which means 1
  EXPECT_EQ(c.HitTest(At(99, 101)), 7);
  EXPECT_EQ(c.HitTest(At(98, 100)), -1);
  EXPECT_EQ(c.SetHandle(9, {0, 0}, 0), -1);
  EXPECT_EQ(c.SetHandle(8, {-1e30f, 7.9f}, 3), 1);
  EXPECT_EQ(c.Handles()[1].h, -32768);
  EXPECT_EQ(c.Handles()[1].v, 7);
  EXPECT_TRUE(c.RemoveHandle(7));
  EXPECT_FALSE(c.RemoveHandle(7));
}

TEST(CurveHandles, DraggingNodesAndControls) {
  const Seg a{{10, 0}, {20, 0}, {30, 0}, 1};
  const Seg b{{40, 0}, {50, 0}, {60, 0}, 1};
  {  // a node carries its two controls
    DTCurveTransformation c;
    ASSERT_TRUE(ReadInto(&c, Stored({a, b})));
    EXPECT_FALSE(c.MoveHandle(1, At(30, 0), false, false));  // already there
    EXPECT_FALSE(c.MoveHandle(99, At(1, 1), false, false));  // no such handle
    EXPECT_TRUE(c.MoveHandle(1, At(35, 10), false, false));
    ExpectNear(c.Segments()[0].c2, {25, 10}, 0);
    ExpectNear(c.Segments()[0].end, {35, 10}, 0);
    ExpectNear(c.Segments()[1].c1, {45, 10}, 0);
    ExpectSegmentsNear(c.BaseSegments(), c.Segments(), 0);
    EXPECT_EQ(c.HitTest(At(35, 10)), 1);
  }
  struct Case {
    const char* what;
    bool mirror, toggle;
    DTPoint incoming;
    uint8_t flag;
  };
  // Dragging the outgoing control of smooth node 1 to (40, 10).
  const Case cases[] = {
      {"same length", false, false, {30 - 10 / std::sqrt(2.0f), -10 / std::sqrt(2.0f)}, 1},
      {"mirrored", true, false, {20, -10}, 1},
      {"toggled to a corner", false, true, {20, 0}, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DTCurveTransformation c;
    ASSERT_TRUE(ReadInto(&c, Stored({a, b})));
    c.SelectNode(1);
    EXPECT_TRUE(c.MoveHandle(4, At(40, 10), k.mirror, k.toggle));
    ExpectNear(c.Segments()[1].c1, {40, 10}, 0);
    ExpectNear(c.Segments()[0].c2, k.incoming, 1e-4f);
    EXPECT_EQ(c.Segments()[0].node_flag, k.flag);
    ExpectSegmentsNear(c.BaseSegments(), c.Segments(), 1e-4f);
  }
  {  // with the whole-curve flag, node 0 moves the curve
    DTCurveTransformation c;
    ASSERT_TRUE(ReadInto(&c, Stored({a, b})));
    c.SetStartAnchored(true);
    EXPECT_TRUE(c.MoveHandle(0, At(5, 7), false, false));
    ExpectNear(c.StartPoint(), {5, 7}, 0);
    ExpectNear(c.Segments()[1].end, {65, 7}, 0);
    ExpectNear(c.BaseSegments()[1].end, {60, 0}, 0);
    EXPECT_EQ(c.HitTest(At(65, 7)), 2);
  }
}

// Moving the start alone reshapes the curve near it; the stored form (and
// any rebuild from the base copy) keeps that shape.
TEST(CurveHandles, MovingTheStartAloneIsKept) {
  DTCurveTransformation c;
  c.RotateBy(0.25);
  c.Translate({100, 100});
  const DTPoint end = c.Segments()[0].end;
  const DTPoint c2 = c.Segments()[0].c2;
  EXPECT_TRUE(c.MoveHandle(0, At(110, 90), false, false));
  DTCurveTransformation back;
  ASSERT_TRUE(ReadInto(&back, Written(c)));
  back.Translate({110, 90});
  ExpectNear(back.Segments()[0].end, end, 2e-3f);
  ExpectNear(back.Segments()[0].c2, c2, 2e-3f);
  ExpectSegmentsNear(back.Segments(), c.Segments(), 2e-3f);
}

TEST(CurveHandles, MakingANodeSmoothLinesUpItsControls) {
  struct Case {
    Seg in, out;
    DTPoint want_in, want_out;
  };
  const Case cases[] = {
      // Corner at (30, 0): incoming from (30, -10), outgoing to (40, 0).
      {{{10, 0}, {30, -10}, {30, 0}, 2},
       {{40, 0}, {50, 0}, {60, 0}, 2},
       {30 - 10 / std::sqrt(2.0f), -10 / std::sqrt(2.0f)},
       {30 + 10 / std::sqrt(2.0f), 10 / std::sqrt(2.0f)}},
      // Both controls at one point beside the node: no direction between
      // them, so they turn a quarter from the outgoing one.
      {{{10, 0}, {40, 0}, {30, 0}, 2}, {{40, 0}, {50, 0}, {60, 0}, 2}, {30, 10}, {30, -10}},
  };
  for (const Case& k : cases) {
    DTCurveTransformation c;
    ASSERT_TRUE(ReadInto(&c, Stored({k.in, k.out})));
    EXPECT_FALSE(c.SetNodeSmooth(1));  // no selection
    c.SelectNode(1);
    EXPECT_FALSE(c.IsSelectedNodeSmooth());
    EXPECT_FALSE(c.SetNodeSmooth(2));  // already a corner
    EXPECT_TRUE(c.SetNodeSmooth(1));
    EXPECT_TRUE(c.IsSelectedNodeSmooth());
    ExpectNear(c.Segments()[0].c2, k.want_in, 1e-4f);
    ExpectNear(c.Segments()[1].c1, k.want_out, 1e-4f);
    ExpectSegmentsNear(c.BaseSegments(), c.Segments(), 1e-4f);
  }
}

TEST(CurveStoredForm, RoundTripIsBitExact) {
  const std::vector<Seg> segs = {{{0.1f, -1e-7f}, {65536.0f, -0.0f}, {1.5f, 2.25f}, 1},
                                 {{-7.125f, 1e-3f}, {9, 9}, {1e-30f, -5}, 2},
                                 {{1, 2}, {3, 4}, {5, 6}, 0xFF}};
  const std::vector<uint8_t> bytes = Stored(segs, 1.25f, 0.5f);
  DTCurveTransformation c;
  ASSERT_TRUE(ReadInto(&c, bytes));
  EXPECT_EQ(c.StoredSize(), 12u + 28u * 3u);
  EXPECT_EQ(c.Rotation(), 1.25f);
  EXPECT_EQ(c.Alignment(), 0.5f);
  EXPECT_EQ(c.BaseSegments()[2].node_flag, 0xFF);
  EXPECT_EQ(Written(c), bytes);  // the flag 0xFF is written as -1

  // Floats already in host order; the count and flags stay big-endian.
  std::vector<uint8_t> host = bytes;
  for (size_t off : {size_t(4), size_t(8)}) {
    const float f = bw::platform::LoadBEFloat(host.data() + off);
    std::memcpy(host.data() + off, &f, 4);
  }
  for (size_t i = 0; i < 3; ++i)
    for (size_t k = 0; k < 6; ++k) {
      uint8_t* p = host.data() + 12 + 28 * i + 4 * k;
      const float f = bw::platform::LoadBEFloat(p);
      std::memcpy(p, &f, 4);
    }
  DTCurveTransformation h;
  const uint8_t* at = host.data();
  size_t left = host.size() + 5;  // more bytes follow the record
  ASSERT_TRUE(h.Read(&at, &left, true));
  EXPECT_EQ(at, host.data() + host.size());
  EXPECT_EQ(left, 5u);
  EXPECT_EQ(Written(h), bytes);
}

TEST(CurveStoredForm, DamagedRecordsAreRefusedAndChangeNothing) {
  const std::vector<uint8_t> good =
      Stored({{{1, 2}, {3, 4}, {5, 6}, 1}, {{7, 8}, {9, 10}, {11, 12}, 1}});
  struct Case {
    const char* what;
    int32_t count;
    size_t size;
  };
  const Case cases[] = {
      {"short header", 2, 11},       {"one segment short", 2, 12 + 28 + 27},
      {"negative count", -1, 68},    {"huge count", 0x7FFFFFFF, 68},
      {"count past the end", 3, 68},
  };
  // Floats beyond any baseline a picture can hold (or not numbers): the
  // rotation, a control point, an end point.
  std::vector<std::vector<uint8_t>> damaged;
  for (const size_t at : {size_t(4), size_t(12 + 4), size_t(12 + 28 + 20)})
    for (const float bad : {65537.0f, -3.4e38f, std::numeric_limits<float>::quiet_NaN()}) {
      damaged.push_back(good);
      bw::platform::StoreBEFloat(damaged.back().data() + at, bad);
    }
  for (const Case& k : cases) {
    std::vector<uint8_t> bytes(good.begin(), good.begin() + k.size);
    if (bytes.size() >= 4) bw::platform::StoreBE32(bytes.data(), uint32_t(k.count));
    damaged.push_back(bytes);
  }
  for (const std::vector<uint8_t>& bytes : damaged) {
    SCOPED_TRACE(&bytes - damaged.data());
    DTCurveTransformation c;
    c.Translate({3, 4});
    const uint8_t* at = bytes.data();
    size_t left = bytes.size();
    EXPECT_FALSE(c.Read(&at, &left, false));
    EXPECT_EQ(at, bytes.data());
    EXPECT_EQ(left, bytes.size());
    EXPECT_EQ(c.SegmentCount(), 1u);  // the default curve, where it was
    ExpectNear(c.StartPoint(), {3, 4}, 0);
  }
}

TEST(CurveDrawing, LinesSquaresAndBounds) {
  DTCurveTransformation c;
  DTCurveDrawing d;
  const DTMatrix view{2, 0, 0, 2, 0, 0};
  const IntRect buffer{-50, -200, 500, 100};
  ASSERT_TRUE(c.Draw(&d, buffer, view));
  EXPECT_EQ(d.lines.count(), 0u);  // mode 0 draws nothing
  DTRect none = c.ControlBounds();
  EXPECT_TRUE(float_rect_is_empty(none));

  c.SetMode(kCurveModeBend);
  c.SelectNode(1);
  ASSERT_TRUE(c.Draw(&d, buffer, view));
  const uint32_t steps = c.Polyline().points.count() - 1;
  ASSERT_EQ(d.lines.count(), steps + 1);      // the curve and the incoming control line
  ExpectNear(d.lines[0].from, {50, 200}, 0);  // (0, 0) scaled by 2, less the buffer's corner
  EXPECT_EQ(d.lines[0].opacity, 65536.0f);
  EXPECT_EQ(d.lines[0].colour, 0x000000FFu);
  ExpectNear(d.lines[steps].from, {310, 60}, 0);      // c2 (130, -70)
  ExpectNear(d.lines[steps].to, {450, 200}, 0);       // node (200, 0)
  ASSERT_EQ(d.squares.count(), 3u);                   // two nodes, one control
  ExpectNear(d.squares[0].corners[0], {48, 198}, 0);  // 2 screen pixels each way
  ExpectNear(d.squares[0].corners[2], {52, 202}, 0);
  ExpectNear(d.squares[2].corners[0], {309, 59}, 0);  // 1 screen pixel
  EXPECT_EQ(d.squares[2].opacity, 1.0f);

  const DTRect controls = c.ControlBounds();
  EXPECT_EQ(controls.left, -10.0f);
  EXPECT_EQ(controls.top, -80.0f);
  EXPECT_EQ(controls.right, 210.0f);
  EXPECT_EQ(controls.bottom, 10.0f);
  const DTRect shown = c.DisplayBounds(2.0f);
  EXPECT_EQ(shown.left, -1.0f);    // the start's square
  EXPECT_EQ(shown.right, 201.0f);  // the end's square
  EXPECT_EQ(shown.bottom, 1.0f);
  EXPECT_NEAR(shown.top, -70.5f, 1e-4f);  // the selected control, grown by half a pixel
}

TEST(CurveCopy, CopyTakesShapePlaceAndSettings) {
  DTCurveTransformation a;
  a.RotateBy(1.0);
  a.AddNode(At(300, 40));
  a.Translate({12, -8});
  a.SelectNode(2);
  a.SetMode(kCurveModeRigid);
  a.SetDisplayFlag(1);
  a.SetOwnerValue(77);
  a.SetAlignment(2);
  a.SetDirectionAngle(30);
  DTCurveTransformation b;
  ASSERT_TRUE(b.CopyFrom(a));
  // The copy is rebuilt from the base copy: equal up to float rounding.
  ExpectSegmentsNear(b.Segments(), a.Segments(), 1e-3f);
  ExpectNear(b.StartPoint(), a.StartPoint(), 0);
  EXPECT_EQ(b.SelectedNode(), 2);
  EXPECT_EQ(b.Handles().count(), a.Handles().count());
  EXPECT_EQ(b.Mode(), kCurveModeRigid);
  EXPECT_EQ(b.DisplayFlag(), 1);
  EXPECT_EQ(b.OwnerValue(), 77);
  EXPECT_EQ(b.Alignment(), 1.0f);
  ExpectNear(b.Direction(), a.Direction(), 0);
  ExpectNear(b.MapPoint({20, 5}, {18, 0}), a.MapPoint({20, 5}, {18, 0}), 1e-3f);
}

}  // namespace

namespace {

struct RecordingOverlay : bw::platform::OutlineOverlay {
  std::vector<bw::platform::OverlayOutline> shown;
  void Show(void*, const bw::platform::OverlayRect&,
            const bw::platform::OverlayOutline& outline) override {
    shown.push_back(outline);
  }
  void Clear(void*) override {}
};

TEST(CurveDrawing, OverlayShowsTheCurveInWindowPixels) {
  DTCurveTransformation c;
  c.SetMode(kCurveModeBend);
  c.SelectNode(1);
  DTCurveDrawing d;
  ASSERT_TRUE(c.Draw(&d, IntRect{0, 0, 10, 10}, DTMatrix{1, 0, 0, 1, 0.4f, 0}));
  int window = 0;
  EXPECT_FALSE(show_curve_overlay(&window, {0, 0, 10, 10}, d));  // none installed
  RecordingOverlay overlay;
  bw::platform::SetOutlineOverlay(&overlay);
  EXPECT_TRUE(show_curve_overlay(&window, {0, 0, 10, 10}, d));
  bw::platform::SetOutlineOverlay(nullptr);
  ASSERT_EQ(overlay.shown.size(), 1u);
  const bw::platform::OverlayOutline& o = overlay.shown[0];
  EXPECT_EQ(o.kind, bw::platform::OverlayOutline::Kind::kPolyline);
  // The curve's points only: the control line is not joined to its end.
  ASSERT_EQ(o.points.size(), c.Polyline().points.count());
  EXPECT_EQ(o.points.front(), (bw::platform::OverlayPoint{0, 0}));
  EXPECT_EQ(o.points.back(), (bw::platform::OverlayPoint{200, 0}));
}

}  // namespace
