#include "app/framework/mac/CurvedSliderPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/Label.h"
#include "peer_test_host.h"
#include "platform/toolbox/help.h"
#include "platform/toolbox/port_context.h"
#include "platform/toolbox/surface.h"
#include "tests/support/content_folders.h"
#include "tests/support/test_env.h"

namespace peertest {

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

namespace curved_slider_peer_test {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;

// Counts the values a source announces.
class Writes : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource* source) override {
    values.push_back(dynamic_cast<db::TypedDataSource<int32_t>*>(source)->GetValue());
  }
  std::vector<int32_t> values;
};

// The slider covers the host's 300 x 300 client area, inside a content of
// 400 x 300: track space (y up) maps to content (x, 300 - y) unturned.
class CurvedSliderPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    install_frameworkmac_services();
    host_.SetBounds(0, 0, 300, 300);
    Whiten();
    host_.window->surface = &surface_;
  }
  void TearDown() override { host_.window->surface = nullptr; }

  mac::CurvedSlider* Slider(Attributes attributes) {
    return Make<mac::CurvedSlider>(&host_, attributes);
  }
  // A mouse event as the window's target gets it, content-relative.
  bp::OSStatus Mouse(uint32_t kind, double h, double v) {
    bp::EventRef event = nullptr;
    bp::CreateEvent(bp::kEventClassMouse, kind, &event);
    const QDPoint where{int16_t(std::lround(v)), int16_t(std::lround(h))};
    bp::SetEventParameter(event, bp::kEventParamWindowMouseLocation, bp::typeQDPoint, where);
    const bp::OSStatus status =
        bp::SendEventToEventTarget(event, bp::GetWindowEventTarget(host_.window));
    bp::ReleaseEvent(event);
    return status;
  }
  // The same event handed to the peer's window handler alone.
  static bp::OSStatus Peer(mac::CurvedSlider* slider, uint32_t kind, double h, double v) {
    bp::EventRef event = nullptr;
    bp::CreateEvent(bp::kEventClassMouse, kind, &event);
    const QDPoint where{int16_t(std::lround(v)), int16_t(std::lround(h))};
    bp::SetEventParameter(event, bp::kEventParamWindowMouseLocation, bp::typeQDPoint, where);
    const bp::OSStatus status = slider->HandleWindowEvent(nullptr, event);
    bp::ReleaseEvent(event);
    return status;
  }
  // The content point of an unturned track-space point on the arc.
  static std::pair<double, double> OnArc(double degrees, double radius = 134.6) {
    return {150 + radius * std::cos(degrees * kDegrees),
            300 - (150 + radius * std::sin(degrees * kDegrees))};
  }
  void Whiten() { std::fill_n(surface_.pixels(), 400 * 300, 0xFFFFFFu); }
  uint32_t Pixel(double h, double v) const {
    return surface_.pixels()[size_t(std::lround(v)) * 400 + size_t(std::lround(h))] & 0xFFFFFF;
  }

  Host host_;
  bp::Surface surface_{400, 300};
};

TEST_F(CurvedSliderPeer, TagMakesThePeerWithTheArcOfItsWidth) {
  Attributes none;
  auto* made = dynamic_cast<mac::CurvedSlider*>(
      fw::ObjectFactory().CreateChildObjects("curved-slider", &host_, none));
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->GetControl(), nullptr);
  const mac::CurvedSlider::Arc& a = made->GetArc();
  EXPECT_DOUBLE_EQ(a.unit, 10);
  EXPECT_NEAR(a.radius, 134.6, 0.01);
  EXPECT_NEAR(a.chord, 134.6, 0.01);
  EXPECT_NEAR(a.sagitta, 18.03, 0.01);
  EXPECT_DOUBLE_EQ(a.thumbRadius, 10);
  EXPECT_EQ(made->GetKnobBounds().width, 30);
  EXPECT_EQ(made->GetKnobBounds().height, 30);
  EXPECT_EQ(made->GetValueLabelBounds().width, 45);
  EXPECT_EQ(made->GetValueLabelBounds().height, 18);
  // Without a tool tip the control covers the widget.
  QDRect bounds{};
  bp::GetControlBounds(made->GetControl(), &bounds);
  EXPECT_EQ(Edges(bounds), (std::array<int, 4>{0, 0, 300, 300}));
}

TEST_F(CurvedSliderPeer, SourceValuesPlaceTheThumbRoundedToThousandths) {
  struct {
    const char* min;
    const char* max;
    const char* turn;
    int32_t fixed;
    int32_t control;
    double degrees;
  } cases[] = {
      {"0", "2", "0", 65536, 1000, 90},
      {"0", "2", "0", 0, 0, 120},
      {"0", "2", "0", 131072, 2000, 60},
      // 0.7 is 45875 in 16.16: shown as 700, not the truncated 699.
      {"0", "2", "0", 45875, 700, 120 - 0.7 * 30},
      {"-2", "2", "0", -45875, -700, 90 + 0.7 * 15},
      // Mirrored: the value 0.5 holds the control at 1.5.
      {"0", "2", "180", 32768, 1500, 75},
  };
  for (const auto& c : cases) {
    mac::CurvedSlider* slider = Slider({{"min", c.min}, {"max", c.max}, {"angular-pos", c.turn}});
    db::DataSource<int32_t> value("", c.fixed, false);
    slider->OnDataSourceChanged(&value);
    EXPECT_EQ(bp::GetControl32BitValue(slider->GetControl()), c.control) << c.fixed;
    EXPECT_NEAR(slider->ThumbAngle() / kDegrees, c.degrees, 1e-3) << c.fixed;
    Destroy(slider);
  }
}

TEST_F(CurvedSliderPeer, PressesHitTheBandAndClampPastTheEnds) {
  db::DataSource<int32_t> value("curved-band", 65536, false);
  mac::CurvedSlider* slider = Slider({{"data-source", "curved-band"}});
  struct {
    double degrees, radius;
    bp::OSStatus status;
    int32_t fixed;  // after the release, when taken
  } cases[] = {
      {90, 134.6 + 15, bp::kEventNotHandledErr, 0},  // 1.5 u outside the radius
      {58, 134.6, bp::kNoErr, 131072},               // past the right end, within atan2(t, r)
      {122, 134.6, bp::kNoErr, 0},                   // past the left end
      {54, 134.6, bp::kEventNotHandledErr, 0},       // beyond the rounded cap
      {90, 134.6 + 8, bp::kNoErr, 65536},            // the apex, inside the band
  };
  for (const auto& c : cases) {
    const auto [h, v] = OnArc(c.degrees, c.radius);
    // The peer's own answer: what it leaves goes on to the native
    // control's standard tracking.
    ASSERT_EQ(Peer(slider, bp::kEventMouseDown, h, v), c.status) << c.degrees;
    if (c.status != bp::kNoErr) continue;
    EXPECT_TRUE(slider->IsTracking());
    EXPECT_EQ(Mouse(bp::kEventMouseUp, h, v), bp::kNoErr);
    EXPECT_FALSE(slider->IsTracking());
    EXPECT_NEAR(value.GetValue(), c.fixed, 200) << c.degrees;
  }
  // Idle, a release or a drag is someone else's.
  EXPECT_EQ(Peer(slider, bp::kEventMouseDragged, 150, 15), bp::kEventNotHandledErr);
  EXPECT_EQ(Peer(slider, bp::kEventMouseUp, 150, 15), bp::kEventNotHandledErr);
  slider->Disable();
  EXPECT_EQ(Peer(slider, bp::kEventMouseDown, 150, 15), bp::kEventNotHandledErr);
}

TEST_F(CurvedSliderPeer, TheSourceChangesAtTheReleaseUnlessLive) {
  for (const bool live : {false, true}) {
    db::DataSource<int32_t> value("curved-drag", 0, false);
    Writes writes;
    value.AddListener(&writes, false);
    Attributes attributes{{"data-source", "curved-drag"}, {"caption", "Size"}};
    if (live) attributes["update"] = "live";
    mac::CurvedSlider* slider = Slider(attributes);
    for (const double degrees : {100.0, 95.0, 90.0}) {
      const auto [h, v] = OnArc(degrees);
      Mouse(degrees == 100.0 ? bp::kEventMouseDown : bp::kEventMouseDragged, h, v);
    }
    EXPECT_EQ(writes.values.size(), live ? 3u : 0u);
    const auto [h, v] = OnArc(85);
    Mouse(bp::kEventMouseUp, h, v);
    ASSERT_EQ(writes.values.size(), live ? 4u : 1u);
    EXPECT_NEAR(fw::CurvedSlider::FixedToValue(value.GetValue()), 1.174, 0.01);
    value.RemoveListener(&writes);
    Destroy(slider);
  }
}

TEST_F(CurvedSliderPeer, AfterAHalfTurnDraggingRightRaisesTheValueFromMin) {
  db::DataSource<int32_t> value("curved-turned", 0, false);
  mac::CurvedSlider* slider =
      Slider({{"data-source", "curved-turned"}, {"angular-pos", "180"}, {"update", "live"}});
  // Upside down the band lies at the bottom: screen (h, 300 - y) of the
  // unturned (300 - h, y).
  auto below = [](double h) {
    const double dx = 150 - h;
    return 150 + std::sqrt(134.6 * 134.6 - dx * dx);
  };
  std::vector<double> seen;
  ASSERT_EQ(Peer(slider, bp::kEventMouseDown, 85, below(85)), bp::kNoErr);
  for (const double h : {70.0, 100.0, 150.0, 200.0, 240.0}) {
    Mouse(bp::kEventMouseDragged, h, below(h));
    seen.push_back(fw::CurvedSlider::FixedToValue(value.GetValue()));
  }
  EXPECT_DOUBLE_EQ(seen.front(), 0.0) << "left of the chord is min";
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_DOUBLE_EQ(seen.back(), 2.0);
  Mouse(bp::kEventMouseUp, 240, below(240));
  // The control holds "min", the unturned left end that shows at the right.
  EXPECT_EQ(bp::GetControl32BitValue(slider->GetControl()), 0);
  EXPECT_NEAR(slider->ThumbAngle() / kDegrees, 120, 1e-9);
  Destroy(slider);
}

TEST_F(CurvedSliderPeer, TheValueLabelSitsRightOfTheAnchorLevelOrTurned) {
  struct {
    const char* turn;
    int32_t x, y;
  } cases[] = {{"0", 151, 34}, {"180", 151, 247}, {"90", 256 - 22, 151}};
  for (const auto& c : cases) {
    mac::CurvedSlider* slider = Slider({{"caption", "Size"}, {"angular-pos", c.turn}});
    const fw::IFrameworkObject::Rect r = slider->GetValueLabel()->GetBounds();
    EXPECT_EQ(r.x, c.x) << c.turn;
    EXPECT_EQ(r.y, c.y) << c.turn;
    EXPECT_EQ(r.width, 45);
    EXPECT_EQ(r.height, 18);
    Destroy(slider);
  }
}

TEST_F(CurvedSliderPeer, AnUnreadableImageGivesAKnobWithoutPicture) {
  const auto resources = bwtest::FreshDir("curved-peer-resources");
  std::filesystem::create_directories(resources / "Support" / "Images");
  bwtest::WriteFileBytes(resources / "Support" / "Images" / "knob.png", "not a picture");
  bwtest::ContentFoldersForTest folders(resources, {{1003, 6, "Support"}});
  mac::CurvedSlider* slider = Slider({{"image", "knob.png"}});
  ASSERT_NE(slider->GetKnobButton(), nullptr);
  EXPECT_EQ(slider->GetKnobButton()->GetMainPicture(), nullptr);
  // Level chord: left of the anchor (150, 43.4), k 0.
  EXPECT_EQ(slider->GetKnobButton()->GetBounds().x, 150 - 1 - 30);
  EXPECT_EQ(slider->GetKnobButton()->GetBounds().y, 28);
}

TEST_F(CurvedSliderPeer, EqualMinAndMaxRestAtTheApexAndWriteNothing) {
  db::DataSource<int32_t> value("curved-flat", 3 * 65536, false);
  mac::CurvedSlider* slider =
      Slider({{"data-source", "curved-flat"}, {"min", "1"}, {"max", "1"}, {"update", "live"}});
  EXPECT_EQ(bp::GetControl32BitValue(slider->GetControl()), 1000);
  EXPECT_NEAR(slider->ThumbAngle() / kDegrees, 90, 1e-9);
  const auto [h, v] = OnArc(100);
  EXPECT_EQ(Mouse(bp::kEventMouseDown, h, v), bp::kNoErr);
  EXPECT_EQ(Mouse(bp::kEventMouseUp, h, v), bp::kNoErr);
  EXPECT_EQ(value.GetValue(), 3 * 65536);
  EXPECT_TRUE(std::isfinite(slider->ThumbCentre().x));
}

TEST_F(CurvedSliderPeer, LiveTrackingWritesBackWithoutCreeping) {
  db::DataSource<int32_t> value("curved-held", 45875, false);
  mac::CurvedSlider* slider = Slider({{"data-source", "curved-held"}});
  for (int i = 0; i < 3; ++i) mac::CurvedSlider::LiveTrackingAction(slider->GetControl(), 0);
  EXPECT_EQ(value.GetValue(), 45875);
  EXPECT_EQ(bp::GetControl32BitValue(slider->GetControl()), 700);
}

TEST_F(CurvedSliderPeer, DrawingGoesThroughThePortWhateverTheContext) {
  db::DataSource<int32_t> value("curved-drawn", 65536, false);
  mac::CurvedSlider* slider = Slider({{"data-source", "curved-drawn"}});
  Whiten();
  const uint32_t before = bp::port_drawings_ended(host_.window);
  EXPECT_EQ(slider->Draw(nullptr), bp::kNoErr);
  EXPECT_EQ(bp::port_drawings_ended(host_.window), before + 1);
  // The disc at the apex, the groove's mid grey beside it on the arc, and
  // nothing at the arc's centre.
  const uint32_t disc = Pixel(150, 300 - 284.6 + 5);
  EXPECT_NE(disc, 0xFFFFFFu);
  EXPECT_EQ(disc & 0xFF, (disc >> 8) & 0xFF) << "grey";
  const auto [gh, gv] = OnArc(110, 138.1);  // the groove, off the inner lines
  EXPECT_EQ(Pixel(gh, gv), 0x7F7F7Fu);
  EXPECT_EQ(Pixel(150, 150), 0xFFFFFFu);
  // Disabled at opacity 0 the groove goes and the opaque rim stays.
  Destroy(slider);
  Whiten();
  slider = Slider({{"data-source", "curved-drawn"}, {"disabled-opacity", "0"}});
  slider->Disable();
  Whiten();
  slider->DrawSlider();
  EXPECT_EQ(Pixel(gh, gv), 0xD9D9D9u);
}

TEST_F(CurvedSliderPeer, TheHelpTagShowsOnlyOverTheBand) {
  mac::CurvedSlider* slider = Slider({{"tool-tip", "Brush size"}});
  // The control shrinks to the band's box.
  QDRect bounds{};
  bp::GetControlBounds(slider->GetControl(), &bounds);
  EXPECT_EQ(Edges(bounds), Edges(slider->GetHelpRegion()));
  EXPECT_EQ(bounds.top, 150 - 134 - 10 - 1) << "the apex less the thumb radius";
  EXPECT_LT(bounds.bottom - bounds.top, 50);

  const auto [h, v] = OnArc(90);
  const QDPoint on{int16_t(kContentTop + std::lround(v)), int16_t(kContentLeft + std::lround(h))};
  const QDPoint off{int16_t(kContentTop + 150), int16_t(kContentLeft + 150)};
  int16_t provided = -1;
  bp::HMHelpContentRec content;
  EXPECT_EQ(mac::CurvedSlider::HelpContentCallback(slider->GetControl(), on, bp::kHMSupplyContent,
                                                   &provided, &content),
            bp::kNoErr);
  EXPECT_EQ(provided, bp::kHMContentProvided);
  EXPECT_EQ(content.content[0].contentType, bp::kHMCFStringContent);
  EXPECT_EQ(content.content[0].text, L"Brush size");
  EXPECT_EQ(content.content[1].contentType, bp::kHMNoContent);
  mac::CurvedSlider::HelpContentCallback(slider->GetControl(), off, bp::kHMSupplyContent, &provided,
                                         &content);
  EXPECT_EQ(provided, bp::kHMContentNotProvidedDontPropagate);
}

}  // namespace curved_slider_peer_test
}  // namespace peertest
