#include "app/views/DocWindow.h"

#include <algorithm>
#include <set>
#include <typeinfo>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/fileio/DocumentWindows.h"
#include "app/tools/ToolManager.h"
#include "app/views/DocButtons.h"
#include "app/views/DocControls.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/DocWindowFit.h"
#include "app/views/DocWindowHelpTags.h"
#include "app/views/DocWindowRefresh.h"
#include "app/views/WindowRegistry.h"
#include "app/views/ZoomSlider.h"
#include "platform/os/system.h"
#include "platform/toolbox/display.h"

namespace bp = bw::platform;

namespace {

constexpr int32_t kFixedOne = 0x10000;
constexpr int32_t kBarRoom = 15;
// {top, left, bottom, right} of the edit area without and with the
// simplified panels.
struct Insets {
  int32_t top, left, bottom, right;
};
constexpr Insets kNoInsets{0, 0, 0, 0};
constexpr Insets kPanelInsets{34, 380, 34, 9};
// The legacy control rows: the column of buttons at the top right and the
// row at the bottom left.
constexpr int32_t kButtonSide = 14;
constexpr int32_t kButtonColumnHeight = 59;
// The zoom group ends 222 pixels from the row's start (188 wide).
constexpr int32_t kScaleSliderRowEnd = 222;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGrey = 0x7E7E7E;
// The panel layout's ideal size adds the panels round the picture.
constexpr int32_t kPanelExtraWidth = 389;
constexpr int32_t kPanelExtraHeight = 68;
constexpr DocWindowSize kLegacyMinimum{32, 32};
constexpr DocWindowSize kLegacyPanelMinimum{737, 557};

std::set<BwrkDocWindow*>& live_windows() {
  static std::set<BwrkDocWindow*> windows;
  return windows;
}

const Insets& insets_of(const BwrkDocWindow& w) {
  return w.panelLayout ? kPanelInsets : kNoInsets;
}

bool legacy_layout() {
  return bp::GetUserDefaultBool("LegacyDocumentWindow");
}

int16_t clamp_coordinate(int64_t v) {
  return int16_t(std::clamp<int64_t>(v, -32767, 32767));
}

int32_t width_of(const LongRect& r) {
  return r.right - r.left;
}
int32_t height_of(const LongRect& r) {
  return r.bottom - r.top;
}

}  // namespace

// --- The scroll bar ----------------------------------------------------------

BwrkDocScrollBar::BwrkDocScrollBar(const LongRect& bounds)
    : BwrkDocControl(bounds), isVertical(width_of(bounds) < height_of(bounds)) {}

void BwrkDocScrollBar::SetValue(int32_t v) {
  const int32_t kept = std::clamp(v, minimum_, std::max(minimum_, maximum_));
  if (kept == value_) return;
  value_ = kept;
  Invalidate();
}

void BwrkDocScrollBar::SetMaximum(int32_t m) {
  maximum_ = std::max(minimum_, m);
  value_ = std::min(value_, maximum_);
  Invalidate();
}

void UpdateScrollBar(BwrkDocScrollBar& bar) {
  BwrkDocWindow* w = FindViewDocWindow(bar);
  if (w == nullptr || w->editArea == nullptr || w->editArea->document == nullptr) return;
  const ViewLayout& l = w->editArea->document->view_layout;
  const int32_t unit = std::max<int32_t>(1, l.scroll_unit);
  const int32_t start = bar.isVertical ? l.visible_rect.top : l.visible_rect.left;
  const int32_t end = bar.isVertical ? l.visible_rect.bottom : l.visible_rect.right;
  const int32_t extent = bar.isVertical ? l.scroll_extents.bottom : l.scroll_extents.right;
  int32_t maximum = (extent + start - end) / unit;
  if (maximum < 1) maximum = 0;
  const int32_t value = start / unit;
  if (maximum != bar.maximum()) {
    bar.SetMaximum(maximum);
    bar.SetValue(value);
  } else if (value != bar.value()) {
    bar.SetValue(value);
  }
  bar.lastValue = bar.value();
}

void DocScrollBarTrack(BwrkDocScrollBar& bar, int16_t part) {
  BwrkDocWindow* w = FindViewDocWindow(bar);
  if (w == nullptr || w->editArea == nullptr || w->editArea->document == nullptr) return;
  const QDRect& view = w->editArea->document->view_bounds;
  const int32_t half = bar.isVertical ? (view.bottom - view.top) / 2 : (view.right - view.left) / 2;
  const int32_t page = std::max(kScrollMinimumPage, half);
  int32_t next = bar.lastValue;
  switch (part) {
    case kScrollBarUpArrow:
      next = bar.lastValue - kScrollArrowStep;
      break;
    case kScrollBarDownArrow:
      next = bar.lastValue + kScrollArrowStep;
      break;
    case kScrollBarPageUp:
      next = bar.lastValue - page;
      break;
    case kScrollBarPageDown:
      next = bar.lastValue + page;
      break;
    case kScrollBarThumb:
      next = bar.value();
      break;
    default:
      break;
  }
  next = std::clamp(next, bar.minimum(), std::max(bar.minimum(), bar.maximum()));
  if (next == bar.lastValue) return;
  bar.SetValue(next);
  const int32_t units = bar.lastValue - next;
  EditAreaScrollByUnits(*w->editArea, bar.isVertical ? 0 : units, bar.isVertical ? units : 0);
  bar.lastValue = next;
}

namespace {

constexpr int32_t kArrowLength = 16;
constexpr int32_t kThumbLength = 16;

struct BarAxis {
  int32_t start, end;  // the bar's extent along its axis
  int32_t track;       // where the thumb may start
  int32_t travel;      // how far it may go from there
};

BarAxis axis_of(const BwrkDocScrollBar& bar) {
  const LongRect& b = *bar.GetBounds();
  BarAxis a{};
  a.start = bar.isVertical ? b.top : b.left;
  a.end = bar.isVertical ? b.bottom : b.right;
  a.track = a.start + kArrowLength;
  a.travel = a.end - kArrowLength - a.track - kThumbLength;
  return a;
}

bool has_thumb(const BwrkDocScrollBar& bar, const BarAxis& a) {
  return bar.maximum() > bar.minimum() && a.travel > 0;
}

int32_t thumb_at(const BwrkDocScrollBar& bar, const BarAxis& a) {
  return a.track +
         int32_t(int64_t(bar.value() - bar.minimum()) * a.travel / (bar.maximum() - bar.minimum()));
}

// The bar's colours: the track, its frame, the arrow boxes and the thumb.
constexpr uint32_t kTrackColour = 0xFFE6E6E6u;
constexpr uint32_t kFrameColour = 0xFF7E7E7Eu;
constexpr uint32_t kBoxColour = 0xFFC8C8C8u;
constexpr uint32_t kArrowColour = 0xFF404040u;
constexpr uint32_t kThumbColour = 0xFF9A9A9Au;

void fill(bp::Surface& s, int32_t left, int32_t top, int32_t right, int32_t bottom,
          uint32_t colour) {
  if (right <= left || bottom <= top) return;
  const std::vector<uint32_t> row(size_t(right - left), colour);
  for (int32_t y = top; y < bottom; ++y) s.Blit(row.data(), 0, left, y, right - left, 1);
}

// A frame of one pixel round the box, filled inside.
void box(bp::Surface& s, const LongRect& r, uint32_t inside) {
  fill(s, r.left, r.top, r.right, r.bottom, kFrameColour);
  fill(s, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, inside);
}

// A small triangle in the arrow box, its point towards `towards_end`.
void arrow(bp::Surface& s, const LongRect& r, bool vertical, bool towards_end) {
  const int32_t ch = (r.left + r.right) / 2, cv = (r.top + r.bottom) / 2;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t row = towards_end ? i - 2 : 1 - i;
    if (vertical)
      fill(s, ch - i, cv + row, ch + i + 1, cv + row + 1, kArrowColour);
    else
      fill(s, ch + row, cv - i, ch + row + 1, cv + i + 1, kArrowColour);
  }
}

}  // namespace

void BwrkDocScrollBar::Draw() {
  BwrkDocWindow* w = FindViewDocWindow(*this);
  bp::Surface* s = w != nullptr ? w->surface() : nullptr;
  if (s == nullptr || !visible()) return;
  const LongRect& b = bounds_;
  const BarAxis a = axis_of(*this);
  box(*s, b, kTrackColour);
  const LongRect first = isVertical ? LongRect{b.left, b.top, b.right, a.start + kArrowLength}
                                    : LongRect{b.left, b.top, a.start + kArrowLength, b.bottom};
  const LongRect last = isVertical ? LongRect{b.left, a.end - kArrowLength, b.right, b.bottom}
                                   : LongRect{a.end - kArrowLength, b.top, b.right, b.bottom};
  box(*s, first, kBoxColour);
  box(*s, last, kBoxColour);
  arrow(*s, first, isVertical, false);
  arrow(*s, last, isVertical, true);
  if (!has_thumb(*this, a)) return;
  const int32_t t = thumb_at(*this, a);
  box(*s,
      isVertical ? LongRect{b.left, t, b.right, t + kThumbLength}
                 : LongRect{t, b.top, t + kThumbLength, b.bottom},
      kThumbColour);
}

int16_t DocScrollBarPartAt(const BwrkDocScrollBar& bar, int32_t h, int32_t v) {
  if (!bar.GetBounds()->contains(h, v)) return 0;
  const BarAxis a = axis_of(bar);
  const int32_t at = bar.isVertical ? v : h;
  if (at < a.start + kArrowLength) return kScrollBarUpArrow;
  if (at >= a.end - kArrowLength) return kScrollBarDownArrow;
  if (!has_thumb(bar, a)) return 0;
  const int32_t thumb = thumb_at(bar, a);
  if (at < thumb) return kScrollBarPageUp;
  if (at < thumb + kThumbLength) return kScrollBarThumb;
  return kScrollBarPageDown;
}

void DocScrollBarClick(BwrkDocScrollBar& bar, const bp::EventRecord& event) {
  BwrkWindow* top = bar.GetTopWindow();
  if (top == nullptr || top->window() == nullptr) return;
  int32_t h = event.h, v = event.v;
  bp::GlobalToLocal(top->window(), &h, &v);
  const int16_t part = DocScrollBarPartAt(bar, h, v);
  if (part == 0) return;
  const BarAxis a = axis_of(bar);
  // Where in the thumb it was taken, so that it does not jump to the pointer.
  const int32_t grip = (bar.isVertical ? v : h) - (has_thumb(bar, a) ? thumb_at(bar, a) : 0);
  if (part != kScrollBarThumb) DocScrollBarTrack(bar, part);
  bp::MouseTrack track{event.h, event.v, event.modifiers, false};
  while (bp::track_mouse_location(&track) && !track.released) {
    if (part != kScrollBarThumb) {
      DocScrollBarTrack(bar, part);
      continue;
    }
    int32_t th = track.h, tv = track.v;
    bp::GlobalToLocal(top->window(), &th, &tv);
    const int32_t offset = (bar.isVertical ? tv : th) - grip - a.track;
    bar.SetValue(bar.minimum() + int32_t(int64_t(offset) * (bar.maximum() - bar.minimum()) /
                                         std::max(1, a.travel)));
    DocScrollBarTrack(bar, kScrollBarThumb);
  }
}

// --- The window ----------------------------------------------------------------

BwrkDocWindow::BwrkDocWindow(bp::WindowRef window) : BwrkWindow(window) {
  live_windows().insert(this);
  MatchSurface();
}

BwrkDocWindow::~BwrkDocWindow() {
  if (DocWindowPanels* going = panels) {
    panels = nullptr;
    going->DocWindowGoing();
  }
  closing = true;
  live_windows().erase(this);
  RemoveDocWindowHelpTagTimer(*this);
  // The children (the edit area among them) go after this body, with the
  // view base; none of them may draw into the freed surface meanwhile.
  if (editArea != nullptr) editArea->surface = nullptr;
  // The window may have gone first (the platform's reset); only a window
  // still in the order is told its pixels go.
  const std::vector<bp::WindowRef>& order = bp::WindowOrder();
  if (window() != nullptr && std::find(order.begin(), order.end(), window()) != order.end() &&
      window()->surface == surface_.get())
    window()->surface = nullptr;
}

void BwrkDocWindow::MatchSurface() {
  int32_t w = std::max(0, width_of(bounds_));
  int32_t h = std::max(0, height_of(bounds_));
  if (window() == nullptr) return;
  // A new window is as large as its picture at 100 %, which may reach far
  // past the desktop (a 6,000 by 4,000 picture held 96 MB of window pixels
  // that were never seen, headless above all). The surface holds the window
  // from its top-left corner to the desktop's right and bottom edges: every
  // pixel the desktop can show, since drawing and the desktop both clip to
  // the surface. A move or a change of displays that shows more of the
  // window makes it again (DocWindowDrag, FollowDisplayChange).
  const bp::RegionRect desk = bp::DesktopBounds();
  if (desk.right > desk.left && desk.bottom > desk.top) {
    const bp::RegionRect& at = window()->bounds;
    w = int32_t(std::clamp<int64_t>(int64_t(desk.right) - at.left, 0, w));
    h = int32_t(std::clamp<int64_t>(int64_t(desk.bottom) - at.top, 0, h));
  }
  if (surface_ == nullptr || surface_->width() != w || surface_->height() != h) {
    const bool redraw = surface_ != nullptr;
    surface_ = std::make_unique<bp::Surface>(w, h);
    // The new surface starts white: the window is drawn again whole.
    if (redraw) bp::InvalWindowRegion(window(), bp::Region(window()->bounds));
  }
  if (editArea != nullptr) editArea->surface = surface_.get();
  // The desktop shows the window's content from the same pixels.
  window()->surface = surface_.get();
}

void BwrkDocWindow::BoundsChanged() {
  MatchSurface();
  if (editArea != nullptr && editArea->document != nullptr) {
    LayoutDocWindowEditArea(*this);
    EditAreaUpdateTransform(*editArea);
    UpdateDocScrollBars(*this);
  }
  if (panels != nullptr) panels->PanelsResized();
}

BwrkDocWindow* FindViewDocWindow(const BwrkView& view) {
  const BwrkView* root = &view;
  while (root->parent() != nullptr) root = root->parent();
  return dynamic_cast<BwrkDocWindow*>(const_cast<BwrkView*>(root));
}

BwrkDocWindow& GetDocWindow(const DocEventContext& context) {
  BwrkEditArea* area = AsBwrkEditArea(context.view);
  if (area == nullptr) throw std::bad_cast();
  return GetViewDocWindow(*area);
}

BwrkDocWindow* GetCurrentDocWindow() {
  BwrkEditArea* area = AsBwrkEditArea(GetCurrentEditArea());
  return area != nullptr ? FindViewDocWindow(*area) : nullptr;
}

BwrkDocWindow* FindDocWindow(bp::WindowRef window) {
  if (window == nullptr) return nullptr;
  for (BwrkDocWindow* w : live_windows())
    if (w->window() == window && !w->closing) return w;
  return nullptr;
}

bool& doc_window_shows_scroll_bars() {
  static bool shown = true;
  return shown;
}

// --- The tree and its layout ---------------------------------------------------

void CreateDocWindowViews(BwrkDocWindow& w, canvas* document, bool panel_layout) {
  w.panelLayout = panel_layout;
  w.pictureWidth = document != nullptr ? document->width : 0;
  w.pictureHeight = document != nullptr ? document->height : 0;
  const LongRect b = *w.GetBounds();
  const Insets& in = insets_of(w);
  auto* area = new BwrkPlatformEditArea(
      LongRect{in.left, in.top, b.right - in.right - kBarRoom, b.bottom - in.bottom - kBarRoom},
      document, w.window(), panel_layout);
  area->stretchH = area->followH = area->stretchV = area->followV = true;
  w.editArea = area;
  w.AddChild(area);
  area->surface = w.surface();

  auto* vertical =
      new BwrkDocScrollBar(LongRect{b.right - in.right - kBarRoom, b.top + in.top,
                                    b.right - in.right + 1, b.bottom - in.bottom - kBarRoom + 1});
  vertical->followH = vertical->stretchV = vertical->followV = true;
  w.verticalScrollBar = vertical;
  w.AddChild(vertical);
  auto* horizontal =
      new BwrkDocScrollBar(LongRect{b.left + in.left, b.bottom - in.bottom - kBarRoom,
                                    b.right - in.right - kBarRoom + 1, b.bottom - in.bottom + 1});
  horizontal->stretchH = horizontal->followH = horizontal->followV = true;
  w.horizontalScrollBar = horizontal;
  w.AddChild(horizontal);

  if (legacy_layout() && !panel_layout) {
    // The button column at the top right, a black line below each button,
    // and the grey bar beside them.
    const auto column_button = [&](BwrkDocButton* button, int32_t y) {
      button->followH = true;
      w.AddChild(button);
      if (y + kButtonSide < b.top + kButtonColumnHeight) {
        auto* line = new BwrkDocSeparator(
            LongRect{b.right - kButtonSide, y + kButtonSide, b.right, y + kButtonSide + 1}, kBlack);
        line->followH = true;
        w.AddChild(line);
      }
      return button;
    };
    const auto column = [&](int32_t y) {
      return LongRect{b.right - kButtonSide, y, b.right, y + kButtonSide};
    };
    column_button(new BwrkTracingPaperButton(column(b.top)), b.top);
    column_button(new BwrkGridButton(column(b.top + 15)), b.top + 15);
    w.colorManagementButton =
        column_button(new BwrkColorManagementButton(column(b.top + 30)), b.top + 30);
    w.impastoButton = column_button(new BwrkImpastoButton(column(b.top + 45)), b.top + 45);
    auto* bar = new BwrkDocSeparator(
        LongRect{b.right - 15, b.top, b.right - 14, b.top + kButtonColumnHeight}, kGrey);
    bar->followH = true;
    w.AddChild(bar);
    vertical->ResizeBy(0, kButtonColumnHeight, false, false);
    // The row at the bottom left: the frisket and navigator buttons with a
    // black line after each, then the zoom group, which the fitted form
    // leaves out.
    const int32_t x0 = b.left + in.left;
    const auto row_view = [&](BwrkView* view) {
      view->followV = true;
      w.AddChild(view);
      return view;
    };
    const auto row_line = [&](int32_t x) {
      row_view(new BwrkDocSeparator(LongRect{x, b.bottom - kButtonSide, x + 1, b.bottom}, kBlack));
    };
    w.frisketSelectButton = row_view(
        new BwrkFrisketSelectButton(LongRect{x0 + 1, b.bottom - kButtonSide, x0 + 16, b.bottom}));
    row_line(x0 + 16);
    row_view(new BwrkNavigatorButton(LongRect{x0 + 17, b.bottom - kButtonSide, x0 + 33, b.bottom}));
    row_line(x0 + 33);
    int32_t row_end = x0 + 34;
    if (!w.fittedToDisplay) {
      row_end = x0 + kScaleSliderRowEnd;
      w.scaleSlider = row_view(
          new BwrkDocScaleSlider(LongRect{x0 + 34, b.bottom - kButtonSide, row_end, b.bottom}));
    }
    auto* row = new BwrkDocSeparator(LongRect{x0, b.bottom - 15, row_end, b.bottom - 14}, kGrey);
    row->followV = true;
    w.AddChild(row);
    horizontal->ResizeBy(row_end - b.left, 0, false, false);
  }
  LayoutDocWindowEditArea(w);
  UpdateDocScrollBars(w);
  // The full-area window's bars follow the Preferences dialog's setting.
  if (!DocWindowBarsShown(w, doc_window_shows_scroll_bars())) RelayoutDocWindowChildren(w, false);
}

void LayoutDocWindowEditArea(BwrkDocWindow& w) {
  if (w.editArea == nullptr || w.editArea->document == nullptr) return;
  canvas& c = *w.editArea->document;
  const LongRect& b = *w.GetBounds();
  const Insets& in = insets_of(w);
  int32_t height = 0, width = 0;
  if (!legacy_layout()) {
    // The panels' insets too: a Brush Creator window's scratch document
    // is shown between its panels.
    const int32_t room = doc_window_shows_scroll_bars() ? kBarRoom : 0;
    height = b.bottom - b.top - in.top - in.bottom - room;
    width = b.right - b.left - in.left - in.right - room;
  } else if (w.fittedToDisplay) {
    height = b.bottom - b.top;
    width = b.right - b.left;
  } else {
    height = b.bottom - b.top - in.top - in.bottom - kBarRoom;
    width = b.right - b.left - in.left - in.right - kBarRoom;
  }
  c.view_bounds = QDRect{clamp_coordinate(in.top), clamp_coordinate(in.left),
                         clamp_coordinate(int64_t(in.top) + height),
                         clamp_coordinate(int64_t(in.left) + width)};
  // (2 x inset + size) / 2 in 16.16, rounded toward zero.
  c.view_origin = LongPoint{int32_t((int64_t(2 * in.left + width) * kFixedOne) / 2),
                            int32_t((int64_t(2 * in.top + height) * kFixedOne) / 2)};
  EditAreaRecompute(*w.editArea, false);
}

void RelayoutDocWindowChildren(BwrkDocWindow& w, bool show_bars) {
  if (w.editArea == nullptr) return;
  for (BwrkView* child : w.children())
    if (child != w.editArea) child->Show(show_bars);
  const LongRect& b = *w.GetBounds();
  const Insets& in = insets_of(w);
  const int32_t room = show_bars ? kBarRoom : 0;
  const LongRect target{b.left + in.left, b.top + in.top, b.right - in.right - room,
                        b.bottom - in.bottom - room};
  const LongRect& now = *w.editArea->GetBounds();
  if (w.editArea->ResizeBy(width_of(target) - width_of(now), height_of(target) - height_of(now),
                           true, true)) {
    LayoutDocWindowEditArea(w);
    EditAreaUpdateTransform(*w.editArea);
  }
}

void UpdateDocScrollBars(BwrkDocWindow& w) {
  if (w.verticalScrollBar != nullptr) UpdateScrollBar(*w.verticalScrollBar);
  if (w.horizontalScrollBar != nullptr) UpdateScrollBar(*w.horizontalScrollBar);
}

void FollowDocWindowPictureSize(BwrkDocWindow& w) {
  if (w.editArea == nullptr || w.editArea->document == nullptr) return;
  canvas& c = *w.editArea->document;
  const int32_t old_w = w.pictureWidth, old_h = w.pictureHeight;
  if (old_w == c.width && old_h == c.height) return;
  w.pictureWidth = c.width;
  w.pictureHeight = c.height;
  bp::WindowRef window = w.window();
  if (window == nullptr || w.fittedToDisplay || old_w <= 0 || old_h <= 0 || c.rotation != 0 ||
      c.view_scale <= 0)
    return;
  const auto at_zoom = [&](int32_t side) {
    return int32_t((int64_t(side) * c.view_scale + 0xFFFF) >> 16);
  };
  // A side the window showed whole (the new window is the picture's size,
  // its scroll bars' strip over the picture's edge) moves by the picture's
  // change; a side the user scrolls over stays.
  const bp::RegionRect b = window->bounds;
  const bool follow_w = b.right - b.left >= at_zoom(old_w);
  const bool follow_h = b.bottom - b.top >= at_zoom(old_h);
  const int32_t dw = follow_w ? at_zoom(c.width) - at_zoom(old_w) : 0;
  const int32_t dh = follow_h ? at_zoom(c.height) - at_zoom(old_h) : 0;
  if (dw != 0 || dh != 0) {
    // The display that holds the window's top-left corner, else the main one.
    const std::vector<bp::DisplayInfo>& displays = bp::Displays();
    bp::RegionRect area = b;
    if (!displays.empty()) area = displays[size_t(bp::MainDisplayIndex())].work_area;
    for (const bp::DisplayInfo& d : displays)
      if (b.left >= d.bounds.left && b.left < d.bounds.right && b.top >= d.bounds.top &&
          b.top < d.bounds.bottom)
        area = d.work_area;
    constexpr int32_t kSmallestSide = 32;
    const bp::RegionRect to{b.left, b.top,
                            b.left + std::clamp(b.right - b.left + dw, kSmallestSide,
                                                std::max(kSmallestSide, area.right - b.left)),
                            b.top + std::clamp(b.bottom - b.top + dh, kSmallestSide,
                                               std::max(kSmallestSide, area.bottom - b.top))};
    SetDocWindowBounds(w, to);
  }
  // The whole picture stays in view along a side that follows it, wherever
  // the change added or cut.
  if (follow_w) c.picture_centre.x = c.width * 32768;
  if (follow_h) c.picture_centre.y = c.height * 32768;
  set_canvas_view_transform(&c);
}

// --- The controls ----------------------------------------------------------------

namespace doc_window_detail {

// The shown control under a window point, looking into the zoom group;
// null when none.
BwrkView* control_at(const BwrkDocWindow& w, int32_t h, int32_t v) {
  for (BwrkView* child : w.children()) {
    if (child == w.editArea || !child->GetBounds()->contains(h, v)) continue;
    if (auto* group = AsScaleSlider(child)) {
      for (BwrkView* part : group->children())
        if (auto* c = dynamic_cast<BwrkControl*>(part);
            c != nullptr && c->visible() && c->GetBounds()->contains(h, v))
          return c;
      continue;
    }
    if (auto* c = dynamic_cast<BwrkControl*>(child); c != nullptr && c->visible()) return c;
  }
  return nullptr;
}

void draw_control(BwrkView* view) {
  if (auto* button = dynamic_cast<BwrkDocButton*>(view)) button->UpdateState();
  if (auto* c = dynamic_cast<BwrkControl*>(view); c != nullptr && c->visible()) c->Draw();
  for (BwrkView* child : view->children()) draw_control(child);
}

}  // namespace doc_window_detail

bool DocWindowControlClick(BwrkDocWindow& w, const bp::EventRecord& event) {
  bp::WindowRef window = w.window();
  if (window == nullptr) return false;
  int32_t h = event.h, v = event.v;
  bp::GlobalToLocal(window, &h, &v);
  BwrkView* control = doc_window_detail::control_at(w, h, v);
  if (control == nullptr) return false;
  // The controls' tracking starts where the press was; a help tag shown
  // over the control goes first.
  DismissDocWindowHelpTag();
  bp::set_last_mouse_location(event.h, event.v);
  // A press on a window behind brings it forward first: the buttons switch
  // the current document's settings, which must be this window's.
  if (w.editArea != nullptr && !IsCurrentEditArea(w.editArea)) {
    bp::SelectWindow(window);
    bw::views::set_current_document(w.editArea->document);
  }
  if (auto* bar = dynamic_cast<BwrkDocScrollBar*>(control)) {
    DocScrollBarClick(*bar, event);
  } else if (auto* button = dynamic_cast<BwrkDocButton*>(control)) {
    DocButtonClick(*button, event);
  } else if (auto* custom = dynamic_cast<BwrkDocCustomControl*>(control)) {
    DocCustomControlEventHandler(DocControlEvent{kControlClickEvent, custom,
                                                 bp::clamp_to_int16(event.v),
                                                 bp::clamp_to_int16(event.h), event.modifiers});
  }
  // The click may have closed the window (the navigator's, a menu's
  // command): only a window still open is drawn again.
  if (FindDocWindow(window) == &w) DrawDocWindowControls(w);
  return true;
}

bool DocWindowControlCursor(BwrkDocWindow& w, const bp::EventRecord& event) {
  if (w.window() == nullptr) return false;
  int32_t h = event.h, v = event.v;
  bp::GlobalToLocal(w.window(), &h, &v);
  auto* custom = dynamic_cast<BwrkDocCustomControl*>(doc_window_detail::control_at(w, h, v));
  if (custom == nullptr) return false;
  DocCustomControlEventHandler(DocControlEvent{kControlSetCursorEvent, custom,
                                               bp::clamp_to_int16(v), bp::clamp_to_int16(h),
                                               event.modifiers});
  return true;
}

void DrawDocWindowControls(BwrkDocWindow& w) {
  if (w.surface() == nullptr) return;
  for (BwrkView* child : w.children())
    if (child != w.editArea) doc_window_detail::draw_control(child);
}

// --- Sizes ---------------------------------------------------------------------

DocWindowSize DocWindowIdealSize(const BwrkDocWindow& w) {
  if (w.editArea == nullptr || w.editArea->document == nullptr) return {};
  const canvas& c = *w.editArea->document;
  DocWindowSize picture{int32_t((int64_t(c.width) * c.view_scale) / kFixedOne) + kBarRoom,
                        int32_t((int64_t(c.height) * c.view_scale) / kFixedOne) + kBarRoom};
  if (w.panelLayout) return {picture.width + kPanelExtraWidth, picture.height + kPanelExtraHeight};
  // The area document windows are placed in: the main display's work area,
  // less the document-window margins (none), inset by 1.
  const auto& displays = bp::Displays();
  if (displays.empty()) return picture;
  const bp::RegionRect& area = displays[size_t(bp::MainDisplayIndex())].work_area;
  const bw::views::DocumentMargins& m = bw::views::kDocumentMargins;
  const int32_t room_w = (area.right - m.right - 1) - (area.left + m.left + 1);
  const int32_t room_h = (area.bottom - m.bottom - 1) - (area.top + m.top + 1);
  if (!legacy_layout()) return {room_w, room_h};
  return {std::min(picture.width, room_w), std::min(picture.height, room_h)};
}

DocWindowSize DocWindowMinimumSize(const BwrkDocWindow& w) {
  if (!legacy_layout()) return DocWindowIdealSize(w);
  return w.panelLayout ? kLegacyPanelMinimum : kLegacyMinimum;
}

// --- Activation, resizing, closing -------------------------------------------

void DocWindowActivated(BwrkDocWindow& w, bool active) {
  SetDocWindowHilite(w, active);
  if (w.editArea == nullptr) return;
  if (active) {
    w.editArea->RestartIdleTimer();
    if (!IsCurrentEditArea(w.editArea)) bw::views::set_current_document(w.editArea->document);
  } else if (Quarn::Brushwerk::Tools::CTool* tool =
                 Quarn::Brushwerk::Tools::get_current_tool_object()) {
    tool->HideFeedback(w.editArea, false);
  }
}

void ResizeDocWindow(BwrkDocWindow& w, int32_t width, int32_t height) {
  bp::WindowRef window = w.window();
  if (window == nullptr) return;
  const DocWindowSize least = DocWindowMinimumSize(w);
  width = std::max(width, least.width);
  height = std::max(height, least.height);
  const int32_t dw = width - width_of(*w.GetBounds());
  const int32_t dh = height - height_of(*w.GetBounds());
  if (dw == 0 && dh == 0) return;
  window->bounds.right = window->bounds.left + width;
  window->bounds.bottom = window->bounds.top + height;
  w.ResizeBy(dw, dh, true, true);
}

void SetDocWindowBounds(BwrkDocWindow& w, const bp::RegionRect& bounds) {
  bp::WindowRef window = w.window();
  if (window == nullptr) return;
  const int32_t dw = (bounds.right - bounds.left) - width_of(*w.GetBounds());
  const int32_t dh = (bounds.bottom - bounds.top) - height_of(*w.GetBounds());
  window->bounds = bounds;
  if (dw != 0 || dh != 0) {
    w.ResizeBy(dw, dh, true, true);
  } else {
    w.MatchSurface();  // a move may show more of the window
    if (w.panels != nullptr) w.panels->PanelsResized();
  }
}

bool CloseDocWindow(BwrkDocWindow& w, bool ask_to_save) {
  if (w.editArea == nullptr || w.editArea->document == nullptr) return false;
  // The window object goes with the document's window (the views drop it
  // when the window closes): nothing of `w` may be used after this call.
  return bw::views::close_document(w.editArea->document, ask_to_save);
}

bool DocWindowActivate(bp::WindowRef window, const bp::EventRecord& event) {
  BwrkDocWindow* w = FindDocWindow(window);
  if (w == nullptr) return false;
  if (w->takes_activation) DocWindowActivated(*w, (event.modifiers & bp::kActiveFlag) != 0);
  return true;
}

bool DocWindowGrow(bp::WindowRef window, const bp::EventRecord& event) {
  BwrkDocWindow* w = FindDocWindow(window);
  if (w == nullptr) return false;
  // The corner follows the pointer, live, from where it was pressed.
  const int32_t start_w = width_of(*w->GetBounds());
  const int32_t start_h = height_of(*w->GetBounds());
  bp::MouseTrack track;
  track.h = event.h;
  track.v = event.v;
  bool more = true;
  while (more) {
    more = bp::track_mouse_location(&track) && !track.released;
    ResizeDocWindow(*w, start_w + (track.h - event.h), start_h + (track.v - event.v));
  }
  return true;
}

bool DocWindowDrag(bp::WindowRef window, const bp::EventRecord& event) {
  BwrkDocWindow* w = FindDocWindow(window);
  if (w == nullptr) return false;
  // The window follows the pointer, live; its title bar stays below the
  // menu bar, where it can be taken again.
  const bp::RegionRect start = window->bounds;
  const int32_t least_top = std::min(start.top, bp::DesktopBounds().top + bp::MenuBarHeight() +
                                                    bp::window_title_bar_height(window));
  bp::MouseTrack track;
  track.h = event.h;
  track.v = event.v;
  bool more = true;
  while (more) {
    more = bp::track_mouse_location(&track) && !track.released;
    const int32_t dh = track.h - event.h;
    const int32_t dv = std::max(track.v - event.v, least_top - start.top);
    window->bounds = {start.left + dh, start.top + dv, start.right + dh, start.bottom + dv};
  }
  // Moved up or left, more of a window larger than the desktop shows.
  w->MatchSurface();
  if (w->panels != nullptr) w->panels->PanelsResized();
  // A colour-managed picture dropped on another display is drawn again for
  // that display.
  if (w->editArea != nullptr) EditAreaCheckDisplay(*w->editArea);
  return true;
}

bool DocWindowClose(bp::WindowRef window) {
  BwrkDocWindow* w = FindDocWindow(window);
  if (w == nullptr) return false;
  CloseDocWindow(*w, true);
  return true;
}

void reset_doc_windows_for_tests() {
  const std::set<BwrkDocWindow*> left = live_windows();
  for (BwrkDocWindow* w : left) delete w;
  doc_window_shows_scroll_bars() = true;
}
