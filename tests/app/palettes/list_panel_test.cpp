// The list panel: hit testing with shared cell borders, the scroll position
// kept around the selection, view modes stored as 'PRTS', the double-click
// test, the drag-out feedback's Drop, drawing and the workspace order.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/palettes/ListPanel.h"
#include "app/palettes/PaletteBuddies.h"
#include "app/palettes/PaletteMenus.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "app/workspace/WorkspaceOrder.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "support/test_env.h"

namespace bp = bw::platform;

namespace list_panel_test {

class TestList : public CListBuddy {
 public:
  explicit TestList(bool follow = false) : CListBuddy(follow) { view_mode_resource_ = 300; }
  void Add(const std::string& name) {
    auto row = std::make_unique<Row>();
    row->SetName(name);
    items_.push_back(std::move(row));
  }
  const std::string& GetContentKind() const override { return kind; }
  void Drop(LongPoint global) override { drops.push_back(global); }
  void DoubleClick() override { ++double_clicks; }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& row : items_) out.push_back(row ? row->Name() : "-");
    return out;
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> out;
    for (const auto& row : items_) out.push_back(row ? static_cast<Row*>(row.get())->label : "-");
    return out;
  }

  struct Row : CListItem {
    void SetLabel(const std::string& l) override { label = l; }
    std::string label;
  };
  std::string kind = "test";
  std::vector<LongPoint> drops;
  int double_clicks = 0;
};

int16_t g_primary = -1;
int16_t primary() {
  return g_primary;
}

std::vector<WorkspaceOrderEntry> g_order;
bool order_lookup(const std::string& kind, const std::string&,
                  std::vector<WorkspaceOrderEntry>* out) {
  if (kind != "test") return false;
  *out = g_order;
  return true;
}

class ListPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_events_for_tests();
    bp::SetVirtualTickCount(1000);
    const std::filesystem::path dir = bwtest::FreshDir("list_panel");
    const std::string path = (dir / "settings.rsrc").string();
    ASSERT_TRUE(
        create_resource_file(TVXStringUTF8(path.c_str()), bp::FourCC("rsrc"), bp::FourCC("BRWK")));
    g_primary = open_resource_file(TVXStringUTF8(path.c_str()), true);
    ASSERT_GE(g_primary, 0);
    ServicesShellServices shell;
    shell.primary_resource_file = &primary;
    bw::seams::install(shell);
    window = bp::NewWindow({50, 50, 250, 250}, "palette", true, 0, true, false, 0);
    window->surface = &surface;
  }
  void TearDown() override {
    window->surface = nullptr;
    bp::DisposeWindow(window);
    bw::seams::clear<ServicesShellServices>();
    CloseResFile(g_primary);
    g_primary = -1;
    set_workspace_order_lookup(nullptr);
    bp::ClearVirtualTickCount();
    bp::reset_events_for_tests();
  }
  uint32_t At(int32_t x, int32_t y) const { return surface.pixel(x, y) & 0xFFFFFFu; }

  bp::Surface surface{200, 200};
  bp::WindowRef window = nullptr;
};

TEST_F(ListPanel, IconViewHitTestSharesBordersAndCountsEdgesAsInside) {
  TestList list;
  ASSERT_EQ(list.view_mode(), 2);  // icons: 35-pixel cells, pitch 34
  const QDRect bounds{0, 0, 200, 200};
  struct Case {
    int32_t dx;
    int16_t column;
  };
  for (const Case c : {Case{33, 1}, Case{34, 1}, Case{35, 2}, Case{68, 2}, Case{69, 3}})
    EXPECT_EQ(list.HitTest(bounds, LongPoint{c.dx, 10}), c.column) << c.dx;
  // dx and dy 0 count as 1: the first cell.
  EXPECT_EQ(list.HitTest(bounds, LongPoint{0, 0}), 1);
  // Rows divide down: the shared line below a row belongs to the next.
  EXPECT_EQ(list.HitTest(bounds, LongPoint{10, 33}), 1);
  EXPECT_EQ(list.HitTest(bounds, LongPoint{10, 34}), 6);
  // The scroll-bar strip and outside are no cell.
  EXPECT_EQ(list.HitTest(bounds, LongPoint{190, 10}), -1);
  EXPECT_EQ(list.HitTest(bounds, LongPoint{10, 200}), -1);
}

TEST_F(ListPanel, FirstRowFollowsTheSelectionSigned) {
  TestList list;
  ASSERT_TRUE(list.SetViewMode(1));  // 5 visible rows
  for (int i = 1; i <= 10; ++i) list.Add("row " + std::to_string(i));
  list.set_selected(10);
  list.Rebuild();
  EXPECT_EQ(list.first_row(), 5u);
  // Row 1 gives a negative intermediate: the minimum, not a wrapped value.
  list.set_selected(1);
  list.Rebuild();
  EXPECT_EQ(list.first_row(), 0u);
  // A selection past the rows becomes 1.
  list.set_selected(40);
  list.Rebuild();
  EXPECT_EQ(list.selected(), 1u);
}

TEST_F(ListPanel, ViewModesAreStoredAsPrts) {
  TestList list;
  // The mode shown already: no change, nothing stored.
  EXPECT_FALSE(list.SetViewMode(2));
  EXPECT_EQ(read_list_view_mode(g_primary, 300), -1);
  EXPECT_TRUE(list.SetViewMode(1));
  EXPECT_EQ(list.columns(), 1u);
  EXPECT_EQ(list.cell_size(), 25u);
  EXPECT_EQ(read_list_view_mode(g_primary, 300), 1);
  // Mode 3 changes nothing but stores the mode shown.
  ASSERT_TRUE(write_list_view_mode(g_primary, 300, 2));
  EXPECT_FALSE(list.SetViewMode(3));
  EXPECT_EQ(list.view_mode(), 1);
  EXPECT_EQ(read_list_view_mode(g_primary, 300), 1);
  // A new list restores it; a short resource reads as none.
  TestList again;
  again.LoadViewMode();
  EXPECT_EQ(again.view_mode(), 1);
  const uint8_t one = 1;
  int16_t id = 300;
  ASSERT_TRUE(write_resource_bytes(g_primary, 1, &one, kViewModeResourceType, &id, "PRTS", true));
  EXPECT_EQ(read_list_view_mode(g_primary, 300), -1);
  TestList fallback;
  fallback.LoadViewMode();
  EXPECT_EQ(fallback.view_mode(), 2);
}

void post_pointer(uint32_t kind, int32_t h, int32_t v) {
  bp::PointerEvent p;
  p.kind = kind;
  p.hasLocation = true;
  p.h = h;
  p.v = v;
  bp::PostPointerEvent(p);
}

TEST_F(ListPanel, DoubleClickNeedsTheTimeAndLessThanThreePixels) {
  TestList list;
  list.Add("a");
  list.Add("b");
  const QDRect bounds{0, 0, 150, 190};
  // Nothing posted: each click ends at once, where it was.
  EXPECT_EQ(list.Click(window, bounds, LongPoint{10, 10}, bp::TickCount(), 0), 1);
  EXPECT_EQ(list.selected(), 1u);
  EXPECT_EQ(list.Click(window, bounds, LongPoint{12, 10}, bp::TickCount() + 5, 0), 1);
  EXPECT_EQ(list.double_clicks, 1);
  EXPECT_EQ(list.Click(window, bounds, LongPoint{15, 10}, bp::TickCount() + 5, 0), 1);
  EXPECT_EQ(list.double_clicks, 1);
  // Too late.
  EXPECT_EQ(list.Click(window, bounds, LongPoint{15, 10}, bp::TickCount() + 100, 0), 1);
  EXPECT_EQ(list.double_clicks, 1);
  // Outside every row: not handled.
  EXPECT_EQ(list.Click(window, bounds, LongPoint{140, 100}, bp::TickCount(), 0), 0);
}

TEST_F(ListPanel, DraggedOutRowIsDroppedWhereReleased) {
  TestList list;
  list.Add("a");
  const QDRect bounds{0, 0, 150, 190};
  post_pointer(bp::kMouseDragged, 60, 60);    // inside the window: nothing
  post_pointer(bp::kMouseDragged, 400, 300);  // outside: the feedback appears
  post_pointer(bp::kMouseUp, 120, 90);        // released back inside
  EXPECT_EQ(list.Click(window, bounds, LongPoint{10, 10}, bp::TickCount(), 0), 1);
  ASSERT_EQ(list.drops.size(), 1u);
  EXPECT_EQ(list.drops[0].x, 120);
  EXPECT_EQ(list.drops[0].y, 90);
  // No feedback left behind.
  for (bp::WindowRef w : bp::stacked_windows()) EXPECT_EQ(w->window_class == 14, false);
}

TEST_F(ListPanel, DrawsFramedCellsWithTheSelectionHighlighted) {
  TestList list;
  list.Add("a");
  list.Add("b");
  list.set_selected(2);
  const QDRect bounds{0, 0, 100, 190};
  list.Draw(window, bounds);
  EXPECT_EQ(At(0, 50), CListBuddy::kFrameGrey);    // the panel's frame
  EXPECT_EQ(At(178, 50), CListBuddy::kFrameGrey);  // the content's, 11 from the right
  EXPECT_EQ(At(10, 10), 0xFFFFFFu);                // cell 1 white
  EXPECT_NE(At(44, 10), 0xFFFFFFu);                // cell 2 highlighted
  EXPECT_EQ(At(34, 10), CListBuddy::kFrameGrey);   // the shared border
  std::string help;
  ASSERT_TRUE(list.GetHelpText(LongPoint{44, 10}, &help));
  EXPECT_EQ(help, "b");
  EXPECT_FALSE(list.GetHelpText(LongPoint{120, 10}, &help));
}

TEST_F(ListPanel, RebuildOrdersRowsByTheWorkspace) {
  set_workspace_order_lookup(&order_lookup);
  TestList list(true);
  for (const char* name : {"A", "B", "C", "D", "E"}) list.Add(name);
  g_order = {{"C", "See", true}, {"A", "", false}, {"B", "Bee", true}};
  list.Rebuild();
  EXPECT_EQ(list.Names(), (std::vector<std::string>{"C", "B", "D", "E"}));
  EXPECT_EQ(list.Labels(), (std::vector<std::string>{"See", "Bee", "", ""}));
  // Every row hidden: one stays.
  TestList hidden(true);
  hidden.Add("A");
  hidden.Add("B");
  g_order = {{"A", "", false}, {"B", "", false}};
  hidden.Rebuild();
  EXPECT_EQ(hidden.Names(), (std::vector<std::string>{"A"}));
  // No element: the order stays.
  TestList other(true);
  other.kind = "none";
  other.Add("Z");
  other.Add("Y");
  other.Rebuild();
  EXPECT_EQ(other.Names(), (std::vector<std::string>{"Z", "Y"}));
}

}  // namespace list_panel_test

namespace list_panel_test {

// The portfolio palette's view menu keeps its choice as the list's 'PRTS',
// and a selections list made later shows it.
TEST_F(ListPanel, ThePaletteViewMenuAndTheListShareTheirPrts) {
  ASSERT_TRUE(set_selection_list_view(kListViewList));
  EXPECT_EQ(read_list_view_mode(g_primary, kSelectionListViewResource), kListViewList);
  ASSERT_TRUE(set_selection_list_view(kListViewThumbnails));
  ASSERT_TRUE(write_list_view_mode(g_primary, kSelectionListViewResource, kListViewList));
  CSelectionBuddy list(true);
  list.LoadViewMode();
  EXPECT_EQ(list.view_mode(), kListViewList);
  EXPECT_EQ(selection_list_view(), kListViewList);
  reset_palette_menus_for_tests();
}

}  // namespace list_panel_test
