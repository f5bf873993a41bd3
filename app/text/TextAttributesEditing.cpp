// The text layer's editing: its placement is the editor (TextEditing.cpp,
// TextMouseTracking.cpp), which writes the undo and script records of every
// change under the layer's name (`GetUndoKey`); after each edit the
// placement's text becomes the layer's own.
#include <algorithm>
#include <string>

#include "app/text/TextAttributes.h"
#include "app/text/TextEditing.h"
#include "app/text/TextLayer.h"

namespace text_attributes_editing_detail {

TVXStringUTF8 units(const TVXStringUTF8& s, uint32_t from, uint32_t to) {
  TVXStringUTF8 out;
  for (uint32_t i = from; i < to && i < s.Length(); ++i) out.AppendUniChar(s.CharAt(i));
  return out;
}

}  // namespace text_attributes_editing_detail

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
  using text_attributes_editing_detail::units;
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

void TextAttributes::TakeTextFromPlacement() {
  TVXStringUTF8 now;
  placement->GetText(&now);
  text = now;
  laidOutText = now;
  update_text_layer_name(layer);
}

int32_t TextAttributes::TypePastedCharacter(CTextPlacement* typed, uint16_t code) {
  const int32_t result = typed->InsertChar(code, nullptr, false);
  if (result >= 0) TakeTextFromPlacement();
  return result;
}

bool TextAttributes::InsertChar(uint16_t code, bool record) {
  if (placement == nullptr) return false;
  const TVXStringUTF8 before = laidOutText;
  if (placement->InsertChar(code, nullptr, record) < 0) return false;
  TakeTextFromPlacement();
  return !(laidOutText == before);
}

bool TextAttributes::InsertReturn(bool record) {
  if (placement == nullptr) return false;
  const TVXStringUTF8 before = laidOutText;
  if (!placement->InsertReturn(record)) return false;
  TakeTextFromPlacement();
  return !(laidOutText == before);
}

bool TextAttributes::DeleteBackward(bool record) {
  if (placement == nullptr) return false;
  const TVXStringUTF8 before = laidOutText;
  if (!placement->DeleteBackward(record)) return false;
  TakeTextFromPlacement();
  return !(laidOutText == before);
}

bool TextAttributes::DeleteSelection() {
  if (placement == nullptr) return false;
  const TVXStringUTF8 before = laidOutText;
  if (!placement->DeleteSelection()) return false;
  TakeTextFromPlacement();
  return !(laidOutText == before);
}

bool TextAttributes::Copy() const {
  uint32_t start = 0;
  uint32_t end = 0;
  GetSelection(&start, &end);
  if (start == end) return false;
  placement->Copy();
  return true;
}

bool TextAttributes::Clear() {
  if (placement == nullptr) return false;
  const TVXStringUTF8 before = laidOutText;
  if (!placement->Clear()) return false;
  TakeTextFromPlacement();
  return !(laidOutText == before);
}

bool TextAttributes::Cut() {
  if (placement == nullptr) return false;
  const TVXStringUTF8 before = laidOutText;
  if (!placement->Cut()) return false;
  TakeTextFromPlacement();
  return !(laidOutText == before);
}

bool TextAttributes::PasteText(const TVXStringUTF8& t) {
  if (placement == nullptr) return false;
  const TVXStringUTF8 before = laidOutText;
  if (!placement->PasteText(t)) return false;
  TakeTextFromPlacement();
  return !(laidOutText == before);
}

bool TextAttributes::Paste() {
  if (placement == nullptr) return false;
  const TVXStringUTF8 before = laidOutText;
  if (!placement->Paste()) return false;
  TakeTextFromPlacement();
  return !(laidOutText == before);
}

void TextAttributes::SelectAll() {
  if (placement != nullptr) placement->SelectAll();
}

uint16_t TextAttributes::MoveCaret(uint16_t key) {
  if (placement == nullptr) return key;
  return uint16_t(placement->MoveCaret(int16_t(key)));
}

void TextAttributes::DeleteTextRange(uint32_t start, uint32_t end) {
  ReplaceRange(start, end, TVXStringUTF8());
  update_text_layer_name(layer);
}

void TextAttributes::InsertTextAt(uint32_t position, const TVXStringUTF8& t) {
  ReplaceRange(position, position, t);
  update_text_layer_name(layer);
}

uint32_t TextAttributes::HitTest(DTPoint p) const {
  return placement != nullptr ? placement->HitTest(p) : 0;
}

void TextAttributes::FindWord(uint32_t i, uint32_t* start, uint32_t* end) const {
  *start = 0;
  *end = 0;
  if (placement != nullptr) placement->FindWord(i, start, end);
}

bool TextAttributes::TrackClick(DTPoint p, const TextClickEvent& event) {
  return placement != nullptr && placement->TrackClick(p, event);
}

void TextAttributes::BlinkCaret() {
  if (placement != nullptr) placement->BlinkCaret();
}
