#include "app/views/ViewTree.h"

#include "app/document/view/EditArea.h"
#include "app/views/WindowRegistry.h"
#include "platform/toolbox/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

namespace pf = bw::platform;

namespace {

// Records the calls the resize rule makes of a view.
class Probe : public BwrkView {
 public:
  Probe(const LongRect& r, std::vector<std::string>* log, std::string name)
      : BwrkView(r), log_(log), name_(std::move(name)) {}
  void Invalidate() override { log_->push_back(name_ + " invalidate"); }
  void BoundsChanged() override { log_->push_back(name_ + " bounds"); }
  void MoveBy(int32_t dx, int32_t dy) override {
    log_->push_back(name_ + " move " + std::to_string(dx) + "," + std::to_string(dy));
    BwrkView::MoveBy(dx, dy);
  }
  bool ResizeBy(int32_t dx, int32_t dy, bool r, bool b) override {
    log_->push_back(name_ + " resize " + std::to_string(dx) + "," + std::to_string(dy) +
                    (r ? " R" : " L") + (b ? "B" : "T"));
    return BwrkView::ResizeBy(dx, dy, r, b);
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

TEST(ViewTree, ResizeCarriesEachChildByItsFlags) {
  std::vector<std::string> log;
  Probe root({0, 0, 400, 300}, &log, "root");
  auto* bar = new Probe({385, 0, 400, 285}, &log, "bar");  // glued to the right edge
  bar->followH = true;
  bar->followV = bar->stretchV = true;
  auto* area = new Probe({0, 0, 385, 285}, &log, "area");
  area->followH = area->stretchH = area->followV = area->stretchV = true;
  auto* down = new Probe({0, 285, 100, 300}, &log, "down");  // moves vertically only
  down->followV = true;
  auto* fixed = new Probe({100, 285, 200, 300}, &log, "fixed");
  for (BwrkView* v : std::initializer_list<BwrkView*>{bar, area, down, fixed}) root.AddChild(v);

  EXPECT_FALSE(root.ResizeBy(0, 0, true, true));
  EXPECT_EQ(log, std::vector<std::string>{"root resize 0,0 RB"})
      << "no change: neither invalidated nor notified";
  log.clear();

  EXPECT_TRUE(root.ResizeBy(20, 10, true, true));
  const std::vector<std::string> expected = {
      "root resize 20,10 RB", "root invalidate", "root bounds",          "bar move 20,0",
      "bar invalidate",       "bar invalidate",  "bar bounds",           "bar resize 0,10 RB",
      "bar invalidate",       "bar bounds",      "area resize 20,10 RB", "area invalidate",
      "area bounds",          "down move 0,10",  "down invalidate",      "down invalidate",
      "down bounds"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(*root.GetBounds(), (LongRect{0, 0, 420, 310}));
  EXPECT_EQ(*bar->GetBounds(), (LongRect{405, 0, 420, 295})) << "moved, same width";
  EXPECT_EQ(*area->GetBounds(), (LongRect{0, 0, 405, 295}));
  EXPECT_EQ(*down->GetBounds(), (LongRect{0, 295, 100, 310}));
  EXPECT_EQ(*fixed->GetBounds(), (LongRect{100, 285, 200, 300}));

  log.clear();
  root.ResizeBy(-5, 0, false, false);
  EXPECT_EQ(*root.GetBounds(), (LongRect{-5, 0, 420, 310})) << "the left edge moves";
  EXPECT_NE(std::find(log.begin(), log.end(), "area resize -5,0 LT"), log.end())
      << "children get the parent's edge choice";
}

TEST(ViewTree, FindChildAtIsHalfOpenAndSearchesDirectChildrenOnly) {
  BwrkView root({0, 0, 100, 100});
  auto* a = new BwrkView({10, 10, 50, 50});
  root.AddChild(a);
  a->AddChild(new BwrkView({20, 20, 30, 30}));
  EXPECT_EQ(root.FindChildAt(10, 10), a);
  EXPECT_EQ(root.FindChildAt(49, 49), a);
  EXPECT_EQ(root.FindChildAt(50, 20), nullptr) << "the right edge is outside";
  EXPECT_EQ(root.FindChildAt(20, 50), nullptr) << "the bottom edge is outside";
  EXPECT_EQ(root.FindChildAt(25, 25), a) << "not the grandchild";
  EXPECT_EQ(root.GetHelpText(), L"") << "help index 0 has no text";
}

TEST(ViewTree, ControlsInvalidateInTheirWindowAndFindTheirDocumentWindow) {
  pf::reset_windows_for_tests();
  pf::WindowRef w = pf::NewWindow({100, 50, 500, 350}, "doc", true, 0, true, true, 0);
  BwrkDocWindow root(w);
  EXPECT_EQ(*root.GetBounds(), (LongRect{0, 0, 400, 300})) << "the window's port rectangle";
  auto* control = new BwrkDocControl({10, 20, 30, 40});
  root.AddChild(control);
  EXPECT_EQ(control->GetTopWindow(), &root);
  EXPECT_EQ(control->GetDocWindow(), &root);
  EXPECT_EQ(&GetViewDocWindow(*control), &root);

  control->Invalidate();
  EXPECT_TRUE(w->update_region.contains(110, 70));
  EXPECT_FALSE(w->update_region.contains(130, 70)) << "only the control's bounds, made global";

  root.Show(false);
  EXPECT_FALSE(control->visible());

  BwrkView loose({0, 0, 10, 10});
  BwrkDocControl orphan({0, 0, 5, 5});
  EXPECT_EQ(orphan.GetDocWindow(), nullptr);
  orphan.Invalidate();  // no window: nothing to mark
  EXPECT_THROW(GetViewDocWindow(loose), std::bad_cast);
  BwrkWindow plain(w);
  EXPECT_THROW(GetViewDocWindow(plain), std::bad_cast) << "a plain window is no document window";
  pf::reset_windows_for_tests();
}

TEST(WindowRegistry, FindsEditAreasByWindowAndPointAndForgetsThem) {
  pf::reset_windows_for_tests();
  pf::WindowRef w1 = pf::NewWindow({0, 40, 200, 240}, "a", true, 0, true, true, 0);
  pf::WindowRef w2 = pf::NewWindow({300, 40, 500, 240}, "b", true, 0, true, true, 0);
  EditArea a1, a2;
  register_window_edit_area(w1, &a1);
  register_window_edit_area(w2, &a2);
  EXPECT_EQ(FindViewOfWindow(w1), &a1);
  EXPECT_EQ(FindEditAreaAtPoint(100, 350), &a2);
  EXPECT_EQ(FindEditAreaAtPoint(100, 200), nullptr) << "the right edge is outside";
  EXPECT_EQ(FindEditAreaAtPoint(100, 250), nullptr);
  // A hidden window covers nothing; of two shown ones the front one answers.
  pf::WindowRef hidden = pf::NewWindow({300, 40, 500, 240}, "c", false, 0, true, true, 0);
  EditArea a3;
  register_window_edit_area(hidden, &a3);
  EXPECT_EQ(FindEditAreaAtPoint(100, 350), &a2);
  pf::ShowWindow(hidden);
  EXPECT_EQ(FindEditAreaAtPoint(100, 350), &a3);
  unregister_window_edit_area(hidden, &a3);

  unregister_window_edit_area(w1, &a2);
  EXPECT_EQ(FindViewOfWindow(w1), &a1) << "another area's leaving keeps the entry";
  unregister_window_edit_area(w1, &a1);
  EXPECT_EQ(FindViewOfWindow(w1), nullptr);

  EXPECT_EQ(GetCurrentEditArea(), nullptr);
  SetCurrentEditArea(&a2);
  EXPECT_TRUE(IsCurrentEditArea(&a2));
  EXPECT_FALSE(IsCurrentEditArea(&a1));
  SetCurrentEditArea(nullptr);
  reset_window_registry_for_tests();
  pf::reset_windows_for_tests();
}

}  // namespace

namespace {

TEST(ViewTree, BoundsBecomeAPlatformRectangleClampedToSixteenBits) {
  EXPECT_EQ(long_rect_to_qd_rect(LongRect{10, 20, 110, 220}), (QDShortRect{20, 10, 220, 110}));
  EXPECT_EQ(long_rect_to_qd_rect(LongRect{-70000, 0, 70000, 40000}),
            (QDShortRect{0, -32768, 32767, 32767}));
}

}  // namespace
