#include "app/brushcreator/BLControls.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/brushcreator/BLWindow.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

namespace bl_controls_test {
namespace {

namespace pf = bw::platform;
using Quarn::Brushwerk::BrushCreator::BLBevelButton;
using Quarn::Brushwerk::BrushCreator::BLListener;
using Quarn::Brushwerk::BrushCreator::BLPicture;
using Quarn::Brushwerk::BrushCreator::BLSlider;
using Quarn::Brushwerk::BrushCreator::BLTabControl;
using Quarn::Brushwerk::BrushCreator::BLView;
using Quarn::Brushwerk::BrushCreator::BLWindow;
using Quarn::Brushwerk::BrushCreator::kBLTickColor;
using Quarn::Brushwerk::BrushCreator::read_pikt;

constexpr int32_t kLeft = 100, kTop = 200;  // the window's content on the desktop

struct Heard {
  int32_t message;
  void* parameter;
};
class Recorder : public BLListener {
 public:
  void ListenToMessage(int32_t message, void* parameter) override {
    heard.push_back({message, parameter});
  }
  std::vector<Heard> heard;
};

struct Tree {
  Tree() {
    window = pf::NewWindow(pf::RegionRect{kLeft, kTop, kLeft + 300, kTop + 200}, "creator", true, 0,
                           true, false, 0);
    root = new BLWindow(window);
  }
  ~Tree() {
    delete root;
    pf::DisposeWindow(window);
  }
  pf::WindowRef window = nullptr;
  BLWindow* root = nullptr;
};

// A press at a window point, released at `up` (window point).
pf::EventRecord Press(QDPoint at, QDPoint up) {
  pf::set_last_mouse_location(kLeft + up.h, kTop + up.v);
  pf::EventRecord e;
  e.what = pf::kMouseDown;
  e.h = at.h;
  e.v = at.v;
  return e;
}

QDPoint Centre(const QDRect& r) {
  return QDPoint{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
}

TEST(BLControlTest, BevelButtonsMakeTheirControlAtAttachmentAndBroadcastOnAHit) {
  static const unsigned char kTitle[] = {5, 'A', 'p', 'p', 'l', 'y'};
  auto* loose = new BLBevelButton(QDRect{10, 10, 30, 60}, kTitle, 0);
  EXPECT_EQ(loose->GetControl(), nullptr);
  EXPECT_FALSE(loose->ClickSelf(Press({15, 15}, {15, 15})));  // no control yet
  pf::Region drawn(pf::RegionRect{0, 0, 1, 1});
  loose->CalcDrawRegion(drawn);
  EXPECT_TRUE(drawn.empty());

  Tree t;
  t.root->AddSubview(loose);
  auto* icon = new BLBevelButton(QDRect{40, 10, 72, 42}, nullptr, 803);
  t.root->AddSubview(icon);
  ASSERT_NE(loose->GetControl(), nullptr);
  EXPECT_EQ(loose->GetControl()->content.contentType, pf::kControlContentTextOnly);
  EXPECT_EQ(loose->GetControl()->title, L"Apply");
  ASSERT_NE(icon->GetControl(), nullptr);
  EXPECT_EQ(icon->GetControl()->content.contentType, pf::kControlContentCIconRes);
  EXPECT_EQ(icon->GetControl()->content.resource_id, 803);

  Recorder window;
  loose->AddListener(&window);
  loose->SetValueMessage(6);
  EXPECT_TRUE(t.root->Click(Press({20, 20}, {20, 20})));
  ASSERT_EQ(window.heard.size(), 1u);
  EXPECT_EQ(window.heard[0].message, 6);
  // The button itself, as a control.
  EXPECT_EQ(window.heard[0].parameter,
            static_cast<void*>(static_cast<Quarn::Brushwerk::BrushCreator::BLControl*>(loose)));
  // Released outside: consumed, nothing sent.
  EXPECT_TRUE(t.root->Click(Press({20, 20}, {100, 150})));
  EXPECT_EQ(window.heard.size(), 1u);

  // The control follows the view.
  loose->MoveBy(5, 7);
  EXPECT_EQ(loose->GetControl()->bounds.left, 15);
  EXPECT_EQ(loose->GetControl()->bounds.top, 17);
  loose->SetVisible(false);
  EXPECT_FALSE(loose->GetControl()->visible);
}

TEST(BLControlTest, TabsShowOnePageAndBroadcastTheIndex) {
  Tree t;
  auto* tabs = new BLTabControl(QDRect{10, 10, 190, 290});
  t.root->AddSubview(tabs);
  static const unsigned char kNames[3][6] = {
      {5, 'R', 'a', 'n', 'd', 'o'}, {5, 'T', 'r', 'a', 'n', 's'}, {5, 'D', 'e', 's', 'i', 'g'}};
  std::vector<BLView*> pages;
  const QDRect content = tabs->GetTabContentRect();
  EXPECT_GT(content.top, 10 + pf::kSmallTabHeight - 1);
  for (const auto& name : kNames) {
    pages.push_back(new BLView(content));
    tabs->AddTab(name, pages.back());
  }
  EXPECT_TRUE(pages[0]->IsVisible());
  EXPECT_FALSE(pages[1]->IsVisible());
  EXPECT_FALSE(pages[2]->IsVisible());
  EXPECT_EQ(tabs->GetControl()->tab_titles[2], L"Desig");

  Recorder window;
  tabs->AddListener(&window);
  tabs->SetValueMessage(11);
  const QDPoint third = Centre(pf::small_tab_bounds(tabs->GetControl(), 3));
  EXPECT_TRUE(t.root->Click(Press(third, third)));
  EXPECT_FALSE(pages[0]->IsVisible());
  EXPECT_TRUE(pages[2]->IsVisible());
  EXPECT_EQ(tabs->GetCurrentTab(), 2);
  ASSERT_EQ(window.heard.size(), 1u);
  EXPECT_EQ(window.heard[0].message, 11);
  EXPECT_EQ(*static_cast<int32_t*>(window.heard[0].parameter), 2);

  // The strip is drawn again, so the highlight follows the page shown.
  t.window->update_region = pf::Region();
  tabs->SelectTab(0);
  const QDPoint first = Centre(pf::small_tab_bounds(tabs->GetControl(), 1));
  EXPECT_TRUE(t.window->update_region.contains(kLeft + first.h, kTop + first.v));
  tabs->SelectTab(2);

  // Out of range or the current one: nothing.
  tabs->SelectTab(3);
  tabs->SelectTab(2);
  tabs->SelectTab(-1);
  EXPECT_EQ(window.heard.size(), 3u);
}

TEST(BLSliderTest, TrackGeometryAndValues) {
  BLSlider slider(QDRect{10, 20, 30, 220}, 0, 10, 5);
  EXPECT_EQ(slider.GetMinimum(), 0);
  EXPECT_EQ(slider.GetMaximum(), 655360);
  EXPECT_EQ(slider.GetValue(), 327680);
  EXPECT_EQ(slider.GetTrack().top, 13);
  EXPECT_EQ(slider.GetTrack().bottom - slider.GetTrack().top, 14);
  slider.SetValue(-1);
  EXPECT_EQ(slider.GetIntValue(), -1);  // toward minus infinity
  slider.SetFloatValue(1.5f);
  EXPECT_EQ(slider.GetValue(), 98304);
  EXPECT_FLOAT_EQ(slider.GetFloatValue(), 1.5f);
  BLSlider low(QDRect{0, 0, 10, 100}, 0, 1, 0);  // lower than a track: not cut
  EXPECT_EQ(low.GetTrack().bottom, 10);
}

TEST(BLSliderTest, TicksSitAboveTheTrack) {
  Tree t;
  auto* two = new BLSlider(QDRect{10, 20, 40, 220}, 0, 10, 5);
  two->SetTickCount(2);
  auto* five = new BLSlider(QDRect{60, 20, 90, 220}, 0, 10, 5);
  five->SetTickCount(5);
  t.root->AddSubview(two);
  t.root->AddSubview(five);
  const QDRect track = five->GetTrack();
  EXPECT_EQ(track.top, 60 + 8 + 5);
  EXPECT_EQ(two->TickPositions(),
            (std::vector<int32_t>{two->GetTrack().left + 9, two->GetTrack().right - 9}));
  const int32_t first = track.left + 9, span = (track.right - 9) - first;
  std::vector<int32_t> expected{first, track.right - 9};
  for (int32_t i = 1; i <= 3; ++i) expected.push_back(first + (i * span + 3) / 4);
  EXPECT_EQ(five->TickPositions(), expected);

  t.root->Draw(nullptr);
  const auto& port = *t.root->GetPort();
  const int32_t base = track.top - 4;
  EXPECT_EQ(port.pixel(expected[0], base), kBLTickColor);
  EXPECT_EQ(port.pixel(expected[0], base - 6), kBLTickColor);  // long: 7 pixels
  EXPECT_EQ(port.pixel(expected[2], base - 3), kBLTickColor);  // short: 4 pixels
  EXPECT_NE(port.pixel(expected[2], base - 4), kBLTickColor);
}

TEST(BLSliderTest, OnlyAChangedValueIsBroadcast) {
  Tree t;
  auto* slider = new BLSlider(QDRect{10, 20, 30, 220}, 0, 10, 5);
  t.root->AddSubview(slider);
  ASSERT_NE(slider->GetLegacySlider(), nullptr);
  Recorder window;
  slider->AddListener(&window);
  slider->SetValueMessage(3);
  const QDPoint thumb = Centre(slider->GetLegacySlider()->thumb);
  EXPECT_TRUE(t.root->Click(Press(thumb, thumb)));
  EXPECT_TRUE(window.heard.empty());
  EXPECT_EQ(slider->GetValue(), 327680);
  // A press near the track's left end moves the value.
  const QDRect& track = slider->GetLegacySlider()->track;
  const QDPoint near_left{int16_t((track.top + track.bottom) / 2), int16_t(track.left + 2)};
  EXPECT_TRUE(t.root->Click(Press(near_left, near_left)));
  ASSERT_EQ(window.heard.size(), 1u);
  EXPECT_EQ(window.heard[0].parameter, slider->GetBoundValue());
  EXPECT_LT(slider->GetValue(), 327680);
  // Outside the track: consumed, nothing moves.
  EXPECT_TRUE(slider->ClickSelf(Press({11, 21}, {11, 21})));
}

TEST(BLPictureTest, ReadsBigEndianRectAndPixels) {
  const uint8_t two_by_one[] = {
      0,    0,    0,    1,    0,    1,    0,    3,  // top 0, left 1, bottom 1, right 3
      0xFF, 0x11, 0x22, 0x33, 0x80, 0x44, 0x55, 0x66};
  BLPicture p;
  ASSERT_TRUE(read_pikt(two_by_one, sizeof two_by_one, &p));
  EXPECT_EQ(p.width(), 2);
  EXPECT_EQ(p.height(), 1);
  EXPECT_EQ(p.argb, (std::vector<uint32_t>{0xFF112233u, 0x80445566u}));
  EXPECT_FALSE(read_pikt(two_by_one, sizeof two_by_one - 1, &p));  // a pixel short
  const uint8_t inverted[] = {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  EXPECT_FALSE(read_pikt(inverted, sizeof inverted, &p));
  EXPECT_FALSE(read_pikt(two_by_one, 7, &p));
}

}  // namespace
}  // namespace bl_controls_test
