#include "platform/toolbox/drag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/cursor.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "support/posted_input.h"

namespace dragtest {

using namespace bw::platform;

std::vector<std::string>* g_heard = nullptr;

OSStatus Record(EventHandlerCallRef, EventRef event, void* user) {
  const auto* name = static_cast<const char*>(user);
  g_heard->push_back(std::string(name) + ":" + std::to_string(GetEventKind(event)));
  if (GetEventKind(event) == kEventControlDragEnter && std::string(name) == "yes") {
    const uint8_t yes = 1;
    SetEventParameter(event, kEventParamControlWouldAcceptDrop, typeBoolean, 1, &yes);
  }
  return kNoErr;
}

int16_t Tracking(int16_t message, WindowRef, void*, Drag*) {
  g_heard->push_back("window:" + std::to_string(message));
  return kNoErr;
}

int16_t Receive(WindowRef, void*, Drag* drag) {
  g_heard->push_back("window:receive at " + std::to_string(drag->h));
  return kNoErr;
}

class Drags : public ::testing::Test {
 protected:
  void SetUp() override {
    g_heard = &heard;
    window = NewWindow({100, 100, 400, 300}, "drops", true, 0, true, false, 0);
  }
  void TearDown() override {
    DisposeWindow(window);
    g_heard = nullptr;
  }
  ControlRef Area(int16_t left, const char* name) {
    const QDRect r = qd_rect(left, 10, 50, 50);
    ControlRef c = nullptr;
    CreateUserPaneControl(window, &r, 0, &c);
    SetControlVisibility(c, true, false);
    SetControlDragTrackingEnabled(c, true);
    static const EventTypeSpec kinds[] = {{kEventClassControl, kEventControlDragEnter},
                                          {kEventClassControl, kEventControlDragWithin},
                                          {kEventClassControl, kEventControlDragLeave},
                                          {kEventClassControl, kEventControlDragReceive}};
    InstallEventHandler(GetControlEventTarget(c), Record, 4, kinds, const_cast<char*>(name),
                        nullptr);
    return c;
  }
  OSStatus Run(DragRef drag, int32_t h, int32_t v) {
    EventRecord start;
    start.what = kMouseDownEvent;
    start.h = h;
    start.v = v;
    return TrackDrag(drag, &start, nullptr);
  }
  WindowRef window = nullptr;
  std::vector<std::string> heard;
};

TEST_F(Drags, ItemsAndFlavoursReadBackAsAdded) {
  DragRef drag = nullptr;
  ASSERT_EQ(NewDrag(&drag), kNoErr);
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(AddDragItemFlavor(drag, 7, 0x61626364u, bytes, 5, 0), kNoErr);
  EXPECT_EQ(AddDragItemFlavor(drag, 7, 0x61626364u, bytes, 5, 0), kDuplicateFlavorErr);
  EXPECT_EQ(AddDragItemFlavor(drag, 9, 0x65666768u, bytes, 2, 0), kNoErr);
  uint16_t count = 0;
  CountDragItems(drag, &count);
  EXPECT_EQ(count, 2);
  uint32_t item = 0;
  EXPECT_EQ(GetDragItemReferenceNumber(drag, 2, &item), kNoErr);
  EXPECT_EQ(item, 9u);
  EXPECT_EQ(GetDragItemReferenceNumber(drag, 3, &item), kBadDragFlavorErr);
  uint32_t type = 0;
  GetFlavorType(drag, 7, 1, &type);
  EXPECT_EQ(type, 0x61626364u);
  size_t size = 0;
  GetFlavorDataSize(drag, 7, 0x61626364u, &size);
  EXPECT_EQ(size, 5u);
  uint8_t out[8] = {};
  size = 8;
  EXPECT_EQ(GetFlavorData(drag, 7, 0x61626364u, out, &size, 3), kNoErr);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(GetFlavorData(drag, 7, 0x7A7A7A7Au, out, &size, 0), kBadDragFlavorErr);
  EXPECT_EQ(DisposeDrag(drag), kNoErr);
  EXPECT_EQ(DisposeDrag(drag), kDragNotFoundErr);
}

TEST_F(Drags, TrackingVisitsTheAreasAndDropsOnlyOnOneThatAccepts) {
  ControlRef yes = Area(10, "yes");
  Area(100, "no");
  SetAutomaticControlDragTrackingEnabledForWindow(window, true);
  SetMouseCoalescingEnabled(false);  // every step of the path counts
  DragRef drag = nullptr;
  NewDrag(&drag);
  // Content (20, 20) is global (120, 120).
  bwtest::PostPointer(kMouseDragged, 210, 120);  // over "no"
  bwtest::PostPointer(kMouseDragged, 125, 125);  // back over "yes"
  bwtest::PostPointer(kMouseUp, 125, 125);
  EXPECT_EQ(Run(drag, 120, 120), kNoErr);
  EXPECT_EQ(heard,
            (std::vector<std::string>{"yes:18", "yes:19", "yes:20", "no:18", "no:19", "no:20",
                                      "yes:18", "yes:19", "yes:19", "yes:20", "yes:21"}));
  EXPECT_EQ(tracking_drag(), nullptr);

  // A release over the area that declined: no receive.
  heard.clear();
  bwtest::PostPointer(kMouseUp, 210, 120);
  EXPECT_EQ(Run(drag, 210, 120), kUserCanceledErr);
  EXPECT_EQ(heard.back(), "no:20");

  // The control's own switch off: the drag passes over it.
  heard.clear();
  SetControlDragTrackingEnabled(yes, false);
  EXPECT_EQ(Run(drag, 120, 120), kUserCanceledErr) << "input ran out: released where it was";
  EXPECT_TRUE(heard.empty());
  DisposeDrag(drag);
  SetMouseCoalescingEnabled(true);
}

TEST_F(Drags, AWindowWithoutTrackingControlsGetsItsHandlers) {
  Area(10, "yes");  // not reached: the window does not track control drags
  InstallTrackingHandler(Tracking, window, nullptr);
  InstallReceiveHandler(Receive, window, nullptr);
  DragRef drag = nullptr;
  NewDrag(&drag);
  bwtest::PostPointer(kMouseUp, 130, 130);
  EXPECT_EQ(Run(drag, 120, 120), kNoErr);
  EXPECT_EQ(heard, (std::vector<std::string>{"window:1", "window:2", "window:3", "window:3",
                                             "window:5", "window:4", "window:receive at 130"}));
  uint32_t action = 0;
  GetDragDropAction(drag, &action);
  EXPECT_EQ(action, kDragActionGeneric);
  // Nowhere: nothing is dropped.
  heard.clear();
  EXPECT_EQ(Run(drag, 900, 900), kUserCanceledErr);
  EXPECT_TRUE(heard.empty());
  DisposeDrag(drag);
}

uint32_t g_seen = 0;

// What the desktop shows at the mouse while the drag runs.
int16_t Look(int16_t message, WindowRef, void*, Drag* drag) {
  if (message != kDragTrackingInWindow) return kNoErr;
  const Surface frame = compose_desktop();
  const RegionRect d = DesktopBounds();
  g_seen =
      frame.pixels()[size_t(drag->v - d.top) * size_t(frame.width()) + size_t(drag->h - d.left)];
  return kNoErr;
}

TEST_F(Drags, TheDesktopShowsTheDragImageOverTheWindows) {
  InstallTrackingHandler(Look, window, nullptr);
  DragRef drag = nullptr;
  NewDrag(&drag);
  // Half-opaque pure red over the window's white content.
  cg::ArgbImage image{4, 4, std::vector<uint32_t>(16, 0x80FF0000)};
  ASSERT_EQ(SetDragImageWithCGImage(drag, image, HIPoint{-2, -2}, kDragOpaqueTranslucency), kNoErr);
  EXPECT_EQ(SetDragImageWithCGImage(drag, cg::ArgbImage{}, HIPoint{}, 0), kParamErr);
  Run(drag, 150, 150);
  EXPECT_EQ(g_seen & 0xFFFFFF, 0xFF7F7Fu);
  // Without a drag running the desktop shows none.
  const Surface after = compose_desktop();
  const RegionRect d = DesktopBounds();
  EXPECT_EQ(
      after.pixels()[size_t(150 - d.top) * size_t(after.width()) + size_t(150 - d.left)] & 0xFFFFFF,
      0xFFFFFFu);
  DisposeDrag(drag);
}

std::vector<uint32_t>* g_attributes = nullptr;
int16_t Attributes(int16_t message, WindowRef, void*, Drag* drag) {
  if (message == kDragTrackingInWindow) g_attributes->push_back(drag->attributes);
  return kNoErr;
}

TEST_F(Drags, TheDragKnowsWhetherItIsInOrHasLeftItsSenderWindow) {
  WindowRef other = NewWindow({500, 100, 700, 300}, "other", true, 0, true, false, 0);
  std::vector<uint32_t> seen;
  g_attributes = &seen;
  InstallTrackingHandler(Attributes, window, nullptr);
  InstallTrackingHandler(Attributes, other, nullptr);
  SetMouseCoalescingEnabled(false);
  DragRef drag = nullptr;
  NewDrag(&drag);
  bwtest::PostPointer(kMouseDragged, 600, 150);  // over the other window
  bwtest::PostPointer(kMouseDragged, 150, 150);  // back home
  bwtest::PostPointer(kMouseUp, 150, 150);
  Run(drag, 150, 150);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front() & (kDragInsideSenderWindow | kDragHasLeftSenderWindow),
            kDragInsideSenderWindow);
  EXPECT_EQ(seen[1] & (kDragInsideSenderWindow | kDragHasLeftSenderWindow),
            kDragHasLeftSenderWindow);
  EXPECT_EQ(seen.back() & (kDragInsideSenderWindow | kDragHasLeftSenderWindow),
            kDragInsideSenderWindow | kDragHasLeftSenderWindow);
  EXPECT_NE(seen.back() & kDragInsideSenderApplication, 0u);
  DisposeDrag(drag);
  RemoveDragHandlers(other);
  DisposeWindow(other);
  g_attributes = nullptr;
}

TEST(DragFlavours, MimeTypesMapBothWays) {
  EXPECT_EQ(DragFlavorForMimeType("image/png"), kFlavorPNG);
  EXPECT_EQ(DragFlavorForMimeType("text/uri-list"), kFlavorFileURIs);
  EXPECT_EQ(DragFlavorForMimeType("application/x-brushwerk-brus"), kFlavorBrushEntry);
  EXPECT_EQ(DragFlavorForMimeType("image/gif"), 0u);
  EXPECT_STREQ(MimeTypeForDragFlavor(kFlavorPNG), "image/png");
  EXPECT_EQ(MimeTypeForDragFlavor(FourCC("TEXT")), nullptr);
}

TEST(DragFlavours, OnlyLocalFilesComeOutOfAUriList) {
  const std::string text =
      "# dropped\r\n"
      "file:///home/a/My%20Picture.png\r\n"
      "file://localhost/tmp/b.png\r\n"
      "file://server/share/c.png\r\n"
      "https://example.org/d.png\r\n"
      "file:///tmp/bad%00name.png\r\n"
      "file:///tmp/cut%2\r\n"
      "file:relative.png\r\n"
      "file:/tmp/e.png";
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  EXPECT_EQ(FilePathsFromUriList(bytes),
            (std::vector<std::string>{"/home/a/My Picture.png", "/tmp/b.png", "/tmp/e.png"}));
}

TEST(ThemeCursors, TheCopyArrowIsTheArrowWithAPlusAndOtherThemesAreRefused) {
  ASSERT_EQ(SetThemeCursor(kThemeCopyArrowCursor), kNoErr);
  EXPECT_EQ(CurrentCursorId(), kCopyArrowCursorId);
  const CursorImage& copy = CurrentCursorImage();
  const CursorImage& arrow = StandardArrowCursor();
  EXPECT_EQ(copy.data[0], arrow.data[0]) << "the same tip";
  EXPECT_EQ(copy.data[12] & 0x003E, 0x003E) << "the plus's bar";
  EXPECT_EQ(copy.mask[15] & 0x007F, 0x007F) << "its white box";
  EXPECT_EQ(SetThemeCursor(7), kParamErr);
  EXPECT_EQ(CurrentCursorId(), kCopyArrowCursorId);
  ASSERT_EQ(SetThemeCursor(kThemeArrowCursor), kNoErr);
  EXPECT_EQ(CurrentCursorId(), -1);
  reset_cursor_for_tests();
}

}  // namespace dragtest
