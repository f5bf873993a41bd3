#include "app/framework/mac/ListBoxPeer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/ListDataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "peer_test_host.h"
#include "platform/toolbox/controls_databrowser.h"

namespace listboxpeertest {

using namespace peertest;
namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

using Texts = std::vector<std::wstring>;

class Clicks : public db::EventResponder {
 public:
  explicit Clicks(const std::string& name) : EventResponder(name) {}
  void HandleEvent(db::IEvent*, db::IEventSender*, db::IEventArguments*) override { ++count; }
  int count = 0;
};

// The list at (10, 10), 120 x 150, in the host window.
Attributes At(Attributes more) {
  more["x"] = "10";
  more["y"] = "10";
  more["width"] = "120";
  more["height"] = "150";
  return more;
}

// A press on a row (1-based) of the list; `count` 2 is a double click.
void ClickRow(int32_t row, uint32_t count = 1) {
  const int32_t v = 10 + (row - 1) * bp::kDataBrowserRowHeight + 5;
  bp::SendMouseEvent(bp::kEventMouseDown, kContentLeft + 30, kContentTop + v, count, 0);
}

uint32_t Rows(mac::ListBox* list) {
  uint32_t n = 0;
  bp::GetDataBrowserItemCount(list->GetControl(), bp::kDataBrowserNoItem, true, 0, &n);
  return n;
}

std::wstring TextOf(mac::ListBox* list, bp::DataBrowserItemID item) {
  bp::DataBrowserItemData data;
  mac::ListBox::ItemDataCallback(list->GetControl(), item, mac::ListBox::kColumnProperty, &data,
                                 false);
  return data.text;
}

class ListBoxPeer : public ::testing::Test {
 protected:
  Host host;
};

TEST_F(ListBoxPeer, TheTagsMakeTheListAndComboPeers) {
  install_frameworkmac_services();
  for (const char* tag : {"list", "combo"}) {
    SCOPED_TRACE(tag);
    Attributes none;
    std::unique_ptr<fw::IFrameworkObject> made(fw::CreateLayoutElement(tag, &host, none));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<mac::IMacObject*>(made.get()), nullptr);
    host.RemoveChild(made.get());
  }
}

TEST_F(ListBoxPeer, RowsShowTheEntriesAndClicksSelectAndOpen) {
  Clicks opened("list-peer-open");
  db::DataSource<int32_t> selected("list-peer-selected", -1, false);
  auto* list = Make<mac::ListBox>(&host, At({{"items", "a;b;c"},
                                             {"selected", "data-source: list-peer-selected;"},
                                             {"onDoubleClick", "event-responder:list-peer-open"}}));
  list->SetPosition(10, 10);
  bp::ControlRef browser = list->GetControl();
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->kind, bp::ControlKind::kDataBrowser);
  EXPECT_EQ(browser->parent, host.GetControl()) << "never embedded";
  EXPECT_EQ(Rows(list), 3u);
  EXPECT_EQ(TextOf(list, 2), L"b");
  EXPECT_EQ(list->GetSelection(), -1);

  ClickRow(2);
  EXPECT_EQ(selected.GetValue(), 1);
  EXPECT_EQ(list->GetSelection(), 1);
  EXPECT_EQ(opened.count, 0);
  ClickRow(2, 2);
  EXPECT_EQ(opened.count, 1);
  // Below the last row the selection stays: it can never be emptied.
  ClickRow(6);
  EXPECT_EQ(list->GetSelection(), 1);
  // The source moves the selection.
  selected.SetValue(0);
  EXPECT_TRUE(bp::IsDataBrowserItemSelected(browser, 1));
  Destroy(list);
}

TEST_F(ListBoxPeer, RefreshedRowsKeepShowingTheSelectedEntry) {
  db::DataSource<Texts> texts("list-peer-texts", Texts{L"a", L"b", L"c"}, false);
  db::DataSource<int32_t> selected("list-peer-chosen", 1, false);
  auto* list = Make<mac::ListBox>(&host, At({{"items", "data-source: list-peer-texts;"},
                                             {"selected", "data-source: list-peer-chosen;"}}));
  bp::ControlRef browser = list->GetControl();
  EXPECT_TRUE(bp::IsDataBrowserItemSelected(browser, 2));
  texts.SetValue(Texts{L"x", L"y", L"z"});
  EXPECT_EQ(Rows(list), 3u);
  EXPECT_TRUE(bp::IsDataBrowserItemSelected(browser, 2));
  EXPECT_EQ(TextOf(list, 2), L"y");
  // A fourth entry rebuilds the rows; "selected" still holds 1, and its row
  // is shown selected again.
  texts.SetValue(Texts{L"x", L"y", L"z", L"w"});
  EXPECT_EQ(Rows(list), 4u);
  EXPECT_EQ(list->GetSelection(), 1);
  // Rows that shrank away answer no text.
  bp::DataBrowserItemData data;
  EXPECT_EQ(mac::ListBox::ItemDataCallback(browser, 5, mac::ListBox::kColumnProperty, &data, false),
            bp::errDataBrowserPropertyNotSupported);
  EXPECT_EQ(mac::ListBox::ItemDataCallback(browser, 1, 0x74657374, &data, false),
            bp::errDataBrowserPropertyNotSupported);
  EXPECT_FALSE(data.has_text);
  // An empty list has no rows and nothing selected.
  texts.SetValue(Texts{});
  EXPECT_EQ(Rows(list), 0u);
  EXPECT_EQ(list->GetSelection(), -1);
  Destroy(list);
}

TEST_F(ListBoxPeer, BoundsMoveTheListAndTheColumnSpansIt) {
  auto* list = Make<mac::ListBox>(&host, At({{"items", "a"}}));
  list->SetBounds(10, 10, 200, 100);
  list->SetPosition(40, 50);
  QDRect r{};
  bp::GetControlBounds(list->GetControl(), &r);
  EXPECT_EQ(Edges(r), (std::array<int, 4>{50, 40, 150, 240}));
  uint16_t width = 0;
  bp::GetDataBrowserTableViewNamedColumnWidth(list->GetControl(), mac::ListBox::kColumnProperty,
                                              &width);
  EXPECT_EQ(width, 200);
  list->Disable();
  EXPECT_FALSE(bp::IsControlEnabled(list->GetControl()));
  list->Enable();
  EXPECT_TRUE(bp::IsControlEnabled(list->GetControl()));
  Destroy(list);
}

TEST_F(ListBoxPeer, TheStylePicksThePreferredWidth) {
  const struct {
    const char* style;
    int32_t width;
  } cases[] = {{"mini", 70}, {"small", 70}, {"normal", 150}, {"toolbox", 150}};
  for (const auto& c : cases) {
    auto* list = Make<mac::ListBox>(&host, {{"style", c.style}});
    EXPECT_EQ(list->Width().Resolve(), c.width) << c.style;
    EXPECT_EQ(list->Height().Resolve(), 150) << c.style;
    Destroy(list);
  }
}

TEST_F(ListBoxPeer, DrawingAsksOnlyTheVisibleRows) {
  Texts many;
  for (int i = 0; i < 1000; ++i) many.push_back(L"row " + std::to_wstring(i));
  db::DataSource<Texts> texts("list-peer-many", many, false);
  auto* list = Make<mac::ListBox>(&host, At({{"items", "data-source: list-peer-many;"}}));
  list->SetPosition(10, 10);
  bp::cg::Context context(500, 400);
  const int32_t visible = bp::data_browser_visible_rows(list->GetControl());
  EXPECT_EQ(visible, 150 / bp::kDataBrowserRowHeight);
  EXPECT_EQ(bp::draw_data_browser(list->GetControl(), &context), visible);
  // Selecting a far row scrolls it into view.
  list->SetSelection(500);
  uint32_t top = 0;
  bp::GetDataBrowserScrollPosition(list->GetControl(), &top, nullptr);
  EXPECT_EQ(top, uint32_t(501 - visible) * bp::kDataBrowserRowHeight);
  Destroy(list);
}

TEST_F(ListBoxPeer, WithoutANativeParentThereIsNoControlAndNoCrash) {
  fw::Object plain(nullptr);
  auto* list = Make<mac::ListBox>(&plain, At({{"items", "a;b"}}));
  EXPECT_EQ(list->GetControl(), nullptr);
  list->SetPosition(3, 4);
  list->SetSelection(1);
  EXPECT_EQ(list->GetSelection(), -1);
  Destroy(list);
}

}  // namespace listboxpeertest
