// The text tool's clicks and keys: a click on the text edits it, a click
// elsewhere makes a text layer; keys reach only a selected current text
// layer; shift-arrows grow and shrink the selection from its anchor.
#include "app/text/TextToolClicks.h"

#include <gtest/gtest.h>

#include <string>

#include "app/document/model/DocumentChanged.h"
#include "app/document/view/GridSnapping.h"
#include "app/document/view/ViewOverlays.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/text/TextScriptRecords.h"
#include "app/tools/DocEventContext.h"
#include "text_tool_fixture.h"

namespace text_tool_clicks_test {
namespace {

using text_layer_fixture::Utf8;
using text_tool_fixture::TextToolTest;

class TextToolClicks : public TextToolTest {
 protected:
  DocEventContext Click(int32_t h, int32_t v) const {
    DocEventContext e;
    e.document = doc_.get();
    e.picture_where = DocEventPosition{v, h};
    e.when = 1000;
    return e;
  }
  int TopLevelCount() const {
    int n = 0;
    for (ListLinks* l = doc_->children.next; l != &doc_->children; l = l->next) ++n;
    return n;
  }
  void Select(uint32_t start, uint32_t end) { layer_->text_attributes->SetSelection(start, end); }
  std::pair<uint32_t, uint32_t> Selection() const {
    uint32_t s = 0, e = 0;
    layer_->text_attributes->GetSelection(&s, &e);
    return {s, e};
  }
};

TEST_F(TextToolClicks, AClickOnTheTextEditsItAndElsewhereMakesALayerWithOneUndoEntry) {
  const DTRect b = layer_->text_attributes->GetEditBounds();
  const auto h = int32_t((b.left + b.right) / 2), v = int32_t((b.top + b.bottom) / 2);
  EXPECT_EQ(text_tool_click(Click(h, v)), 1);
  EXPECT_EQ(TopLevelCount(), 1);
  EXPECT_EQ(UndoEntries(), 0);

  EXPECT_EQ(text_tool_click(Click(300, 500)), 1);
  EXPECT_EQ(TopLevelCount(), 2);
  EXPECT_EQ(UndoEntries(), 1);
  EXPECT_EQ(Records(kRecordTextCreate), 1);
  auto* made = dynamic_cast<text_cruiser*>(doc_->current_floater);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, layer_);
  EXPECT_EQ(made->selected, 1);
  EXPECT_EQ(layer_->selected, 0);
  EXPECT_TRUE(DocumentIsChanged(doc_.get()));
}

TEST_F(TextToolClicks, AToolAlignmentOtherThanLeftGivesTheNewLayerASecondEntry) {
  set_text_alignment_setting(1);  // applied to the current layer: one entry
  const int before = UndoEntries();
  doc_->current_floater = nullptr;
  ASSERT_EQ(text_tool_click(Click(300, 500)), 1);
  auto* made = dynamic_cast<text_cruiser*>(doc_->current_floater);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->text_attributes->alignment, 1);
  EXPECT_EQ(UndoEntries(), before + 2);
}

TEST_F(TextToolClicks, ANewLayerGoesToTheGridPointWhenTheGridSnaps) {
  grid_settings().shown = 1;
  set_snap_to_grid(true);
  doc_->current_floater = nullptr;
  ASSERT_EQ(text_tool_click(Click(303, 497)), 1);
  grid_settings() = GridSettings{};
  reset_grid_snapping_for_tests();
  auto* made = dynamic_cast<text_cruiser*>(doc_->current_floater);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(Records(kRecordTextCreate), 1);
  // The create record holds the point the layer was made at: 300, 492.
  std::vector<uint8_t> r;
  for (const auto& each : text_tool_fixture::captured_records())
    if (text_tool_fixture::record_type(each) == kRecordTextCreate) r = each;
  ASSERT_GE(r.size(), 16u);
  EXPECT_EQ(int32_t(bw::platform::LoadBE32(r.data() + 8)), 300 << 16);
  EXPECT_EQ(int32_t(bw::platform::LoadBE32(r.data() + 12)), 492 << 16);
}

TEST_F(TextToolClicks, KeysReachOnlyASelectedCurrentTextLayerAndRenameIt) {
  layer_->selected = 0;
  EXPECT_FALSE(text_key_character('A'));
  EXPECT_EQ(Quarn::Brushwerk::Menus::ask_named_entry_point("text_layer_editing", {}, -1), 0);
  layer_->selected = 1;
  EXPECT_EQ(Quarn::Brushwerk::Menus::ask_named_entry_point("text_layer_editing", {}, -1), 1);

  layer_->text_attributes->SetText(Utf8(""));
  Select(0, 0);
  for (char c : std::string("one")) ASSERT_TRUE(text_key_character(uint16_t(c)));
  ASSERT_TRUE(text_key_return());
  Quarn::Brushwerk::Menus::run_named_entry_point("insert_text_layer_character", {'t'});
  EXPECT_EQ(std::string(layer_->text_attributes->laidOutText.UTF8String()), "one\rt");
  EXPECT_EQ(std::string(layer_->name.UTF8String()), "one t");
  ASSERT_TRUE(text_key_delete_backward());
  EXPECT_EQ(std::string(layer_->text_attributes->laidOutText.UTF8String()), "one\r");

  layer_->text_attributes->SetText(Utf8("0123456789012345678901234567890123456789"));
  Select(40, 40);
  ASSERT_TRUE(text_key_character('x'));
  EXPECT_LE(layer_->name.Length(), 31u);
}

TEST_F(TextToolClicks, ShiftArrowsGrowAndShrinkTheSelectionFromItsAnchor) {
  layer_->text_attributes->SetText(Utf8("abcdef"));
  struct Case {
    uint32_t start, end;  // the caret first, when start == end
    uint16_t grow;        // the key that grew the selection from the caret
    uint16_t key;
    uint32_t want_start, want_end;
  };
  const Case cases[] = {
      {0, 0, 0, 28, 0, 0},   // shift-left at index 0: nothing
      {2, 2, 29, 28, 2, 4},  // grown right from 2 to 2-5, then left: 2-4
      {3, 3, 28, 29, 2, 3},  // grown left from 3 to 1-3, then right: 2-3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Select(c.start, c.end);
    if (c.grow == 29) {
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(text_key_shift_arrow(29));
    } else if (c.grow == 28) {
      for (int i = 0; i < 2; ++i) ASSERT_TRUE(text_key_shift_arrow(28));
    }
    ASSERT_TRUE(text_key_shift_arrow(c.key));
    EXPECT_EQ(Selection(), std::make_pair(c.want_start, c.want_end));
    EXPECT_EQ(text_selection_anchor(), int32_t(c.start));
  }
  Select(1, 3);
  ASSERT_TRUE(text_key_shift_arrow(30));  // up and down change nothing
  EXPECT_EQ(Selection(), std::make_pair(1u, 3u));
}

}  // namespace
}  // namespace text_tool_clicks_test
