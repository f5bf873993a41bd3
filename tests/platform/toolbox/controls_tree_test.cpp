// The list view as a tree, with custom cells and row drags.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/controls_databrowser.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/drag.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "support/posted_input.h"

namespace controlstreetest {

using namespace bw::platform;

// The program's side: a fixed tree of ids whose children it adds when a
// container opens, as a program with its own records does.
struct Program {
  std::map<DataBrowserItemID, std::vector<DataBrowserItemID>> children;
  std::vector<std::string> heard;
  std::vector<std::string> drawn;
  DataBrowserTrackingResult track_answer = kDataBrowserContentHit;
  bool accept = true;
};
Program* g = nullptr;
constexpr DataBrowserPropertyID kName = 0x6E616D65;  // 'name'

OSStatus Data(ControlRef, DataBrowserItemID item, DataBrowserPropertyID property,
              DataBrowserItemDataRef data, bool) {
  if (property == kDataBrowserItemIsContainerProperty)
    return SetDataBrowserItemDataBooleanValue(data, g->children.count(item) != 0);
  return SetDataBrowserItemDataText(data, L"item " + std::to_wstring(item));
}

void Notified(ControlRef browser, DataBrowserItemID item, DataBrowserItemNotification message) {
  g->heard.push_back(std::to_string(message) + "@" + std::to_string(item));
  if (message == kDataBrowserContainerOpened) {
    const auto& kids = g->children[item];
    AddDataBrowserItems(browser, item, uint32_t(kids.size()), kids.data(), 0);
  }
}

// Descending ids, so the order is the callback's, not the order added.
bool Descending(ControlRef, DataBrowserItemID one, DataBrowserItemID two, DataBrowserPropertyID) {
  return one > two;
}

void Draw(ControlRef, DataBrowserItemID item, DataBrowserPropertyID, DataBrowserItemState state,
          const QDRect* rect, cg::Context*) {
  g->drawn.push_back(std::to_string(item) + (state & kDataBrowserItemIsSelected ? "*" : "") + " " +
                     std::to_string(rect->left) + "," + std::to_string(rect->top));
}

DataBrowserTrackingResult Track(ControlRef, DataBrowserItemID item, DataBrowserPropertyID,
                                const QDRect*, QDPoint start, uint32_t) {
  g->heard.push_back("track " + std::to_string(item) + " at " + std::to_string(start.v));
  return g->track_answer;
}

bool AddDragItem(ControlRef, DragRef drag, DataBrowserItemID item, uint32_t* reference) {
  *reference = 40 + item;
  return AddDragItemFlavor(drag, *reference, 0x726F7773u, &item, sizeof item, 0) == kNoErr;
}

bool Accept(ControlRef, DragRef, DataBrowserItemID item) {
  g->heard.push_back("accept " + std::to_string(item));
  return g->accept;
}

bool Receive(ControlRef, DragRef drag, DataBrowserItemID item) {
  DataBrowserItemID dragged = 0;
  size_t size = sizeof dragged;
  uint32_t reference = 0;
  GetDragItemReferenceNumber(drag, 1, &reference);
  GetFlavorData(drag, reference, 0x726F7773u, &dragged, &size, 0);
  g->heard.push_back("receive " + std::to_string(dragged) + " on " + std::to_string(item));
  return true;
}

void PostProcess(ControlRef, DragRef, OSStatus status) {
  g->heard.push_back("ended " + std::to_string(status));
}

class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    g = &program;
    window = NewWindow({100, 100, 400, 300}, "tree", true, 0, true, false, 0);
    SetMouseCoalescingEnabled(false);
  }
  void TearDown() override {
    DisposeWindow(window);
    SetMouseCoalescingEnabled(true);
    g = nullptr;
  }
  // A browser of four 20-pixel rows, 120 wide, at content (0, 0).
  ControlRef Browser(uint32_t type, bool disclosure) {
    const QDRect r = qd_rect(0, 0, 120, 80);
    ControlRef b = nullptr;
    CreateDataBrowserControl(window, &r, kDataBrowserListView, &b);
    DataBrowserCallbacks callbacks;
    InitDataBrowserCallbacks(&callbacks);
    callbacks.itemDataCallback = Data;
    callbacks.itemNotificationCallback = Notified;
    SetDataBrowserCallbacks(b, &callbacks);
    DataBrowserListViewColumnDesc column;
    column.propertyDesc.propertyID = kName;
    column.propertyDesc.propertyType = type;
    AddDataBrowserListViewColumn(b, &column, 0);
    if (disclosure) SetDataBrowserListViewDisclosureColumn(b, kName, true);
    SetDataBrowserTableViewRowHeight(b, 20);
    SetDataBrowserSelectionFlags(b, kDataBrowserSelectOnlyOne);
    return b;
  }
  std::vector<DataBrowserItemID> Rows(ControlRef b) {
    std::vector<DataBrowserItemID> rows;
    for (int32_t i = 0; i < data_browser_row_count(b); ++i) {
      QDRect cell{};
      for (DataBrowserItemID id = 1; id < 100; ++id)
        if (GetDataBrowserItemPartBounds(b, id, kName, kDataBrowserPropertyEnclosingPart, &cell) ==
                kNoErr &&
            cell.top == 20 * i)
          rows.push_back(id);
    }
    return rows;
  }
  // A press at a content point; the release the event loop would take
  // after it is taken here.
  void Press(int32_t h, int32_t v) {
    SendMouseEvent(kEventMouseDown, 100 + h, 100 + v, 1, 0);
    while (TakePendingMouseEvent(kMouseDragged) || TakePendingMouseEvent(kMouseUp)) {
    }
  }
  Program program;
  WindowRef window = nullptr;
};

TEST_F(Tree, ContainersOpenAndCloseThroughTheirTrianglesAndTheProgramFillsThem) {
  program.children = {{1, {11, 12}}, {12, {121}}};
  ControlRef b = Browser(kDataBrowserTextType, true);
  const DataBrowserItemID top[] = {1, 2};
  ASSERT_EQ(AddDataBrowserItems(b, kDataBrowserNoItem, 2, top, 0), kNoErr);
  EXPECT_EQ(Rows(b), (std::vector<DataBrowserItemID>{1, 2}));
  // Children go only into an open container held.
  const DataBrowserItemID child = 11;
  EXPECT_EQ(AddDataBrowserItems(b, 1, 1, &child, 0), errDataBrowserItemNotAdded);
  EXPECT_EQ(AddDataBrowserItems(b, 2, 1, &child, 0), errDataBrowserItemNotAdded);
  EXPECT_EQ(AddDataBrowserItems(b, 7, 1, &child, 0), errDataBrowserItemNotFound);
  EXPECT_EQ(OpenDataBrowserContainer(b, 2), errDataBrowserItemNotAdded);
  // A press on row 1's triangle opens it; a press right of it selects.
  Press(3, 5);
  EXPECT_TRUE(IsDataBrowserContainerOpen(b, 1));
  EXPECT_EQ(Rows(b), (std::vector<DataBrowserItemID>{1, 11, 12, 2}));
  QDRect cell{};
  GetDataBrowserItemPartBounds(b, 12, kName, kDataBrowserPropertyEnclosingPart, &cell);
  EXPECT_EQ(cell.left, kDataBrowserIndent + kDataBrowserDisclosureWidth) << "one level in";
  Press(kDataBrowserIndent + 3, 45);  // row 12's triangle
  Press(60, 65);                      // row 121
  EXPECT_EQ(program.heard, (std::vector<std::string>{"8@1", "8@12", "5@121"}));
  DataBrowserItemID parent = 0;
  GetDataBrowserItemParent(b, 121, &parent);
  EXPECT_EQ(parent, 12u);
  uint32_t count = 0;
  GetDataBrowserItemCount(b, 1, true, kDataBrowserItemNoState, &count);
  EXPECT_EQ(count, 3u);
  // Closing the top container takes its open child and the selection along.
  program.heard.clear();
  Press(3, 5);
  EXPECT_EQ(program.heard, (std::vector<std::string>{"9@1", "10@1"}));
  EXPECT_EQ(Rows(b), (std::vector<DataBrowserItemID>{1, 2}));
  EXPECT_FALSE(IsDataBrowserItemSelected(b, 121));
  EXPECT_EQ(GetDataBrowserItemParent(b, 121, &parent), errDataBrowserItemNotFound);
  // Opened again, the program fills it afresh: its child is closed now.
  OpenDataBrowserContainer(b, 1);
  EXPECT_EQ(Rows(b), (std::vector<DataBrowserItemID>{1, 11, 12, 2}));
  // Removing an id not in the container removes nothing.
  const DataBrowserItemID wrong[] = {11, 2};
  EXPECT_EQ(RemoveDataBrowserItems(b, 1, 2, wrong, 0), errDataBrowserItemNotFound);
  EXPECT_EQ(data_browser_row_count(b), 4);
}

TEST_F(Tree, SiblingsFollowTheCompareCallbackAndScrollingKeepsWholeRows) {
  ControlRef b = Browser(kDataBrowserTextType, false);
  DataBrowserCallbacks callbacks;
  InitDataBrowserCallbacks(&callbacks);
  callbacks.itemDataCallback = Data;
  callbacks.itemCompareCallback = Descending;
  SetDataBrowserCallbacks(b, &callbacks);
  AddDataBrowserItems(b, kDataBrowserNoItem, 6, nullptr, 0);
  EXPECT_EQ(data_browser_item_at(b, QDPoint{5, 10}), 6u);
  EXPECT_EQ(data_browser_item_at(b, QDPoint{5, 110}), kDataBrowserNoItem) << "on the scroll bar";
  SetDataBrowserScrollPosition(b, 30, 0);
  uint32_t top = 0;
  GetDataBrowserScrollPosition(b, &top, nullptr);
  EXPECT_EQ(top, 20u) << "down to a whole row";
  SetDataBrowserScrollPosition(b, 1000, 0);
  GetDataBrowserScrollPosition(b, &top, nullptr);
  EXPECT_EQ(top, 40u) << "the last four rows fill the view";
  EXPECT_EQ(data_browser_item_at(b, QDPoint{5, 10}), 4u);
}

TEST_F(Tree, CustomCellsAreDrawnOnlyWhereShownAndTrackedBeforeTheSelection) {
  ControlRef b = Browser(kDataBrowserCustomType, false);
  DataBrowserCustomCallbacks custom;
  InitDataBrowserCustomCallbacks(&custom);
  custom.drawItemCallback = Draw;
  custom.trackingCallback = Track;
  SetDataBrowserCustomCallbacks(b, &custom);
  AddDataBrowserItems(b, kDataBrowserNoItem, 5, nullptr, 0);
  const DataBrowserItemID two = 2;
  SetDataBrowserSelectedItems(b, 1, &two, kDataBrowserItemsAssign);
  cg::Context context(200, 100);
  EXPECT_EQ(draw_data_browser(b, &context), 4);
  EXPECT_EQ(program.drawn, (std::vector<std::string>{"1 0,0", "2* 0,20", "3 0,40", "4 0,60"}));
  // The tracker's answer decides what the press does after it.
  const struct {
    DataBrowserTrackingResult answer;
    DataBrowserItemID selected;
  } cases[] = {
      {kDataBrowserStopTracking, 2}, {kDataBrowserContentHit, 3}, {kDataBrowserNothingHit, 0}};
  for (const auto& c : cases) {
    SetDataBrowserSelectedItems(b, 1, &two, kDataBrowserItemsAssign);
    program.track_answer = c.answer;
    program.heard.clear();
    Press(30, 45);
    EXPECT_EQ(program.heard.front(), "track 3 at 45") << c.answer;
    DataBrowserItemID first = 9;
    GetDataBrowserSelectionAnchor(b, &first, nullptr);
    EXPECT_EQ(first, c.selected) << c.answer;
  }
}

TEST_F(Tree, ARowDragsOnlyPastTheThresholdAndDropsOnTheRowUnderTheMouse) {
  ControlRef b = Browser(kDataBrowserTextType, false);
  DataBrowserCallbacks callbacks;
  InitDataBrowserCallbacks(&callbacks);
  callbacks.itemDataCallback = Data;
  callbacks.itemNotificationCallback = Notified;
  callbacks.addDragItemCallback = AddDragItem;
  callbacks.acceptDragCallback = Accept;
  callbacks.receiveDragCallback = Receive;
  callbacks.postProcessDragCallback = PostProcess;
  SetDataBrowserCallbacks(b, &callbacks);
  SetControlDragTrackingEnabled(b, true);
  SetAutomaticControlDragTrackingEnabledForWindow(window, true);
  AddDataBrowserItems(b, kDataBrowserNoItem, 4, nullptr, 0);
  // Three pixels is a click: row 1 is selected, nothing drags.
  bwtest::PostPointer(kMouseDragged, 100 + 30 + kDataBrowserDragThreshold, 105);
  bwtest::PostPointer(kMouseUp, 100 + 30 + kDataBrowserDragThreshold, 105);
  Press(30, 5);
  EXPECT_EQ(program.heard, std::vector<std::string>{"5@1"});
  // Four pixels drag it, selected first; the drop lands on row 4.
  program.heard.clear();
  bwtest::PostPointer(kMouseDragged, 130, 125 + kDataBrowserDragThreshold + 1);
  bwtest::PostPointer(kMouseDragged, 130, 165);
  bwtest::PostPointer(kMouseUp, 130, 165);
  Press(30, 25);
  EXPECT_EQ(program.heard, (std::vector<std::string>{"6@1", "5@2", "accept 2", "accept 4",
                                                     "receive 2 on 4", "ended 0"}));
  // A refused drag is not received, and the drag says so.
  program.heard.clear();
  program.accept = false;
  bwtest::PostPointer(kMouseDragged, 130, 145);
  bwtest::PostPointer(kMouseUp, 130, 145);
  Press(30, 65);
  EXPECT_EQ(program.heard.back(), "ended " + std::to_string(kUserCanceledErr));
  EXPECT_EQ(std::count(program.heard.begin(), program.heard.end(), "receive 4 on 3"), 0);
}

}  // namespace controlstreetest
