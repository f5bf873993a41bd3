#include "app/brushcreator/BLView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/brushcreator/BLWindow.h"
#include "app/views/DocWindowSeams.h"
#include "platform/toolbox/window.h"

namespace bl_view_test {
namespace {

namespace pf = bw::platform;
using Quarn::Brushwerk::BrushCreator::BLPort;
using Quarn::Brushwerk::BrushCreator::BLView;
using Quarn::Brushwerk::BrushCreator::BLWindow;

// A view that logs its hooks and paints its frame in its own colour.
class Probe : public BLView {
 public:
  Probe(std::vector<std::string>* log, std::string name, const QDRect& frame, uint32_t rgb = 0)
      : BLView(frame), log_(log), name_(std::move(name)), rgb_(rgb) {}
  ~Probe() override { log_->push_back(name_ + " gone"); }

  bool ClickSelf(const pf::EventRecord&) override {
    log_->push_back(name_ + " click");
    return true;
  }
  void DrawSelf() override {
    log_->push_back(name_ + " draw");
    if (BLPort* port = GetPort()) {
      clip_seen = port->clip();
      port->PaintRect(Frame(), rgb_);
      port->SetPenSize(3);  // left for the window to undo
    }
  }
  void MouseEntered() override { log_->push_back(name_ + " entered"); }
  void MouseExited() override { log_->push_back(name_ + " exited"); }

  pf::Region clip_seen;

 private:
  std::vector<std::string>* log_;
  std::string name_;
  uint32_t rgb_;
};

pf::EventRecord At(int16_t h, int16_t v) {
  pf::EventRecord e;
  e.h = h;
  e.v = v;
  return e;
}

struct Tree {
  Tree() {
    window = pf::NewWindow(pf::RegionRect{100, 200, 300, 350}, "creator", true, 0, true, false, 0);
    root = new BLWindow(window);
  }
  ~Tree() {
    delete root;
    pf::DisposeWindow(window);
  }
  Probe* Add(BLView* parent, const std::string& name, const QDRect& frame, uint32_t rgb = 0) {
    auto* p = new Probe(&log, name, frame, rgb);
    parent->AddSubview(p);
    return p;
  }
  std::vector<std::string> log;
  pf::WindowRef window = nullptr;
  BLWindow* root = nullptr;
};

TEST(BLViewTest, VisibilityAndEnablingHaveThreeStates) {
  Tree t;
  Probe* parent = t.Add(t.root, "parent", QDRect{0, 0, 100, 100});
  Probe* child = t.Add(parent, "child", QDRect{10, 10, 20, 20});
  Probe* hidden = t.Add(parent, "hidden", QDRect{30, 30, 40, 40});
  hidden->SetVisible(false);
  child->SetVisible(false);
  parent->SetVisible(false);
  child->SetVisible(true);  // latent: its parent is hidden
  EXPECT_EQ(child->VisibleState(), 1);
  EXPECT_FALSE(child->IsVisible());
  EXPECT_EQ(hidden->VisibleState(), 2);
  parent->SetVisible(true);
  EXPECT_TRUE(child->IsVisible());
  EXPECT_EQ(hidden->VisibleState(), 2);  // hidden by itself stays hidden

  child->SetEnabled(false);
  parent->SetEnabled(false);
  child->SetEnabled(true);
  EXPECT_EQ(child->EnabledState(), 1);
  parent->SetEnabled(true);
  EXPECT_TRUE(child->IsEnabled());

  // A view added under a hidden parent starts latent.
  parent->SetVisible(false);
  Probe* late = t.Add(parent, "late", QDRect{0, 0, 5, 5});
  EXPECT_EQ(late->VisibleState(), 1);
}

TEST(BLViewTest, FirstAddedWinsClicksAndIsDrawnUnderneath) {
  Tree t;
  Probe* parent = t.Add(t.root, "parent", QDRect{0, 0, 100, 100}, 0x0000FF);
  t.Add(parent, "a", QDRect{10, 10, 50, 50}, 0xFF0000);
  Probe* b = t.Add(parent, "b", QDRect{30, 30, 70, 70}, 0x00FF00);
  t.log.clear();
  EXPECT_TRUE(t.root->Click(At(40, 40)));
  EXPECT_EQ(t.log, (std::vector<std::string>{"a click"}));

  t.log.clear();
  t.root->Draw(nullptr);
  EXPECT_EQ(t.log, (std::vector<std::string>{"parent draw", "a draw", "b draw"}));
  BLPort* port = t.root->GetPort();
  EXPECT_EQ(port->pixel(40, 40), 0x00FF00u);  // the later one on top
  EXPECT_EQ(port->pixel(5, 5), 0x0000FFu);
  // The parent's clip leaves its opaque children out.
  EXPECT_FALSE(parent->clip_seen.contains(20, 20));
  EXPECT_TRUE(parent->clip_seen.contains(5, 5));

  // A disabled child swallows the click; the parent never sees it.
  b->SetEnabled(false);
  t.log.clear();
  EXPECT_FALSE(t.root->Click(At(60, 60)));
  EXPECT_TRUE(t.log.empty());
}

TEST(BLViewTest, NonOpaqueViewLetsItsParentDrawUnderneath) {
  Tree t;
  Probe* parent = t.Add(t.root, "parent", QDRect{0, 0, 100, 100});
  Probe* label = t.Add(parent, "label", QDRect{10, 10, 20, 20});
  label->SetOpaque(false);
  pf::Region opaque(pf::RegionRect{0, 0, 1, 1});
  label->CalcOpaqueRegion(opaque);
  EXPECT_TRUE(opaque.empty());
  t.root->Draw(nullptr);
  EXPECT_TRUE(parent->clip_seen.contains(15, 15));
}

TEST(BLViewTest, ResizeFollowsBindings) {
  Tree t;
  Probe* parent = t.Add(t.root, "parent", QDRect{0, 0, 100, 100});
  struct Case {
    bool left, right, top, bottom;
    QDRect after;
  };
  const Case cases[] = {
      {false, true, false, false, {10, 50, 20, 70}},   // moves right
      {true, true, false, false, {10, 40, 20, 70}},    // grows
      {false, false, false, false, {10, 40, 20, 60}},  // unbound
      {true, false, true, false, {10, 40, 20, 60}},    // left and top alone: nothing
      {false, false, false, true, {13, 40, 23, 60}},   // moves down
      {false, false, true, true, {10, 40, 23, 60}},    // grows down
  };
  std::vector<Probe*> children;
  for (const Case& c : cases) {
    Probe* child = t.Add(parent, "child", QDRect{10, 40, 20, 60});
    *child->GetBindings() = {c.left, c.right, c.top, c.bottom};
    children.push_back(child);
  }
  parent->ResizeBy(10, 3);
  for (size_t i = 0; i < children.size(); ++i) {
    const QDRect& f = children[i]->Frame();
    const QDRect& e = cases[i].after;
    EXPECT_EQ((std::vector<int>{f.top, f.left, f.bottom, f.right}),
              (std::vector<int>{e.top, e.left, e.bottom, e.right}))
        << "case " << i;
  }
}

TEST(BLViewTest, ShrinkAndGrowInvalidateOldAndNewFrames) {
  Tree t;
  Probe* view = t.Add(t.root, "view", QDRect{0, 0, 50, 50});
  pf::EndUpdate(t.window);  // nothing pending
  view->ResizeBySelf(-5, 5);
  const pf::Region& update = t.window->update_region;
  // Window content starts at (100, 200) on the desktop.
  EXPECT_TRUE(update.contains(100 + 47, 200 + 10));  // only in the old frame
  EXPECT_TRUE(update.contains(100 + 10, 200 + 52));  // only in the new frame
  EXPECT_FALSE(update.contains(100 + 47, 200 + 52));
}

TEST(BLViewTest, HoverFollowsTheMouseAndForgetsAViewThatGoes) {
  Tree t;
  Probe* a = t.Add(t.root, "a", QDRect{0, 0, 10, 10});
  Probe* b = t.Add(t.root, "b", QDRect{0, 20, 10, 30});
  EXPECT_TRUE(t.root->MouseMoved(At(5, 5)));
  EXPECT_EQ(BLView::sHoverView, a);
  t.root->MouseMoved(At(25, 5));
  EXPECT_EQ(BLView::sHoverView, b);
  delete b;
  EXPECT_EQ(BLView::sHoverView, nullptr);
  t.log.clear();
  t.root->MouseMoved(At(5, 5));
  EXPECT_EQ(t.log, (std::vector<std::string>{"a entered"}));  // no exit to the dead one
}

TEST(BLWindowTest, DrawingLeavesTheWholeFrameClippedAndShowsInTheWindow) {
  Tree t;
  Probe* inner = t.Add(t.root, "outer", QDRect{10, 10, 40, 40});
  Probe* deepest = t.Add(inner, "inner", QDRect{20, 20, 30, 30}, 0xFF0000);
  EXPECT_EQ(deepest->GetMacWindow(), t.window);
  EXPECT_EQ(t.root->GetMacWindow(), t.window);
  t.root->Draw(nullptr);
  BLPort* port = t.root->GetPort();
  EXPECT_EQ(port->clip(), pf::Region(pf::RegionRect{0, 0, 200, 150}));
  EXPECT_EQ(port->pen_size(), 1);
  ASSERT_NE(t.window->surface, nullptr);
  EXPECT_EQ(t.window->surface->pixel(25, 25) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(t.window->surface->pixel(2, 2) & 0xFFFFFF,
            Quarn::Brushwerk::BrushCreator::bl_dialog_background_color());

  // An update draws only the views the update region meets.
  pf::EndUpdate(t.window);
  t.log.clear();
  deepest->Refresh();
  t.root->DrawUpdate();
  EXPECT_EQ(t.log, (std::vector<std::string>{"outer draw", "inner draw"}));
  EXPECT_TRUE(t.window->update_region.empty());
  t.log.clear();
  t.root->InvalRect(QDRect{100, 100, 110, 110});
  t.root->DrawUpdate();
  EXPECT_TRUE(t.log.empty());
}

struct Tooltips {
  static inline std::wstring shown;
  static inline int32_t h = 0, v = 0;
  static inline int disposed = 0;
  static pf::WindowRef Show(const std::wstring& text, pf::WindowRef window, int32_t at_h,
                            int32_t at_v) {
    shown = text;
    h = at_h;
    v = at_v;
    return window;
  }
  static void Dispose() { ++disposed; }
};

TEST(BLViewTest, HelpTagsShowThroughTheTooltipAndAClickClosesIt) {
  Tree t;
  Probe* view = t.Add(t.root, "view", QDRect{0, 0, 50, 50});
  view->ShowHelpTag(QDPoint{5, 6});  // no text, no hooks: nothing
  DocWindowShellServices shell;
  shell.show_tooltip = &Tooltips::Show;
  shell.dispose_tooltip = &Tooltips::Dispose;
  bw::seams::install(shell);
  Tooltips::shown.clear();
  Tooltips::disposed = 0;
  static const unsigned char kHelp[] = {4, 'S', 'i', 'z', 'e'};
  view->SetHelpText(kHelp);
  ASSERT_NE(view->HelpText(), kHelp);  // a copy
  view->ShowHelpTag(QDPoint{5, 6});
  EXPECT_EQ(Tooltips::shown, L"Size");
  EXPECT_EQ(Tooltips::h, 6);
  EXPECT_EQ(Tooltips::v, 5);
  t.root->Click(At(10, 10));
  EXPECT_EQ(Tooltips::disposed, 1);
  view->SetHelpText(nullptr);
  EXPECT_EQ(view->HelpText(), nullptr);
}

TEST(BLWindowTest, ThePortFollowsAResizedRoot) {
  Tree t;
  Probe* corner = t.Add(t.root, "corner", QDRect{140, 190, 150, 200}, 0x00FF00);
  corner->GetBindings()->right = true;
  corner->GetBindings()->bottom = true;
  t.root->ResizeBy(40, 30);
  EXPECT_EQ(t.root->GetPort()->width(), 240);
  EXPECT_EQ(t.root->GetPort()->height(), 180);
  t.root->Draw(nullptr);
  ASSERT_NE(t.window->surface, nullptr);
  EXPECT_EQ(t.window->surface->width(), 240);
  EXPECT_EQ(t.window->surface->pixel(235, 175) & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
}  // namespace bl_view_test
