#include "app/framework/mac/SliderPeer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "peer_test_host.h"
#include "platform/toolbox/tablet.h"

namespace peertest {

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;
using Rect = fw::IFrameworkObject::Rect;

class Distinct : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource* source) override {
    seen.insert(dynamic_cast<db::TypedDataSource<int32_t>*>(source)->GetValue());
  }
  std::set<int32_t> seen;
};

class SliderPeer : public ::testing::Test {
 protected:
  void SetUp() override { install_frameworkmac_services(); }
  mac::Slider* Slider(Attributes attributes) { return Make<mac::Slider>(&host_, attributes); }
  Host host_;
};

TEST_F(SliderPeer, TagMakesThePeer) {
  Attributes none;
  auto* made = fw::ObjectFactory().CreateChildObjects("slider", &host_, none);
  EXPECT_NE(dynamic_cast<mac::Slider*>(made), nullptr);
  EXPECT_EQ(made->GetPreferredWidth(), 140);
  EXPECT_EQ(made->GetPreferredHeight(), 36);
}

TEST_F(SliderPeer, ControlTakesRangeTicksThumbAndSize) {
  struct {
    Attributes attributes;
    int32_t minimum, maximum;
    uint16_t ticks;
    int16_t thumb, size;
  } cases[] = {
      {{}, 0, 2000, 0, bp::kControlSliderDoesNotPoint, bp::kControlSizeNormal},
      {{{"max", "10"}, {"step", "1"}, {"ticks", "true"}, {"style", "small"}},
       0,
       10000,
       11,
       bp::kControlSliderPointsDownOrRight,
       bp::kControlSizeSmall},
      {{{"min", "5"}, {"max", "10"}, {"step", "1"}, {"ticks", "true"}, {"style", "mini"}},
       5000,
       10000,
       11,
       bp::kControlSliderPointsDownOrRight,
       bp::kControlSizeMini},
      {{{"min", "-1.5"}, {"style", "toolbox"}},
       -1500,
       2000,
       0,
       bp::kControlSliderDoesNotPoint,
       bp::kControlSizeNormal},
  };
  for (auto& c : cases) {
    mac::Slider* slider = Slider(c.attributes);
    bp::ControlRef control = slider->GetControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->kind, bp::ControlKind::kSlider);
    EXPECT_EQ(control->minimum, c.minimum);
    EXPECT_EQ(control->maximum, c.maximum);
    EXPECT_EQ(control->tick_marks, c.ticks);
    EXPECT_EQ(control->thumb, c.thumb);
    EXPECT_EQ(control->size, c.size) << c.attributes["style"];
    EXPECT_TRUE(control->live_tracking);
  }
}

TEST_F(SliderPeer, SourceReachesControlAndDiscreteSnapsBack) {
  db::DataSource<int32_t> value("peer-slider", 163840, false);
  mac::Slider* slider = Slider({{"data-source", "peer-slider"}, {"max", "5"}});
  EXPECT_EQ(bp::GetControl32BitValue(slider->GetControl()), 2500);
  EXPECT_EQ(slider->GetEditValueSource().GetValue(), 163840);

  db::DataSource<int32_t> snapped("peer-discrete", 85197, false);
  mac::Slider* discrete =
      Slider({{"data-source", "peer-discrete"}, {"discrete", "true"}, {"step", "0.25"}});
  EXPECT_EQ(bp::GetControl32BitValue(discrete->GetControl()), 1250);
  EXPECT_EQ(snapped.GetValue(), 81920);

  db::DataSource<bool> flag("peer-flag", true, false);
  mac::Slider* ignoring = Slider({{"data-source", "peer-flag"}, {"min", "-1"}});
  EXPECT_EQ(bp::GetControl32BitValue(ignoring->GetControl()), 0);
  mac::Slider::LiveTrackingAction(ignoring->GetControl(), bp::kControlSliderThumbPart);
  EXPECT_TRUE(flag.GetValue()) << "never written";
}

TEST_F(SliderPeer, BoundsPlaceControlAndSatellites) {
  mac::Slider* slider = Slider({{"caption", "Size"},
                                {"start-tick-caption", "0"},
                                {"end-tick-caption", "2"},
                                {"width", "200"},
                                {"height", "54"}});
  slider->SetBounds(10, 20, 200, 54);
  const fw::Point o = host_.GetClientOrigin();
  const int32_t x = o.x + 10, y = o.y + 20;
  EXPECT_EQ(Edges(slider->GetControl()->bounds), (std::array<int, 4>{y + 18, x, y + 36, x + 160}));
  auto placed = [](fw::Object* child) {
    return Rect{child->X().Resolve(), child->Y().Resolve(), child->Width().Resolve(),
                child->Height().Resolve()};
  };
  EXPECT_EQ(placed(slider->GetCaptionLabel()), (Rect{x, y, 200, 18}));
  EXPECT_EQ(placed(slider->GetEdit()), (Rect{x + 168, y + 18, 32, 18}));
  EXPECT_EQ(placed(slider->GetStartTickCaptionLabel()), (Rect{x, y + 36, 168, 18}));
  EXPECT_EQ(placed(slider->GetEndTickCaptionLabel()), (Rect{x + 84, y + 36, 84, 18}));
  EXPECT_EQ(slider->GetStartTickCaptionLabel()->GetTextStyle() & 0x7, 0x1u);
  EXPECT_EQ(slider->GetEndTickCaptionLabel()->GetTextStyle() & 0x7, 0x2u);

  // Loaded from a layout, it stands at its place before any layout pass.
  mac::Slider* loaded = Slider({{"caption", "Size"},
                                {"start-tick-caption", "0"},
                                {"end-tick-caption", "2"},
                                {"x", "10"},
                                {"y", "20"},
                                {"width", "200"},
                                {"height", "54"}});
  EXPECT_EQ(Edges(loaded->GetControl()->bounds), Edges(slider->GetControl()->bounds));
  EXPECT_EQ(placed(loaded->GetEdit()), (Rect{x + 168, y + 18, 32, 18}));
  EXPECT_EQ(placed(loaded->GetCaptionLabel()), (Rect{x, y, 200, 18}));

  // Alone in its widget the track is centred by its best height.
  mac::Slider* bare = Slider({{"edit", "false"}, {"width", "140"}, {"height", "36"}});
  bare->SetBounds(0, 0, 140, 36);
  EXPECT_EQ(Edges(bare->GetControl()->bounds),
            (std::array<int, 4>{o.y + 9, o.x, o.y + 45, o.x + 140}));
  EXPECT_EQ(bare->GetEdit(), nullptr);
}

TEST_F(SliderPeer, DragWritesEveryStepAndHideSparesTickCaptions) {
  db::DataSource<int32_t> value("peer-drag", 0, false);
  Distinct distinct;
  value.AddListener(&distinct, false);
  mac::Slider* slider = Slider({{"data-source", "peer-drag"},
                                {"edit", "false"},
                                {"width", "111"},
                                {"height", "18"},
                                {"start-tick-caption", "lo"},
                                {"caption", "c"}});
  slider->SetBounds(0, 0, 111, 54);
  const QDRect track = slider->GetControl()->bounds;
  const fw::Point o = host_.GetClientOrigin();
  bp::SetMouseCoalescingEnabled(false);
  for (int h : {30, 60, 90}) {
    bp::PointerEvent e;
    e.kind = bp::kMouseDragged;
    e.hasLocation = true;
    e.h = kContentLeft + track.left + h;
    e.v = kContentTop + track.top + 5;
    bp::PostPointerEvent(e);
  }
  bp::SendMouseEvent(bp::kEventMouseDown, kContentLeft + track.left + 5,
                     kContentTop + track.top + 5, 1, 0);
  bp::TakePendingMouseEvent(bp::kMouseUp);
  EXPECT_GE(distinct.seen.size(), 3u) << "each step of the drag reaches the source";
  EXPECT_EQ(value.GetValue(), fw::Slider::NaturalToFixed(1.7));
  EXPECT_EQ(o.x + 0, track.left);

  slider->Hide();
  EXPECT_FALSE(slider->GetControl()->visible);
  EXPECT_FALSE(slider->GetCaptionLabel()->IsVisible());
  EXPECT_TRUE(slider->GetStartTickCaptionLabel()->IsVisible());
  slider->Show();
  EXPECT_TRUE(slider->GetControl()->visible);
  slider->Disable();
  EXPECT_FALSE(slider->GetControl()->enabled);
  value.RemoveListener(&distinct);
}

TEST_F(SliderPeer, WithoutNativeParentMakesNoControl) {
  fw::Object plain(nullptr);
  db::DataSource<int32_t> value("peer-orphan", 65536, false);
  auto* slider = Make<mac::Slider>(&plain, {{"data-source", "peer-orphan"}});
  EXPECT_EQ(slider->GetControl(), nullptr);
  EXPECT_EQ(slider->GetEditValueSource().GetValue(), 65536) << "the field still shows the value";
  slider->SetBounds(0, 0, 140, 36);
  slider->Hide();
}

}  // namespace peertest
