// The zoom group of a legacy document window over real headless windows
// and documents: the slider's scale, its label, the stops a move rests on
// and the typed entry through the window's click and key roads.
#include "app/views/ZoomSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentWindows.h"
#include "app/services/Alerts.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/ToolManager.h"
#include "app/views/DocWindow.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/ViewZoom.h"
#include "app/views/WindowRegistry.h"
#include "app/views/views_wiring.h"
#include "platform/os/clock.h"
#include "platform/os/system.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;
namespace bv = bw::views;

namespace zoom_slider_test {
namespace {

std::string Label(int32_t value, bool percent = true) {
  unsigned char text[256] = {};
  FormatZoomLabel(value, text, percent);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

int alerts_shown = 0;
void count_alert(int16_t message) {
  if (message == 87) ++alerts_shown;
}

TEST(ZoomSliderScale, LabelsShowWholePercentages) {
  EXPECT_EQ(Label(0), "100%");
  EXPECT_EQ(Label(kZoomSliderMinimum), "1%") << "1.00 loses its zeros and separator";
  EXPECT_EQ(Label(kZoomSliderMaximum), "1600%");
  // Just below a whole percentage still shows it.
  EXPECT_EQ(Label(PercentToSliderValue(50)), "50%");
  EXPECT_EQ(Label(0, false), "100") << "the entry field's text has no sign";
}

TEST(ZoomSliderScale, TypedPercentagesBecomeSliderValuesWithinTheRange) {
  struct Case {
    double percent;
    int32_t value;
  };
  const Case cases[] = {
      {50, -19727},
      {100, 0},
      {5000, kZoomSliderMaximum},
      {1600, kZoomSliderMaximum},
      {1, kZoomSliderMinimum + 1},
      {0.5, kZoomSliderMinimum},
      // No logarithm: the left end, never an undefined conversion.
      {0, kZoomSliderMinimum},
      {-30, kZoomSliderMinimum},
      {std::numeric_limits<double>::quiet_NaN(), kZoomSliderMinimum},
      {std::numeric_limits<double>::infinity(), kZoomSliderMaximum},
  };
  for (const Case& k : cases) EXPECT_EQ(PercentToSliderValue(k.percent), k.value) << k.percent;
  EXPECT_EQ(SliderValueToZoom(-19727), 32769);
  EXPECT_EQ(SliderValueToZoom(kZoomSliderMaximum), 1048568);
  EXPECT_EQ(SliderValueToZoom(0), 0x10000);
}

class ZoomSliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_views_services();
    bp::SetUserDefaultBool("LegacyDocumentWindow", true);
    alerts_shown = 0;
    set_shown_message_watcher(&count_alert);
  }
  void TearDown() override {
    bp::SetUserDefaultBool("LegacyDocumentWindow", false);
    set_shown_message_watcher(nullptr);
    bp::reset_pointer_events_for_tests();
    bp::reset_events_for_tests();
    bv::reset_document_windows_for_tests();
    reset_views_for_tests();
    Quarn::Brushwerk::Tools::reset_tool_manager_for_tests();
    bp::reset_windows_for_tests();
    bw::seams::clear<ToolViewServices>();
  }
  BwrkDocWindow& Open() {
    NewDocumentSettings s;
    s.width = 200;
    s.height = 150;
    canvas* c = bv::create_document(s, 0xFFFFFFFFu, 0, "Zoomed");
    EXPECT_NE(c, nullptr);
    BwrkDocWindow* w = FindViewDocWindow(*AsBwrkEditArea(c->edit_area));
    EXPECT_NE(w, nullptr);
    ResizeDocWindow(*w, 400, 300);
    set_view_scale(0x10000);
    return *w;
  }
  static void set_view_scale(int32_t scale) {
    BwrkEditArea* area = AsBwrkEditArea(GetCurrentEditArea());
    area->document->view_layout.zoom_slider_value = 0;
    bv::set_view_scale(scale, area, true, nullptr, false);
  }
  static BwrkDocSlider& SliderOf(BwrkDocWindow& w) {
    BwrkDocScaleSlider* group = AsScaleSlider(w.scaleSlider);
    EXPECT_NE(group, nullptr);
    return *group->zoomSlider;
  }
  // A press at a window point, released where it was.
  static void Click(BwrkDocWindow& w, int32_t h, int32_t v) {
    bp::EventRecord down;
    down.what = bp::kMouseDownEvent;
    down.h = w.window()->bounds.left + h;
    down.v = w.window()->bounds.top + v;
    ASSERT_TRUE(DocWindowClick(w.window(), down));
  }
  static void OpenEntry(BwrkDocWindow& w) {
    const QDRect entry = SliderOf(w).EntryArea();
    // Right of the slider's part, which the entry area overlaps.
    Click(w, entry.right - 2, (entry.top + entry.bottom) / 2);
  }
  static void Type(BwrkDocWindow& w, const std::string& keys) {
    for (const char c : keys) EXPECT_TRUE(HandleZoomKey(w.scaleSlider, uint8_t(c), w.editArea));
  }
  static int32_t value_of(BwrkDocWindow& w) {
    return w.editArea->document->view_layout.zoom_slider_value;
  }
};

TEST_F(ZoomSliderTest, TheGroupStandsInTheBottomRowBoundToTheDocumentsValue) {
  BwrkDocWindow& w = Open();
  ASSERT_NE(w.scaleSlider, nullptr);
  EXPECT_EQ(*w.scaleSlider->GetBounds(), (LongRect{34, 286, 222, 300}));
  EXPECT_EQ(w.horizontalScrollBar->GetBounds()->left, 222);
  LegacySlider* slider = GetZoomSliderControl(w.scaleSlider);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->value, &w.editArea->document->view_layout.zoom_slider_value);
  EXPECT_EQ(slider->minimum, kZoomSliderMinimum);
  EXPECT_EQ(slider->maximum, kZoomSliderMaximum);
  const QDRect r = SliderOf(w).SliderRect();
  EXPECT_EQ(slider->frame.left, r.left + 1);
  EXPECT_EQ(slider->frame.bottom, 300 - 4);
  // The rows move with the bottom edge, the slider's rectangles with them.
  ResizeDocWindow(w, 400, 340);
  EXPECT_EQ(slider->frame.bottom, 340 - 4);
  EXPECT_EQ(GetZoomSliderControl(nullptr), nullptr);
}

TEST_F(ZoomSliderTest, AMoveRestsOnEveryPresetItReaches) {
  Open();
  ASSERT_EQ(zoom_stops().size(), 17u);
  const int32_t to_300 = PercentToSliderValue(300);
  // From 100 % towards 300 %: 150 %, then 200 %, then the pointer's value.
  EXPECT_EQ(SnapToZoomStop(0, to_300), 11540);
  EXPECT_EQ(SnapToZoomStop(11540, to_300), 19728);
  EXPECT_EQ(SnapToZoomStop(19728, to_300), to_300);
  // Down again, the stops come in descending order.
  EXPECT_EQ(SnapToZoomStop(to_300, 0), 19728);
  EXPECT_EQ(SnapToZoomStop(19728, -1000), 11540);
  EXPECT_EQ(SnapToZoomStop(500, 500), 500);
}

TEST_F(ZoomSliderTest, APressOnTheTrackZoomsToTheFirstPresetOnTheWay) {
  BwrkDocWindow& w = Open();
  LegacySlider* slider = GetZoomSliderControl(w.scaleSlider);
  Click(w, slider->track.right - 2, (slider->track.top + slider->track.bottom) / 2);
  // Each step of the thumb rests on the next preset above 100 %.
  const std::vector<int32_t>& stops = zoom_stops();
  EXPECT_GT(value_of(w), 0);
  EXPECT_NE(std::find(stops.begin(), stops.end(), value_of(w)), stops.end()) << value_of(w);
  EXPECT_EQ(w.editArea->document->view_scale, SliderValueToZoom(value_of(w)));
}

TEST_F(ZoomSliderTest, APressOnAWindowBehindZoomsItsOwnPicture) {
  BwrkDocWindow& behind = Open();
  BwrkDocWindow& front = Open();
  ASSERT_EQ(GetCurrentDocWindow(), &front);
  LegacySlider* slider = GetZoomSliderControl(behind.scaleSlider);
  Click(behind, slider->track.right - 2, (slider->track.top + slider->track.bottom) / 2);
  EXPECT_GT(behind.editArea->document->view_scale, 0x10000);
  EXPECT_EQ(front.editArea->document->view_scale, 0x10000);
  EXPECT_EQ(GetCurrentDocWindow(), &behind) << "the press brought its window forward";
}

TEST_F(ZoomSliderTest, ATypedPercentageAppliedWithReturnSetsTheZoom) {
  struct Case {
    const char* typed;
    int32_t value;
    int32_t scale;  // as the view keeps it
  };
  const Case cases[] = {
      // 32769 just above 50 % is the ladder's half step.
      {"50", -19727, 0x8000},
      {"5000", kZoomSliderMaximum, 1048568},
      {"0", kZoomSliderMinimum, SliderValueToZoom(kZoomSliderMinimum)},
      {"-25", kZoomSliderMinimum, SliderValueToZoom(kZoomSliderMinimum)},
  };
  BwrkDocWindow& w = Open();
  BwrkDocSlider& slider = SliderOf(w);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.typed);
    set_view_scale(0x10000);
    OpenEntry(w);
    ASSERT_TRUE(slider.editing());
    EXPECT_EQ(slider.entry_field()->title, L"100");
    EXPECT_EQ(slider.entry_field()->selection_end, 3u) << "the whole text is selected";
    EXPECT_NE(slider.caret_timer(), 0u);
    Type(w, k.typed);
    EXPECT_TRUE(HandleZoomKey(w.scaleSlider, '\r', w.editArea));
    EXPECT_FALSE(slider.editing());
    EXPECT_EQ(slider.caret_timer(), 0u);
    EXPECT_EQ(value_of(w), k.value);
    EXPECT_EQ(w.editArea->document->view_scale, k.scale);
  }
  EXPECT_EQ(alerts_shown, 0);
}

TEST_F(ZoomSliderTest, TheWindowsKeysGoToTheOpenEntryFirst) {
  BwrkDocWindow& w = Open();
  OpenEntry(w);
  bp::SelectWindow(w.window());
  for (const char c : std::string("25\r")) {
    bp::EventRecord key;
    key.what = bp::kKeyDownEvent;
    key.message = uint8_t(c);
    EXPECT_TRUE(DocWindowKey(key));
  }
  EXPECT_FALSE(SliderOf(w).editing());
  EXPECT_EQ(value_of(w), PercentToSliderValue(25));
  // The caret blinks on the timer while an entry is open, and stops with it.
  OpenEntry(w);
  const bool shown = SliderOf(w).caretShown;
  bp::SetVirtualTickCount(bp::TickCount() + 7);
  bp::fire_due_event_loop_timers();
  EXPECT_NE(SliderOf(w).caretShown, shown);
  CommitZoomEntry(w.scaleSlider, w.editArea);
  EXPECT_EQ(SliderOf(w).caret_timer(), 0u);
  bp::ClearVirtualTickCount();
}

TEST_F(ZoomSliderTest, TextThatIsNoNumberShowsTheAlertAndKeepsTheZoom) {
  BwrkDocWindow& w = Open();
  OpenEntry(w);
  Type(w, "abc");
  EXPECT_TRUE(HandleZoomKey(w.scaleSlider, 3, w.editArea)) << "Enter applies too";
  EXPECT_EQ(alerts_shown, 1);
  EXPECT_FALSE(SliderOf(w).editing());
  EXPECT_EQ(w.editArea->document->view_scale, 0x10000);
}

TEST_F(ZoomSliderTest, ClosingTheEntryOtherwiseAppliesNothing) {
  BwrkDocWindow& w = Open();
  BwrkDocSlider& slider = SliderOf(w);
  // Not editing: the key goes on to the window's other keys.
  EXPECT_FALSE(HandleZoomKey(w.scaleSlider, '5', w.editArea));
  OpenEntry(w);
  EXPECT_FALSE(HandleZoomKey(w.scaleSlider, 16, w.editArea)) << "a function key goes on";
  Type(w, "50");
  ResizeDocWindow(w, 400, 320);
  EXPECT_FALSE(slider.editing()) << "a bounds change closes the entry";
  EXPECT_EQ(w.editArea->document->view_scale, 0x10000);
  // A press on the slider's part closes it as well, then tracks the thumb.
  OpenEntry(w);
  Type(w, "50");
  LegacySlider* legacy = GetZoomSliderControl(w.scaleSlider);
  Click(w, (legacy->thumb.left + legacy->thumb.right) / 2,
        (legacy->track.top + legacy->track.bottom) / 2);
  EXPECT_FALSE(slider.editing());
  EXPECT_NE(w.editArea->document->view_scale, 0x8000);
  // The window's request applies what was typed.
  OpenEntry(w);
  Type(w, "200");
  CommitZoomEntry(w.scaleSlider, w.editArea);
  EXPECT_EQ(value_of(w), 19728);
  EXPECT_EQ(alerts_shown, 0);
}

TEST_F(ZoomSliderTest, APressOnThePictureAppliesTheOpenEntryFirst) {
  BwrkDocWindow& w = Open();
  OpenEntry(w);
  Type(w, "200");
  Click(w, 60, 60);
  EXPECT_FALSE(SliderOf(w).editing());
  EXPECT_EQ(value_of(w), 19728);
  EXPECT_EQ(w.editArea->document->view_scale, SliderValueToZoom(19728));
}

TEST_F(ZoomSliderTest, TheLabelAndTheEntryAreDrawnIntoTheWindow) {
  BwrkDocWindow& w = Open();
  const QDRect entry = SliderOf(w).EntryArea();
  const auto dark_pixels = [&] {
    int n = 0;
    for (int32_t y = entry.top; y < entry.bottom; ++y)
      for (int32_t x = entry.left; x < entry.right; ++x)
        if ((w.surface()->pixel(x, y) & 0xFF) < 0x80) ++n;
    return n;
  };
  DrawDocWindowControls(w);
  const int label = dark_pixels();
  EXPECT_GT(label, 0) << "the label's text";
  set_view_scale(0x10000 * 16);
  DrawDocWindowControls(w);
  EXPECT_NE(dark_pixels(), label) << "1600% is drawn where 100% was";
}

}  // namespace
}  // namespace zoom_slider_test
