#include "app/brushcreator/BLPreviewButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/brushcreator/BLWindow.h"
#include "app/brushcreator/brushcreator_wiring.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

namespace bl_preview_button_test {
namespace {

namespace bc = Quarn::Brushwerk::BrushCreator;
namespace pf = bw::platform;

TEST(FeatherMask, FadesFromTheEdgeAndHidesTheCorners) {
  const struct {
    int32_t w, h, x, y;
    uint32_t value;
  } cases[] = {
      {20, 20, 0, 0, 0xFCFCFC},   {20, 20, 1, 0, 0xFCFCFC}, {20, 20, 1, 1, 0xFFFFFF},
      {20, 20, 2, 2, 0xA8A8A8},   {20, 20, 10, 10, 0},      {20, 20, 18, 18, 0xFFFFFF},
      {20, 20, 19, 10, 0xFCFCFC}, {10, 10, 4, 4, 0x545454},
  };
  for (const auto& c : cases) {
    const std::vector<uint32_t> mask = bc::MakeFeatherMask(c.w, c.h, 6);
    ASSERT_EQ(mask.size(), size_t(c.w * c.h));
    EXPECT_EQ(mask[size_t(c.y * c.w + c.x)], c.value) << c.w << " (" << c.x << ", " << c.y << ")";
  }
  // A 10 x 10 mask never reaches black.
  for (uint32_t v : bc::MakeFeatherMask(10, 10, 6)) EXPECT_NE(v, 0u);
  EXPECT_TRUE(bc::MakeFeatherMask(0, 10, 6).empty());
}

// A button whose render is only noted, in order.
class Noted : public bc::BLPreviewButton {
 public:
  Noted(const QDRect& frame, std::vector<int>* log, int id)
      : BLPreviewButton(frame), log_(log), id_(id) {}
  void RenderPreview() override { log_->push_back(id_); }

 private:
  std::vector<int>* log_;
  int id_;
};

struct Window {
  Window() {
    window = pf::NewWindow(pf::RegionRect{100, 100, 700, 400}, "creator", true, 0, true, false, 0);
    root = new bc::BLWindow(window);
    root->SetActive(true, false);
  }
  ~Window() {
    delete root;
    pf::DisposeWindow(window);
    reset_brushcreator_for_tests();
  }
  Noted* Add(int id) {
    const auto top = int16_t(10 + 50 * (id % 6));
    auto* b = new Noted(QDRect{top, 10, int16_t(top + 45), 170}, &log, id);
    root->AddSubview(b);
    return b;
  }
  // Updates and timers until neither is left: what the event loop does.
  int RunUntilIdle() {
    int firings = 0;
    for (int guard = 0; guard < 100; ++guard) {
      root->DrawUpdate();
      if (pf::pending_event_loop_timer_count() == 0) break;
      pf::fire_due_event_loop_timers();
      ++firings;
    }
    return firings;
  }
  pf::WindowRef window = nullptr;
  bc::BLWindow* root = nullptr;
  std::vector<int> log;
};

TEST(RenderQueue, AGridRendersInRequestOrderOnePerFiring) {
  Window w;
  std::vector<Noted*> items;
  for (int i = 0; i < 6; ++i) items.push_back(w.Add(i));
  for (int i = 5; i >= 0; --i) items[size_t(i)]->RequestPreview();
  items[3]->RequestPreview();  // asked twice: queued once
  ASSERT_EQ(bc::BLPreviewButton::RenderQueue().size(), 6u);
  EXPECT_EQ(w.RunUntilIdle(), 6);
  EXPECT_EQ(w.log, (std::vector<int>{5, 4, 3, 2, 1, 0}));
  EXPECT_TRUE(bc::BLPreviewButton::RenderQueue().empty());
  EXPECT_EQ(pf::pending_event_loop_timer_count(), 0u);
  EXPECT_EQ(bc::BLPreviewButton::PendingTimer(), 0u);
}

TEST(RenderQueue, HiddenButtonsWaitAndDestroyedOnesLeave) {
  Window w;
  Noted* a = w.Add(0);
  Noted* b = w.Add(1);
  b->SetVisible(false);
  b->RequestPreview();
  EXPECT_TRUE(b->IsPending());
  EXPECT_TRUE(bc::BLPreviewButton::RenderQueue().empty());
  a->RequestPreview();
  a->SetVisible(false);  // leaves the queue, remembering the request
  EXPECT_TRUE(a->IsPending());
  EXPECT_TRUE(bc::BLPreviewButton::RenderQueue().empty());
  b->SetVisible(true);
  a->SetVisible(true);
  EXPECT_EQ(bc::BLPreviewButton::RenderQueue(), (std::deque<bc::BLPreviewButton*>{b, a}));
  EXPECT_FALSE(a->IsPending());
  w.root->RemoveSubview(b);
  delete b;
  EXPECT_EQ(bc::BLPreviewButton::RenderQueue(), (std::deque<bc::BLPreviewButton*>{a}));
  w.RunUntilIdle();
  EXPECT_EQ(w.log, (std::vector<int>{0}));
}

TEST(RenderQueue, AnInactiveWindowStartsNoTimer) {
  Window w;
  w.root->SetActive(false, false);
  w.Add(0)->RequestPreview();
  w.root->DrawUpdate();
  EXPECT_EQ(pf::pending_event_loop_timer_count(), 0u);
}

TEST(PreviewGeometry, TheMainPreviewSplitsItsWell) {
  Window w;
  auto* main = new bc::BLMainPreview(QDRect{486, 10, 576, 369});
  w.root->AddSubview(main);
  const QDRect well = main->WellRect();
  EXPECT_EQ(well.right - well.left, 357);
  EXPECT_EQ(well.bottom - well.top, 88);
  const QDRect dab = main->GetDabRect();
  EXPECT_EQ(dab.left, well.left);
  EXPECT_EQ(dab.right - dab.left, 80);
  const QDRect stroke = main->GetPreviewRect();
  EXPECT_EQ(stroke.left, dab.right);
  EXPECT_EQ(stroke.right, well.right);
  ASSERT_NE(main->Preview(), nullptr);
  EXPECT_EQ(main->Preview()->Width(), 277);
  EXPECT_EQ(main->Preview()->Height(), 88);
  pf::Region region;
  main->CalcDrawRegion(region);
  EXPECT_EQ(region.bounds().left, 8);
  EXPECT_EQ(region.bounds().bottom, 578);
}

}  // namespace
}  // namespace bl_preview_button_test
