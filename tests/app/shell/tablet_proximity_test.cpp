// The event loop hands the tablet's proximity changes to the per-pen tool
// memory, in the main loop and while a modal dialog runs.
#include <gtest/gtest.h>

#include <memory>

#include "app/shell/EventLoop.h"
#include "app/shell/ModalDispatch.h"
#include "app/tools/PenMemory.h"
#include "foundation/VXTablet.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

namespace tablet_proximity_test {

namespace pf = bw::platform;
namespace tools = Quarn::Brushwerk::Tools;

pf::PointerEvent ProximityEvent(bool enter) {
  pf::PointerEvent e;
  e.eventClass = pf::PointerEventClass::Tablet;
  e.kind = pf::kTabletProximity;
  e.tabletEventType = pf::kTabletProximity;
  e.hasProximity = true;
  e.proximity.vendorID = 0x056A;
  e.proximity.deviceID = 3;
  e.proximity.pointerType = 1;
  e.proximity.vendorPointerType = 0x0802;
  e.proximity.pointerSerialNumber = 77;
  e.proximity.capabilityMask = 0x400 | 0x1000 | 0x800;
  e.proximity.enterProximity = enter ? 1 : 0;
  return e;
}

class TabletProximityLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::reset_pointer_events_for_tests();
    reset_tablet_for_tests();
    tools::reset_pen_memory_for_tests();
    tablet_.reset(CreateTablet());
  }
  void TearDown() override {
    tablet_.reset();
    pf::reset_pointer_events_for_tests();
    reset_tablet_for_tests();
    tools::reset_pen_memory_for_tests();
  }
  static void Post(bool enter) {
    pf::PostPointerEvent(ProximityEvent(enter));
    while (pf::DispatchNextPointerEvent()) {
    }
  }
  std::unique_ptr<TVXTablet> tablet_;
};

TEST_F(TabletProximityLoop, AProximityEventReachesThePenMemory) {
  Post(true);
  pf::EventRecord event;
  event.what = pf::kHighLevelEvent;
  get_main_dispatcher().Dispatch(event, nullptr);
  ASSERT_EQ(tools::pen_memory_state().pens.size(), 1u);
  EXPECT_EQ(tools::pen_memory_state().current, 0);
  // Nothing more is pending: the next event reports nothing.
  get_main_dispatcher().Dispatch(event, nullptr);
  EXPECT_EQ(tools::pen_memory_state().pens.size(), 1u);
}

TEST_F(TabletProximityLoop, AnOperatingSystemEventOtherThanMouseMovedReportsNothing) {
  Post(true);
  pf::EventRecord os_event;
  os_event.what = pf::kOSEvent;
  os_event.message = 0x01000000;
  dispatch_tablet_proximity(os_event);
  EXPECT_TRUE(tools::pen_memory_state().pens.empty());
  // The modal-dialog filter takes it from the next event.
  pf::EventRecord event;
  event.what = pf::kHighLevelEvent;
  handle_event_during_modal_dialog(event, nullptr, false);
  EXPECT_EQ(tools::pen_memory_state().pens.size(), 1u);
}

}  // namespace tablet_proximity_test
