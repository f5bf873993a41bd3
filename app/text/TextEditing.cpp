// Typing, deleting, the clipboard and the caret of a placed text.
//
// Each edit makes everything it needs that can fail (the new glyph and a
// slot for it in the glyph list) before it changes anything, so a failure
// changes and records nothing. Its undo records and its script record
// are written once the change is made; a layout that fails afterwards
// fails the edit but keeps the change, and its records with it.
//
// A selection set end before start (SetSelection keeps the order it is
// given, as script playback sets it) is edited as the range between them.
#include "app/text/TextEditing.h"

#include <omp.h>

#include <cassert>
#include <new>
#include <string>
#include <utility>

#include "app/document/model/EditCommands.h"
#include "app/document/undo/UndoStack.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "app/text/FontCache.h"
#include "app/text/TextPlacement.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/clock.h"
#include "rip/MemoryBlocks.h"

namespace text_editing_detail {

TextEditRecorder* g_recorder = nullptr;

// Shown once per font when a typed character has no outline.
constexpr int16_t kTypedWithoutOutlineAlert = 4;

// trunc(v x 36) / 65536 of a 16.16 value: kerning and tracking move the pen
// in these steps, as the layout does.
float pen_step(int32_t fixed) {
  return float(int64_t(fixed) * 36) / 65536.0f;
}

// The pen matrix of a glyph built at `pen`: 36 units to the em.
void glyph_pen_matrix(DTPoint pen, int32_t out[6]) {
  out[0] = 0x240000;
  out[1] = 0;
  out[2] = 0;
  out[3] = 0x240000;
  out[4] = dt_float_to_fixed_truncated(pen.x);
  out[5] = dt_float_to_fixed_truncated(pen.y);
}

bool is_word_separator(uint16_t code) {
  return code == 32 || code == kLineBreakCode;
}

// The undo entry of one edit, opened only when the owner names a layer and
// the current picture keeps undo: change records go to no other entry.
class EditUndo {
 public:
  EditUndo(text_cruiser* key, bool record, int16_t operation) {
    if (!record || key == nullptr) return;
    entry_ = prepare_undo(operation, nullptr);
    if (entry_ != nullptr) key_ = key;
  }
  EditUndo(const EditUndo&) = delete;
  EditUndo& operator=(const EditUndo&) = delete;
  ~EditUndo() { Finish(); }

  void Deleted(uint32_t from, uint32_t to, const TVXStringUTF8& text) const {
    if (key_ != nullptr) new_undo_text_delete_record(key_, int32_t(from), int32_t(to), text);
  }
  void Inserted(uint32_t at, const TVXStringUTF8& text) const {
    if (key_ != nullptr) new_undo_text_insert_record(key_, int32_t(at), text);
  }
  // An entry that got no record is taken back.
  void Discard() {
    if (entry_ != nullptr) discard_undo_entry(entry_);
    entry_ = nullptr;
    key_ = nullptr;
  }
  void Finish() {
    if (key_ != nullptr) finish_undo_entry();
    entry_ = nullptr;
    key_ = nullptr;
  }

 private:
  undo_stack_entry* entry_ = nullptr;
  text_cruiser* key_ = nullptr;
};

TVXStringUTF8 one_unit(uint16_t code) {
  TVXStringUTF8 s;
  s.AppendUniChar(char16_t(code));
  return s;
}

// Line ends of other programs' text (CR LF, LF) as the text's own breaks.
TVXStringUTF8 with_text_line_breaks(const TVXStringUTF8& text) {
  TVXStringUTF8 out;
  const uint32_t n = text.Length();
  for (uint32_t i = 0; i < n; ++i) {
    const char16_t u = text.CharAt(i);
    if (u == u'\r' && i + 1 < n && text.CharAt(i + 1) == u'\n') ++i;
    out.AppendUniChar(u == u'\n' ? char16_t(kLineBreakCode) : u);
  }
  return out;
}

}  // namespace text_editing_detail

void set_text_edit_recorder(TextEditRecorder* recorder) {
  text_editing_detail::g_recorder = recorder;
}

TextEditRecorder* text_edit_recorder() {
  return text_editing_detail::g_recorder;
}

int32_t TextPlacementOwner::TypePastedCharacter(CTextPlacement* placement, uint16_t code) {
  return placement->InsertChar(code, nullptr, false);
}

// --- Helpers ---------------------------------------------------------------------------------

void CTextPlacement::OrderedSelection(uint32_t* from, uint32_t* to) const {
  const uint32_t n = glyphs_.count();
  uint32_t a = selection_start_ > n ? n : selection_start_;
  uint32_t b = selection_end_ > n ? n : selection_end_;
  if (a > b) std::swap(a, b);
  *from = a;
  *to = b;
}

DTRect CTextPlacement::CaretOrSelectionBounds() const {
  uint32_t from = 0;
  uint32_t to = 0;
  OrderedSelection(&from, &to);
  return from < to ? GetRangeBounds(from, to) : GetCaretBounds();
}

void CTextPlacement::InvalidateEdit(const DTRect& r) const {
  if (owner_ != nullptr && !float_rect_is_empty(r)) owner_->InvalidateRect(r);
}

CPlacedGlyph* CTextPlacement::NewGlyphWithRoom() {
  auto* glyph = new (std::nothrow) CPlacedGlyph(this);
  if (glyph == nullptr && release_spare_memory()) glyph = new (std::nothrow) CPlacedGlyph(this);
  if (glyph == nullptr) return nullptr;
  // A slot grown now (by the list's own step) cannot fail the insertion
  // later, after the selection has gone.
  const uint32_t n = glyphs_.count();
  if (n == glyphs_.capacity()) {
    if (!glyphs_.append(nullptr)) {
      delete glyph;
      return nullptr;
    }
    glyphs_.set_count(n);
  }
  return glyph;
}

void CTextPlacement::RemoveGlyphs(uint32_t from, uint32_t to) {
  for (uint32_t i = from; i < to; ++i) {
    glyphs_[i]->ClearOutline();
    delete glyphs_[i];
  }
  glyphs_.remove(from, to - from);
}

DTPoint CTextPlacement::EndPen() const {
  using namespace text_editing_detail;
  const uint32_t n = glyphs_.count();
  if (n == 0) return origin_;
  const CPlacedGlyph* last = glyphs_[n - 1];
  if (last->IsLineBreak()) return DTPoint{origin_.x, line_start_.y};
  DTPoint pen = last->GetPosition();
  // A character without outline takes neither its advance nor tracking.
  if (last->GetAdvance() != 0.0f || last->Contours().count() > 0)
    pen.x += last->GetAdvance() + pen_step(dt_float_to_fixed_truncated(tracking_));
  return pen;
}

void CTextPlacement::GetRangeText(uint32_t from, uint32_t to, TVXStringUTF8* text) const {
  text->Clear();
  for (uint32_t i = from; i < to && i < glyphs_.count(); ++i)
    text->AppendUniChar(char16_t(glyphs_[i]->Code()));
}

void CTextPlacement::GetText(TVXStringUTF8* text) const {
  GetRangeText(0, glyphs_.count(), text);
}

// --- Typing ----------------------------------------------------------------------------------

int32_t CTextPlacement::InsertGlyph(CPlacedGlyph* glyph, uint16_t code, uint32_t at, DTRect* rect) {
  using namespace text_editing_detail;
  const uint32_t n = glyphs_.count();
  const bool at_end = at >= n;
  if (at_end) at = n;
  DTPoint pen = at_end ? EndPen() : glyphs_[at]->GetPosition();
  if (at > 0) {
    const CPlacedGlyph* before = glyphs_[at - 1];
    if (!before->IsLineBreak())
      pen.x += pen_step(glyph_pair_kerning(before->Font(), before->Code(), code));
  }
  pen_ = pen;
  glyph->Init(this, code, font_, &text_fill_);
  // The slot was grown beforehand: neither call can fail.
  if (at_end)
    glyphs_.append(glyph);
  else
    glyphs_.insert(at, glyph);
  int32_t matrix[6];
  glyph_pen_matrix(pen, matrix);
  if (glyph->BuildOutline(code, matrix)) {
    pen_.x += glyph->GetAdvance() + pen_step(dt_float_to_fixed_truncated(tracking_));
  } else if (outline_alert_armed()) {
    report_failure(Status::alert(kTypedWithoutOutlineAlert));
    disarm_outline_alert();
  }
  caret_point_ = pen_;
  selection_start_ = selection_end_ = at + 1;
  glyph->SetContourOpacity(text_opacity_);
  glyph->SetFill(&text_fill_);
  glyph->MarkBoundsStale();
  if (!at_end) return Layout() ? 1 : -1;
  // At the end only the last line moves: the new glyph is bounded and the
  // line aligned again, without laying out the rest.
  union_float_rect(&bounds_, glyph->GetBounds());
  union_float_rect(rect, GlyphBoundsWithEffects(at));
  DTRect changed;
  const bool aligned = AlignLines(&changed);
  union_float_rect(rect, changed);
  return aligned ? 1 : -1;
}

int32_t CTextPlacement::InsertChar(uint16_t code, DTRect* rect, bool record) {
  using namespace text_editing_detail;
  assert(!omp_in_parallel());
  if (code == kLineBreakCode) return InsertReturn(record) ? 1 : -1;
  DTRect local;
  empty_float_rect(&local);
  if (rect == nullptr) rect = &local;
  const uint32_t start = selection_start_;
  const uint32_t end = selection_end_;
  uint32_t from = 0;
  uint32_t to = 0;
  OrderedSelection(&from, &to);
  CPlacedGlyph* glyph = NewGlyphWithRoom();
  if (glyph == nullptr) return -1;
  union_float_rect(rect, GetEditBounds());
  EditUndo undo(owner_ != nullptr ? owner_->GetUndoKey() : nullptr, record, kTextEditTypeRecord);
  if (from < to) {
    TVXStringUTF8 selected;
    GetRangeText(from, to, &selected);
    undo.Deleted(from, to, selected);
    DeleteSelection();
  }
  const int32_t result = InsertGlyph(glyph, code, from, rect);
  undo.Inserted(from, one_unit(code));
  undo.Finish();
  if (record && g_recorder != nullptr) g_recorder->RecordChar(int32_t(start), int32_t(end), code);
  UpdateCaretPosition();
  RestartBlink();
  union_float_rect(rect, GetEditBounds());
  InvalidateEdit(*rect);
  return result;
}

bool CTextPlacement::InsertReturn(bool record) {
  using namespace text_editing_detail;
  assert(!omp_in_parallel());
  const uint32_t start = selection_start_;
  const uint32_t end = selection_end_;
  uint32_t from = 0;
  uint32_t to = 0;
  OrderedSelection(&from, &to);
  CPlacedGlyph* glyph = NewGlyphWithRoom();
  if (glyph == nullptr) return false;
  DTRect r = GetEditBounds();
  EditUndo undo(owner_ != nullptr ? owner_->GetUndoKey() : nullptr, record, kTextEditTypeRecord);
  if (from < to) {
    TVXStringUTF8 selected;
    GetRangeText(from, to, &selected);
    undo.Deleted(from, to, selected);
    DeleteSelection();
  }
  const uint32_t n = glyphs_.count();
  const uint32_t no_fill = 0;
  bool ok = true;
  if (from >= n) {
    pen_ = EndPen();
    glyph->Init(this, kLineBreakCode, nullptr, &no_fill);
    glyphs_.append(glyph);
    selection_start_ = selection_end_ = n + 1;
    line_start_.y += leading_ * kLayoutEm;
    UpdateCaretPosition();
  } else {
    pen_ = glyphs_[from]->GetPosition();
    glyph->Init(this, kLineBreakCode, nullptr, &no_fill);
    glyphs_.insert(from, glyph);
    selection_start_ = selection_end_ = from + 1;
    ok = Layout();
  }
  undo.Inserted(from, one_unit(kLineBreakCode));
  undo.Finish();
  if (record && g_recorder != nullptr)
    g_recorder->RecordChar(int32_t(start), int32_t(end), kLineBreakCode);
  RestartBlink();
  union_float_rect(&r, GetEditBounds());
  InvalidateEdit(r);
  return ok;
}

// --- Deleting --------------------------------------------------------------------------------

bool CTextPlacement::DeleteBackward(bool record) {
  using namespace text_editing_detail;
  assert(!omp_in_parallel());
  const uint32_t n = glyphs_.count();
  if (n == 0) return true;
  const uint32_t start = selection_start_;
  const uint32_t end = selection_end_;
  uint32_t from = 0;
  uint32_t to = 0;
  OrderedSelection(&from, &to);
  text_cruiser* key = owner_ != nullptr ? owner_->GetUndoKey() : nullptr;
  if (from < to) {
    TVXStringUTF8 selected;
    GetRangeText(from, to, &selected);
    EditUndo undo(key, record, kTextEditDeleteRecord);
    undo.Deleted(from, to, selected);
    undo.Finish();
    const bool ok = DeleteSelection();
    if (record && g_recorder != nullptr) g_recorder->RecordDelete(int32_t(start), int32_t(end));
    return ok;
  }
  DTRect r = GetEditBounds();
  bool ok = true;
  if (from > 0) {
    const uint32_t at = from - 1;
    const uint16_t code = glyphs_[at]->Code();
    RemoveGlyphs(at, from);
    EditUndo undo(key, record, kTextEditDeleteRecord);
    undo.Deleted(at, from, one_unit(code));
    undo.Finish();
    selection_start_ = selection_end_ = at;
    if (from == n) {
      if (code == kLineBreakCode) line_start_.y -= leading_ * kLayoutEm;
      UpdateCaretPosition();
      ComputeBounds(&bounds_);
      DTRect changed;
      ok = AlignLines(&changed);
      union_float_rect(&r, changed);
    } else {
      ComputeBounds(&bounds_);
      ok = Layout();
    }
    RestartBlink();
  }
  if (record && g_recorder != nullptr) g_recorder->RecordDelete(int32_t(start), int32_t(end));
  union_float_rect(&r, GetEditBounds());
  InvalidateEdit(r);
  return ok;
}

bool CTextPlacement::DeleteSelection() {
  assert(!omp_in_parallel());
  uint32_t from = 0;
  uint32_t to = 0;
  OrderedSelection(&from, &to);
  DTRect r = GetEditBounds();
  RemoveGlyphs(from, to);
  selection_start_ = selection_end_ = from;
  const bool ok = Layout();
  RestartBlink();
  union_float_rect(&r, GetEditBounds());
  InvalidateEdit(r);
  return ok;
}

// --- The clipboard ---------------------------------------------------------------------------

void CTextPlacement::Copy() {
  uint32_t from = 0;
  uint32_t to = 0;
  OrderedSelection(&from, &to);
  if (from >= to) return;
  TVXStringUTF8 text;
  GetRangeText(from, to, &text);
  put_pasteboard_text(text.UTF8String());
}

bool CTextPlacement::Cut() {
  using namespace text_editing_detail;
  Copy();
  const uint32_t start = selection_start_;
  const uint32_t end = selection_end_;
  uint32_t from = 0;
  uint32_t to = 0;
  OrderedSelection(&from, &to);
  if (from >= to) return true;
  TVXStringUTF8 selected;
  GetRangeText(from, to, &selected);
  EditUndo undo(owner_ != nullptr ? owner_->GetUndoKey() : nullptr, true, kTextEditCutRecord);
  undo.Deleted(from, to, selected);
  undo.Finish();
  const bool ok = DeleteSelection();
  if (g_recorder != nullptr) g_recorder->RecordCut(int32_t(start), int32_t(end));
  return ok;
}

bool CTextPlacement::Clear() {
  using namespace text_editing_detail;
  const uint32_t start = selection_start_;
  const uint32_t end = selection_end_;
  uint32_t from = 0;
  uint32_t to = 0;
  OrderedSelection(&from, &to);
  if (from >= to) return true;
  TVXStringUTF8 selected;
  GetRangeText(from, to, &selected);
  EditUndo undo(owner_ != nullptr ? owner_->GetUndoKey() : nullptr, true, kTextEditClearRecord);
  undo.Deleted(from, to, selected);
  undo.Finish();
  const bool ok = DeleteSelection();
  if (g_recorder != nullptr) g_recorder->RecordClear(int32_t(start), int32_t(end));
  return ok;
}

bool CTextPlacement::Paste() {
  std::string utf8;
  if (copy_pasteboard_text(&utf8) <= 0) return false;
  TVXStringUTF8 text;
  text.SetUTF8(utf8.c_str());
  if (text.Length() == 0) return false;
  return PasteText(text);
}

bool CTextPlacement::PasteText(const TVXStringUTF8& text) {
  using namespace text_editing_detail;
  assert(!omp_in_parallel());
  const TVXStringUTF8 typed = with_text_line_breaks(text);
  const uint32_t start = selection_start_;
  const uint32_t end = selection_end_;
  uint32_t from = 0;
  uint32_t to = 0;
  OrderedSelection(&from, &to);
  if (from == to && typed.Length() == 0) return true;
  DTRect r = GetEditBounds();
  EditUndo undo(owner_ != nullptr ? owner_->GetUndoKey() : nullptr, true, kTextEditPasteRecord);
  if (from < to) {
    TVXStringUTF8 selected;
    GetRangeText(from, to, &selected);
    undo.Deleted(from, to, selected);
    DeleteSelection();
  }
  // Typed through the owner, so that its copy of the text follows. The
  // records hold what went in: a failure part way keeps the part typed.
  const uint32_t before = glyphs_.count();
  bool ok = true;
  for (uint32_t i = 0; i < typed.Length() && ok; ++i) {
    const uint16_t code = uint16_t(typed.CharAt(i));
    const int32_t result = owner_ != nullptr ? owner_->TypePastedCharacter(this, code)
                                             : InsertChar(code, nullptr, false);
    ok = result > 0;
  }
  const uint32_t inserted = glyphs_.count() - before;
  const TVXStringUTF8 pasted = typed.Substring(0, inserted);
  if (from == to && inserted == 0) {
    undo.Discard();
  } else {
    if (inserted > 0) undo.Inserted(from, pasted);
    undo.Finish();
    if (g_recorder != nullptr) g_recorder->RecordPaste(int32_t(start), int32_t(end), pasted);
  }
  union_float_rect(&r, GetEditBounds());
  InvalidateEdit(r);
  return ok;
}

// --- Caret and selection ---------------------------------------------------------------------

void CTextPlacement::SelectAll() {
  DTRect r = CaretOrSelectionBounds();
  selection_start_ = 0;
  selection_end_ = glyphs_.count();
  UpdateCaretPosition();
  union_float_rect(&r, CaretOrSelectionBounds());
  InvalidateEdit(r);
}

int16_t CTextPlacement::MoveCaret(int16_t key) {
  if (key != kLeftArrowKey && key != kRightArrowKey) return key;
  DTRect r = CaretOrSelectionBounds();
  const uint32_t n = glyphs_.count();
  uint32_t from = 0;
  uint32_t to = 0;
  OrderedSelection(&from, &to);
  uint32_t at = 0;
  if (key == kLeftArrowKey)
    at = from < to ? from : (from > 0 ? from - 1 : 0);
  else
    at = from < to ? to : (from < n ? from + 1 : n);
  selection_start_ = selection_end_ = at;
  UpdateCaretPosition();
  RestartBlink();
  union_float_rect(&r, GetCaretBounds());
  InvalidateEdit(r);
  return 0;
}

void CTextPlacement::FindWord(uint32_t i, uint32_t* start, uint32_t* end) const {
  using namespace text_editing_detail;
  const uint32_t n = glyphs_.count();
  if (i > n) i = n;
  *start = 0;
  for (uint32_t j = i; j-- > 0;) {
    if (is_word_separator(glyphs_[j]->Code())) {
      *start = j + 1;
      break;
    }
  }
  *end = n;
  for (uint32_t j = i; j < n; ++j) {
    if (is_word_separator(glyphs_[j]->Code())) {
      *end = j;
      break;
    }
  }
}

uint32_t CTextPlacement::HitTest(DTPoint p) const {
  const uint32_t n = glyphs_.count();
  if (n == 0) return 0;
  const bool rigid = CurveStyle() == kCurveModeRigid;
  const DTPlacementMap whole = WholeTextMap();
  // A caret place's position in the picture: on the rigid style each is
  // mapped about itself, as its glyph is drawn.
  auto place = [&](DTPoint at) {
    const DTPlacementMap map = rigid ? MapAbout(at) : whole;
    return placement_map_point(&map, at);
  };
  uint32_t best = 0;
  float best_distance = 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    const float d = dt_length(place(glyphs_[i]->GetPosition()) - p);
    if (i == 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  const CPlacedGlyph* last = glyphs_[n - 1];
  DTPoint end_place{origin_.x, line_start_.y};
  DTPoint reference = end_place;
  if (!last->IsLineBreak()) {
    reference = last->GetPosition();
    end_place = reference + DTPoint{tracking_ * kLayoutEm + last->GetAdvance(), 0.0f};
  }
  const DTPlacementMap map = rigid ? MapAbout(reference) : whole;
  if (dt_length(placement_map_point(&map, end_place) - p) < best_distance) return n;
  return best;
}

void CTextPlacement::BlinkCaret() {
  uint32_t from = 0;
  uint32_t to = 0;
  OrderedSelection(&from, &to);
  const uint32_t now = TickCount();
  if (from < to || now < next_blink_) return;
  next_blink_ = now + kCaretBlinkTicks;
  caret_shown_ = caret_shown_ != 0 ? 0 : 1;
  InvalidateEdit(GetCaretBounds());
}
