#include "app/windows/mac/BrushCategoryTabsPeer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/menus/PaletteCommands.h"
#include "app/services/CursorManager.h"
#include "app/windows/mac/BottomLeftDrawing.h"
#include "foundation/TextEncoding.h"
#include "platform/os/memory.h"
#include "platform/toolbox/help.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

namespace Quarn::Brushwerk::Framework::Mac {

namespace brush_category_tabs_detail {

namespace bp = bw::platform;
namespace cg = bw::platform::cg;

using bp::kEventWindowCursorChange;

cg::ColorComponents grey(int level) {
  const double g = level / 255.0;
  return {g, g, g, 1.0};
}

void fill_grey(cg::Context& c, int level, double x, double y, double width, double height) {
  const cg::ColorComponents g = grey(level);
  c.SetRGBFillColor(g.red, g.green, g.blue, 1.0);
  c.FillRect(x, y, width, height);
}

void line_grey(cg::Context& c, int level, double x0, double y0, double x1, double y1) {
  const cg::ColorComponents g = grey(level);
  c.SetRGBStrokeColor(g.red, g.green, g.blue, 1.0);
  c.SetLineWidth(1);
  c.StrokeLineSegments({x0, y0, x1, y1});
}

void draw_unselected_tab(cg::Context& c, double x, double y) {
  fill_grey(c, 247, x + 1, y + 2, 34, 36);
  fill_grey(c, 236, x + 2, y + 2, 32, 25);
  line_grey(c, 255, x, y + 0.5, x + 36, y + 0.5);
  c.MoveTo(x, y + 1.5);
  c.LineTo(x, y + 36.5);
  c.AddArc(x + 3, y + 36.5, 3, kDrawingPi, kDrawingPi / 2, true);
  c.LineTo(x + 34, y + 39.5);
  c.AddArc(x + 33, y + 36.5, 3, kDrawingPi / 2, 0, true);
  c.LineTo(x + 36, y + 1.5);
  c.LineTo(x, y + 1.5);
  c.StrokePath(grey(195), 1);
}

void draw_selected_tab(cg::Context& c, double x, double y) {
  fill_grey(c, 255, x + 1, y + 2, 34, 38);
  fill_grey(c, 248, x + 2, y - 1, 32, 28);
  fill_grey(c, 248, x - 2, y - 1, 40, 3);
  c.AddArc(x - 3, y + 4.5, 3, 3 * kDrawingPi / 2, 0);
  c.LineTo(x, y + 38.5);
  c.AddArc(x + 3, y + 38.5, 3, kDrawingPi, kDrawingPi / 2, true);
  c.LineTo(x + 33, y + 41.5);
  c.AddArc(x + 33, y + 38.5, 3, kDrawingPi / 2, 0, true);
  c.LineTo(x + 36, y + 4.5);
  c.AddArc(x + 39, y + 4.5, 3, kDrawingPi, 3 * kDrawingPi / 2);
  c.StrokePath(grey(195), 1);
}

// The selector's icon of item i: a rectangle {top, left, bottom, right} of
// 16-bit values, then 32-bit pixels whose top byte is not used, drawn
// opaque at (x + 2, y + 4) of the strip's space.
void draw_tab_icon(cg::Context& c, Commands::CDropDownListControl* selector, int32_t i, double x,
                   double y) {
  bp::Handle data = selector != nullptr ? selector->GetItemData(i) : nullptr;
  if (data == nullptr || *data == nullptr) return;
  const int32_t size = bp::GetHandleSize(data);
  if (size < 8) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(*data);
  int16_t rect[4];
  std::memcpy(rect, bytes, sizeof rect);
  const int32_t width = rect[3] - rect[1], height = rect[2] - rect[0];
  if (width <= 0 || height <= 0 || int64_t(width) * height * 4 > size - 8) return;
  std::vector<uint8_t> argb(size_t(width) * size_t(height) * 4);
  for (size_t p = 0; p < size_t(width) * size_t(height); ++p) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, bytes + 8 + p * 4, 4);
    argb[p * 4] = 255;
    argb[p * 4 + 1] = uint8_t(pixel >> 16);
    argb[p * 4 + 2] = uint8_t(pixel >> 8);
    argb[p * 4 + 3] = uint8_t(pixel);
  }
  // Images are drawn upright in the image's own space: the icon's top is
  // the strip's y + 4 + height.
  c.SaveState();
  UnflipForImage(c);
  c.DrawPremultipliedArgbBytes(argb.data(), width, height, x + 2, c.Height() - (y + 4 + height),
                               width, height);
  c.RestoreState();
}

}  // namespace brush_category_tabs_detail

using namespace brush_category_tabs_detail;

Tabs::~Tabs() {
  RemoveHandlers();
  if (control_ != nullptr) bp::DisposeControl(control_);
}

Commands::CDropDownListControl* Tabs::Selector() const {
  return Commands::library_selector(Commands::LibraryKind::kBrushCategory);
}

WindowRef Tabs::GetWindow() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

void Tabs::Create() {
  if (Commands::CDropDownListControl* selector = Selector()) {
    tabCount_ = selector->GetItemCount();
    selectedIndex_ = selector->SelectedIndex();
  }
  const Rect b = GetBounds();
  const QDRect bounds = Framework::RectToQDRect(b);
  WindowRef window = GetWindow();
  if (window != nullptr && bp::CreateUserPaneControl(window, &bounds, 2, &control_) == bp::kNoErr &&
      control_ != nullptr) {
    const EventTypeSpec types[] = {{bp::kEventClassMouse, bp::kEventMouseMoved},
                                   {bp::kEventClassWindow, kEventWindowCursorChange}};
    InstallWindowHandler(2, types);
    const EventTypeSpec click{bp::kEventClassControl, bp::kEventControlClick};
    InstallControlHandler(1, &click);
    InstallDrawHandler();
    bp::SetControlReference(control_, reinterpret_cast<uintptr_t>(this));
  } else {
    control_ = nullptr;
  }
  Object::Create();
}

void Tabs::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Object::SetBounds(x, y, width, height);
  if (control_ == nullptr) return;
  const Rect b = GetBounds();
  bp::SizeControl(control_, int16_t(b.width), int16_t(b.height));
  bp::MoveControl(control_, int16_t(b.x), int16_t(b.y));
}

Point Tabs::GetClientOrigin() {
  const Rect b = GetBounds();
  return {b.x, b.y};
}

void Tabs::Relayout() {
  Framework::Tabs::Relayout();
  const Rect b = GetBounds();
  SetBounds(b.x, b.y, b.width, b.height);
}

QDRect Tabs::PaneBounds() const {
  QDRect b{0, 0, 0, 0};
  if (control_ != nullptr) bp::GetControlBounds(control_, &b);
  return b;
}

int32_t Tabs::DrawTabs(cg::Context& c) {
  if (control_ == nullptr || !c.IsValid()) return 0;
  const QDRect B = PaneBounds();
  const double P = c.Height();
  const double bx = B.left, by = B.top, bw = B.right - B.left, bh = B.bottom - B.top;
  const double x0 = bx, X = bx + bw;
  const double yBottom = P - by - bh, yTop = yBottom + bh;
  const double yRow = yTop - kRowHeight, y1 = yRow - 1;
  c.SaveState();
  FlipToBottomLeft(c);
  fill_grey(c, 241, x0, yRow, bw, kRowHeight);
  const cg::ColorComponents highlight = grey(252);
  c.SetRGBStrokeColor(highlight.red, highlight.green, highlight.blue, 1.0);
  c.StrokeRect(x0 + 2, yBottom + 2, bw - 4, (y1 - yBottom) - 4, 1);
  c.MoveTo(x0 + 0.5, y1 - 2.5);
  c.AddArc(x0 + 3.5, yBottom + 3.5, 3, kDrawingPi, 3 * kDrawingPi / 2);
  c.AddArc(X - 3.5, yBottom + 3.5, 3, 3 * kDrawingPi / 2, 0);
  c.LineTo(X - 0.5, y1 - 2.5);
  c.AddArc(X - 3.5, y1 - 1.5, 3, 0, kDrawingPi / 2);
  c.LineTo(x0 + 3.5, y1 + 1.5);
  c.AddArc(x0 + 3.5, y1 - 1.5, 3, kDrawingPi / 2, kDrawingPi);
  c.StrokePath(grey(195), 1);
  line_grey(c, 255, x0 + 3, y1, X - 3, y1);

  Commands::CDropDownListControl* selector = Selector();
  const double ty = int32_t(y1);
  double tx = int32_t(x0 + kFirstTabOffset);
  int32_t drawn = 0;
  for (int32_t i = 0; i < tabCount_; ++i) {
    if (i != selectedIndex_) {
      draw_unselected_tab(c, tx, ty);
      draw_tab_icon(c, selector, i, tx, ty);
      ++drawn;
    }
    tx += kTabWidth;
    if (tx + kTabWidth > X) break;
  }
  const double sx = int32_t(x0 + kFirstTabOffset + kTabWidth * selectedIndex_);
  draw_selected_tab(c, sx, ty);
  draw_tab_icon(c, selector, selectedIndex_, sx, int32_t(y1 + 1));
  c.RestoreState();
  return drawn;
}

int16_t Tabs::HitTest(int16_t v, int16_t h) {
  if (control_ == nullptr) return kPartTaken;
  if (v > GetBounds().y + kRowHeight) return kPartNone;
  SelectTabAt(h);
  return kPartTaken;
}

void Tabs::SelectTabAt(int16_t h) {
  const QDRect B = PaneBounds();
  const int32_t i = (h - kFirstTabOffset - B.left) / kTabWidth;  // toward zero
  if (i < 0 || i >= tabCount_ || i == selectedIndex_) return;
  selectedIndex_ = i;
  if (Commands::CDropDownListControl* selector = Selector()) {
    selector->SelectByName(selector->GetItemName(i));
    if (std::unique_ptr<Commands::CCommand> command = selector->MakeItemCommand(i))
      command->Execute();
  }
  if (WindowRef window = GetWindow()) {
    const Rect b = GetBounds();
    const int32_t left = window->bounds.left + b.x, top = window->bounds.top + b.y;
    bp::InvalWindowRegion(window,
                          bp::Region(bp::RegionRect{left, top, left + b.width, top + b.height}));
  }
}

void Tabs::PointerMoved(int16_t v, int16_t h) {
  if (control_ == nullptr) return;
  const QDRect B = PaneBounds();
  const int32_t offset = h - kFirstTabOffset - B.left;
  const int32_t i = offset / kTabWidth;
  Commands::CDropDownListControl* selector = Selector();
  if (offset >= 0 && i < tabCount_ && v - B.top < kRowHeight && selector != nullptr) {
    WindowRef window = GetWindow();
    const int32_t ox = window != nullptr ? window->bounds.left : 0;
    const int32_t oy = window != nullptr ? window->bounds.top : 0;
    bp::HMHelpContentRec tag;
    // The tab's own place: its pane's left edge counts as it does for the
    // index under the pointer.
    const int32_t left = B.left + kFirstTabOffset + kTabWidth * i + ox;
    const int32_t top = B.top + oy;
    tag.absHotRect =
        QDRect{int16_t(top), int16_t(left), int16_t(top + 39), int16_t(left + kTabWidth)};
    tag.content[0] = {bp::kHMCFStringContent, SystemStringToWString(selector->GetItemLabel(i))};
    bp::HMSetControlHelpContent(control_, &tag);
    tagShown_ = true;
  } else if (tagShown_) {
    bp::HMHelpContentRec none;
    bp::HMSetControlHelpContent(control_, &none);
    tagShown_ = false;
  }
}

OSStatus Tabs::HandleControlEvent(EventHandlerCallRef, EventRef event) {
  if (bp::GetEventClass(event) != bp::kEventClassControl ||
      bp::GetEventKind(event) != bp::kEventControlClick)
    return bp::kEventNotHandledErr;
  QDPoint where{0, 0};
  if (bp::GetEventParameter(event, bp::kEventParamWindowMouseLocation, bp::typeQDPoint, &where) !=
      bp::kNoErr)
    return bp::kEventNotHandledErr;
  return HitTest(where.v, where.h) == kPartTaken ? bp::kNoErr : bp::kEventNotHandledErr;
}

OSStatus Tabs::Draw(CGContextRef context) {
  if (context == nullptr) return bp::kEventNotHandledErr;
  DrawTabs(*context);
  return bp::kNoErr;
}

OSStatus Tabs::HandleWindowEvent(EventHandlerCallRef, EventRef event) {
  if (control_ == nullptr || !bp::IsControlVisible(control_)) return bp::kEventNotHandledErr;
  const uint32_t kind = bp::GetEventKind(event);
  if (bp::GetEventClass(event) == bp::kEventClassMouse && kind == bp::kEventMouseMoved) {
    QDPoint where{0, 0};
    if (bp::GetEventParameter(event, bp::kEventParamWindowMouseLocation, bp::typeQDPoint, &where) ==
        bp::kNoErr)
      PointerMoved(where.v, where.h);
  } else if (bp::GetEventClass(event) == bp::kEventClassWindow &&
             kind == kEventWindowCursorChange) {
    SetCursorById(-1, false, nullptr);
  }
  return bp::kEventNotHandledErr;
}

}  // namespace Quarn::Brushwerk::Framework::Mac
