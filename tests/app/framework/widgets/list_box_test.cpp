// The list box's entries (from the element, a string table, a list source),
// its filter, the mapping of its selection between the shown and the full
// list, and its click events.
#include "app/framework/widgets/ListBox.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/ListDataSource.h"
#include "app/services/StringTables.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

namespace list_box_test {
namespace {

// The native list as the peer would keep it.
class List : public fw::ListBox {
 public:
  List() : ListBox(nullptr) {}
  void RefreshItems() override { rows = ShownEntries(); }
  void SetSelection(int16_t row) override { selection.push_back(row); }
  int16_t GetSelection() override { return selection.empty() ? int16_t(-1) : selection.back(); }
  std::vector<std::wstring> rows;
  std::vector<int16_t> selection;
};

std::unique_ptr<List> Read(std::map<std::string, std::string> attributes) {
  auto list = std::make_unique<List>();
  list->ReadLayoutAttributes(attributes);
  return list;
}

std::unique_ptr<List> Made(std::map<std::string, std::string> attributes) {
  auto list = Read(std::move(attributes));
  list->Create();
  return list;
}

class Clicks : public db::EventResponder {
 public:
  explicit Clicks(const std::string& name) : EventResponder(name) {}
  void HandleEvent(db::IEvent*, db::IEventSender* sender, db::IEventArguments*) override {
    senders.push_back(sender);
  }
  std::vector<db::IEventSender*> senders;
};

using Texts = std::vector<std::wstring>;

}  // namespace

TEST(ListBox, ItemsAreTheRunsBetweenSeparators) {
  EXPECT_EQ(Read({{"items", "A;B,C:D"}})->Entries(), (Texts{L"A", L"B", L"C", L"D"}));
  EXPECT_EQ(Read({{"items", "A;; E,"}})->Entries(), (Texts{L"A", L" E"}))
      << "no empty entry between two separators; a leading space is kept";
  EXPECT_TRUE(Read({{"items", ""}})->Entries().empty());
}

TEST(ListBox, AStringTableAppendsItsEntriesInOrder) {
  StringTables& tables = GetStringTables();
  ASSERT_TRUE(tables.ReadText(R"(<strings><category key="ListTest">
      <string key="One" value="First"/><string key="Two" value="Second"/>
    </category></strings>)",
                              false, false));
  EXPECT_EQ(Read({{"items", "string-table: ListTest"}})->Entries(), (Texts{L"First", L"Second"}));
  EXPECT_TRUE(Read({{"items", "string-table:Missing"}})->Entries().empty());
  reset_string_tables_for_tests();
}

TEST(ListBox, AListSourceGivesTheEntriesAndKeepsTheSelectedIndex) {
  db::DataSource<std::vector<std::wstring>> texts{"list-test-texts", {L"Red", L"Green"}, false};
  auto list = Made({{"items", "data-source: list-test-texts;"}, {"selected", "1"}});
  EXPECT_EQ(list->GetDataSourceName(), "list-test-texts");
  EXPECT_EQ(list->rows, (Texts{L"Red", L"Green"}));
  EXPECT_EQ(list->selection.back(), 1);
  texts.SetValue({L"Blue", L"Red", L"Black"});
  EXPECT_EQ(list->rows, (Texts{L"Blue", L"Red", L"Black"}));
  EXPECT_EQ(list->SelectedIndex(), 1);
}

TEST(ListBox, NothingIsSelectedUntilSomethingSaysSo) {
  auto list = Made({{"items", "a;b"}});
  EXPECT_EQ(list->SelectedIndex(), -1);
  EXPECT_EQ(list->selection, std::vector<int16_t>{-1});
  list->SelectShownEntry(1);
  EXPECT_EQ(list->SelectedIndex(), 1) << "unbound: the pick goes straight into the index";
}

TEST(ListBox, TheFilterIgnoresCaseAndSelectsTheFirstShownEntry) {
  struct Case {
    const char* filter;
    Texts shown;
    int32_t written;
  } cases[] = {
      {"re", {L"Red", L"Green"}, 0},
      {"ee", {L"Green"}, 1},
      {"LU", {L"Blue"}, 2},
      {"x", {}, 7},  // nothing shown: nothing written
  };
  for (const Case& c : cases) {
    db::DataSource<int32_t> selected{"list-test-selected", 7, false};
    auto list = Made({{"items", "Red;Green;Blue"},
                      {"filter", c.filter},
                      {"selected", "data-source: list-test-selected;"}});
    EXPECT_EQ(list->rows, c.shown) << c.filter;
    EXPECT_EQ(selected.GetValue(), c.written) << c.filter;
  }
}

TEST(ListBox, TheFilterFoldsCaseBeyondAscii) {
  auto list = Made({{"items", "\x8et\x8e;Hiver"}, {"filter", "\x83T\x83"}});  // Mac Roman é, É
  EXPECT_EQ(list->rows, Texts{L"\u00e9t\u00e9"});
}

TEST(ListBox, ABoundFilterRefiltersAndANewListIsFilteredAgain) {
  db::DataSource<std::wstring> filter{"list-test-filter", L"", false};
  db::DataSource<int32_t> selected{"list-test-chosen", 2, false};
  db::DataSource<std::vector<std::wstring>> texts{
      "list-test-all", {L"Red", L"Green", L"Blue"}, false};
  auto list = Made({{"items", "data-source: list-test-all;"},
                    {"filter", "data-source: list-test-filter;"},
                    {"selected", "data-source: list-test-chosen;"}});
  EXPECT_EQ(list->rows.size(), 3u);
  EXPECT_EQ(list->selection.back(), 2) << "no filter: the index is the row";
  filter.SetValue(L"e");
  EXPECT_EQ(list->rows, (Texts{L"Red", L"Green", L"Blue"}));
  EXPECT_EQ(selected.GetValue(), 0);
  filter.SetValue(L"l");
  EXPECT_EQ(list->rows, Texts{L"Blue"});
  EXPECT_EQ(selected.GetValue(), 2) << "the first shown row maps to its index in the full list";
  EXPECT_EQ(list->selection.back(), 0) << "and comes back to the native list as row 0";
  texts.SetValue({L"Yellow", L"Blue", L"Lilac"});
  EXPECT_EQ(list->rows, (Texts{L"Yellow", L"Blue", L"Lilac"}));
  EXPECT_EQ(selected.GetValue(), 0);
}

TEST(ListBox, IndicesMapBetweenTheShownAndTheFullList) {
  auto list = Made({{"items", "Red;Green;Blue;Green"}, {"filter", "e"}});
  ASSERT_EQ(list->ShownEntries(), (Texts{L"Red", L"Green", L"Blue", L"Green"}));
  auto narrowed = Made({{"items", "Red;Green;Blue;Green"}, {"filter", "gr"}});
  ASSERT_EQ(narrowed->ShownEntries(), (Texts{L"Green", L"Green"}));
  EXPECT_EQ(narrowed->ShownToEntryIndex(1), 1) << "duplicates: the first equal entry wins";
  EXPECT_EQ(narrowed->ShownToEntryIndex(-1), 0);
  EXPECT_EQ(narrowed->ShownToEntryIndex(9), 9);
  EXPECT_EQ(narrowed->EntryToShownIndex(3), 0);
  EXPECT_EQ(narrowed->EntryToShownIndex(2), 2) << "an entry not shown stays unmapped";
  EXPECT_EQ(narrowed->EntryToShownIndex(40), 40);
  EXPECT_EQ(list->EntryToShownIndex(2), 2);
}

TEST(ListBox, ClicksReachTheNamedRespondersOnly) {
  Clicks opened("list-test-open");
  Clicks menu("list-test-menu");
  auto list = Made({{"items", "a"},
                    {"onDoubleClick", "event-responder:list-test-open"},
                    {"onRightClick", "list-test-menu"}});
  list->OnDoubleClick();
  list->OnRightClick();
  const db::IEventSender* sender = list.get();
  EXPECT_EQ(opened.senders, std::vector<db::IEventSender*>{const_cast<db::IEventSender*>(sender)});
  EXPECT_EQ(menu.senders.size(), 1u);

  auto unknown = Made({{"onDoubleClick", "list-test-nobody"}});
  EXPECT_EQ(unknown->DoubleClickEvent().ResponderCount(), 0u);
  unknown->OnDoubleClick();
}

}  // namespace list_box_test
