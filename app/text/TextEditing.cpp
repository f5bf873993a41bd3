#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextLayer.h"
#include "platform/clipboard.h"
#include "platform/clock.h"

namespace text_editing_detail {

enum : int16_t {
  kUndoTypeCharacter = 310,
  kUndoDeleteBackward = 311,
  kUndoCut = 316,
  kUndoPaste = 317,
  kUndoClear = 318,
};
enum : uint16_t { kLeftArrow = 28, kRightArrow = 29 };

TVXStringUTF8 units(const TVXStringUTF8& s, uint32_t from, uint32_t to) {
  TVXStringUTF8 out;
  for (uint32_t i = from; i < to && i < s.Length(); ++i) out.AppendUniChar(s.CharAt(i));
  return out;
}

// An undo entry of the operation for the layer, closed when it goes.
class TypingUndo {
 public:
  TypingUndo(bool record, int16_t operation, TextAttributes* a)
      : layer_(a->layer),
        open_(record && a->layer != nullptr && prepare_undo(operation, a->picture) != nullptr) {}
  ~TypingUndo() {
    if (open_) finish_undo_entry();
  }
  TypingUndo(const TypingUndo&) = delete;
  TypingUndo& operator=(const TypingUndo&) = delete;
  void Deleted(uint32_t start, uint32_t end, const TVXStringUTF8& text) {
    if (open_) new_undo_text_delete_record(layer_, int32_t(start), int32_t(end), text);
  }
  void Inserted(uint32_t at, const TVXStringUTF8& text) {
    if (open_) new_undo_text_insert_record(layer_, int32_t(at), text);
  }

 private:
  text_cruiser* layer_;
  bool open_;
};

}  // namespace text_editing_detail

void TextAttributes::SetSelection(uint32_t start, uint32_t end) {
  if (placement == nullptr) return;
  const uint32_t n = placement->GlyphCount();
  start = std::min(start, n);
  end = std::min(std::max(start, end), n);
  placement->SetSelection(start, end);
  placement->UpdateCaretPosition();
  placement->RestartBlink();
}

void TextAttributes::GetSelection(uint32_t* start, uint32_t* end) const {
  *start = 0;
  *end = 0;
  if (placement != nullptr) placement->GetSelection(start, end);
}

bool TextAttributes::ReplaceRange(uint32_t start, uint32_t end, const TVXStringUTF8& insert) {
  using text_editing_detail::units;
  const uint32_t n = laidOutText.Length();
  start = std::min(start, n);
  end = std::min(std::max(start, end), n);
  TVXStringUTF8 t = units(laidOutText, 0, start);
  t += insert;
  t += units(laidOutText, end, n);
  const bool changed = SetText(t);
  const uint32_t caret = start + insert.Length();
  SetSelection(caret, caret);
  return changed;
}

bool TextAttributes::InsertChar(uint16_t code, bool record) {
  using namespace text_editing_detail;
  uint32_t start = 0;
  uint32_t end = 0;
  GetSelection(&start, &end);
  TVXStringUTF8 c;
  c.AppendUniChar(char16_t(code));
  TypingUndo undo(record, kUndoTypeCharacter, this);
  if (start < end) undo.Deleted(start, end, units(laidOutText, start, end));
  undo.Inserted(start, c);
  return ReplaceRange(start, end, c);
}

bool TextAttributes::InsertReturn(bool record) {
  return InsertChar(kLineBreakCode, record);
}

bool TextAttributes::DeleteBackward(bool record) {
  using namespace text_editing_detail;
  uint32_t start = 0;
  uint32_t end = 0;
  GetSelection(&start, &end);
  // At the start of the text there is nothing to delete and nothing to undo.
  if (start == end && start == 0) return false;
  if (start == end) --start;
  TypingUndo undo(record, kUndoDeleteBackward, this);
  undo.Deleted(start, end, units(laidOutText, start, end));
  return ReplaceRange(start, end, TVXStringUTF8());
}

bool TextAttributes::DeleteSelection() {
  uint32_t start = 0;
  uint32_t end = 0;
  GetSelection(&start, &end);
  if (start == end) return false;
  return ReplaceRange(start, end, TVXStringUTF8());
}

bool TextAttributes::Copy() const {
  uint32_t start = 0;
  uint32_t end = 0;
  GetSelection(&start, &end);
  if (start == end) return false;
  const std::string bytes = text_editing_detail::units(laidOutText, start, end).UTF8String();
  namespace bp = bw::platform;
  return bp::ClearClipboard() &&
         bp::PutClipboardFlavor(bp::kFlavorUTF8Text, bytes.data(), bytes.size());
}

bool TextAttributes::Clear() {
  using namespace text_editing_detail;
  uint32_t start = 0;
  uint32_t end = 0;
  GetSelection(&start, &end);
  if (start == end) return false;
  TypingUndo undo(true, kUndoClear, this);
  undo.Deleted(start, end, units(laidOutText, start, end));
  return ReplaceRange(start, end, TVXStringUTF8());
}

bool TextAttributes::Cut() {
  using namespace text_editing_detail;
  if (!Copy()) return false;
  uint32_t start = 0;
  uint32_t end = 0;
  GetSelection(&start, &end);
  TypingUndo undo(true, kUndoCut, this);
  undo.Deleted(start, end, units(laidOutText, start, end));
  return ReplaceRange(start, end, TVXStringUTF8());
}

bool TextAttributes::PasteText(const TVXStringUTF8& t) {
  using namespace text_editing_detail;
  uint32_t start = 0;
  uint32_t end = 0;
  GetSelection(&start, &end);
  if (t.Length() == 0 && start == end) return false;
  // Line breaks of any system arrive as the text's own.
  TVXStringUTF8 pasted;
  for (uint32_t i = 0; i < t.Length(); ++i) {
    const char16_t u = t.CharAt(i);
    if (u == u'\n' && i > 0 && t.CharAt(i - 1) == u'\r') continue;
    pasted.AppendUniChar(u == u'\n' ? char16_t(kLineBreakCode) : u);
  }
  TypingUndo undo(true, kUndoPaste, this);
  if (start < end) undo.Deleted(start, end, units(laidOutText, start, end));
  if (pasted.Length() > 0) undo.Inserted(start, pasted);
  return ReplaceRange(start, end, pasted);
}

bool TextAttributes::Paste() {
  namespace bp = bw::platform;
  std::vector<uint8_t> bytes;
  if (!bp::GetClipboardFlavor(bp::kFlavorUTF8Text, bytes)) return false;
  const std::string s(bytes.begin(), bytes.end());
  TVXStringUTF8 t;
  t.SetUTF8(s.c_str());
  return PasteText(t);
}

void TextAttributes::SelectAll() {
  SetSelection(0, GetGlyphCount());
  Invalidate();
}

uint16_t TextAttributes::MoveCaret(uint16_t key) {
  using namespace text_editing_detail;
  if (key != kLeftArrow && key != kRightArrow) return key;
  uint32_t start = 0;
  uint32_t end = 0;
  GetSelection(&start, &end);
  uint32_t caret = key == kLeftArrow ? start : end;
  if (start == end) {
    if (key == kLeftArrow && caret > 0) --caret;
    if (key == kRightArrow && caret < GetGlyphCount()) ++caret;
  }
  SetSelection(caret, caret);
  Invalidate();
  return key;
}

void TextAttributes::DeleteTextRange(uint32_t start, uint32_t end) {
  ReplaceRange(start, end, TVXStringUTF8());
  update_text_layer_name(layer);
}

void TextAttributes::InsertTextAt(uint32_t position, const TVXStringUTF8& t) {
  ReplaceRange(position, position, t);
  update_text_layer_name(layer);
}

// --- Clicks ---------------------------------------------------------------------------------

namespace text_editing_detail {

constexpr uint32_t kDoubleClickTicks = 32;
constexpr float kDoubleClickDistance = 3.0f;

bool is_separator(uint16_t code) {
  return code == 32 || code == kLineBreakCode;
}

}  // namespace text_editing_detail

uint32_t TextAttributes::HitTest(DTPoint p) const {
  if (placement == nullptr || placement->GlyphCount() == 0) return 0;
  const bool rigid = curveStyle == 2;
  const DTPoint origin = placement->Origin();
  auto mapped = [&](DTPoint q, DTPoint about) {
    return placement->MapPoint(q, rigid ? about : origin);
  };
  const uint32_t n = placement->GlyphCount();
  uint32_t best = 0;
  float best_distance = 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    const DTPoint at = placement->Glyph(i)->GetPosition();
    const float d = dt_length(mapped(at, at) - p);
    if (i == 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  const CPlacedGlyph* last = placement->Glyph(n - 1);
  DTPoint end{};
  DTPoint about = last->GetPosition();
  if (last->IsLineBreak()) {
    end = DTPoint{origin.x, placement->LineStart().y};
  } else {
    end = about + DTPoint{tracking * kLayoutEm + last->GetAdvance(), 0.0f};
  }
  if (dt_length(mapped(end, about) - p) < best_distance) best = n;
  return best;
}

void TextAttributes::FindWord(uint32_t i, uint32_t* start, uint32_t* end) const {
  using text_editing_detail::is_separator;
  const uint32_t n = GetGlyphCount();
  i = std::min(i, n);
  *start = 0;
  for (uint32_t k = i; k > 0; --k) {
    if (is_separator(placement->Glyph(k - 1)->Code())) {
      *start = k;
      break;
    }
  }
  *end = n;
  for (uint32_t k = i; k < n; ++k) {
    if (is_separator(placement->Glyph(k)->Code())) {
      *end = k;
      break;
    }
  }
}

bool TextAttributes::TrackClick(DTPoint p, bool shift, uint32_t ticks, DragSource drag,
                                void* context) {
  using namespace text_editing_detail;
  if (placement == nullptr || !placement->ContainsPoint(p)) return false;
  uint32_t h = HitTest(p);
  uint32_t start = 0;
  uint32_t end = 0;
  GetSelection(&start, &end);
  const bool near_last = std::fabs(p.x - lastClickPoint.x) <= kDoubleClickDistance &&
                         std::fabs(p.y - lastClickPoint.y) <= kDoubleClickDistance;
  if (!shift && lastClickTicks != 0 && ticks < lastClickTicks + kDoubleClickTicks && near_last) {
    // A double click: a third click is a single one again.
    lastClickTicks = 0;
    lastClickPoint = p;
    uint32_t word_start = 0;
    uint32_t word_end = 0;
    FindWord(h, &word_start, &word_end);
    SetSelection(word_start, word_end);
    Invalidate();
    uint32_t last_start = word_start;
    DTPoint q{};
    while (drag != nullptr && drag(&q, context)) {
      uint32_t s = 0;
      uint32_t e = 0;
      FindWord(HitTest(q), &s, &e);
      if (s == last_start) continue;
      last_start = s;
      SetSelection(std::min(word_start, s), std::max(word_end, e));
      Invalidate();
    }
    return true;
  }
  uint32_t anchor = h;
  if (shift) {
    if (h < start) {
      anchor = end;
    } else if (h > end) {
      anchor = start;
    } else {
      // Inside the selection: the end farther from the click stays.
      anchor = (int32_t(h) - int32_t(start)) > (int32_t(end) - int32_t(h)) ? start : end;
    }
    SetSelection(std::min(h, anchor), std::max(h, anchor));
  } else {
    lastClickPoint = p;
    lastClickTicks = ticks == 0 ? 1 : ticks;
    SetSelection(h, h);
  }
  Invalidate();
  DTPoint q{};
  while (drag != nullptr && drag(&q, context)) {
    const uint32_t k = HitTest(q);
    if (k == h) continue;
    h = k;
    SetSelection(std::min(h, anchor), std::max(h, anchor));
    placement->SetCaretShown(1);
    Invalidate();
  }
  GetSelection(&start, &end);
  if (start == end) placement->RestartBlink();
  return true;
}

bool TextAttributes::BlinkCaret() {
  if (placement == nullptr) return false;
  uint32_t start = 0;
  uint32_t end = 0;
  GetSelection(&start, &end);
  if (start != end || TickCount() < placement->NextBlink()) return false;
  const uint8_t shown = placement->CaretShown();
  // The next blink is 34 ticks on either way; only the caret's state differs.
  placement->RestartBlink();
  if (shown != 0) placement->SetCaretShown(0);
  invalidate_text_float_rect(this, placement->GetCaretBounds());
  return true;
}
