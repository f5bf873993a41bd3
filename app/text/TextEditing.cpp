#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextLayer.h"
#include "platform/clipboard.h"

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
