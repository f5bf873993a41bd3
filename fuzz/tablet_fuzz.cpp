// The tablet queue: a sequence of posted and dispatched mouse and pen
// events, proximity changes, mouse-down syncs and sample reads, chosen by
// the input. Every event carries its serial number as its horizontal
// position, so the samples a stroke reads must come in posting order, none
// twice but a release that brought no packet; a sync never goes back to
// packets already read.
#include <memory>
#include <vector>

#include "foundation/VXTablet.h"
#include "fuzz/fuzz_support.h"
#include "platform/toolbox/tablet.h"

namespace bp = bw::platform;

namespace {

bp::PointerEvent Event(uint32_t kind, int32_t serial, bool pen) {
  bp::PointerEvent e;
  e.eventClass = bp::PointerEventClass::Mouse;
  e.kind = kind;
  e.hasLocation = true;
  e.h = serial;
  e.v = serial % 7;
  e.timeSeconds = serial;  // whole seconds: ticks are serial * 60
  if (pen) {
    e.tabletEventType = bp::kTabletPoint;
    e.hasPoint = true;
    e.point.deviceID = 3;
    e.point.pressure = float(serial % 100) / 99.0f;
  }
  return e;
}

bp::PointerEvent Proximity(bool enter) {
  bp::PointerEvent e;
  e.eventClass = bp::PointerEventClass::Tablet;
  e.kind = bp::kTabletProximity;
  e.tabletEventType = bp::kTabletProximity;
  e.hasProximity = true;
  e.proximity.vendorID = 0x056A;
  e.proximity.deviceID = 3;
  e.proximity.pointerType = 1;
  e.proximity.capabilityMask = 0x400 | 0x1000 | 0x800;
  e.proximity.enterProximity = enter ? 1 : 0;
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bp::reset_pointer_events_for_tests();
  reset_tablet_for_tests();
  {
    std::unique_ptr<TVXTablet> tablet(CreateTablet());
    auto* linux = static_cast<TLinux_VXTablet*>(tablet.get());
    bwfuzz::Input input(data, size);
    int32_t serial = 0;
    std::vector<int32_t> downs;  // serials of the mouse-downs posted
    int32_t last = -1;           // the serial of the last sample read
    bool lastRead = false;       // a sample was read since the last sync
    bool lastDown = false;       // that sample's button
    for (int step = 0; step < 512 && !input.Empty(); ++step) {
      const uint8_t op = input.Byte();
      switch (op % 8) {
        case 0:
        case 1: {  // post an event
          static const uint32_t kKinds[] = {bp::kMouseDown, bp::kMouseDragged, bp::kMouseUp,
                                            bp::kMouseMoved};
          const uint32_t kind = kKinds[(op >> 3) % 4];
          if (kind == bp::kMouseDown) downs.push_back(serial + 1);
          bp::PostPointerEvent(Event(kind, ++serial, (op & 0x80) != 0));
          break;
        }
        case 2:
          bp::PostPointerEvent(Proximity((op & 0x80) != 0));
          break;
        case 3:
          (void)bp::DispatchNextPointerEvent();
          break;
        case 4: {  // sync to a mouse-down posted earlier
          if (downs.empty()) break;
          const int32_t down = downs[input.Byte() % downs.size()];
          const uint32_t before = linux->Queue()->Unread();
          if (tablet->SyncToMouseDown(uint32_t(down) * 60, down, down % 7)) {
            bwfuzz::Check(linux->Queue()->Unread() <= before,
                          "a sync went back to packets already read");
            last = down - 1;
            lastRead = false;
          }
          break;
        }
        case 5:
        case 6: {
          TVXTabletSample s;
          if (!GetNextSample(tablet.get(), &s)) break;
          bwfuzz::Check(s.x >= last, "a sample came out of order");
          // The one sample given twice is a release that brought no
          // packet, and only after the same sample pressed.
          if (s.x == last && lastRead)
            bwfuzz::Check(!s.buttonDown && lastDown, "a sample was delivered twice");
          last = s.x;
          lastRead = true;
          lastDown = s.buttonDown;
          break;
        }
        default: {
          TVXTabletSample s;
          (void)GetHoverSample(tablet.get(), &s);
          break;
        }
      }
    }
  }
  bp::reset_pointer_events_for_tests();
  reset_tablet_for_tests();
  return 0;
}
