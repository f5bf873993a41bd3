// Typing into a text layer: the text and selection it leaves, and the undo
// entries that take each change back and do it again.
#include <gtest/gtest.h>

#include <string>

#include "app/document/model/FloaterKinds.h"
#include "app/document/undo/UndoStack.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "rip/Lists.h"
#include "text_layer_fixture.h"

namespace text_attributes_editing_test {
namespace {

using text_layer_fixture::TextLayerTest;
using text_layer_fixture::Utf8;

class TextEditing : public TextLayerTest {
 protected:
  void SetUp() override {
    TextLayerTest::SetUp();
    if (IsSkipped()) return;
    set_current_picture(doc_.get());
    // Owned by the document from here on.
    layer_ = new_text_layer(LongPoint{50 << 16, 60 << 16}, doc_.get(), nullptr);
    ASSERT_NE(layer_, nullptr);
    append_child(doc_.get(), layer_);
    a_ = layer_->text_attributes;
  }
  void TearDown() override {
    set_current_picture(nullptr);
    TextLayerTest::TearDown();
  }
  int UndoEntries() const { return doc_->undo_head ? list_count(doc_->undo_head) : 0; }
  std::string Text() const { return a_->laidOutText.UTF8String(); }
  void Type(const std::string& s) {
    for (char c : s) a_->InsertChar(uint16_t(uint8_t(c)), true);
  }

  text_cruiser* layer_ = nullptr;
  TextAttributes* a_ = nullptr;
};

TEST_F(TextEditing, EveryKeystrokeUndoesAndRedoes) {
  // The document keeps five undo levels.
  const int before = UndoEntries();
  Type("two");
  EXPECT_EQ(Text(), "two");
  EXPECT_EQ(UndoEntries(), before + 3);
  uint32_t s = 0, e = 0;
  a_->GetSelection(&s, &e);
  EXPECT_EQ(s, 3u);
  EXPECT_EQ(e, 3u);
  EXPECT_TRUE(a_->DeleteBackward(true));
  EXPECT_EQ(Text(), "tw");
  undo_command(false);
  EXPECT_EQ(Text(), "two");
  EXPECT_EQ(layer_->name.UTF8String(), "two");
  for (int i = 0; i < 3; ++i) undo_command(false);
  EXPECT_EQ(Text(), "");
  for (int i = 0; i < 2; ++i) redo_command();
  EXPECT_EQ(Text(), "tw");
  EXPECT_EQ(layer_->name.UTF8String(), "tw");
}

TEST_F(TextEditing, TypingOverASelectionReplacesItInOneStep) {
  a_->SetText(Utf8("one two"));
  a_->SetSelection(4, 7);
  const int before = UndoEntries();
  a_->InsertChar('x', true);
  EXPECT_EQ(Text(), "one x");
  EXPECT_EQ(UndoEntries(), before + 1);
  undo_command(false);
  EXPECT_EQ(Text(), "one two");
  redo_command();
  EXPECT_EQ(Text(), "one x");
}

TEST_F(TextEditing, BackspaceAtTheStartChangesNothing) {
  Type("ab");
  a_->SetSelection(0, 0);
  const int before = UndoEntries();
  EXPECT_FALSE(a_->DeleteBackward(true));
  EXPECT_EQ(Text(), "ab");
  EXPECT_EQ(UndoEntries(), before);
  // Without the flag nothing is recorded.
  a_->SetSelection(2, 2);
  EXPECT_TRUE(a_->DeleteBackward(false));
  EXPECT_EQ(UndoEntries(), before);
}

TEST_F(TextEditing, PastedLineBreaksBecomeGlyphs) {
  const int before = UndoEntries();
  ASSERT_TRUE(a_->PasteText(Utf8("a\nb")));
  EXPECT_EQ(a_->GetGlyphCount(), 3u);
  EXPECT_TRUE(a_->placement->Glyph(1)->IsLineBreak());
  EXPECT_EQ(UndoEntries(), before + 1);
  ASSERT_TRUE(a_->PasteText(Utf8("c\r\nd")));
  EXPECT_EQ(Text(), "a\rbc\rd");
}

TEST_F(TextEditing, CutCopyPasteClearAndSelectAll) {
  Type("hello world");
  a_->SetSelection(0, 5);
  ASSERT_TRUE(a_->Cut());
  EXPECT_EQ(Text(), " world");
  a_->SetSelection(6, 6);
  ASSERT_TRUE(a_->Paste());
  EXPECT_EQ(Text(), " worldhello");
  a_->SelectAll();
  ASSERT_TRUE(a_->Copy());
  ASSERT_TRUE(a_->Clear());
  EXPECT_EQ(Text(), "");
  ASSERT_TRUE(a_->Paste());
  EXPECT_EQ(Text(), " worldhello");
  undo_command(false);
  EXPECT_EQ(Text(), "");
  EXPECT_FALSE(a_->Clear());  // nothing selected
}

TEST_F(TextEditing, TheKindsSelectAllSelectsTheWholeText) {
  Type("hello");
  a_->SetSelection(2, 2);
  ASSERT_TRUE(text_kind().select_all_text(layer_));
  uint32_t start = 9, end = 9;
  a_->GetSelection(&start, &end);
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 5u);
}

TEST_F(TextEditing, ArrowsMoveOrCollapse) {
  Type("abc");
  struct Case {
    uint32_t start, end;
    uint16_t key;
    uint32_t caret;
  };
  for (const Case c : {Case{1, 1, 28, 0}, Case{0, 0, 28, 0}, Case{1, 1, 29, 2}, Case{3, 3, 29, 3},
                       Case{1, 3, 28, 1}, Case{1, 3, 29, 3}}) {
    a_->SetSelection(c.start, c.end);
    EXPECT_EQ(a_->MoveCaret(c.key), 0);
    uint32_t s = 9, e = 9;
    a_->GetSelection(&s, &e);
    EXPECT_EQ(s, c.caret) << c.start << "-" << c.end << " key " << c.key;
    EXPECT_EQ(e, c.caret);
  }
  EXPECT_EQ(a_->MoveCaret(30), 30);
}

}  // namespace
}  // namespace text_attributes_editing_test

namespace text_click_test {
namespace {

using text_layer_fixture::TextLayerTest;
using text_layer_fixture::Utf8;

class TextClicks : public TextLayerTest {
 protected:
  void SetUp() override {
    TextLayerTest::SetUp();
    if (IsSkipped()) return;
    a_ = NewLayer(50, 100, "one two")->text_attributes;
  }
  // A picture point inside glyph i, left of its middle.
  DTPoint On(uint32_t i) const {
    const CPlacedGlyph* g = a_->placement->Glyph(i);
    const DTPoint p = g->GetPosition() + DTPoint{g->GetAdvance() * 0.4f, -8.0f};
    return a_->placement->MapPoint(p, a_->placement->Origin());
  }
  std::pair<uint32_t, uint32_t> Selection() const {
    uint32_t s = 0, e = 0;
    a_->GetSelection(&s, &e);
    return {s, e};
  }
  TextAttributes* a_ = nullptr;
};

TEST_F(TextClicks, HitTestAndWords) {
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(a_->HitTest(On(i)), i);
  uint32_t s = 0, e = 0;
  a_->FindWord(5, &s, &e);
  EXPECT_EQ(s, 4u);
  EXPECT_EQ(e, 7u);
  a_->FindWord(0, &s, &e);
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(e, 3u);
  a_->FindWord(3, &s, &e);  // on the blank: the word before ends there
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(e, 3u);
}

// The layer's click is its placement's (whose double clicks and drags the
// editing tests hold): a press on a glyph puts the caret before it, a press
// beside the text is not the text's.
TEST_F(TextClicks, APressPlacesTheCaretThroughThePlacement) {
  bw::platform::SetMouseCoalescingEnabled(false);
  bw::platform::PointerEvent up;  // released where pressed
  up.kind = bw::platform::kMouseUp;
  up.hasLocation = true;
  up.h = int32_t(On(4).x);
  up.v = int32_t(On(4).y);
  bw::platform::PostPointerEvent(up);
  TextClickEvent press;  // no document: view points are picture points
  press.view_h = press.global_h = up.h;
  press.view_v = press.global_v = up.v;
  ASSERT_TRUE(a_->TrackClick(On(4), press));
  EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{4, 4}));
  EXPECT_FALSE(a_->TrackClick(DTPoint{1.0f, 1.0f}, press));
  bw::platform::SetMouseCoalescingEnabled(true);
}

}  // namespace
}  // namespace text_click_test

namespace text_blink_test {
namespace {

using text_layer_fixture::TextLayerTest;

TEST_F(TextLayerTest, CaretBlinksEvery34TicksUnlessTextIsSelected) {
  TextAttributes* a = NewLayer(50, 100, "ab")->text_attributes;
  bw::platform::SetVirtualTickCount(1000);
  a->SetSelection(1, 1);  // restarts the blink: shown, next at 1034
  EXPECT_EQ(a->placement->CaretShown(), 1);
  bw::platform::SetVirtualTickCount(1033);
  a->BlinkCaret();
  EXPECT_EQ(a->placement->CaretShown(), 1);
  bw::platform::SetVirtualTickCount(1034);
  a->BlinkCaret();
  EXPECT_EQ(a->placement->CaretShown(), 0);
  bw::platform::SetVirtualTickCount(1068);
  a->BlinkCaret();
  EXPECT_EQ(a->placement->CaretShown(), 1);
  a->SetSelection(0, 2);
  const uint8_t shown = a->placement->CaretShown();
  bw::platform::SetVirtualTickCount(2000);
  a->BlinkCaret();
  EXPECT_EQ(a->placement->CaretShown(), shown);
  bw::platform::ClearVirtualTickCount();
}

}  // namespace
}  // namespace text_blink_test
