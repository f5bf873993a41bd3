#include "platform/toolbox/window_content.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/cg/window_controls.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/controls_databrowser.h"
#include "platform/toolbox/controls_popup.h"
#include "platform/toolbox/controls_scroll.h"
#include "platform/toolbox/port_context.h"
#include "platform/toolbox/window_classes.h"

namespace bw::platform {
namespace window_content_detail {

struct Kept {
  Surface surface{0, 0};
  uint64_t signature = 0;
};

struct State {
  std::map<WindowRef, std::unique_ptr<Kept>> kept;
  uint32_t draws = 0;
};

State& state() {
  static State s;
  return s;
}

cg::ColorComponents colour(uint32_t rgb) {
  return {double((rgb >> 16) & 0xFF) / 255.0, double((rgb >> 8) & 0xFF) / 255.0,
          double(rgb & 0xFF) / 255.0, 1.0};
}

void set_fill(cg::Context* c, uint32_t rgb) {
  const cg::ColorComponents k = colour(rgb);
  c->SetRGBFillColor(k.red, k.green, k.blue, 1.0);
}

// FNV-1a over the values that decide what a window's content shows.
struct Signature {
  uint64_t hash = 1469598103934665603ull;
  void add(uint64_t value) {
    for (int i = 0; i < 8; ++i) {
      hash ^= (value >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  }
  void add(const std::wstring& text) {
    add(text.size());
    for (wchar_t c : text) add(uint64_t(uint32_t(c)));
  }
};

void add_control(Signature& s, const Control* c) {
  s.add(uint64_t(c->kind));
  s.add(uint64_t(uint16_t(c->bounds.top)) << 48 | uint64_t(uint16_t(c->bounds.left)) << 32 |
        uint64_t(uint16_t(c->bounds.bottom)) << 16 | uint16_t(c->bounds.right));
  s.add(uint64_t(c->visible) | uint64_t(c->enabled) << 1 | uint64_t(c->multiline) << 2 |
        uint64_t(c->primary_group) << 3 | uint64_t(c->locked) << 4);
  s.add(uint64_t(uint32_t(c->value)) << 32 | uint32_t(c->minimum));
  s.add(uint64_t(uint32_t(c->maximum)) << 32 | c->redraw_requests);
  s.add(c->title);
  s.add(reinterpret_cast<uintptr_t>(c->content.image));
  s.add(uint64_t(uint16_t(c->size)) << 48 | uint64_t(uint16_t(c->truncation)) << 32 |
        uint64_t(uint16_t(c->focus_part)) << 16 | uint16_t(c->content.contentType));
  s.add(uint64_t(c->selection_start) << 32 | uint32_t(c->selection_end));
  s.add(uint64_t(uint16_t(c->hilite)));
  const ControlFontStyleRec& f = c->font_style;
  s.add(uint64_t(uint16_t(f.flags)) << 48 | uint64_t(uint16_t(f.font)) << 32 |
        uint64_t(uint16_t(f.size)) << 16 | uint16_t(f.just));
  s.add(uint64_t(f.foreColor.red) << 32 | uint64_t(f.foreColor.green) << 16 | f.foreColor.blue);
  if (c->kind == ControlKind::kPopupButton) s.add(popup_button_shown_text(const_cast<Control*>(c)));
  for (const std::wstring& tab : c->tab_titles) s.add(tab);
  for (const Control* child : c->children) add_control(s, child);
}

uint64_t signature_of(WindowRef w) {
  Signature s;
  s.add(uint64_t(uint32_t(w->bounds.right - w->bounds.left)) << 32 |
        uint32_t(w->bounds.bottom - w->bounds.top));
  s.add(uint64_t(uint16_t(w->theme_background)) << 1 | uint64_t(w->active));
  s.add(port_drawings_ended(w));
  ControlRef focus = nullptr;
  GetKeyboardFocus(w, &focus);
  s.add(reinterpret_cast<uintptr_t>(focus));
  ControlRef root = nullptr;
  if (GetRootControl(w, &root) == kNoErr && root != nullptr) add_control(s, root);
  return s.hash;
}

// ---- Text -------------------------------------------------------------------

// The pixel size of a control's text: its style's size, else the small
// system font's for the small style or font, else the system size.
int16_t text_size(const Control* c) {
  const ControlFontStyleRec& f = c->font_style;
  if ((f.flags & kControlUseSizeMask) != 0 && f.size > 0) return f.size;
  if (((f.flags & kControlUseFontMask) != 0 && f.font == kControlFontSmallSystemFont) ||
      c->size == kControlSizeSmall)
    return 11;
  if (c->size == kControlSizeMini) return 9;
  return kThemeSystemFontSize;
}

uint32_t text_colour(const Control* c) {
  if (!c->enabled) return kDisabledTextColour;
  const ControlFontStyleRec& f = c->font_style;
  if ((f.flags & kControlUseForeColorMask) == 0) return kControlTextColour;
  return uint32_t(f.foreColor.red >> 8) << 16 | uint32_t(f.foreColor.green >> 8) << 8 |
         uint32_t(f.foreColor.blue >> 8);
}

int32_t text_width(const std::wstring& text, int16_t size) {
  int32_t w = 0, h = 0;
  return GetThemeTextDimensions(text, size, &w, &h) == kNoErr ? w : 0;
}

int32_t line_height(int16_t size) {
  int32_t w = 0, h = 0;
  return GetThemeTextDimensions(L"Hg", size, &w, &h) == kNoErr ? h : size + 3;
}

// One line at (left, top), cut with an ellipsis to `room` pixels.
void text_line(cg::Context* c, const std::wstring& text, int16_t size, double left, double top,
               int32_t room, uint32_t rgb) {
  if (text.empty() || room <= 0) return;
  draw_theme_text_line(c, TruncateThemeText(text, size, room), size, left, top, colour(rgb));
}

// The left edge of a line of `width` in a box of `room` by justification.
double justified_left(int16_t just, int32_t width, int32_t room) {
  if (just == teCenter) return std::max(0.0, double(room - width) / 2.0);
  if (just == teFlushRight) return std::max(0, room - width);
  return 0;
}

// ---- Standard looks ----------------------------------------------------------

void frame_box(cg::Context* c, double x, double y, double w, double h, uint32_t face,
               uint32_t edge) {
  set_fill(c, face);
  c->FillRect(x, y, w, h);
  const cg::ColorComponents k = colour(edge);
  c->SetRGBStrokeColor(k.red, k.green, k.blue, 1.0);
  c->StrokeRect(x + 0.5, y + 0.5, w - 1, h - 1, 1.0);
}

void rounded_box(cg::Context* c, double w, double h, uint32_t face) {
  const double r = std::min({4.0, w / 2, h / 2});
  c->MoveTo(0.5 + r, 0.5);
  c->AddArcToPoint(w - 0.5, 0.5, w - 0.5, h - 0.5, r);
  c->AddArcToPoint(w - 0.5, h - 0.5, 0.5, h - 0.5, r);
  c->AddArcToPoint(0.5, h - 0.5, 0.5, 0.5, r);
  c->AddArcToPoint(0.5, 0.5, w - 0.5, 0.5, r);
  c->ClosePath();
  c->FillPathKeeping(colour(face));
  c->StrokePath(colour(kControlFrameColour), 1.0);
}

void centred_title(cg::Context* c, const Control* ctl, double w, double h) {
  const int16_t size = text_size(ctl);
  const int32_t room = int32_t(w) - 8;
  const std::wstring shown = TruncateThemeText(ctl->title, size, room);
  const int32_t tw = text_width(shown, size);
  text_line(c, shown, size, std::max(4.0, (w - tw) / 2), (h - line_height(size)) / 2, room,
            text_colour(ctl));
}

// A bevel button's picture, centred inside its frame at its own size (made
// smaller, keeping its shape, when it does not fit).
void bevel_graphic(cg::Context* c, const Control* ctl, double w, double h) {
  // A colour icon shows once its owner, who reads resources, hands the
  // decoded picture over.
  if ((ctl->content.contentType != kControlContentCGImageRef &&
       ctl->content.contentType != kControlContentCIconRes) ||
      ctl->content.image == nullptr)
    return;
  const auto* image = static_cast<const cg::ArgbImage*>(ctl->content.image);
  if (image->width <= 0 || image->height <= 0) return;
  const double room_w = std::max(0.0, w - 4), room_h = std::max(0.0, h - 4);
  const double fit = std::min({1.0, room_w / image->width, room_h / image->height});
  const double iw = std::floor(image->width * fit), ih = std::floor(image->height * fit);
  if (iw <= 0 || ih <= 0) return;
  const double x = std::floor((w - iw) / 2), y = std::floor((h - ih) / 2);
  // The image's first row lands at the rectangle's largest y: flipped, it
  // stands upright in the control's y-down space.
  c->SaveState();
  c->Translate(0, y + ih);
  c->Scale(1, -1);
  c->DrawImage(*image, x, 0, iw, ih);
  c->RestoreState();
}

void draw_button(cg::Context* c, const Control* ctl, double w, double h) {
  if (ctl->kind == ControlKind::kPushButton) {
    rounded_box(c, w, h, kControlFaceColour);
  } else {
    const bool on = (ctl->behaviour & kControlBehaviorSticky) != 0 && ctl->value != 0;
    frame_box(c, 0, 0, w, h, on ? 0xC8C8C8 : 0xEEEEEE, kControlFrameColour);
    bevel_graphic(c, ctl, w, h);
  }
  centred_title(c, ctl, w, h);
}

void draw_two_state(cg::Context* c, const Control* ctl, double w, double h) {
  const double box = std::min(12.0, h);
  const double top = std::floor((h - box) / 2);
  c->SetRGBStrokeColor(0.44, 0.44, 0.44, 1);  // the check box's square
  const cg::ColorComponents ink = colour(ctl->enabled ? 0x1E3C78 : kDisabledTextColour);
  if (ctl->kind == ControlKind::kRadioButton) {
    c->AddEllipseInRect(0.5, top + 0.5, box - 1, box - 1);
    c->FillPathKeeping(colour(0xFFFFFF));
    c->StrokePath(colour(0x707070), 1.0);
    if (ctl->value != 0) {
      c->AddEllipseInRect(3, top + 3, box - 6, box - 6);
      c->FillPath(ink);
    }
  } else {
    set_fill(c, 0xFFFFFF);
    c->FillRect(0, top, box, box);
    c->StrokeRect(0.5, top + 0.5, box - 1, box - 1, 1.0);
    if (ctl->value == 1) {
      c->MoveTo(2.5, top + box / 2);
      c->LineTo(box / 2 - 0.5, top + box - 3);
      c->LineTo(box - 2, top + 2.5);
      c->StrokePath(ink, 2.0);
    } else if (ctl->value == 2) {
      c->MoveTo(3, top + box / 2);
      c->LineTo(box - 3, top + box / 2);
      c->StrokePath(ink, 2.0);
    }
  }
  const int16_t size = text_size(ctl);
  text_line(c, ctl->title, size, box + 5, (h - line_height(size)) / 2, int32_t(w - box - 5),
            text_colour(ctl));
}

void draw_static_text(cg::Context* c, const Control* ctl, double w, double h) {
  const int16_t size = text_size(ctl);
  const int32_t room = int32_t(w);
  const int16_t just =
      (ctl->font_style.flags & kControlUseJustMask) != 0 ? ctl->font_style.just : teFlushDefault;
  const uint32_t ink = text_colour(ctl);
  if (!ctl->multiline && ctl->truncation == truncEnd) {
    const std::wstring shown = TruncateThemeText(ctl->title, size, room);
    text_line(c, shown, size, justified_left(just, text_width(shown, size), room), 0, room, ink);
    return;
  }
  const int32_t step = line_height(size);
  double top = 0;
  for (const std::wstring& line : WrapThemeText(ctl->title, size, room)) {
    if (top >= h) break;
    text_line(c, line, size, justified_left(just, text_width(line, size), room), top, room, ink);
    top += step;
  }
}

void draw_edit_text(cg::Context* c, const Control* ctl, WindowRef w_owner, double w, double h) {
  frame_box(c, 0, 0, w, h, ctl->enabled ? 0xFFFFFF : 0xF2F2F2, kControlFrameColour);
  const int16_t size = text_size(ctl);
  const double top = std::max(1.0, (h - line_height(size)) / 2);
  const double left = 3;
  ControlRef focus = nullptr;
  GetKeyboardFocus(w_owner, &focus);
  const bool focused = focus == ctl;
  const std::wstring& text = ctl->title;
  const size_t a = std::min(ctl->selection_start, text.size());
  const size_t b = std::min(ctl->selection_end, text.size());
  c->SaveState();
  c->ClipToRect(1, 1, w - 2, h - 2);
  if (focused && a != b) {
    const size_t lo = std::min(a, b), hi = std::max(a, b);
    const double x0 = left + text_width(text.substr(0, lo), size);
    const double x1 = left + text_width(text.substr(0, hi), size);
    set_fill(c, kSelectionColour);
    c->FillRect(x0, top, x1 - x0, line_height(size));
  }
  if (!text.empty()) draw_theme_text_line(c, text, size, left, top, colour(text_colour(ctl)));
  if (focused && a == b) {
    const double x = std::floor(left + text_width(text.substr(0, a), size)) + 0.5;
    c->MoveTo(x, top);
    c->LineTo(x, top + line_height(size));
    c->StrokePath(colour(0x000000), 1.0);
  }
  c->RestoreState();
}

void draw_group_box(cg::Context* c, const Control* ctl, double w, double h) {
  const int16_t size = 11;
  const bool titled = !ctl->title.empty();
  const double line = titled ? std::floor(line_height(size) / 2.0) : 0;
  const cg::ColorComponents edge = colour(kControlFrameColour);
  c->SetRGBStrokeColor(edge.red, edge.green, edge.blue, 1.0);
  c->StrokeRect(0.5, line + 0.5, w - 1, h - line - 1, 1.0);
  if (!titled) return;
  const std::wstring shown = TruncateThemeText(ctl->title, size, int32_t(w) - 16);
  const int32_t tw = text_width(shown, size);
  set_fill(c, kDialogBackgroundColour);
  c->FillRect(6, 0, tw + 4, line_height(size));
  text_line(c, shown, size, 8, 0, int32_t(w) - 16, text_colour(ctl));
}

void draw_slider(cg::Context* c, const Control* ctl, double w, double h) {
  const double mid = std::floor(h / 2);
  set_fill(c, 0xA0A0A0);
  c->FillRect(kSliderThumbWidth / 2.0, mid - 2, std::max(0.0, w - kSliderThumbWidth), 4);
  const int64_t range = int64_t(ctl->maximum) - ctl->minimum;
  const int64_t span = std::max<int64_t>(1, int64_t(w) - kSliderThumbWidth);
  const int64_t along = range > 0 ? (int64_t(ctl->value) - ctl->minimum) * span / range : 0;
  frame_box(c, double(along), std::max(0.0, mid - 7), kSliderThumbWidth, std::min(h, 14.0),
            ctl->enabled ? 0xF4F4F4 : 0xDDDDDD, 0x666666);
}

// A scroll bar: a light track, framed arrow boxes with a triangle each
// (grey while inactive), a raised square thumb; the pressed part darker.
// Laid out along the bar and across it, whichever way it lies.
void draw_scroll_bar(cg::Context* c, const Control* ctl, double, double) {
  const ScrollBarGeometry g = scroll_bar_geometry(ctl);
  const double t = g.thickness;
  const auto box = [&](double from, double length, uint32_t face, uint32_t edge) {
    if (g.vertical)
      frame_box(c, 0, from, t, length, face, edge);
    else
      frame_box(c, from, 0, length, t, face, edge);
  };
  const auto point = [&](double across, double at, bool first) {
    if (first)
      c->MoveTo(g.vertical ? across : at, g.vertical ? at : across);
    else
      c->LineTo(g.vertical ? across : at, g.vertical ? at : across);
  };
  box(0, g.length, 0xE4E4E4, kControlFrameColour);
  const bool inactive = ctl->hilite == kControlInactivePart;
  const int16_t parts[2] = {kControlUpButtonPart, kControlDownButtonPart};
  for (int end = 0; end < 2 && g.arrow > 0; ++end) {
    const double from = end == 0 ? 0 : g.length - g.arrow;
    box(from, g.arrow, ctl->hilite == parts[end] ? 0xB4B4B4 : kControlFaceColour,
        kControlFrameColour);
    const double mid = t / 2, centre = from + g.arrow / 2.0;
    const double r = std::max(1.0, std::floor(t / 4)), tip = end == 0 ? -r / 2 : r / 2;
    point(mid - r, centre - tip, true);
    point(mid + r, centre - tip, false);
    point(mid, centre + tip, false);
    c->ClosePath();
    c->FillPath(colour(inactive ? kDisabledTextColour : 0x303030));
  }
  if (ctl->hilite == kControlPageUpPart || ctl->hilite == kControlPageDownPart) {
    const bool up = ctl->hilite == kControlPageUpPart;
    const double from = up ? g.track_start : g.thumb_start + g.thumb_length;
    const double to = up ? g.thumb_start : g.track_end;
    box(from, std::max(0.0, to - from), 0xC4C4C4, 0xC4C4C4);
  }
  if (g.thumb_length > 0)
    box(g.thumb_start, g.thumb_length, ctl->hilite == kControlIndicatorPart ? 0xC8C8C8 : 0xF4F4F4,
        0x666666);
}

void draw_popup_button(cg::Context* c, const Control* ctl, double w, double h) {
  rounded_box(c, w, h, kControlFaceColour);
  const int16_t size = text_size(ctl);
  text_line(c, popup_button_shown_text(const_cast<Control*>(ctl)), size, 6,
            (h - line_height(size)) / 2, int32_t(w) - 24, text_colour(ctl));
  const double ax = w - 14, ay = std::floor(h / 2) - 2;
  c->MoveTo(ax, ay);
  c->LineTo(ax + 8, ay);
  c->LineTo(ax + 4, ay + 5);
  c->ClosePath();
  c->FillPath(colour(ctl->enabled ? 0x303030 : kDisabledTextColour));
}

// A separator: one grey line across the middle, along the longer side.
void draw_separator(cg::Context* c, double w, double h) {
  set_fill(c, kControlFrameColour);
  if (w >= h)
    c->FillRect(0, std::floor(h / 2), w, 1);
  else
    c->FillRect(std::floor(w / 2), 0, 1, h);
}

// Small tabs: the pane framed below the tab row, each tab a framed box
// with its title, the chosen one in the pane's face and joined to it.
void draw_small_tabs(cg::Context* c, Control* ctl, double w, double h) {
  frame_box(c, 0, kSmallTabHeight - 1, w, std::max(0.0, h - kSmallTabHeight + 1), kTabPaneColour,
            kControlFrameColour);
  const int32_t chosen = std::max<int32_t>(1, ctl->value);
  for (int32_t tab = 1; tab <= int32_t(ctl->tab_titles.size()); ++tab) {
    const QDRect r = small_tab_bounds(ctl, tab);
    const double x = double(r.left) - ctl->bounds.left, tw = double(r.right) - r.left;
    if (tw <= 0) continue;
    frame_box(c, x, 0, tw, kSmallTabHeight, tab == chosen ? kTabPaneColour : 0xD8D8D8,
              kControlFrameColour);
    if (tab == chosen) {
      set_fill(c, kTabPaneColour);
      c->FillRect(x + 1, kSmallTabHeight - 1, std::max(0.0, tw - 2), 1);
    }
    const std::wstring& title = ctl->tab_titles[size_t(tab - 1)];
    const int32_t room = int32_t(tw) - 2 * kTabTitleMargin + 4;
    text_line(c, title, 11, x + std::max(2.0, (tw - text_width(title, 11)) / 2),
              (kSmallTabHeight - line_height(11)) / 2.0, room, text_colour(ctl));
  }
}

void draw_standard_look(cg::Context* c, Control* ctl, WindowRef window, double w, double h) {
  switch (ctl->kind) {
    case ControlKind::kPushButton:
    case ControlKind::kBevelButton:
      draw_button(c, ctl, w, h);
      break;
    case ControlKind::kCheckBox:
    case ControlKind::kRadioButton:
      draw_two_state(c, ctl, w, h);
      break;
    case ControlKind::kStaticText:
      draw_static_text(c, ctl, w, h);
      break;
    case ControlKind::kEditText:
      draw_edit_text(c, ctl, window, w, h);
      break;
    case ControlKind::kGroupBox:
      draw_group_box(c, ctl, w, h);
      break;
    case ControlKind::kSlider:
      draw_slider(c, ctl, w, h);
      break;
    case ControlKind::kPopupButton:
      draw_popup_button(c, ctl, w, h);
      break;
    case ControlKind::kScrollBar:
      draw_scroll_bar(c, ctl, w, h);
      break;
    case ControlKind::kSeparator:
      draw_separator(c, w, h);
      break;
    case ControlKind::kTabs:
      draw_small_tabs(c, ctl, w, h);
      break;
    case ControlKind::kDataBrowser:
      // The list paints in content coordinates.
      c->Translate(-double(ctl->bounds.left), -double(ctl->bounds.top));
      draw_data_browser(ctl, c);
      break;
    default:  // roots, user panes and views draw only through their handlers
      break;
  }
}

// The compositor's look for a control no handler drew.
void draw_undrawn(Control* ctl, cg::Context* c, void* window) {
  const int32_t w = int32_t(ctl->bounds.right) - ctl->bounds.left;
  const int32_t h = int32_t(ctl->bounds.bottom) - ctl->bounds.top;
  if (w > 0 && h > 0) draw_standard_look(c, ctl, static_cast<WindowRef>(window), w, h);
}

}  // namespace window_content_detail

namespace wcd = window_content_detail;

bool draw_control_into(ControlRef control, Surface* into, int32_t left, int32_t top) {
  // The controls made by definition id draw through their owners' ports;
  // the others through the compositor.
  if (control == nullptr || into == nullptr || !IsControlVisible(control) || control->proc_id == 0)
    return false;
  const int32_t w = int32_t(control->bounds.right) - control->bounds.left;
  const int32_t h = int32_t(control->bounds.bottom) - control->bounds.top;
  if (w <= 0 || h <= 0) return false;
  cg::Context context(into->pixels(), into->width(), into->height(), into->row_bytes());
  context.Translate(double(control->bounds.left) - left, double(control->bounds.top) - top);
  context.ClipToRect(0, 0, w, h);
  wcd::draw_standard_look(&context, control, control->owner, w, h);
  // The surface's words keep their top byte clear.
  const int32_t x0 = std::max(0, control->bounds.left - left);
  const int32_t x1 = std::min(into->width(), control->bounds.right - left);
  for (int32_t y = std::max(0, control->bounds.top - top);
       y < std::min(into->height(), control->bounds.bottom - top); ++y)
    for (int32_t x = x0; x < x1; ++x)
      into->pixels()[size_t(y) * size_t(into->width()) + x] &= 0xFFFFFFu;
  return true;
}

void Draw1Control(ControlRef control) {
  if (control == nullptr || !IsControlVisible(control)) return;
  Window* window = control->owner;
  if (window != nullptr && window->surface != nullptr &&
      draw_control_into(control, window->surface, 0, 0))
    return;
  ++control->redraw_requests;
}

bool draw_window_content(WindowRef window, Surface* into) {
  if (window == nullptr || into == nullptr) return false;
  const int32_t w = window->bounds.right - window->bounds.left;
  const int32_t h = window->bounds.bottom - window->bounds.top;
  if (w <= 0 || h <= 0 || into->width() != w || into->height() != h) return false;
  ++wcd::state().draws;
  const uint32_t brush = window->theme_background == kThemeBrushDialogBackgroundActive
                             ? kDialogBackgroundColour
                             : 0xFFFFFF;
  std::fill_n(into->pixels(), size_t(w) * size_t(h), brush);
  // The controls draw straight into the content, so what a handler draws
  // through the window's port lands there in its place among them.
  Surface* previous = window->surface;
  window->surface = into;
  {
    cg::Context content(into->pixels(), w, h, into->row_bytes());
    // Where nobody sets a stroke, lines are the frames' grey.
    content.SetRGBStrokeColor(0.55, 0.55, 0.55, 1);
    cg::DrawWindowControls(window, &content, wcd::draw_undrawn, window);
  }
  // The surface's words keep their top byte clear.
  for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) into->pixels()[i] &= 0xFFFFFFu;
  window->surface = previous;
  return true;
}

const Surface* toolbox_window_content(WindowRef window) {
  if (window == nullptr || window->surface != nullptr ||
      window->window_class == kOverlayWindowClass)
    return nullptr;
  const int32_t w = window->bounds.right - window->bounds.left;
  const int32_t h = window->bounds.bottom - window->bounds.top;
  if (w <= 0 || h <= 0) return nullptr;
  std::unique_ptr<wcd::Kept>& kept = wcd::state().kept[window];
  if (kept == nullptr) kept = std::make_unique<wcd::Kept>();
  const uint64_t before = wcd::signature_of(window);
  if (kept->surface.width() == w && kept->surface.height() == h && kept->signature == before)
    return &kept->surface;
  if (kept->surface.width() != w || kept->surface.height() != h) kept->surface = Surface(w, h);
  draw_window_content(window, &kept->surface);
  // What the drawing itself changed (port drawings, counts) is part of
  // what was drawn.
  kept->signature = wcd::signature_of(window);
  return &kept->surface;
}

void forget_window_content(WindowRef window) {
  wcd::state().kept.erase(window);
}

uint32_t window_content_draw_count() {
  return wcd::state().draws;
}

void reset_window_content_for_tests() {
  wcd::state() = wcd::State{};
}

}  // namespace bw::platform
