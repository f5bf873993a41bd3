#include "app/framework/mac/ColorWheelPeer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "peer_test_host.h"
#include "platform/toolbox/cg/context.h"

namespace peertest {

namespace {

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;
using Wheel = mac::ColorWheel;

// A host whose client area starts inside it, as a titled palette's does.
class InsetHost : public Host {
 public:
  fw::Point GetClientOrigin() override { return {30, 20}; }
};

struct Argb {
  uint8_t a, r, g, b;
};

Argb ByteAt(const Wheel& wheel, Wheel::Image image, int32_t x, int32_t y) {
  const uint8_t* p = wheel.ImageBytes(image) + (size_t(y) * 200 + size_t(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// The wheel painted into a fresh transparent context the size of the pane.
void Paint(Wheel* wheel, bp::cg::Context& context) {
  context.Clear();
  wheel->DrawWheel(&context);
}

class ColorWheelPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    install_frameworkmac_services();
    host.Width().Set(200);
    host.Height().Set(200);
  }
  Wheel* Make200(fw::IFrameworkObject* parent, Attributes more = {}) {
    Attributes a{{"data-source", "peer-test-wheel"}};
    for (auto& [k, v] : more) a[k] = v;
    return Make<Wheel>(parent, a);
  }
  bp::OSStatus Mouse(uint32_t kind, int32_t h, int32_t v) {
    return bp::SendMouseEvent(kind, kContentLeft + h, kContentTop + v, 1, 0);
  }
  db::DataSource<uint32_t> value{"peer-test-wheel", 0x00FF8000u, false};
  Host host;
};

}  // namespace

TEST_F(ColorWheelPeer, TheTagMakesThePeerFittedToItsParent) {
  Attributes none;
  auto* made = fw::ObjectFactory().CreateChildObjects("colorwheel", &host, none);
  auto* wheel = dynamic_cast<Wheel*>(made);
  ASSERT_NE(wheel, nullptr);
  wheel->Create();
  ASSERT_NE(wheel->GetControl(), nullptr);
  QDRect bounds{};
  bp::GetControlBounds(wheel->GetControl(), &bounds);
  EXPECT_EQ(Edges(bounds), (std::array<int, 4>{0, 0, 200, 200}));
  Destroy(wheel);
}

TEST_F(ColorWheelPeer, ImagesHoldTheRingAndTriangleInPremultipliedBytes) {
  Wheel* wheel = Make200(&host);
  bp::cg::Context context(200, 200);
  Paint(wheel, context);
  EXPECT_DOUBLE_EQ(wheel->GetOuterRadius(), 98);
  EXPECT_DOUBLE_EQ(wheel->GetInnerRadius(), 78);
  EXPECT_EQ(wheel->GetCentreX(), 100);
  EXPECT_NEAR(wheel->GetTriangleVertices()[1].x, 176, 1e-4);
  EXPECT_NEAR(wheel->GetTriangleVertices()[1].y, 100, 1e-4);
  const double half = (wheel->GetTriangleVertices()[0].y - wheel->GetTriangleVertices()[2].y) / 2.0;
  EXPECT_NEAR(half, 65.82, 0.01);

  struct Case {
    Wheel::Image image;
    int32_t x, y;
    int alphaMin, alphaMax;
  } cases[] = {
      {Wheel::kColourRing, 100, 3, 127, 127},   // in the soft outer edge
      {Wheel::kColourRing, 100, 10, 255, 255},  // inside the band
      {Wheel::kColourRing, 100, 100, 0, 0},     // the centre is no ring
      {Wheel::kColourTriangle, 100, 100, 255, 255}, {Wheel::kGreyRing, 100, 3, 127, 127},
      {Wheel::kGreyTriangle, 100, 100, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.image << " " << c.x << "," << c.y);
    ASSERT_NE(wheel->ImageBytes(c.image), nullptr);
    const Argb p = ByteAt(*wheel, c.image, c.x, c.y);
    EXPECT_GE(p.a, c.alphaMin);
    EXPECT_LE(p.a, c.alphaMax);
    EXPECT_LE(p.r, p.a);
    EXPECT_LE(p.g, p.a);
    EXPECT_LE(p.b, p.a);
  }
  // The grey images are grey.
  const Argb grey = ByteAt(*wheel, Wheel::kGreyRing, 100, 10);
  EXPECT_EQ(grey.r, grey.g);
  EXPECT_EQ(grey.g, grey.b);
  Destroy(wheel);
}

TEST_F(ColorWheelPeer, AHueChangeRendersOnlyTheColouredTriangleAndASizeChangeAll) {
  Wheel* wheel = Make200(&host);
  bp::cg::Context context(200, 200);
  Paint(wheel, context);
  const auto builds = [wheel] {
    std::vector<int32_t> n;
    for (int i = 0; i < Wheel::kImageCount; ++i) n.push_back(wheel->ImageBuilds(Wheel::Image(i)));
    return n;
  };
  EXPECT_EQ(builds(), (std::vector<int32_t>{1, 1, 1, 1}));
  Paint(wheel, context);
  EXPECT_EQ(builds(), (std::vector<int32_t>{1, 1, 1, 1})) << "a repaint renders nothing";
  const uint32_t before = wheel->GetControl()->redraw_requests;
  value.SetValue(0x40FF8000u);
  EXPECT_GT(wheel->GetControl()->redraw_requests, before) << "a change invalidates the pane";
  Paint(wheel, context);
  EXPECT_EQ(builds(), (std::vector<int32_t>{1, 1, 2, 1}));
  value.SetValue(0x4000C000u);  // same hue
  Paint(wheel, context);
  EXPECT_EQ(builds(), (std::vector<int32_t>{1, 1, 2, 1}));
  host.Width().Set(120);
  wheel->Relayout();
  Paint(wheel, context);
  EXPECT_EQ(wheel->imageDiameter, 120);
  EXPECT_EQ(builds(), (std::vector<int32_t>{2, 2, 3, 2}));
  Destroy(wheel);
}

TEST_F(ColorWheelPeer, TheSwatchIsColouredOnlyInTheColouredLook) {
  Wheel* wheel = Make200(&host);  // hue 0, saturation 255, lightness 128
  bp::cg::Context context(200, 200);
  // Triangle left edge at x 62: the swatch's centre is (1 + 20 + 21, 100).
  Paint(wheel, context);
  EXPECT_EQ(context.PixelAt(42, 100), 0xFF808080u) << "grey of the lightness";
  db::DataSource<bool> enabled{"peer-test-wheel-enabled", true, false};
  wheel->OnEnabledSourceChanged(&enabled);
  Paint(wheel, context);
  const uint32_t hue0 = 0xFF000000u | wheel->RingColorAt(0, 1);
  EXPECT_EQ(context.PixelAt(42, 100), hue0);
  enabled.SetValue(false);
  wheel->OnEnabledSourceChanged(&enabled);
  wheel->OnWindowActivated();
  Paint(wheel, context);
  EXPECT_EQ(context.PixelAt(42, 100), hue0) << "an active window shows colour too";
  // The background disc has the background colour; the corner stays clear.
  const auto back = wheel->GetDrawingTraits()->GetColor(
      Quarn::Brushwerk::Utility::DrawingTraits::kBackground, {255, 217, 217, 217});
  ASSERT_EQ(back.alpha, 255);
  EXPECT_EQ(context.PixelAt(100, 40),
            0xFF000000u | uint32_t(back.red) << 16 | uint32_t(back.green) << 8 | back.blue);
  EXPECT_EQ(context.PixelAt(1, 1), 0u);
  Destroy(wheel);
}

TEST_F(ColorWheelPeer, TheHueMarkerTurnsClockwiseFromBelowTheCentre) {
  Wheel* wheel = Make200(&host, {{"pen-red", "255"}});
  bp::cg::Context black(200, 200), red(200, 200);
  struct Case {
    uint32_t hue;
    double dx, dy;  // expected direction, y down
  } cases[] = {{0, 0, 1}, {64, -1, 0}, {128, 0, -1}, {192, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hue);
    // No saturation: the crosshair sits on the triangle's left edge, well
    // inside the ring.
    value.SetValue(c.hue << 24 | 0x00008000u);
    Paint(wheel, red);
    auto* plain = Make200(&host);
    Paint(plain, black);
    Destroy(plain);
    // The marker is where the two pens differ outside the triangle.
    double sx = 0, sy = 0;
    int n = 0;
    for (int32_t y = 0; y < 200; ++y)
      for (int32_t x = 0; x < 200; ++x) {
        const double ddx = x - 100.0, ddy = y - 100.0;
        if (ddx * ddx + ddy * ddy < 70.0 * 70.0) continue;
        if (red.PixelAt(x, y) == black.PixelAt(x, y)) continue;
        sx += ddx, sy += ddy, ++n;
      }
    ASSERT_GT(n, 10);
    const double length = std::hypot(sx, sy);
    EXPECT_NEAR(sx / length, c.dx, 0.1);
    EXPECT_NEAR(sy / length, c.dy, 0.1);
  }
  Destroy(wheel);
}

TEST_F(ColorWheelPeer, MiceReachTheTrackingAtTheCrosshairOffsetFromTheClientOrigin) {
  // The inset host's window comes in front of the plain one once made.
  std::unique_ptr<InsetHost> inset;
  struct Case {
    int32_t originX, originY;
  } cases[] = {{0, 0}, {30, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.originX);
    Host* parent = &host;
    if (c.originX != 0) {
      inset = std::make_unique<InsetHost>();
      inset->Width().Set(200);
      inset->Height().Set(200);
      parent = inset.get();
    }
    value.SetValue(0x00FF8000u);
    Wheel* wheel = Make200(parent);
    EXPECT_EQ(wheel->X().Resolve(), c.originX);
    EXPECT_EQ(wheel->Y().Resolve(), c.originY);
    // A press in the triangle: the value is the one of the point two
    // pixels up and to the left, in the wheel's own pixels.
    EXPECT_EQ(Mouse(bp::kEventMouseDown, c.originX + 120, c.originY + 90), bp::kNoErr);
    EXPECT_EQ(value.GetValue(), wheel->TriangleValueAt(118, 88));
    EXPECT_EQ(Mouse(bp::kEventMouseDragged, c.originX + 110, c.originY + 120), bp::kNoErr);
    EXPECT_EQ(value.GetValue(), wheel->TriangleValueAt(108, 118));
    EXPECT_EQ(Mouse(bp::kEventMouseUp, c.originX + 110, c.originY + 120), bp::kNoErr);
    // Below the centre on the ring: hue 0.
    EXPECT_EQ(Mouse(bp::kEventMouseDown, c.originX + 102, c.originY + 192), bp::kNoErr);
    EXPECT_EQ(value.GetValue() >> 24, 0u);
    Mouse(bp::kEventMouseUp, c.originX + 102, c.originY + 192);
    Destroy(wheel);
  }
}

TEST_F(ColorWheelPeer, AMissOrAHiddenPaneTakesNoMouse) {
  Wheel* wheel = Make200(&host);
  // Between the triangle and the ring: no tracking, so the drag and the
  // release that follow are not taken either.
  EXPECT_EQ(Mouse(bp::kEventMouseDown, 30, 102), bp::kEventNotHandledErr);
  EXPECT_EQ(Mouse(bp::kEventMouseDragged, 120, 92), bp::kEventNotHandledErr);
  EXPECT_EQ(Mouse(bp::kEventMouseUp, 120, 92), bp::kEventNotHandledErr);
  EXPECT_EQ(value.GetValue(), 0x00FF8000u);
  bp::SetControlVisibility(wheel->GetControl(), false, false);
  EXPECT_EQ(Mouse(bp::kEventMouseDown, 120, 92), bp::kEventNotHandledErr);
  EXPECT_EQ(value.GetValue(), 0x00FF8000u);
  Destroy(wheel);
}

TEST_F(ColorWheelPeer, WithoutANativeParentThereIsNoPaneAndNoCrash) {
  fw::Object plain(nullptr);
  plain.Width().Set(100);
  plain.Height().Set(100);
  Wheel* wheel = Make<Wheel>(&plain, {});
  EXPECT_EQ(wheel->GetControl(), nullptr);
  bp::cg::Context context(100, 100);
  Paint(wheel, context);
  EXPECT_NE(wheel->ImageBytes(Wheel::kColourRing), nullptr);
  Destroy(wheel);
}

TEST(PremultipliedByteBlocks, KeepTheirByteOrderWhereTheyAreDrawn) {
  // Two pixels: half-transparent orange (premultiplied) and opaque blue.
  const uint8_t bytes[] = {0x80, 0x80, 0x40, 0x20, 0xFF, 0x00, 0x00, 0xFF};
  bp::cg::Context context(4, 2);
  context.DrawPremultipliedArgbBytes(bytes, 2, 1, 1, 1, 2, 1);
  EXPECT_EQ(context.PixelAt(1, 1), 0x80FF8040u);
  EXPECT_EQ(context.PixelAt(2, 1), 0xFF0000FFu);
  EXPECT_EQ(context.PixelAt(0, 1), 0u);
  EXPECT_EQ(context.PixelAt(1, 0), 0u);
  context.DrawPremultipliedArgbBytes(nullptr, 2, 1, 0, 0, 4, 2);  // ignored
  EXPECT_EQ(context.PixelAt(0, 0), 0u);
}

}  // namespace peertest
