// Editing a placed text: typing against the full layout, deleting, the
// clipboard, the caret and the selection, clicks and drags, the blink, and
// the undo and script records of every edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/document/model/EditCommands.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoStack.h"
#include "app/text/TextEditing.h"
#include "foundation/VXMemMgr.h"
#include "platform/os/clock.h"
#include "platform/toolbox/clipboard.h"
#include "platform/toolbox/tablet.h"
#include "rip/AffineTransform.h"
#include "text_placement_fixture.h"

namespace text_editing_test {

using text_placement_fixture::kSansFile;
using text_placement_fixture::PlacementTest;
using text_placement_fixture::RecordingOwner;
using text_placement_fixture::shown_alerts;
using text_placement_fixture::TestPlacement;

std::string Plain(const TVXStringUTF8& s) {
  std::string out;
  for (uint32_t i = 0; i < s.Length(); ++i) out += char(s.CharAt(i));
  return out;
}

// The owner as the text object is: it names its layer for undo and types
// pasted characters itself, keeping its own copy of the text.
class EditingOwner : public RecordingOwner {
 public:
  text_cruiser* GetUndoKey() const override { return key; }
  int32_t TypePastedCharacter(CTextPlacement* placement, uint16_t code) override {
    // From here on memory runs out.
    if (typed++ == fail_from) VXMemMgr::ToggleRandomFailures(UINT32_MAX);
    const int32_t r = placement->InsertChar(code, nullptr, false);
    placement->GetText(&text);
    return r;
  }
  text_cruiser* key = nullptr;
  int typed = 0;
  int fail_from = -1;
  TVXStringUTF8 text;
};

class LogRecorder : public TextEditRecorder {
 public:
  void RecordChar(int32_t s, int32_t e, int32_t c) override {
    log.push_back("char " + std::to_string(s) + " " + std::to_string(e) + " " + std::to_string(c));
  }
  void RecordDelete(int32_t s, int32_t e) override { Add("delete", s, e); }
  void RecordCut(int32_t s, int32_t e) override { Add("cut", s, e); }
  void RecordPaste(int32_t s, int32_t e, const TVXStringUTF8& t) override {
    Add("paste", s, e);
    log.back() += " " + Plain(t);
  }
  void RecordClear(int32_t s, int32_t e) override { Add("clear", s, e); }
  void Add(const char* what, int32_t s, int32_t e) {
    log.push_back(std::string(what) + " " + std::to_string(s) + " " + std::to_string(e));
  }
  std::vector<std::string> log;
};

// Undo and redo of typing records reach the text through the document's
// text kind; here it edits the placement as the text object would.
class PlacementTextKind : public TextKind {
 public:
  explicit PlacementTextKind(CTextPlacement* p) : placement(p) {}
  void delete_text(text_cruiser*, int32_t position, int32_t end) override {
    placement->SetSelection(uint32_t(position), uint32_t(end));
    placement->DeleteSelection();
  }
  void insert_text(text_cruiser*, int32_t position, const TVXStringUTF8& s) override {
    placement->SetCaret(uint32_t(position));
    for (uint32_t i = 0; i < s.Length(); ++i)
      placement->InsertChar(uint16_t(s.CharAt(i)), nullptr, false);
  }
  CTextPlacement* placement;
};

class EditingTest : public PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    if (IsSkipped()) return;
    bw::platform::SetVirtualTickCount(1000);
    placement_ = std::make_unique<TestPlacement>(&editor_, record_, &fill_, &curve_);
    placement_->SetOrigin(DTPoint{0.0f, 0.0f});
    ASSERT_TRUE(placement_->SetMarkerMode(2));
    ASSERT_TRUE(placement_->SetAlignment(1));
    placement_->RestartBlink();
    set_text_edit_recorder(&recorder_);
    editor_.invalidated.clear();
  }
  void TearDown() override {
    set_text_edit_recorder(nullptr);
    reset_floater_kinds_for_tests();
    if (document_ != nullptr) {
      set_current_picture(nullptr);
      reset_undo_state_for_tests();
      delete document_;
    }
    PlacementTest::TearDown();
  }

  // A current picture keeping undo, a layer naming the edits, and the
  // text kind that replays them.
  void KeepUndo() {
    document_ = new canvas();
    document_->height = 100;
    document_->width = 100;
    set_current_picture(document_);
    editor_.key = &layer_;
    register_text_kind(std::make_unique<PlacementTextKind>(placement_.get()));
  }

  std::string Text() const {
    TVXStringUTF8 s;
    placement_->GetText(&s);
    std::string out;
    for (uint32_t i = 0; i < s.Length(); ++i)
      out += s.CharAt(i) == kLineBreakCode ? '\r' : char(s.CharAt(i));
    return out;
  }
  std::pair<uint32_t, uint32_t> Selection() const {
    uint32_t s = 0, e = 0;
    placement_->GetSelection(&s, &e);
    return {s, e};
  }
  void Type(const std::string& text) {
    for (char c : text) {
      DTRect r;
      empty_float_rect(&r);
      ASSERT_EQ(placement_->InsertChar(c == '\r' ? kLineBreakCode : uint16_t(uint8_t(c)), &r, true),
                1);
    }
  }
  // The positions of a text laid out whole, for comparing.
  std::vector<DTPoint> LaidOut(const std::string& text) {
    TestPlacement other(nullptr, record_, &fill_, &curve_);
    other.SetOrigin(DTPoint{0.0f, 0.0f});
    other.SetAlignment(placement_->Alignment());
    std::vector<uint16_t> codes;
    for (char c : text) codes.push_back(c == '\r' ? kLineBreakCode : uint16_t(uint8_t(c)));
    EXPECT_TRUE(other.SetGlyphCodes(codes.data(), uint32_t(codes.size())));
    std::vector<DTPoint> out;
    for (uint32_t i = 0; i < other.GlyphCount(); ++i) out.push_back(other.Glyph(i)->GetPosition());
    return out;
  }
  void ExpectLaidOutAs(const std::string& text) {
    const std::vector<DTPoint> want = LaidOut(text);
    ASSERT_EQ(placement_->GlyphCount(), want.size());
    for (uint32_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(G(i)->GetPosition().x, want[i].x, 1e-3f) << "glyph " << i << " of " << text;
      EXPECT_NEAR(G(i)->GetPosition().y, want[i].y, 1e-3f) << "glyph " << i << " of " << text;
    }
  }
  // A picture point on glyph i's cell, a little into it from its left.
  DTPoint OnGlyph(uint32_t i) const {
    const DTPoint p = G(i)->GetPosition() + DTPoint{0.3f * G(i)->GetAdvance(), -8.0f};
    const DTPlacementMap map = placement_->WholeTextMap();
    return placement_map_point(&map, p);
  }
  static void PostDrag(uint32_t kind, DTPoint at) {
    bw::platform::PointerEvent e;
    e.kind = kind;
    e.hasLocation = true;
    e.h = int32_t(at.x);
    e.v = int32_t(at.y);
    bw::platform::PostPointerEvent(e);
  }
  // A press at p with the drag's reports in picture points (the view is
  // the picture here).
  bool Click(DTPoint p, uint32_t modifiers = 0, std::vector<DTPoint> drag = {}) {
    bw::platform::SetMouseCoalescingEnabled(false);
    for (const DTPoint& q : drag) PostDrag(bw::platform::kMouseDragged, q);
    PostDrag(bw::platform::kMouseUp, drag.empty() ? p : drag.back());
    TextClickEvent event;
    event.view_h = event.global_h = int32_t(p.x);
    event.view_v = event.global_v = int32_t(p.y);
    event.modifiers = modifiers;
    return placement_->TrackClick(p, event);
  }

  EditingOwner editor_;
  LogRecorder recorder_;
  text_cruiser layer_;
  canvas* document_ = nullptr;
};

// --- Typing -----------------------------------------------------------------------------

TEST_F(EditingTest, TypingLaysOutAsTheWholeTextWould) {
  struct Case {
    const char* name;
    uint8_t alignment;
    const char* before;  // typed first
    uint32_t caret;      // then the caret goes here
    const char* typed;
    const char* after;
  };
  const Case cases[] = {
      {"centred at the end, kerned", 1, "", 0, "AVA To", "AVA To"},
      {"left at the end", 0, "", 0, "Wave", "Wave"},
      {"right, over lines", 2, "ab\r", 3, "cd", "ab\rcd"},
      {"inside", 1, "Vo", 1, "A", "VAo"},
      {"a break inside", 0, "abcd", 2, "\r", "ab\rcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetText(""));
    ASSERT_TRUE(placement_->SetAlignment(c.alignment));
    Type(c.before);
    placement_->SetCaret(c.caret);
    Type(c.typed);
    EXPECT_EQ(Text(), c.after);
    ExpectLaidOutAs(c.after);
    const uint32_t caret = c.caret + uint32_t(std::string(c.typed).size());
    EXPECT_EQ(Selection(), std::make_pair(caret, caret));
  }
}

TEST_F(EditingTest, TheFirstGlyphStandsAtTheOriginAndTheCaretFollowsIt) {
  ASSERT_TRUE(placement_->SetAlignment(0));
  Type("T");
  EXPECT_FLOAT_EQ(G(0)->GetPosition().x, 0.0f);
  EXPECT_NEAR(placement_->CaretPoint().x, G(0)->GetAdvance(), 1e-4f);
  // A break at the end starts the next line at the origin.
  Type("\r");
  EXPECT_FLOAT_EQ(placement_->CaretPoint().x, 0.0f);
  EXPECT_FLOAT_EQ(placement_->CaretPoint().y, placement_->Leading() * kLayoutEm);
}

TEST_F(EditingTest, TypingOverASelectionReplacesItAndEveryKeyIsOneRecord) {
  Type("one\rtwo");
  placement_->SetSelection(1, 5);
  recorder_.log.clear();
  Type("X\r");
  EXPECT_EQ(Text(), "oX\rwo");
  ExpectLaidOutAs("oX\rwo");
  EXPECT_EQ(recorder_.log, (std::vector<std::string>{"char 1 5 88", "char 2 2 13"}));
}

TEST_F(EditingTest, TypingInvalidatesTheOldAndNewEditingBounds) {
  Type("ab");
  const DTRect before = placement_->GetEditBounds();
  editor_.invalidated.clear();
  DTRect r;
  empty_float_rect(&r);
  ASSERT_EQ(placement_->InsertChar('c', &r, false), 1);
  const DTRect after = placement_->GetEditBounds();
  ASSERT_FALSE(editor_.invalidated.empty());
  DTRect all;
  empty_float_rect(&all);
  for (const DTRect& i : editor_.invalidated) union_float_rect(&all, i);
  for (const DTRect& b : {before, after}) {
    EXPECT_LE(all.left, b.left);
    EXPECT_GE(all.right, b.right);
    EXPECT_LE(r.left, b.left);
    EXPECT_GE(r.right, b.right);
  }
  // Without the record flag nothing is recorded.
  EXPECT_EQ(recorder_.log.size(), 2u);
}

TEST_F(EditingTest, ACharacterWithoutOutlineIsTypedWithoutAdvanceAndAlertedOnce) {
  TVXFontHolder faceless = MakeFont(face_, false);
  CFont* none = font_cache_find_by_font(cache_.get(), faceless.get());
  ASSERT_NE(none, nullptr);
  ASSERT_TRUE(placement_->SetAlignment(0));
  ASSERT_TRUE(placement_->SetFont(none));
  Type("ab");
  EXPECT_EQ(Text(), "ab");
  EXPECT_FLOAT_EQ(G(1)->GetPosition().x, G(0)->GetPosition().x);
  EXPECT_EQ(std::count(shown_alerts().begin(), shown_alerts().end(), 4), 1);
  EXPECT_EQ(std::count(shown_alerts().begin(), shown_alerts().end(), 164), 0);
}

TEST_F(EditingTest, AKeyThatCannotHaveItsGlyphChangesAndRecordsNothing) {
  KeepUndo();
  ASSERT_TRUE(SetText("abc"));
  placement_->SetSelection(1, 2);
  recorder_.log.clear();
  base_undo_stack_entry* before = GetCurrentUndoRecord(document_);
  // Three glyphs fill the list (it grows one slot at a time while short),
  // so the key needs memory for its slot; none is had.
  VXMemMgr::ToggleRandomFailures(UINT32_MAX);
  DTRect r;
  empty_float_rect(&r);
  const int32_t typed = placement_->InsertChar('x', &r, true);
  const bool broke = placement_->InsertReturn(true);
  VXMemMgr::ToggleRandomFailures(UINT32_MAX);
  EXPECT_EQ(typed, -1);
  EXPECT_FALSE(broke);
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(Selection(), std::make_pair(1u, 2u));
  EXPECT_TRUE(recorder_.log.empty());
  EXPECT_EQ(GetCurrentUndoRecord(document_), before);
}

// --- Deleting ---------------------------------------------------------------------------

TEST_F(EditingTest, DeleteBackward) {
  struct Case {
    const char* name;
    const char* text;
    uint32_t start, end;
    const char* after;
    uint32_t caret;
  };
  const Case cases[] = {
      {"at the end", "abc", 3, 3, "ab", 2},
      {"inside", "abc", 2, 2, "ac", 1},
      {"at the start", "abc", 0, 0, "abc", 0},
      {"a selection", "abcd", 1, 3, "ad", 1},
      {"a selection given backwards", "abcd", 3, 1, "ad", 1},
      {"a break at the end", "ab\r", 3, 3, "ab", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetText(c.text));
    placement_->SetSelection(c.start, c.end);
    recorder_.log.clear();
    EXPECT_TRUE(placement_->DeleteBackward(true));
    EXPECT_EQ(Text(), c.after);
    ExpectLaidOutAs(c.after);
    EXPECT_EQ(Selection(), std::make_pair(c.caret, c.caret));
    // Every backspace is recorded, even one that deleted nothing.
    EXPECT_EQ(recorder_.log, std::vector<std::string>{"delete " + std::to_string(c.start) + " " +
                                                      std::to_string(c.end)});
  }
  ASSERT_TRUE(SetText(""));
  recorder_.log.clear();
  EXPECT_TRUE(placement_->DeleteBackward(true));
  EXPECT_TRUE(recorder_.log.empty());
}

TEST_F(EditingTest, BackspaceAfterAFinalBreakPutsTheCaretAtTheEndOfTheLineBefore) {
  Type("ab");
  const DTPoint end_of_line = placement_->CaretPoint();
  Type("\r");
  ASSERT_TRUE(placement_->DeleteBackward(true));
  EXPECT_NEAR(placement_->CaretPoint().x, end_of_line.x, 1e-3f);
  EXPECT_FLOAT_EQ(placement_->CaretPoint().y, end_of_line.y);
  // The next key goes on the first line again.
  Type("c");
  ExpectLaidOutAs("abc");
}

TEST_F(EditingTest, BackspaceAtTheStartWritesOnlyTheScriptRecord) {
  KeepUndo();
  ASSERT_TRUE(SetText("ab"));
  placement_->SetCaret(0);
  base_undo_stack_entry* before = GetCurrentUndoRecord(document_);
  ASSERT_TRUE(placement_->DeleteBackward(true));
  EXPECT_EQ(GetCurrentUndoRecord(document_), before);
  EXPECT_EQ(recorder_.log, std::vector<std::string>{"delete 0 0"});
}

// --- Caret and selection ----------------------------------------------------------------

TEST_F(EditingTest, SelectionAndArrowKeys) {
  ASSERT_TRUE(SetText("abc"));
  placement_->SetSelection(3, 1);
  EXPECT_EQ(Selection(), std::make_pair(3u, 1u));  // kept as given
  placement_->SetSelection(9, 7);
  EXPECT_EQ(Selection(), std::make_pair(3u, 3u));  // clamped to the count
  struct Case {
    uint32_t start, end;
    int16_t key;
    uint32_t caret;
  };
  const Case cases[] = {
      {1, 1, kLeftArrowKey, 0},  {0, 0, kLeftArrowKey, 0},  {1, 3, kLeftArrowKey, 1},
      {1, 1, kRightArrowKey, 2}, {3, 3, kRightArrowKey, 3}, {1, 3, kRightArrowKey, 3},
      {3, 1, kLeftArrowKey, 1},
  };
  for (const Case& c : cases) {
    placement_->SetSelection(c.start, c.end);
    EXPECT_EQ(placement_->MoveCaret(c.key), 0);
    EXPECT_EQ(Selection(), std::make_pair(c.caret, c.caret)) << c.start << "-" << c.end;
  }
  placement_->SetCaret(1);
  EXPECT_EQ(placement_->MoveCaret(30), 30);
  EXPECT_EQ(Selection(), std::make_pair(1u, 1u));
  editor_.invalidated.clear();
  placement_->SelectAll();
  EXPECT_EQ(Selection(), std::make_pair(0u, 3u));
  EXPECT_FALSE(editor_.invalidated.empty());
}

TEST_F(EditingTest, WordsEndAtSpacesAndBreaks) {
  ASSERT_TRUE(SetText("one two\rx"));
  const std::pair<uint32_t, std::pair<uint32_t, uint32_t>> cases[] = {
      {0, {0, 3}}, {2, {0, 3}}, {3, {0, 3}}, {4, {4, 7}}, {7, {4, 7}}, {8, {8, 9}}, {9, {8, 9}},
  };
  for (const auto& [i, want] : cases) {
    uint32_t s = 0, e = 0;
    placement_->FindWord(i, &s, &e);
    EXPECT_EQ(std::make_pair(s, e), want) << "index " << i;
  }
}

TEST_F(EditingTest, HitTestFindsTheNearestCaretPlace) {
  EXPECT_EQ(placement_->HitTest(DTPoint{5.0f, 5.0f}), 0u);
  ASSERT_TRUE(SetText("ab\rcd"));
  for (uint32_t i = 0; i < placement_->GlyphCount(); ++i) {
    const DTPlacementMap map = placement_->WholeTextMap();
    EXPECT_EQ(placement_->HitTest(placement_map_point(&map, G(i)->GetPosition())), i);
  }
  EXPECT_EQ(placement_->HitTest(DTPoint{500.0f, 36.0f}), 5u);
  // Along the curve: each caret place is found where its glyph stands.
  ASSERT_TRUE(SetText("abcd"));
  for (uint8_t style : {kCurveModeRigid, kCurveModeBend}) {
    curve_.SetMode(style);
    editor_.style = style;
    for (uint32_t i = 0; i < placement_->GlyphCount(); ++i) {
      const DTPoint at = G(i)->GetPosition();
      const DTPoint reference = style == kCurveModeRigid ? at : placement_->Origin();
      EXPECT_EQ(placement_->HitTest(placement_->MapPoint(at, reference)), i) << int(style);
    }
  }
}

// --- Clicks and drags -------------------------------------------------------------------

TEST_F(EditingTest, ADoubleClickSelectsAWordAndItsDragGoesByWords) {
  ASSERT_TRUE(SetText("one two"));
  ASSERT_TRUE(Click(OnGlyph(5)));
  EXPECT_EQ(Selection().first, Selection().second);
  bw::platform::SetVirtualTickCount(1010);
  ASSERT_TRUE(Click(OnGlyph(5)));
  EXPECT_EQ(Selection(), std::make_pair(4u, 7u));
  bw::platform::SetVirtualTickCount(1100);
  ASSERT_TRUE(Click(OnGlyph(5)));
  bw::platform::SetVirtualTickCount(1110);
  ASSERT_TRUE(Click(OnGlyph(5), 0, {OnGlyph(2), OnGlyph(1)}));
  EXPECT_EQ(Selection(), std::make_pair(0u, 7u));
  // A third press soon after is a single click.
  bw::platform::SetVirtualTickCount(1115);
  ASSERT_TRUE(Click(OnGlyph(5)));
  EXPECT_EQ(Selection().first, Selection().second);
  EXPECT_EQ(placement_->CaretShown(), 1);
}

TEST_F(EditingTest, ClicksFarApartInTimeOrPlaceAreSingle) {
  ASSERT_TRUE(SetText("one two"));
  ASSERT_TRUE(Click(OnGlyph(5)));
  bw::platform::SetVirtualTickCount(1032);
  ASSERT_TRUE(Click(OnGlyph(5)));
  EXPECT_EQ(Selection().first, Selection().second);
  bw::platform::SetVirtualTickCount(1033);
  ASSERT_TRUE(Click(OnGlyph(5) + DTPoint{4.0f, 0.0f}));
  EXPECT_EQ(Selection().first, Selection().second);
}

TEST_F(EditingTest, ADragSelectsFromThePressAndShiftExtendsFromTheFartherEnd) {
  ASSERT_TRUE(SetText("abcdefg"));
  ASSERT_TRUE(Click(OnGlyph(2), 0, {OnGlyph(4), OnGlyph(5)}));
  EXPECT_EQ(Selection(), std::make_pair(2u, 5u));
  // Back onto the press: a caret again.
  bw::platform::SetVirtualTickCount(1100);
  ASSERT_TRUE(Click(OnGlyph(4), 0, {OnGlyph(1), OnGlyph(4)}));
  EXPECT_EQ(Selection(), std::make_pair(4u, 4u));
  const uint32_t shift = bw::platform::kModifierShift;
  placement_->SetSelection(2, 5);
  ASSERT_TRUE(Click(OnGlyph(6), shift));  // after: anchored at the start
  EXPECT_EQ(Selection(), std::make_pair(2u, 6u));
  ASSERT_TRUE(Click(OnGlyph(0), shift));  // before: anchored at the end
  EXPECT_EQ(Selection(), std::make_pair(0u, 6u));
  ASSERT_TRUE(Click(OnGlyph(1), shift));  // inside, nearer the start: the end stays
  EXPECT_EQ(Selection(), std::make_pair(1u, 6u));
  ASSERT_TRUE(Click(OnGlyph(5), shift));  // nearer the end: the start stays
  EXPECT_EQ(Selection(), std::make_pair(1u, 5u));
}

TEST_F(EditingTest, DragReportsComeThroughTheViewIntoThePicture) {
  ASSERT_TRUE(SetText("abcdefg"));
  // The view shows the picture at 200 % and stands at (100, 50) on the
  // screen.
  auto document = std::make_unique<canvas>();
  fixed_xform_init(&document->view_transform.to_picture, 0x8000, 0, 0, 0x8000, 0, 0, 0, 0);
  auto on_screen = [](DTPoint p) { return DTPoint{100.0f + 2.0f * p.x, 50.0f + 2.0f * p.y}; };
  bw::platform::SetMouseCoalescingEnabled(false);
  PostDrag(bw::platform::kMouseDragged, on_screen(OnGlyph(4)));
  PostDrag(bw::platform::kMouseUp, on_screen(OnGlyph(5)));
  const DTPoint press = OnGlyph(2);
  TextClickEvent event;
  event.document = document.get();
  event.view_h = int32_t(2.0f * press.x);
  event.view_v = int32_t(2.0f * press.y);
  event.global_h = event.view_h + 100;
  event.global_v = event.view_v + 50;
  ASSERT_TRUE(placement_->TrackClick(press, event));
  EXPECT_EQ(Selection(), std::make_pair(2u, 5u));
}

TEST_F(EditingTest, APressOffTheTextIsNotTaken) {
  ASSERT_TRUE(SetText("abc"));
  placement_->SetSelection(1, 2);
  EXPECT_FALSE(Click(DTPoint{400.0f, 300.0f}));
  EXPECT_EQ(Selection(), std::make_pair(1u, 2u));
}

// --- The blink --------------------------------------------------------------------------

TEST_F(EditingTest, TheCaretBlinksEvery34TicksOnlyWithoutASelection) {
  ASSERT_TRUE(SetText("ab"));
  placement_->RestartBlink();
  EXPECT_EQ(placement_->CaretShown(), 1);
  EXPECT_EQ(placement_->NextBlink(), 1034u);
  editor_.invalidated.clear();
  bw::platform::SetVirtualTickCount(1033);
  placement_->BlinkCaret();
  EXPECT_EQ(placement_->CaretShown(), 1);
  bw::platform::SetVirtualTickCount(1034);
  placement_->BlinkCaret();
  EXPECT_EQ(placement_->CaretShown(), 0);
  EXPECT_EQ(placement_->NextBlink(), 1068u);
  ASSERT_EQ(editor_.invalidated.size(), 1u);
  EXPECT_FLOAT_EQ(editor_.invalidated[0].left, placement_->GetCaretBounds().left);
  placement_->SetSelection(0, 2);
  bw::platform::SetVirtualTickCount(1100);
  placement_->BlinkCaret();
  EXPECT_EQ(placement_->CaretShown(), 0);
  // Typing shows the caret at once.
  placement_->SetCaret(2);
  Type("c");
  EXPECT_EQ(placement_->CaretShown(), 1);
  EXPECT_EQ(placement_->NextBlink(), 1134u);
}

// --- The clipboard ----------------------------------------------------------------------

TEST_F(EditingTest, CopyCutClearAndPaste) {
  ASSERT_TRUE(SetText("one two"));
  std::string clip;
  placement_->SetSelection(4, 7);
  placement_->Copy();
  ASSERT_GT(copy_pasteboard_text(&clip), 0);
  EXPECT_EQ(clip, "two");
  EXPECT_EQ(Text(), "one two");
  EXPECT_TRUE(recorder_.log.empty());

  placement_->SetSelection(0, 3);
  ASSERT_TRUE(placement_->Cut());
  copy_pasteboard_text(&clip);
  EXPECT_EQ(clip, "one");
  EXPECT_EQ(Text(), " two");

  placement_->SetSelection(1, 2);
  ASSERT_TRUE(placement_->Clear());
  EXPECT_EQ(Text(), " wo");
  copy_pasteboard_text(&clip);
  EXPECT_EQ(clip, "one");

  placement_->SetCaret(0);
  ASSERT_TRUE(placement_->Paste());
  EXPECT_EQ(Text(), "one wo");
  ExpectLaidOutAs("one wo");
  // Nothing selected: cut and clear change and record nothing.
  ASSERT_TRUE(placement_->Cut());
  ASSERT_TRUE(placement_->Clear());
  EXPECT_EQ(Text(), "one wo");
  EXPECT_EQ(recorder_.log, (std::vector<std::string>{"cut 0 3", "clear 1 2", "paste 0 0 one"}));
}

TEST_F(EditingTest, PastedLineEndsBecomeBreaksTypedThroughTheOwner) {
  for (const char* text : {"a\rb", "a\nb", "a\r\nb"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(SetText("xy"));
    placement_->SetSelection(0, 1);
    recorder_.log.clear();
    editor_.typed = 0;
    ASSERT_TRUE(put_pasteboard_text(text));
    ASSERT_TRUE(placement_->Paste());
    EXPECT_EQ(Text(), "a\rby");
    ExpectLaidOutAs("a\rby");
    EXPECT_TRUE(G(1)->IsLineBreak());
    EXPECT_EQ(editor_.typed, 3);
    EXPECT_EQ(Plain(editor_.text), "a\rby");
    EXPECT_EQ(recorder_.log, std::vector<std::string>{"paste 0 1 a\rb"});
  }
  // An empty clipboard pastes nothing.
  bw::platform::reset_clipboard_for_tests();
  recorder_.log.clear();
  EXPECT_FALSE(placement_->Paste());
  EXPECT_TRUE(recorder_.log.empty());
}

// --- Undo -------------------------------------------------------------------------------

TEST_F(EditingTest, EveryEditUndoesAndRedoesThroughTheTypingRecords) {
  KeepUndo();
  struct Case {
    const char* name;
    uint32_t start, end;
    void (*edit)(CTextPlacement* p);
  };
  const Case cases[] = {
      {"type at the end", 7, 7, [](CTextPlacement* p) { p->InsertChar('s', nullptr, true); }},
      {"type over a selection", 1, 3, [](CTextPlacement* p) { p->InsertChar('X', nullptr, true); }},
      {"a break inside", 3, 3, [](CTextPlacement* p) { p->InsertReturn(true); }},
      {"backspace", 2, 2, [](CTextPlacement* p) { p->DeleteBackward(true); }},
      {"backspace a selection", 5, 1, [](CTextPlacement* p) { p->DeleteBackward(true); }},
      {"cut", 4, 7, [](CTextPlacement* p) { p->Cut(); }},
      {"clear", 0, 4, [](CTextPlacement* p) { p->Clear(); }},
      {"paste over a selection", 2, 5,
       [](CTextPlacement* p) {
         TVXStringUTF8 t;
         t.SetUTF8("Q\rR");
         p->PasteText(t);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetText("one two"));
    placement_->SetSelection(c.start, c.end);
    c.edit(placement_.get());
    const std::string after = Text();
    ASSERT_NE(after, "one two");
    undo_command(false);
    EXPECT_EQ(Text(), "one two");
    ExpectLaidOutAs("one two");
    redo_command();
    EXPECT_EQ(Text(), after);
    ExpectLaidOutAs(after);
  }
}

TEST_F(EditingTest, APasteCutShortByMemoryRecordsWhatWentIn) {
  KeepUndo();
  ASSERT_TRUE(SetText("ab"));
  placement_->SetSelection(0, 1);
  editor_.fail_from = 1;
  TVXStringUTF8 text;
  text.SetUTF8("0123456789");
  const bool pasted = placement_->PasteText(text);
  VXMemMgr::ToggleRandomFailures(UINT32_MAX);
  EXPECT_FALSE(pasted);
  // Some characters went in before the list could grow no more.
  const std::string after = Text();
  const size_t typed = after.size() - 1;
  ASSERT_GE(typed, 1u);
  ASSERT_LT(typed, 10u);
  EXPECT_EQ(after, std::string("0123456789").substr(0, typed) + "b");
  EXPECT_EQ(recorder_.log, std::vector<std::string>{"paste 0 1 " + after.substr(0, typed)});
  undo_command(false);
  EXPECT_EQ(Text(), "ab");
  redo_command();
  EXPECT_EQ(Text(), after);
}

TEST_F(EditingTest, EditsWithoutTheRecordFlagOrWithoutALayerKeepNoUndo) {
  KeepUndo();
  ASSERT_TRUE(SetText("ab"));
  base_undo_stack_entry* before = GetCurrentUndoRecord(document_);
  ASSERT_EQ(placement_->InsertChar('c', nullptr, false), 1);
  ASSERT_TRUE(placement_->DeleteBackward(false));
  EXPECT_EQ(GetCurrentUndoRecord(document_), before);
  editor_.key = nullptr;
  Type("d");
  EXPECT_EQ(GetCurrentUndoRecord(document_), before);
  EXPECT_EQ(recorder_.log, std::vector<std::string>{"char 2 2 100"});
}

}  // namespace text_editing_test
