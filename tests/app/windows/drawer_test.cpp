// The drawer: its layout attributes, following its bound source and the
// toggle's tooltip, and on the toolbox its own window, panel, slide,
// activation and clicks outside.
#include "app/windows/Drawer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/framework_wiring.h"
#include "app/framework/mac/BrushDrag.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "app/windows/BackgroundWindow.h"
#include "app/windows/PopupWindow.h"
#include "app/windows/mac/DrawerPeer.h"
#include "app/windows/windows_wiring.h"
#include "platform/os/clock.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/drag.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"
#include "support/test_env.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace db = Quarn::Brushwerk::DataBinding;
namespace bp = bw::platform;

namespace drawer_test {
namespace {

// The portable drawer with the platform's part written down: what ran, in
// order, and the tooltip each step saw.
class RecordingDrawer : public fw::Drawer {
 public:
  explicit RecordingDrawer(fw::IFrameworkObject* parent) : Drawer(parent) {}
  void Open() override {
    open_ = true;
    Log("Open");
  }
  void Close() override {
    open_ = false;
    Log("Close");
  }
  void Show() override {
    Drawer::Show();
    Log("Show");
  }
  void OnNotify(const std::string& name, fw::NotifyArguments& arguments) override {
    if (name == db::kEventDrawerToggle) Log("toggle " + arguments[db::kEventDrawerToggle]);
    Drawer::OnNotify(name, arguments);
  }
  void Log(const std::string& what) {
    std::string tip;
    for (wchar_t c : fw::GetDrawerTooltipSource()->GetValue()) tip += char(c);
    log.push_back(what + " [" + tip + "]");
  }
  std::vector<std::string> log;
};
fw::ObjectCreator<RecordingDrawer> recording_creator;
fw::ObjectCreator<fw::Object> panel_creator;

class DrawerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_windows_for_tests();
    bp::reset_events_for_tests();
    bp::DisplayInfo display;
    display.bounds = {0, 0, 1200, 900};
    display.work_area = {0, 22, 1200, 900};
    display.main = true;
    bp::SetHeadlessDisplays({display});
    bp::SetVirtualTickCount(1000);
    install_framework_services();
    install_frameworkwidgets_services();
    install_windows_services();
    fw::RegisterObjectCreator("test-panel", &panel_creator);
    fw::RegisterObjectCreator("recording-drawer", &recording_creator);
  }
  void TearDown() override {
    fw::ClearTopObjects();
    state_.reset();
    reset_windows_for_tests();
    bp::ClearVirtualTickCount();
    bp::reset_displays_for_tests();
    bp::reset_events_for_tests();
    bp::reset_windows_for_tests();
  }
  // Loads the layout as top objects; the first object of type T in it.
  template <typename T>
  T* Load(const std::string& body) {
    const auto path = bwtest::FreshDir("drawer") / "Layout.xml";
    bwtest::WriteFileBytes(path,
                           "<?xml version=\"1.0\"?>\n<brushwerk-ui>" + body + "</brushwerk-ui>\n");
    EXPECT_TRUE(fw::ObjectFactory().LoadLayoutFile(path.string(), true, nullptr));
    for (fw::IFrameworkObject* top : fw::ObjectFactory().TopObjects()) {
      if (auto* found = dynamic_cast<T*>(top)) return found;
      for (fw::IFrameworkObject* child : top->GetChildren())
        if (auto* found = dynamic_cast<T*>(child)) return found;
    }
    ADD_FAILURE() << "no drawer";
    return nullptr;
  }
  // A brush drawer in a palette at (100, 50), bound to state_.
  fw::Mac::Drawer* LoadBrushDrawer(const std::string& attributes, bool open = false) {
    state_ = std::make_unique<db::DataSource<bool>>("test-drawer-state", open, false);
    return Load<fw::Mac::Drawer>(
        "<test-panel x=\"100\" y=\"50\" width=\"200\" height=\"400\">"
        "<drawer width=\"366\" height=\"300\" data-source=\"test-drawer-state\" " +
        attributes + "/></test-panel>");
  }
  static void Tick() {
    bp::SetVirtualTickCount(bp::TickCount() + 1);
    bp::fire_due_event_loop_timers();
  }
  static int32_t Width(bp::WindowRef window) { return window->bounds.right - window->bounds.left; }
  static void SendApplication(uint32_t kind) {
    bp::EventRef event = nullptr;
    bp::CreateEvent(bp::kEventClassApplication, kind, &event);
    bp::SendEventToEventTarget(event, bp::GetApplicationEventTarget());
    bp::ReleaseEvent(event);
  }
  std::unique_ptr<db::DataSource<bool>> state_;
};

TEST_F(DrawerTest, TheTooltipSourceIsThereEmptyBeforeAnyLayoutAndNeverPersistent) {
  db::IDataSource* found = db::FindOrCreateDataSource(db::GetDataSourceCollection(),
                                                      db::kSourceDrawerOpenCloseButtonTooltip);
  auto* tip = dynamic_cast<db::DataSource<std::wstring>*>(found);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip, fw::GetDrawerTooltipSource());
  EXPECT_TRUE(tip->GetValue().empty());
  EXPECT_FALSE(tip->IsPersistent());
  // A second install keeps the one source.
  install_windows_services();
  EXPECT_EQ(fw::GetDrawerTooltipSource(), tip);
}

TEST_F(DrawerTest, ReadsItsLayoutAttributesAndKeepsDefaultsForBadText) {
  struct Case {
    const char* attributes;
    bool open;
    int32_t closed, time, open_width;
  };
  const Case cases[] = {
      {"", false, 51, 0, 366},
      {"state=\"Open\"", false, 51, 0, 366},
      {"state=\"open\" closed-width=\"60\" animation-time=\"250\" width=\"300\"", true, 60, 250,
       300},
      {"closed-width=\"\" animation-time=\"fast\"", false, 51, 0, 366},
      {"closed-width=\"4x\" animation-time=\"99999999999\"", false, 51, 0, 366},
  };
  for (const Case& c : cases) {
    auto* drawer = Load<RecordingDrawer>(std::string("<recording-drawer ") + c.attributes + "/>");
    ASSERT_NE(drawer, nullptr) << c.attributes;
    EXPECT_EQ(drawer->IsOpen(), c.open) << c.attributes;
    EXPECT_EQ(drawer->GetClosedWidth(), c.closed) << c.attributes;
    EXPECT_EQ(drawer->GetAnimationTime(), c.time) << c.attributes;
    EXPECT_EQ(drawer->GetOpenWidth(), c.open_width) << c.attributes;
    int32_t closed = 0;
    EXPECT_TRUE(fw::GetDrawerClosedWidth(drawer, &closed));
    EXPECT_EQ(closed, c.closed);
    fw::ClearTopObjects();
  }
  fw::Object other(nullptr);
  int32_t width = -1;
  EXPECT_FALSE(fw::GetDrawerClosedWidth(&other, &width));
  EXPECT_EQ(width, -1);
}

TEST_F(DrawerTest, FollowsItsBoundSourceThenSetsTheTooltipThenAnnouncesTheToggle) {
  db::DataSource<bool> state("test-flag", false, false);
  auto* drawer =
      Load<RecordingDrawer>("<recording-drawer width=\"366\" data-source=\"test-flag\"/>");
  ASSERT_NE(drawer, nullptr);
  drawer->log.clear();
  state.SetValue(true);
  // Binding set the tooltip for the closed start.
  const std::vector<std::string> opened = {"Open [Open Brush Drawer]",
                                           "toggle open [Close Brush Drawer]"};
  EXPECT_EQ(drawer->log, opened);
  drawer->log.clear();
  state.SetValue(false);
  const std::vector<std::string> closed = {"Close [Close Brush Drawer]",
                                           "toggle close [Open Brush Drawer]"};
  EXPECT_EQ(drawer->log, closed);

  // A source of text is no switch.
  db::DataSource<std::wstring> text("", L"true", false);
  drawer->log.clear();
  drawer->OnDataSourceChanged(&text);
  drawer->OnDataSourceChanged(nullptr);
  EXPECT_TRUE(drawer->log.empty());
}

TEST_F(DrawerTest, ApplicationLoadedSetsTheTooltipButShowsOnlyAVisibleDrawer) {
  auto* hidden = Load<RecordingDrawer>("<recording-drawer visible=\"false\" state=\"open\"/>");
  ASSERT_NE(hidden, nullptr);
  hidden->log.clear();
  fw::ObjectFactory().BroadcastToObjects(db::kEventApplicationLoaded);
  EXPECT_TRUE(hidden->log.empty());
  EXPECT_EQ(fw::GetDrawerTooltipSource()->GetValue(), L"Close Brush Drawer");
  fw::ClearTopObjects();

  auto* shown = Load<RecordingDrawer>("<recording-drawer/>");
  shown->log.clear();
  fw::ObjectFactory().BroadcastToObjects(db::kEventApplicationLoaded);
  ASSERT_FALSE(shown->log.empty());
  EXPECT_EQ(shown->log.front(), "Show [Close Brush Drawer]");
  EXPECT_EQ(fw::GetDrawerTooltipSource()->GetValue(), L"Open Brush Drawer");
}

TEST_F(DrawerTest, HasItsOwnFloatingWindowBesideItsParentAndPaintsItsPanel) {
  auto* drawer = LoadBrushDrawer("");
  ASSERT_NE(drawer, nullptr);
  bp::WindowRef window = drawer->GetWindowRef();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->bounds.left, 100);
  EXPECT_EQ(window->bounds.top, 50);
  EXPECT_EQ(Width(window), 51);
  EXPECT_EQ(window->bounds.bottom - window->bounds.top, 300);
  EXPECT_EQ(bp::GetWindowGroup(window), bp::GetWindowGroupOfClass(bp::kFloatingWindowClass));

  fw::ObjectFactory().BroadcastToObjects(db::kEventApplicationLoaded);
  EXPECT_TRUE(bp::IsWindowVisible(window));
  const bp::cg::Context* image = drawer->GetPaintedImage();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->Width(), 51);
  // The panel is grey 240 inside; the bands above and below it carry only
  // the translucent black of the edge's shading, and the outer corners
  // beyond the rounding stay clear.
  EXPECT_EQ(image->PixelAt(20, 150), 0xFFF0F0F0u);
  EXPECT_EQ(image->PixelAt(20, 2) & 0xFFFFFF, 0u);
  EXPECT_LT(image->PixelAt(20, 2) >> 24, 255u);
  EXPECT_EQ(image->PixelAt(50, 2) >> 24, 0u);
  EXPECT_EQ(image->PixelAt(50, 297) >> 24, 0u);
  // The inner edge is shaded darker than the panel.
  EXPECT_LT(image->PixelAt(0, 150) & 0xFF, 0xF0u);
  EXPECT_EQ(window->surface->pixel(20, 150), 0xFFF0F0F0u);

  // The application's deactivation hides it, its activation shows it.
  SendApplication(bp::kEventAppDeactivated);
  EXPECT_FALSE(bp::IsWindowVisible(window));
  SendApplication(bp::kEventAppActivated);
  EXPECT_TRUE(bp::IsWindowVisible(window));
}

TEST_F(DrawerTest, OpeningSlidesFromMinusTheDistanceInFifteenTicksAndFinishesOnTheSixteenth) {
  auto* drawer = LoadBrushDrawer("animation-time=\"250\"");
  ASSERT_NE(drawer, nullptr);
  fw::ObjectFactory().BroadcastToObjects(db::kEventApplicationLoaded);
  bp::WindowRef window = drawer->GetWindowRef();
  const size_t windows_before = bp::WindowOrder().size();

  state_->SetValue(true);
  EXPECT_TRUE(drawer->IsOpen());
  EXPECT_EQ(drawer->Width().Resolve(), 366);
  EXPECT_EQ(Width(window), 366);
  EXPECT_FALSE(bp::IsWindowVisible(window));  // hidden behind the snapshot
  EXPECT_EQ(bp::WindowOrder().size(), windows_before + 1);
  const auto& slide = drawer->GetSlide();
  EXPECT_FLOAT_EQ(slide.interval, 1.0f / 60);
  EXPECT_FLOAT_EQ(slide.step, 1.0f / 15);
  EXPECT_FLOAT_EQ(slide.distance, 315);
  ASSERT_NE(slide.picture, nullptr);
  EXPECT_EQ(slide.picture->width, 366);  // laid out open

  std::vector<float> shifts;
  for (int tick = 1; tick <= 15; ++tick) {
    Tick();
    ASSERT_TRUE(drawer->IsSliding()) << tick;
    shifts.push_back(slide.lastShift);
  }
  EXPECT_FLOAT_EQ(shifts.front(), -315);
  EXPECT_FLOAT_EQ(shifts[1], -294);
  EXPECT_NEAR(shifts.back(), -21, 1e-3);
  // The snapshot shows the panel moved left by the rest of the slide.
  const bp::Surface* snapshot = slide.surface.get();
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->pixel(366 - 21 - 1 - 30, 150),
            drawer->GetPaintedImage()->PixelAt(366 - 31, 150));
  EXPECT_EQ(snapshot->pixel(366 - 5, 150) >> 24, 0u);

  Tick();
  EXPECT_FALSE(drawer->IsSliding());
  EXPECT_EQ(bp::WindowOrder().size(), windows_before);
  EXPECT_TRUE(bp::IsWindowVisible(window));
  EXPECT_TRUE(bp::IsWindowActive(window));
  EXPECT_EQ(bp::pending_event_loop_timer_count(), 0u);

  // Opening an open drawer does nothing.
  drawer->Open();
  EXPECT_FALSE(drawer->IsSliding());
}

TEST_F(DrawerTest, ClosingSlidesTheOpenPictureAwayAndShrinksTheWindowAtOnce) {
  auto* drawer = LoadBrushDrawer("animation-time=\"100\" state=\"open\"", true);
  ASSERT_NE(drawer, nullptr);
  fw::ObjectFactory().BroadcastToObjects(db::kEventApplicationLoaded);
  bp::WindowRef window = drawer->GetWindowRef();
  EXPECT_EQ(Width(window), 366);
  drawer->Close();
  EXPECT_FALSE(drawer->IsOpen());
  EXPECT_EQ(Width(window), 51);
  std::vector<float> shifts;
  while (drawer->IsSliding() && shifts.size() < 20) {
    Tick();
    if (drawer->IsSliding()) shifts.push_back(drawer->GetSlide().lastShift);
  }
  ASSERT_EQ(shifts.size(), 6u);
  EXPECT_FLOAT_EQ(shifts.front(), 0);
  EXPECT_NEAR(shifts.back(), -315.0f * 5 / 6, 1e-3);
  EXPECT_TRUE(bp::IsWindowVisible(window));
  drawer->Close();
  EXPECT_FALSE(drawer->IsSliding());
}

TEST_F(DrawerTest, ASlideStartedDuringAnotherReplacesItsSnapshotAndTimer) {
  auto* drawer = LoadBrushDrawer("animation-time=\"250\"");
  ASSERT_NE(drawer, nullptr);
  fw::ObjectFactory().BroadcastToObjects(db::kEventApplicationLoaded);
  const size_t windows = bp::WindowOrder().size();
  state_->SetValue(true);
  for (int tick = 0; tick < 3; ++tick) Tick();
  state_->SetValue(false);
  EXPECT_EQ(bp::WindowOrder().size(), windows + 1);
  EXPECT_EQ(bp::pending_event_loop_timer_count(), 1u);
  EXPECT_FALSE(drawer->GetSlide().opening);
  for (int tick = 0; tick < 16; ++tick) Tick();
  EXPECT_FALSE(drawer->IsSliding());
  EXPECT_EQ(bp::WindowOrder().size(), windows);
  EXPECT_EQ(bp::pending_event_loop_timer_count(), 0u);
  EXPECT_EQ(Width(drawer->GetWindowRef()), 51);
  EXPECT_TRUE(bp::IsWindowVisible(drawer->GetWindowRef()));
}

TEST_F(DrawerTest, WithoutAnimationTimeTheDrawerIsAtItsPlaceAtOnce) {
  auto* drawer = LoadBrushDrawer("");
  ASSERT_NE(drawer, nullptr);
  fw::ObjectFactory().BroadcastToObjects(db::kEventApplicationLoaded);
  const size_t windows = bp::WindowOrder().size();
  state_->SetValue(true);
  EXPECT_FALSE(drawer->IsSliding());
  EXPECT_EQ(bp::pending_event_loop_timer_count(), 0u);
  EXPECT_EQ(bp::WindowOrder().size(), windows);
  EXPECT_TRUE(bp::IsWindowVisible(drawer->GetWindowRef()));
  EXPECT_EQ(Width(drawer->GetWindowRef()), 366);
}

TEST_F(DrawerTest, AClickOutsideDeactivatesTheDrawerWhichThenClosesThroughItsSource) {
  auto* drawer = LoadBrushDrawer("");
  ASSERT_NE(drawer, nullptr);
  fw::ObjectFactory().BroadcastToObjects(db::kEventApplicationLoaded);
  state_->SetValue(true);
  bp::WindowRef window = drawer->GetWindowRef();
  ASSERT_TRUE(bp::IsWindowActive(window));
  // Inside its content bounds (100..466 by 50..350) nothing changes.
  bp::SendMouseEvent(bp::kEventMouseDown, 300, 200, 1, 0);
  EXPECT_TRUE(bp::IsWindowActive(window));
  EXPECT_TRUE(drawer->IsOpen());
  bp::SendMouseEvent(bp::kEventMouseDown, 700, 500, 1, 0);
  EXPECT_FALSE(state_->GetValue());
  EXPECT_FALSE(drawer->IsOpen());
  EXPECT_EQ(fw::GetDrawerTooltipSource()->GetValue(), L"Open Brush Drawer");
}

TEST_F(DrawerTest, APressOutsideTheTrackedPopUpHidesItAndOneInsideKeepsIt) {
  auto* drawer = LoadBrushDrawer("");
  ASSERT_NE(drawer, nullptr);
  popup_window() = bp::NewWindow(bp::RegionRect{600, 100, 700, 200}, "", true, 0, true, false, 0);
  bp::SendMouseEvent(bp::kEventMouseDown, 650, 150, 1, 0);
  EXPECT_TRUE(bp::IsWindowVisible(popup_window()));
  bp::SendMouseEvent(bp::kEventMouseDown, 900, 500, 1, 0);
  EXPECT_FALSE(bp::IsWindowVisible(popup_window()));
  bp::DisposeWindow(popup_window());
  popup_window() = nullptr;
}

std::vector<bp::Drag>& received_drags() {
  static std::vector<bp::Drag> d;
  return d;
}
int16_t keep_drag(bp::WindowRef, void*, bp::Drag* drag) {
  received_drags().push_back(*drag);
  return 0;
}

TEST_F(DrawerTest, ABrushDragCarriesTheEntryItsPictureAndTheKeysHeld) {
  bp::WindowRef target =
      bp::NewWindow(bp::RegionRect{500, 100, 800, 400}, "", true, 0, true, false, 0);
  bp::InstallReceiveHandler(&keep_drag, target, nullptr);
  received_drags().clear();
  std::vector<uint8_t> entry(kBrushTransferRecordBytes);
  for (size_t i = 0; i < entry.size(); ++i) entry[i] = uint8_t(i);
  const bp::cg::ArgbImage picture{6, 4, std::vector<uint32_t>(24, 0x40FF0000u)};
  // With a start point and modifiers: dropped where it started.
  const QDPoint start{200, 600};  // v, h
  const uint32_t option = bp::kModifierOption;
  EXPECT_TRUE(fw::Mac::StartBrushDrag(entry.data(), &picture, &start, &option, false));
  ASSERT_EQ(received_drags().size(), 1u);
  const bp::Drag& drag = received_drags().front();
  ASSERT_EQ(drag.items.size(), 1u);
  const bp::DragFlavor* brush = drag.items.front().find(bp::kFlavorBrushEntry);
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->data, entry);
  EXPECT_EQ(drag.image.width, 6);
  EXPECT_EQ(drag.image_dx, -3.0f);
  EXPECT_EQ(drag.image_dy, -2.0f);
  EXPECT_EQ(drag.image.At(0, 0), 0x40FF0000u);
  EXPECT_EQ(drag.behaviors & bp::kDragBehaviorZoomBackAnimation, 0u);
  EXPECT_EQ(drag.h, 600);
  // Without a start point it starts at the pointer: outside the target no
  // drop is taken, and without a picture the answer is still true.
  received_drags().clear();
  bp::set_last_mouse_location(100, 700);
  EXPECT_TRUE(fw::Mac::StartBrushDrag(entry.data(), nullptr, nullptr, nullptr, true));
  EXPECT_TRUE(received_drags().empty());
  EXPECT_FALSE(fw::Mac::StartBrushDrag(nullptr, nullptr, nullptr, nullptr, true));
  bp::RemoveDragHandlers(target);
  bp::DisposeWindow(target);
}

}  // namespace
}  // namespace drawer_test
