// The colour wheel's geometry, colours, hit tests and tracking, through a
// peer that keeps the plotted pixels.
#include "app/framework/widgets/ColorWheel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/framework/ObjectFactory.h"
#include "rip/HlsFloat.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

namespace color_wheel_test {
namespace {

class Wheel : public fw::ColorWheel {
 public:
  explicit Wheel(fw::IFrameworkObject* parent = nullptr) : ColorWheel(parent) {}
  struct Pixel {
    int32_t x, y;
    uint8_t alpha, red, green, blue;
  };
  void PlotRingPixel(int32_t x, int32_t y, uint8_t a, uint8_t r, uint8_t g, uint8_t b,
                     bool) override {
    ring.push_back({x, y, a, r, g, b});
  }
  void PlotTrianglePixel(int32_t x, int32_t y, uint8_t a, uint8_t r, uint8_t g, uint8_t b,
                         bool) override {
    triangle.push_back({x, y, a, r, g, b});
  }
  void RefreshAppearance() override { ++refreshes; }
  void Render(int32_t diameter = 100) {
    ring.clear();
    triangle.clear();
    RenderRing(diameter, GetThickness(), GetAlphaWidth(), true);
    RenderTriangle(diameter, GetThickness(), GetAlphaWidth(), true);
  }
  std::vector<Pixel> ring, triangle;
  int refreshes = 0;
};

// Counts the notifications of a source.
class Counter : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource*) override { ++count; }
  int count = 0;
};

// A parent that hears the opacity requests.
class Window : public fw::Object {
 public:
  Window() : Object(nullptr) {}
  void SetInactiveOpacity(float opacity) override { requests.push_back(opacity); }
  std::vector<float> requests;
};

class ColorWheelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wheel.Render();
    value.AddListener(&wheel, false);
    value.AddSecondaryListener(&counter, false);
  }
  db::DataSource<uint32_t> value{"color-wheel-test", 0x00AB4200u, false};
  Wheel wheel;
  Counter counter;
};

}  // namespace

TEST_F(ColorWheelTest, ThePressesRoundTheRingGiveTheQuartersAndKeepTheOtherBits) {
  ASSERT_EQ(wheel.GetCentreX(), 50);
  struct Case {
    int32_t x, y;
    uint32_t hue;
  } cases[] = {{50, 85, 0}, {15, 50, 64}, {50, 15, 128}, {85, 50, 191}};
  for (const Case& c : cases) {
    ASSERT_TRUE(wheel.TrackMouseDown(c.x, c.y)) << c.x << "," << c.y;
    EXPECT_EQ(value.GetValue(), c.hue << 24 | 0x00AB4200u) << c.x << "," << c.y;
    EXPECT_TRUE(wheel.TrackMouseUp());
  }
  // Through the centre the hue follows the direction: straight at it, 0.
  ASSERT_TRUE(wheel.TrackMouseDown(15, 50));
  EXPECT_TRUE(wheel.TrackMouseDrag(50, 50));
  EXPECT_EQ(value.GetValue() >> 24, 0u);
}

TEST_F(ColorWheelTest, TheRingsEdgesAreNotOnItAndAThinRingIsOnePixelWide) {
  // Outer radius 48, inner 28: d = 48 and d = 28 exactly are outside.
  EXPECT_FALSE(wheel.TrackMouseDown(50, 50 + 48));
  EXPECT_FALSE(wheel.TrackMouseDown(50 - 28, 50)) << "left of the inner edge lies no triangle";
  EXPECT_TRUE(wheel.TrackMouseDown(50, 50 + 47));
  for (const Wheel::Pixel& p : wheel.ring) {
    const int32_t dx = 50 - p.x, dy = p.y - 50;
    EXPECT_LT(28 * 28, dx * dx + dy * dy);
    EXPECT_LT(dx * dx + dy * dy, 48 * 48);
  }
  Wheel thin;
  std::map<std::string, std::string> attributes{{"thickness", "0"}, {"alpha-width", "-3"}};
  thin.ReadLayoutAttributes(attributes);
  thin.Render();
  EXPECT_DOUBLE_EQ(thin.GetInnerRadius(), thin.GetOuterRadius() - 1.0);
  EXPECT_FALSE(thin.ring.empty());
}

TEST_F(ColorWheelTest, TriangleDragsClampOntoThePointAndTheLeftEdge) {
  const fw::ColorWheel::FloatPoint* v = wheel.GetTriangleVertices();
  const int32_t cx = 50;
  ASSERT_TRUE(wheel.TrackMouseDown(cx, cx));
  const uint32_t hue = value.GetValue() & 0xFF000000u;
  EXPECT_TRUE(wheel.TrackMouseDrag(int32_t(v[1].x) + 20, cx));
  EXPECT_EQ(value.GetValue(), hue | 255u << 16 | 128u << 8) << "past the point: the pure hue";
  EXPECT_TRUE(wheel.TrackMouseDrag(int32_t(v[0].x) - 10, cx));
  EXPECT_EQ((value.GetValue() >> 16) & 0xFF, 0u) << "past the left edge: no saturation";
  EXPECT_EQ((value.GetValue() >> 8) & 0xFF, 128u) << "at the same height";
  // At the top point the triangle has no width: saturation 0, white.
  float x = v[2].x, y = v[2].y - 30;
  wheel.ClampToTriangle(x, y);
  EXPECT_EQ(wheel.TriangleValueAt(x, y) & 0x00FFFF00u, 255u << 8);
  EXPECT_TRUE(wheel.TrackMouseUp());
  EXPECT_FALSE(wheel.TrackMouseDrag(cx, cx)) << "no drag after the release";
}

TEST_F(ColorWheelTest, TheValueIsWrittenOnceAndOnlyWhenItChanges) {
  ASSERT_TRUE(wheel.TrackMouseDown(15, 50));
  EXPECT_EQ(counter.count, 1);
  EXPECT_TRUE(wheel.TrackMouseDrag(14, 50));
  EXPECT_EQ(counter.count, 1) << "the same value notifies nobody";
  EXPECT_EQ(wheel.GetCurrentColor(), value.GetValue());
  const int before = wheel.refreshes;
  value.SetValue(0x40FF8000u);
  EXPECT_EQ(wheel.GetCurrentColor(), 0x40FF8000u);
  EXPECT_EQ(wheel.refreshes, before + 1);
  // A triangle change keeps the hue.
  ASSERT_TRUE(wheel.TrackMouseDown(50, 50));
  EXPECT_EQ(value.GetValue() >> 24, 0x40u);
}

TEST_F(ColorWheelTest, ThePixelsAreTheHuesAndTheGreysOfTheirPlaces) {
  const Wheel::Pixel* below = nullptr;
  for (const Wheel::Pixel& p : wheel.ring)
    if (p.x == 50 && p.y == 88) below = &p;
  ASSERT_NE(below, nullptr);
  const uint32_t rgb = hls_to_rgb_float(0u << 24 | 255u << 16 | 128u << 8);
  EXPECT_EQ((uint32_t(below->red) << 16 | uint32_t(below->green) << 8 | below->blue),
            rgb & 0xFFFFFFu);
  EXPECT_EQ(below->alpha, 255) << "mid-ring is opaque";
  EXPECT_EQ(fw::ColorWheel::ToGrey(0xFF0000u), 0x4C4C4Cu);
  for (const Wheel::Pixel& p : wheel.triangle) EXPECT_TRUE(wheel.IsInTriangle(p.x, p.y));
}

TEST_F(ColorWheelTest, TheEnablingSourceAsksTheWindowToFade) {
  Window window;
  auto* child = new Wheel(&window);
  db::DataSource<bool> enabled{"color-wheel-enabled", true, false};
  child->OnEnabledSourceChanged(&enabled);
  EXPECT_TRUE(child->IsEnabledState());
  enabled.SetValue(false);
  child->OnEnabledSourceChanged(&enabled);
  EXPECT_FALSE(child->IsEnabledState());
  EXPECT_EQ(window.requests, (std::vector<float>{1.0f, 0.375f}));
}

TEST(ColorWheelAttributes, NumbersAreReadAndOtherTextsKeepTheDefaults) {
  Wheel wheel;
  std::map<std::string, std::string> attributes{
      {"thickness", " 12.5px"}, {"pen-red", "200"}, {"angle-width", "wide"}, {"pen-width", ""}};
  wheel.ReadLayoutAttributes(attributes);
  EXPECT_DOUBLE_EQ(wheel.GetThickness(), 12.5);
  EXPECT_EQ(wheel.GetPenRed(), 200);
  EXPECT_DOUBLE_EQ(wheel.GetAngleWidth(), 15.0);
  EXPECT_DOUBLE_EQ(wheel.GetPenWidth(), 1.51);
  wheel.ResolveUnsetBounds();
  EXPECT_EQ(wheel.GetBounds().width, 100);
  EXPECT_EQ(wheel.GetBounds().height, 100);
}

}  // namespace color_wheel_test
