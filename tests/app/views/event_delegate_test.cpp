// The edit area's event delegates: attaching and detaching (nested dialogs,
// an edit area that goes first) and the routing of a document click to the
// delegate only while a modal dialog holds the menus off.
#include "app/views/EventDelegate.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/menus/CommandTable.h"
#include "app/tools/ToolManager.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocEventContexts.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/EditAreaMouse.h"
#include "app/views/views_wiring.h"
#include "platform/toolbox/window.h"

namespace event_delegate_test {

namespace bp = bw::platform;
namespace bv = bw::views;
namespace menus = Quarn::Brushwerk::Menus;

struct CountingDelegate : IEventDelegate {
  int clicks = 0;
  void HandleEvent(const DocEventContext&) override { ++clicks; }
};

class EventDelegateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picture_ = NewPicture(150, 200, nullptr, 0xFFFFFFFFu, false);
    window_ = bp::NewWindow(bp::RegionRect{100, 80, 500, 380}, "", true, 0, true, true, 0);
    area_ = new BwrkPlatformEditArea(LongRect{0, 0, 400, 300}, picture_, window_, false);
  }
  void TearDown() override {
    menus::menu_flags().menus_disabled = false;
    delete area_;
    release_picture(picture_);
    reset_views_for_tests();
    Quarn::Brushwerk::Tools::reset_tool_manager_for_tests();
    bp::reset_windows_for_tests();
  }
  DocEventContext Click() {
    DocEventContext c;
    DocEventInitFromWindow(&c, window_, DocEventPosition{150, 200}, true, 0);
    return c;
  }

  canvas* picture_ = nullptr;
  bp::WindowRef window_ = nullptr;
  BwrkPlatformEditArea* area_ = nullptr;
};

TEST_F(EventDelegateTest, ADestroyedDelegateGivesTheAreaBackWhatItHeldBefore) {
  auto outer = std::make_unique<CountingDelegate>();
  outer->Attach(area_, 0x1234);
  EXPECT_EQ(area_->GetEventDelegate(), outer.get());
  EXPECT_EQ(outer->owner(), 0x1234u);
  EXPECT_TRUE(area_->has_event_delegate);
  {
    CountingDelegate inner;  // a dialog opened from the outer one
    inner.Attach(area_, 0x5678);
    EXPECT_EQ(area_->GetEventDelegate(), &inner);
  }
  EXPECT_EQ(area_->GetEventDelegate(), outer.get());
  // A delegate buried under a newer one leaves the newer one in place.
  CountingDelegate newer;
  newer.Attach(area_, 1);
  outer.reset();
  EXPECT_EQ(area_->GetEventDelegate(), &newer);
  newer.Attach(nullptr, 2);  // moved away: harmless, and the area is free
  EXPECT_EQ(area_->GetEventDelegate(), nullptr);
  EXPECT_FALSE(area_->has_event_delegate);
  EXPECT_EQ(newer.edit_area(), nullptr);
}

TEST_F(EventDelegateTest, AnAreaDestroyedFirstLeavesItsDelegatesDetached) {
  CountingDelegate outer, inner;
  outer.Attach(area_, 1);
  inner.Attach(area_, 2);
  delete area_;
  area_ = nullptr;
  EXPECT_EQ(outer.edit_area(), nullptr);
  EXPECT_EQ(inner.edit_area(), nullptr);
  // Their destructors touch no area (the sanitizer would see it).
}

TEST_F(EventDelegateTest, OnlyAModalRunHandsTheClickToTheDelegate) {
  CountingDelegate d;
  d.Attach(area_, 1);
  bv::route_document_mouse_down(Click());
  EXPECT_EQ(d.clicks, 0) << "without a modal run the click is the current tool's";

  menus::menu_flags().menus_disabled = true;
  EXPECT_EQ(bv::route_document_mouse_down(Click()), bv::MouseDownRoute::kConsumed);
  EXPECT_EQ(d.clicks, 1);
  // Without a delegate nobody takes it during the modal run.
  d.Attach(nullptr, 0);
  EXPECT_EQ(bv::route_document_mouse_down(Click()), bv::MouseDownRoute::kIgnored);
  EXPECT_EQ(d.clicks, 1);
}

}  // namespace event_delegate_test
