// The combo box's entries (from the element, a string table, a list source,
// a data set), what it shows of its bound source and what a pick writes.
#include "app/framework/widgets/ComboBox.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Label.h"
#include "app/services/StringTables.h"
#include "widget_doubles.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

namespace combo_box_test {
namespace {

// The native menu as the peer would keep it.
class Combo : public fw::ComboBox {
 public:
  Combo() : ComboBox(nullptr) {}
  Rect GetMenuBounds() override { return {0, 14, 100, 20}; }
  Rect GetLabelBounds() override { return {0, 0, 100, 14}; }
  void RebuildMenu() override { ++rebuilds; }
  void SetSelectedIndex(int16_t index) override { selected = index; }
  int16_t GetSelectedIndex() override { return selected; }
  int16_t selected = -2;
  int rebuilds = 0;
};

using CaptionLabel = widget_doubles::HeadlessLabel;
fw::ObjectCreator<CaptionLabel> label_creator;

std::unique_ptr<Combo> Read(std::map<std::string, std::string> attributes) {
  auto combo = std::make_unique<Combo>();
  combo->ReadLayoutAttributes(attributes);
  return combo;
}

}  // namespace

TEST(ComboBox, ItemsAreTokensUpToTheFirstEmptyOne) {
  EXPECT_EQ(Read({{"items", " a ; b, c "}})->Entries(),
            (std::vector<std::wstring>{L"a", L"b", L"c"}));
  EXPECT_EQ(Read({{"items", "a;  ;b"}})->Entries(), std::vector<std::wstring>{L"a"});
  EXPECT_EQ(Read({{"item_0", "x"}, {"item_1", "y"}, {"item_3", "z"}})->Entries(),
            (std::vector<std::wstring>{L"x", L"y"}));
}

TEST(ComboBox, AStringTableWinsAndKeysAreLookedUp) {
  StringTables& tables = GetStringTables();
  ASSERT_TRUE(tables.ReadText(R"(<strings><category key="ComboTest">
      <string key="One" value="First"/><string key="Two" value="Second"/>
    </category></strings>)",
                              false, false));
  EXPECT_EQ(Read({{"items", "a;b"}, {"string-table", "ComboTest"}})->Entries(),
            (std::vector<std::wstring>{L"First", L"Second"}));
  EXPECT_EQ(Read({{"items", "ComboTest|Two;plain"}})->Entries(),
            (std::vector<std::wstring>{L"Second", L"plain"}));
  reset_string_tables_for_tests();
}

TEST(ComboBox, AListSourceGivesTheEntriesAndFollowsItsChanges) {
  db::DataSource<std::vector<std::wstring>> list{"combo-test-list", {L"p", L"q"}, false};
  db::DataSource<std::wstring> chosen{"combo-test-chosen", L"q", false};
  auto combo =
      Read({{"items", "data-source: combo-test-list ;"}, {"data-source", "combo-test-chosen"}});
  EXPECT_EQ(combo->GetEntriesSourceName(), "combo-test-list");
  combo->Create();
  EXPECT_EQ(combo->selected, 1);
  list.SetValue({L"q", L"r", L"q"});
  EXPECT_EQ(combo->Entries().size(), 3u);
  EXPECT_EQ(combo->selected, 0) << "shown again against the new list; the first of two equal texts";
  combo->CommitSelection(1);
  EXPECT_EQ(chosen.GetValue(), L"r");
  combo->CommitSelection(5);
  EXPECT_EQ(chosen.GetValue(), L"") << "a pick outside the entries empties a text source";

  // Without ";" no list source is named: the listener follows the combo's own source.
  auto own = Read({{"items", "data-source:combo-test-list"}, {"data-source", "combo-test-chosen"}});
  EXPECT_EQ(own->GetEntriesSourceName(), "");
  own->Create();
  EXPECT_TRUE(own->Entries().empty());
}

TEST(ComboBox, AnIndexSourceTakesThePickUnchecked) {
  db::DataSource<int16_t> index{"combo-test-index", 2, false};
  auto combo = Read({{"items", "a;b;c"}, {"data-source", "combo-test-index"}});
  combo->Create();
  EXPECT_EQ(combo->selected, 2);
  EXPECT_EQ(combo->GetSelectedText(), L"c");
  combo->CommitSelection(5);
  EXPECT_EQ(index.GetValue(), 5);
  EXPECT_EQ(combo->selected, 5);
  EXPECT_EQ(combo->GetSelectedText(), L"");
  combo->SelectText(L"missing");
  EXPECT_EQ(combo->selected, -1);
}

TEST(ComboBox, ADataSetBindsItsSelectedSourceAndLists) {
  auto combo = Read({{"data-set", "combo-test-set"}, {"items", "ignored"}, {"default", "P"}});
  ASSERT_NE(combo->GetDataSet(), nullptr);
  EXPECT_EQ(combo->GetDataSourceName(), "combo-test-set-Selected");
  EXPECT_EQ(combo->GetEntriesSourceName(), "combo-test-set-Content");
  EXPECT_TRUE(combo->Entries().empty() || combo->Entries()[0] != L"ignored");
}

TEST(ComboBox, OnlyACaptionMakesALabel) {
  fw::RegisterObjectCreator("label", &label_creator);
  auto bare = Read({{"items", "a"}});
  bare->Create();
  EXPECT_EQ(bare->GetLabel(), nullptr);
  auto titled = Read({{"items", "a"}, {"caption", "Mode"}});
  titled->Create();
  ASSERT_NE(titled->GetLabel(), nullptr);
  EXPECT_EQ(static_cast<fw::Label*>(titled->GetLabel())->GetCaption(), L"Mode");
}

}  // namespace combo_box_test
