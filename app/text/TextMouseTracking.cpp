// Clicks and drags in a placed text: a press places the caret, a second
// press close by in time and place selects a word (and the drag then goes
// by whole words), shift extends the selection from its farther end. The
// pointer is followed through the platform's tracking until the release,
// which also ends the drag when no more reports are pending.
#include <cmath>

#include "app/document/model/ViewCoordinates.h"
#include "app/text/TextEditing.h"
#include "app/text/TextPlacement.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

namespace text_mouse_tracking_detail {

// A point of the view as a point of the picture: 16.16 through the
// document's view transform, then to floats.
DTPoint view_to_picture(const canvas* document, int32_t h, int32_t v) {
  if (document == nullptr) return DTPoint{float(h), float(v)};
  const LongPoint p = canvas_view_to_picture_fixed(document, QDPoint{int16_t(v), int16_t(h)});
  return DTPoint{float(p.x) / 65536.0f, float(p.y) / 65536.0f};
}

uint32_t smaller(uint32_t a, uint32_t b) {
  return a < b ? a : b;
}
uint32_t larger(uint32_t a, uint32_t b) {
  return a < b ? b : a;
}

}  // namespace text_mouse_tracking_detail

bool CTextPlacement::TrackClick(DTPoint p, const TextClickEvent& event) {
  using namespace text_mouse_tracking_detail;
  if (!ContainsPoint(p)) return false;
  const uint32_t now = TickCount();
  const uint32_t h = HitTest(p);
  DTRect r = CaretOrSelectionBounds();
  if ((event.modifiers & bw::platform::kModifierShift) != 0) {
    uint32_t from = 0;
    uint32_t to = 0;
    OrderedSelection(&from, &to);
    uint32_t anchor = to;
    if (h < from) {
      anchor = to;
    } else if (h > to) {
      anchor = from;
    } else {
      // Within the selection the end farther from the click stays.
      const int16_t to_start = int16_t(h - from);
      const int16_t to_end = int16_t(to - h);
      anchor = to_end < to_start ? from : to;
    }
    selection_start_ = smaller(h, anchor);
    selection_end_ = larger(h, anchor);
    caret_shown_ = 1;
    UpdateCaretPosition();
    union_float_rect(&r, CaretOrSelectionBounds());
    InvalidateEdit(r);
    TrackSelection(event, anchor, h, false, 0, 0);
  } else if (now < last_click_ticks_ + kDoubleClickTicks &&
             std::fabs(p.x - last_click_point_.x) <= kDoubleClickDistance &&
             std::fabs(p.y - last_click_point_.y) <= kDoubleClickDistance) {
    // A third press is a single click again.
    last_click_ticks_ = 0;
    last_click_point_ = p;
    uint32_t word_start = 0;
    uint32_t word_end = 0;
    FindWord(h, &word_start, &word_end);
    selection_start_ = word_start;
    selection_end_ = word_end;
    UpdateCaretPosition();
    union_float_rect(&r, CaretOrSelectionBounds());
    InvalidateEdit(r);
    TrackSelection(event, word_start, h, true, word_start, word_end);
  } else {
    last_click_point_ = p;
    last_click_ticks_ = now;
    SetCaret(h);
    union_float_rect(&r, GetCaretBounds());
    InvalidateEdit(r);
    TrackSelection(event, h, h, false, 0, 0);
  }
  if (selection_start_ == selection_end_) {
    RestartBlink();
    InvalidateEdit(GetCaretBounds());
  }
  return true;
}

void CTextPlacement::TrackSelection(const TextClickEvent& event, uint32_t anchor, uint32_t last,
                                    bool by_words, uint32_t word_start, uint32_t word_end) {
  using namespace text_mouse_tracking_detail;
  const int32_t dh = event.global_h - event.view_h;
  const int32_t dv = event.global_v - event.view_v;
  for (;;) {
    int32_t gh = 0;
    int32_t gv = 0;
    uint16_t modifiers = 0;
    const int16_t report = bw::platform::TrackMouseLocation(&gh, &gv, &modifiers);
    if (report == bw::platform::kMouseTrackDragged || report == bw::platform::kMouseTrackReleased) {
      const uint32_t h = HitTest(view_to_picture(event.document, gh - dh, gv - dv));
      if (h != last) {
        DTRect r = CaretOrSelectionBounds();
        if (by_words) {
          uint32_t s = 0;
          uint32_t e = 0;
          FindWord(h, &s, &e);
          selection_start_ = smaller(word_start, s);
          selection_end_ = larger(word_end, e);
        } else {
          selection_start_ = smaller(h, anchor);
          selection_end_ = larger(h, anchor);
          caret_shown_ = 1;
        }
        UpdateCaretPosition();
        union_float_rect(&r, CaretOrSelectionBounds());
        InvalidateEdit(r);
        last = h;
      }
    }
    if (report == bw::platform::kMouseTrackReleased) return;
  }
}
