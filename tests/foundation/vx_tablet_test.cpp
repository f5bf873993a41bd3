#include "foundation/VXTablet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/toolbox/events.h"

namespace bp = bw::platform;

namespace {

// A scripted pointer: builds the events an event driver would post.
struct Script {
  static bp::PointerEvent Mouse(uint32_t kind, int32_t h, int32_t v, double t) {
    bp::PointerEvent e;
    e.eventClass = bp::PointerEventClass::Mouse;
    e.kind = kind;
    e.hasLocation = true;
    e.h = h;
    e.v = v;
    e.timeSeconds = t;
    return e;
  }
  static bp::PointerEvent Pen(uint32_t kind, float x, float y, double t, float pressure,
                              float tiltX = 0, float tiltY = 0, uint16_t device = 3) {
    bp::PointerEvent e = Mouse(kind, int32_t(x), int32_t(y), t);
    e.hasSubPixelLocation = true;
    e.x = x;
    e.y = y;
    e.tabletEventType = bp::kTabletPoint;
    e.hasPoint = true;
    e.point.pressure = pressure;
    e.point.tiltX = tiltX;
    e.point.tiltY = tiltY;
    e.point.deviceID = device;
    e.point.rotation = 0.5f;
    return e;
  }
  static bp::PointerEvent Proximity(bool enter, uint16_t pointerID = 0, uint16_t vendor = 0x056A,
                                    uint16_t device = 3) {
    bp::PointerEvent e;
    e.eventClass = bp::PointerEventClass::Tablet;
    e.kind = bp::kTabletProximity;
    e.tabletEventType = bp::kTabletProximity;
    e.hasProximity = true;
    e.proximity.vendorID = vendor;
    e.proximity.pointerID = pointerID;
    e.proximity.deviceID = device;
    e.proximity.pointerType = 1;
    e.proximity.vendorPointerType = 0x0802;
    e.proximity.pointerSerialNumber = 77;
    e.proximity.capabilityMask = 0x400 | 0x1000 | 0x800;
    e.proximity.enterProximity = enter ? 1 : 0;
    return e;
  }
  static void Run(std::initializer_list<bp::PointerEvent> events) {
    for (const auto& e : events) bp::PostPointerEvent(e);
    while (bp::DispatchNextPointerEvent()) {
    }
  }
};

class TabletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_pointer_events_for_tests();
    reset_tablet_for_tests();
    tablet.reset(CreateTablet());
  }
  void TearDown() override {
    tablet.reset();
    bp::reset_pointer_events_for_tests();
    reset_tablet_for_tests();
  }
  std::unique_ptr<TVXTablet> tablet;
};

}  // namespace

TEST_F(TabletTest, MouseDragGivesMouseSamplesAndControlsCoalescing) {
  Script::Run({Script::Mouse(bp::kMouseDown, 10, 20, 1.0)});
  ASSERT_TRUE(tablet->SyncToMouseDown(60, 10, 20));
  EXPECT_FALSE(bp::IsMouseCoalescingEnabled());
  Script::Run({Script::Mouse(bp::kMouseDragged, 11, 21, 1.1),
               Script::Mouse(bp::kMouseDragged, 12, 22, 1.2),
               Script::Mouse(bp::kMouseUp, 13, 23, 1.3)});
  struct Want {
    int32_t x, y;
    bool down;
  } want[] = {{10, 20, true}, {11, 21, true}, {12, 22, true}, {13, 23, false}};
  for (auto w : want) {
    TVXTabletSample s;
    ASSERT_TRUE(GetNextSample(tablet.get(), &s));
    EXPECT_EQ(s.device, kTabletDeviceMouse);
    EXPECT_EQ(s.x, w.x);
    EXPECT_EQ(s.normY, double(w.y));
    EXPECT_EQ(s.buttonDown, w.down);
    EXPECT_EQ(s.normPressure, 1.0);
    EXPECT_EQ(s.tiltMagnitude, 0.0);
    EXPECT_EQ(s.normRotation, 0.0);
    EXPECT_EQ(s.normTangential, 0.0);
    EXPECT_EQ(bp::IsMouseCoalescingEnabled(), !w.down);
  }
}

// A stroke reads each sample once: held still with the button down, the
// loop gets nothing until the next drag; after its release it gets nothing
// more. The samples come as the events are posted; the events stay pending
// for the event loop, which dispatches them without queueing them again.
TEST_F(TabletTest, AnEmptyQueueGivesNoSampleTwice) {
  auto* linux = static_cast<TLinux_VXTablet*>(tablet.get());
  Script::Run({Script::Mouse(bp::kMouseDown, 10, 20, 1.0)});
  ASSERT_TRUE(tablet->SyncToMouseDown(60, 10, 20));
  TVXTabletSample s;
  ASSERT_TRUE(GetNextSample(tablet.get(), &s));
  EXPECT_FALSE(GetNextSample(tablet.get(), &s)) << "held still: the down sample again";
  bp::PostPointerEvent(Script::Mouse(bp::kMouseDragged, 11, 21, 1.1));
  bp::PostPointerEvent(Script::Mouse(bp::kMouseUp, 13, 23, 1.3));
  struct Want {
    bool got;
    int32_t x;
    bool down;
  } const want[] = {{true, 11, true}, {true, 13, false}, {false, 13, false}, {false, 13, false}};
  for (const Want& w : want) {
    EXPECT_EQ(GetNextSample(tablet.get(), &s), w.got);
    EXPECT_EQ(s.x, w.x);
    EXPECT_EQ(s.buttonDown, w.down);
  }
  EXPECT_EQ(bp::PendingPointerEventCount(), 2u) << "the stroke took events from the queue";
  while (bp::DispatchNextPointerEvent()) {
  }
  EXPECT_TRUE(linux->Queue()->IsEmpty());
  // The next stroke starts with its own mouse-down, not with a stale up.
  Script::Run({Script::Mouse(bp::kMouseDown, 30, 40, 2.0)});
  ASSERT_TRUE(tablet->SyncToMouseDown(120, 30, 40));
  ASSERT_TRUE(GetNextSample(tablet.get(), &s));
  EXPECT_EQ(s.x, 30);
  EXPECT_TRUE(s.buttonDown);
}

// A stroke as the event loop and a tracking loop deliver it: the press read
// from the event queue finds its packet however late it is read, and the
// drags and the release the tracking loop takes still reach the samples.
TEST_F(TabletTest, APressFromTheQueueSyncsAndTrackedDragsBecomeSamples) {
  bp::PostPointerEvent(Script::Mouse(bp::kMouseDown, 10, 20, 1.004));
  bp::SetVirtualTickCount(600);  // read ten seconds after the press
  bp::EventRecord press;
  ASSERT_TRUE(bp::wait_next_event(bp::kEveryEvent, 0, nullptr, &press));
  ASSERT_EQ(press.what, bp::kMouseDownEvent);
  EXPECT_EQ(press.when, 60u);
  ASSERT_TRUE(tablet->SyncToMouseDown(press.when, press.h, press.v));
  for (const auto& e :
       {Script::Mouse(bp::kMouseDragged, 11, 21, 1.1),
        Script::Mouse(bp::kMouseDragged, 12, 22, 1.2), Script::Mouse(bp::kMouseUp, 13, 23, 1.3)})
    bp::PostPointerEvent(e);
  std::vector<int32_t> xs;
  TVXTabletSample s;
  bp::MouseTrack track{10, 20, 0, false};
  do {
    while (GetNextSample(tablet.get(), &s)) xs.push_back(s.buttonDown ? s.x : -s.x);
  } while (bp::track_mouse_location(&track) && !track.released);
  while (GetNextSample(tablet.get(), &s)) xs.push_back(s.buttonDown ? s.x : -s.x);
  EXPECT_EQ(xs, (std::vector<int32_t>{10, 11, 12, -13}));
  EXPECT_EQ(bp::PendingPointerEventCount(), 0u);
  bp::ClearVirtualTickCount();
  bp::reset_events_for_tests();
}

TEST_F(TabletTest, SyncNeedsTheMatchingDownPacket) {
  EXPECT_FALSE(tablet->SyncToMouseDown(60, 10, 20));  // empty queue
  Script::Run({Script::Mouse(bp::kMouseDown, 10, 20, 1.0)});
  EXPECT_FALSE(tablet->SyncToMouseDown(61, 10, 20));
  EXPECT_FALSE(tablet->SyncToMouseDown(60, 10, 21));
  EXPECT_TRUE(bp::IsMouseCoalescingEnabled());
}

TEST_F(TabletTest, PostedSamplesReachTheStrokeAndTheLastSampleRepeatsOnce) {
  Script::Run({Script::Mouse(bp::kMouseDown, 1, 1, 0.5)});
  ASSERT_TRUE(tablet->SyncToMouseDown(30, 1, 1));
  TVXTabletSample s;
  ASSERT_TRUE(GetNextSample(tablet.get(), &s));
  // Posted but not dispatched: the stroke has them already.
  bp::PostPointerEvent(Script::Mouse(bp::kMouseDragged, 5, 6, 0.6));
  bp::PostPointerEvent(Script::Mouse(bp::kMouseDragged, 7, 8, 0.7));
  ASSERT_TRUE(GetNextSample(tablet.get(), &s));
  EXPECT_EQ(s.x, 5);
  ASSERT_TRUE(GetNextSample(tablet.get(), &s));
  EXPECT_EQ(s.x, 7);
  EXPECT_TRUE(s.buttonDown);
  // Queue empty, button released meanwhile: the last sample again, button up.
  bp::SetMouseButtonDown(false);
  ASSERT_TRUE(GetNextSample(tablet.get(), &s));
  EXPECT_EQ(s.x, 7);
  EXPECT_FALSE(s.buttonDown);
  EXPECT_TRUE(bp::IsMouseCoalescingEnabled());
}

// Every packet reaches the stroke once, in order: a sync never lands on a
// mouse-down already read (an older stroke's), a release is read once
// however often samples are asked for, and a stroke stops at the next
// stroke's press, posted before its own end was read.
TEST_F(TabletTest, EachPacketIsDeliveredOnceInOrder) {
  auto* linux = static_cast<TLinux_VXTablet*>(tablet.get());
  Script::Run(
      {Script::Mouse(bp::kMouseDown, 1, 1, 0.5), Script::Mouse(bp::kMouseDragged, 2, 2, 0.6)});
  ASSERT_TRUE(tablet->SyncToMouseDown(30, 1, 1));
  TVXTabletSample s;
  for (int x : {1, 2}) {
    ASSERT_TRUE(GetNextSample(tablet.get(), &s));
    EXPECT_EQ(s.x, x);
  }
  bp::PostPointerEvent(Script::Mouse(bp::kMouseUp, 3, 3, 0.7));
  ASSERT_TRUE(GetNextSample(tablet.get(), &s));
  EXPECT_EQ(s.x, 3);
  EXPECT_FALSE(s.buttonDown);
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(GetNextSample(tablet.get(), &s)) << "the release came back";
  while (bp::DispatchNextPointerEvent()) {
  }
  EXPECT_TRUE(linux->Queue()->IsEmpty()) << "the event loop's mouse-up was queued again";

  // A second stroke with the same time and place, still pending: nothing
  // of it is read before its sync, which finds its press at once.
  EXPECT_FALSE(tablet->SyncToMouseDown(30, 1, 1)) << "the sync went back to a press already read";
  bp::PostPointerEvent(Script::Mouse(bp::kMouseDown, 1, 1, 0.5));
  bp::PostPointerEvent(Script::Mouse(bp::kMouseDragged, 9, 9, 0.6));
  s.x = -1;
  EXPECT_FALSE(GetNextSample(tablet.get(), &s)) << "the old stroke read on into the new one";
  EXPECT_EQ(s.x, -1);
  ASSERT_TRUE(tablet->SyncToMouseDown(30, 1, 1));
  for (int x : {1, 9}) {
    ASSERT_TRUE(GetNextSample(tablet.get(), &s));
    EXPECT_EQ(s.x, x);
    EXPECT_TRUE(s.buttonDown);
  }
  // Its release lost (a driver that sent none), the next press posted: the
  // stroke ends at its last sample, and the next stroke begins whole.
  bp::PostPointerEvent(Script::Mouse(bp::kMouseDown, 20, 20, 0.9));
  bp::PostPointerEvent(Script::Mouse(bp::kMouseUp, 21, 21, 1.0));
  ASSERT_TRUE(GetNextSample(tablet.get(), &s));
  EXPECT_EQ(s.x, 9);
  EXPECT_FALSE(s.buttonDown);
  EXPECT_FALSE(GetNextSample(tablet.get(), &s));
  ASSERT_TRUE(tablet->SyncToMouseDown(54, 20, 20));
  for (int x : {20, -21}) {
    ASSERT_TRUE(GetNextSample(tablet.get(), &s));
    EXPECT_EQ(s.buttonDown ? s.x : -s.x, x);
  }
}

// A release the stroke has read stays pending for the event loop; a
// tracking loop that takes it, by either of the toolbox's readers, ends
// the drag with it and leaves nothing behind, so that a stroke just like
// it, at the same time and place, is read to its own release.
TEST_F(TabletTest, AReleaseATrackingLoopTakesIsOverOnceTaken) {
  auto* linux = static_cast<TLinux_VXTablet*>(tablet.get());
  // Takes the next pending event; false once that was the release.
  using Take = bool (*)();
  const struct {
    const char* name;
    Take take;
  } readers[] = {
      {"track_mouse_location",
       [] {
         bp::MouseTrack track;
         return bp::track_mouse_location(&track) && !track.released;
       }},
      {"TrackMouseLocation",
       [] { return bp::TrackMouseLocation(nullptr, nullptr, nullptr) != bp::kMouseTrackReleased; }},
  };
  for (const auto& reader : readers) {
    for (int stroke = 0; stroke < 2; ++stroke) {
      SCOPED_TRACE(std::string(reader.name) + " stroke " + std::to_string(stroke));
      Script::Run({Script::Mouse(bp::kMouseDown, 5, 5, 1.0)});
      ASSERT_TRUE(tablet->SyncToMouseDown(60, 5, 5));
      bp::PostPointerEvent(Script::Mouse(bp::kMouseDragged, 6, 6, 1.1));
      bp::PostPointerEvent(Script::Mouse(bp::kMouseUp, 7, 7, 1.2));
      std::vector<int32_t> xs;
      TVXTabletSample s;
      do {
        while (GetNextSample(tablet.get(), &s)) xs.push_back(s.buttonDown ? s.x : -s.x);
      } while (reader.take());
      while (GetNextSample(tablet.get(), &s)) xs.push_back(s.buttonDown ? s.x : -s.x);
      EXPECT_EQ(xs, (std::vector<int32_t>{5, 6, -7}));
      EXPECT_EQ(bp::PendingPointerEventCount(), 0u);
      EXPECT_TRUE(linux->Queue()->IsEmpty());
    }
  }
  bp::reset_events_for_tests();
}

TEST_F(TabletTest, PenSamplesAreNormalised) {
  Script::Run({Script::Proximity(true)});
  Script::Run({Script::Pen(bp::kMouseDown, 10.25f, 20.5f, 2.0, 1.0f, 7 / 64.0f, -1.0f)});
  TVXTabletSample s;
  ASSERT_TRUE(tablet->SyncToMouseDown(120, 10, 20));
  ASSERT_TRUE(GetNextSample(tablet.get(), &s));
  EXPECT_EQ(s.device, kTabletDeviceTablet);
  EXPECT_EQ(s.pressure, 4095);
  EXPECT_EQ(s.normPressure, 1.0);
  EXPECT_EQ(s.normX, 10.25);
  EXPECT_EQ(s.normY, 20.5);
  EXPECT_EQ(s.normRotation, 0.5);
  EXPECT_EQ(s.pointerKind, 1);  // driver present, vendor type 0x802, pen
  EXPECT_EQ(s.pointerSerialNumber, 77u);
  // The driver's fractions in the packets' steps, exactly.
  EXPECT_EQ(s.tiltX, 7);
  EXPECT_EQ(s.tiltY, -64);
  EXPECT_GT(s.tiltMagnitude, 0.0);
}

// The one conversion from the driver's fractions to the packets' units:
// rounded, and held to each field's range.
TEST_F(TabletTest, PenFractionsBecomePacketUnits) {
  Script::Run({Script::Proximity(true)});
  struct Case {
    float pressure, tilt, wheel, rotation;
    uint16_t wantPressure;
    int32_t wantTilt;
    int16_t wantWheel;
    uint16_t wantRotation;
  } const cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0},
      {0.5f, 0.5f, -1.0f, 0.25f, 2048, 32, -4095, 5760},
      {1.0f, 1.0f, 1.0f, 1.0f, 4095, 63, 4095, 23040},
      {2.0f, -3.0f, -2.0f, -1.0f, 4095, -64, -4096, 0},
  };
  double t = 3.0;
  for (const Case& c : cases) {
    bp::PointerEvent e = Script::Pen(bp::kMouseDown, 1, 1, t, c.pressure, c.tilt, c.tilt);
    e.point.wheel = c.wheel;
    e.point.rotation = c.rotation;
    bp::PostPointerEvent(e);
    ASSERT_TRUE(tablet->SyncToMouseDown(bp::EventTimeTicks(t), 1, 1));
    TVXTabletSample s;
    ASSERT_TRUE(GetNextSample(tablet.get(), &s));
    EXPECT_EQ(s.pressure, c.wantPressure) << c.pressure;
    EXPECT_EQ(s.tiltX, c.wantTilt) << c.tilt;
    EXPECT_EQ(s.tangentialPressure, c.wantWheel) << c.wheel;
    EXPECT_EQ(s.rotation, c.wantRotation) << c.rotation;
    t += 1.0;
  }
}

TEST_F(TabletTest, NormaliseTable) {
  struct Case {
    uint16_t pressure;
    int16_t tangential;
    uint16_t rotation;
    bool tangentialValid;
    double wantPressure, wantTangential, wantRotation;
  } cases[] = {
      {4095, 0, 23040, true, 1.0, 0.0, 1.0},
      {2048, -4096, 11520, true, 2048 / 4095.0, -4096 / 4095.0, 0.5},
      {5000, 4095, 30000, true, 1.0, 1.0, 1.0},
      {0, 4095, 0, false, 0.0, 0.0, 0.0},  // a pen without a wheel: no wheel pressure
  };
  for (const auto& c : cases) {
    TVXTabletSample s;
    s.device = kTabletDeviceTablet;
    s.pressureValid = s.rotationValid = true;
    s.tangentialValid = c.tangentialValid;
    s.pressure = c.pressure;
    s.tangentialPressure = c.tangential;
    s.rotation = c.rotation;
    NormalizeSample(tablet.get(), &s);
    EXPECT_DOUBLE_EQ(s.normPressure, c.wantPressure);
    EXPECT_DOUBLE_EQ(s.normTangential, c.wantTangential);
    EXPECT_DOUBLE_EQ(s.normRotation, c.wantRotation);
  }
  TVXTabletSample s;
  s.device = kTabletDeviceTablet;
  NormalizeSample(tablet.get(), &s);
  EXPECT_EQ(s.normPressure, 1.0);  // pressure not valid
}

TEST_F(TabletTest, TiltTables) {
  EXPECT_EQ(tablet->TiltColumn(-64), 5);
  EXPECT_EQ(tablet->TiltFraction(-64), 56173);
  EXPECT_EQ(tablet->TiltFraction(0), 0);
  EXPECT_EQ(tablet->TiltColumn(7), 16);
  EXPECT_EQ(tablet->TiltFraction(7), 0);
  EXPECT_EQ(tablet->TiltRowOffset(100), 29 * 31);
  EXPECT_EQ(tablet->TiltColumn(-100), 0);
  EXPECT_EQ(tablet->TiltEntry(15, 15), 0);
  EXPECT_EQ(tablet->TiltEntry(15, 30) >> 8, 255);  // 75 degrees
  uint16_t fractions[7];
  for (int r = 0; r < 7; ++r) fractions[r] = tablet->TiltFraction(r);
  EXPECT_EQ(fractions[3], 28086);
  EXPECT_EQ(fractions[6], 56173);

  TVXTabletSample s;
  s.tiltX = 7;
  tablet->ComputeTiltAngles(&s);
  uint16_t e = tablet->TiltEntry(15, 16);
  EXPECT_DOUBLE_EQ(s.tiltMagnitude, (e >> 8) / 256.0);
  EXPECT_DOUBLE_EQ(s.azimuth, (e & 0xFF) / 256.0);
  // Straight down the other axis: a quarter turn.
  s.tiltX = 0;
  s.tiltY = 63;
  tablet->ComputeTiltAngles(&s);
  EXPECT_NEAR(s.azimuth, 0.25, 0.01);
  EXPECT_GT(s.tiltMagnitude, 0.5);
}

// The tables the compiler works out are the ones the library's sqrt and
// atan2 give at run time, cell for cell.
TEST(TabletTiltTables, MatchTheRunTimeComputation) {
  const double kPi = 3.14159265358979323846;
  const double kTwoPi = 6.28318530717959;
  for (int i = -15; i <= 15; ++i)
    for (int j = -15; j <= 15; ++j) {
      double a = i * kPi / 36.0, b = j * kPi / 36.0;
      double mag = std::floor(std::sqrt(a * a + b * b) * 12.0 * 255.0 / (5.0 * kPi) + 1e-9);
      int m = int(std::clamp(mag, 0.0, 255.0));
      double theta = std::atan2(a, b);
      if (theta < 0) theta += kTwoPi;
      if (theta >= kTwoPi) theta -= kTwoPi;
      int az = int(std::clamp(std::floor(theta * 255.0 / kTwoPi), 0.0, 255.0));
      EXPECT_EQ(TVXTablet::TiltEntry(i + 15, j + 15), uint16_t(m * 256 + az)) << i << "," << j;
    }
  for (int v = -100; v <= 100; ++v) {
    int r = ((v % 7) + 7) % 7;
    int c = (v - r) / 7;
    if (c < -15 || c > 15) {
      c = std::clamp(c, -15, 15);
      r = 0;
    }
    EXPECT_EQ(TVXTablet::TiltRowOffset(v), uint16_t((c + 15) * TVXTablet::kTiltCells)) << v;
    EXPECT_EQ(TVXTablet::TiltColumn(v), uint16_t(c + 15)) << v;
    EXPECT_EQ(TVXTablet::TiltFraction(v), uint16_t(int64_t(r) * 65536 / 7)) << v;
  }
}

TEST_F(TabletTest, AzimuthNeverRunsBackwardsAcrossTheSeam) {
  // Just below the positive x axis (azimuth near 1) interpolated toward the
  // axis (azimuth 0): must stay near a full turn, not sweep back through 0.5.
  TVXTabletSample s;
  s.tiltX = 40;
  s.tiltY = -3;
  tablet->ComputeTiltAngles(&s);
  EXPECT_TRUE(s.azimuth > 0.9 || s.azimuth < 0.1) << s.azimuth;
  EXPECT_GE(s.azimuth, 0.0);
  EXPECT_LT(s.azimuth, 1.0);
}

TEST(TabletQueue, OverflowKeepsTheNewestPackets) {
  TVXTabletQueue q(10000);
  for (int i = 0; i < 10000; ++i) {
    TVXTabletPacket p;
    p.h = i;
    q.Push(p);
  }
  EXPECT_FALSE(q.IsEmpty());
  EXPECT_EQ(q.Unread(), 9999u);
  EXPECT_EQ(q.Dropped(), 1u);
  TVXTabletPacket p;
  ASSERT_TRUE(q.Pop(&p));
  EXPECT_EQ(p.h, 1);  // the oldest was dropped
}

TEST_F(TabletTest, ProximityQueueAndIgnoredPointers) {
  TVXTabletProximity out;
  EXPECT_FALSE(GetTabletProximity(0, 0, &out));
  Script::Run({Script::Proximity(true, 1)});  // another pointer: ignored
  EXPECT_FALSE(GetTabletProximity(0, 0, &out));
  Script::Run({Script::Proximity(true), Script::Proximity(false)});
  EXPECT_FALSE(GetTabletProximity(15, 0x01000000, &out));  // OS event, not mouse-moved
  ASSERT_TRUE(GetTabletProximity(15, 0xFA000000, &out));
  EXPECT_EQ(out.state, 1);
  EXPECT_EQ(out.pointerKind, 1);
  EXPECT_EQ(out.pointerSerialNumber, 77u);
  ASSERT_TRUE(GetTabletProximity(0, 0, &out));
  EXPECT_EQ(out.state, 2);
  EXPECT_FALSE(GetTabletProximity(0, 0, &out));
}

TEST_F(TabletTest, PointsFromAnotherDeviceAreIgnored) {
  Script::Run({Script::Proximity(true)});
  Script::Run({Script::Pen(bp::kMouseDown, 1, 1, 1.0, 0.25f, 0, 0, /*device*/ 9)});
  auto* linux = static_cast<TLinux_VXTablet*>(tablet.get());
  EXPECT_TRUE(linux->Queue()->IsEmpty());
  // A mouse event with tablet type but no point record is refused.
  bp::PointerEvent e = Script::Mouse(bp::kMouseDown, 1, 1, 1.0);
  e.tabletEventType = bp::kTabletPoint;
  EXPECT_NE(linux->HandlePointerEvent(e), 0);
}

TEST_F(TabletTest, HoverSamplesStayApart) {
  TVXTabletSample s;
  EXPECT_FALSE(GetHoverSample(tablet.get(), &s));
  Script::Run({Script::Mouse(bp::kMouseMoved, 3, 4, 1.0)});
  ASSERT_TRUE(GetHoverSample(tablet.get(), &s));
  EXPECT_EQ(s.x, 3);
  EXPECT_FALSE(s.buttonDown);
  EXPECT_TRUE(static_cast<TLinux_VXTablet*>(tablet.get())->Queue()->IsEmpty());
}

TEST_F(TabletTest, DriverRequestsReportTheDriverMissing) {
  EXPECT_EQ(SendTabletDriverCommand(0x57655078), bp::kTabletDriverUnavailable);
  uint32_t id = 5;
  EXPECT_EQ(CreateTabletContext(1, &id), bp::kTabletDriverUnavailable);
  EXPECT_EQ(id, 5u);
  int32_t n = -1;
  EXPECT_NE(CountTablets(&n), 0);
}

TEST(PointerEvents, CoalescingReplacesPendingMoves) {
  bp::reset_pointer_events_for_tests();
  bp::PostPointerEvent(Script::Mouse(bp::kMouseDragged, 1, 1, 0));
  bp::PostPointerEvent(Script::Mouse(bp::kMouseDragged, 2, 2, 0));
  EXPECT_EQ(bp::PendingPointerEventCount(), 1u);
  bp::SetMouseCoalescingEnabled(false);
  bp::PostPointerEvent(Script::Mouse(bp::kMouseDragged, 3, 3, 0));
  EXPECT_EQ(bp::PendingPointerEventCount(), 2u);
  bp::reset_pointer_events_for_tests();
}
