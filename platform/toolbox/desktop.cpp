#include "platform/toolbox/desktop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/os/text.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/drag.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/help.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/overlay.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"
#include "platform/toolbox/window_content.h"

namespace bw::platform {
namespace {

// Rows closer than this are sent as one rectangle: fewer requests cost less
// than the unchanged rows between them.
constexpr int32_t kMergeGapRows = 4;

struct Painter {
  Surface* frame;
  int32_t origin_h, origin_v;

  void fill(RegionRect r, uint32_t rgb) const {
    r.left = std::max(r.left - origin_h, 0);
    r.top = std::max(r.top - origin_v, 0);
    r.right = std::min(r.right - origin_h, frame->width());
    r.bottom = std::min(r.bottom - origin_v, frame->height());
    for (int32_t y = r.top; y < r.bottom; ++y)
      std::fill_n(frame->pixels() + size_t(y) * size_t(frame->width()) + size_t(r.left),
                  std::max(0, r.right - r.left), rgb);
  }
  // Premultiplied words (rows `row_bytes` apart) over the frame, their
  // corner at the global point (left, top).
  void over(const uint32_t* pixels, int32_t row_bytes, int32_t width, int32_t height, int32_t left,
            int32_t top) const {
    for (int32_t y = 0; y < height; ++y) {
      const auto* src = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                          size_t(y) * size_t(row_bytes));
      const int32_t fy = top - origin_v + y;
      if (fy < 0 || fy >= frame->height()) continue;
      uint32_t* dst = frame->pixels() + size_t(fy) * size_t(frame->width());
      for (int32_t x = 0; x < width; ++x) {
        const int32_t fx = left - origin_h + x;
        if (fx < 0 || fx >= frame->width()) continue;
        const uint32_t sp = src[x];
        const uint32_t sa = sp >> 24;
        if (sa == 0) continue;
        const uint32_t dp = dst[fx];
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          const uint32_t sc = (sp >> shift) & 0xFF, dc = (dp >> shift) & 0xFF;
          out |= std::min<uint32_t>(255, sc + (dc * (255 - sa) + 127) / 255) << shift;
        }
        dst[fx] = out;
      }
    }
  }
  void outline(const RegionRect& r, uint32_t rgb) const {
    fill({r.left, r.top, r.right, r.top + 1}, rgb);
    fill({r.left, r.bottom - 1, r.right, r.bottom}, rgb);
    fill({r.left, r.top, r.left + 1, r.bottom}, rgb);
    fill({r.right - 1, r.top, r.right, r.bottom}, rgb);
  }
};

// An overlay's premultiplied words over what the frame holds, at the
// window's alpha; nothing of it where it is transparent.
void draw_overlay(const Painter& p, WindowRef w) {
  const Surface* s = w->surface;
  const RegionRect& b = w->bounds;
  if (s == nullptr || w->alpha <= 0.0f) return;
  const auto alpha = uint32_t(std::lround(double(std::min(w->alpha, 1.0f)) * 255.0));
  const int32_t width = std::min(s->width(), b.right - b.left);
  const int32_t height = std::min(s->height(), b.bottom - b.top);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t fy = b.top - p.origin_v + y;
    if (fy < 0 || fy >= p.frame->height()) continue;
    const uint32_t* src = s->pixels() + size_t(y) * size_t(s->width());
    uint32_t* dst = p.frame->pixels() + size_t(fy) * size_t(p.frame->width());
    for (int32_t x = 0; x < width; ++x) {
      const int32_t fx = b.left - p.origin_h + x;
      if (fx < 0 || fx >= p.frame->width()) continue;
      const uint32_t sp = src[x];
      const uint32_t sa = (sp >> 24) * alpha / 255;
      if (sa == 0) continue;
      const uint32_t dp = dst[fx];
      uint32_t out = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t sc = ((sp >> shift) & 0xFF) * alpha / 255;
        const uint32_t dc = (dp >> shift) & 0xFF;
        out |= std::min<uint32_t>(255, sc + dc * (255 - sa) / 255) << shift;
      }
      dst[fx] = out;
    }
  }
}

// A width x height picture of unpremultiplied words (`at`) over the frame
// at their own opacity, its corner at (left, top); what lies outside the
// frame is left out.
template <typename PixelAt>
void blend_over_frame(const Painter& p, int32_t left, int32_t top, int32_t width, int32_t height,
                      PixelAt at) {
  for (int32_t y = 0; y < height; ++y) {
    const int32_t fy = top + y;
    if (fy < 0 || fy >= p.frame->height()) continue;
    uint32_t* dst = p.frame->pixels() + size_t(fy) * size_t(p.frame->width());
    for (int32_t x = 0; x < width; ++x) {
      const int32_t fx = left + x;
      if (fx < 0 || fx >= p.frame->width()) continue;
      const uint32_t sp = at(x, y);
      const uint32_t sa = sp >> 24;
      if (sa == 0) continue;
      const uint32_t dp = dst[fx];
      uint32_t out = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t sc = (sp >> shift) & 0xFF, dc = (dp >> shift) & 0xFF;
        out |= ((sc * sa + dc * (255 - sa) + 127) / 255) << shift;
      }
      dst[fx] = out;
    }
  }
}

// The image of the drag TrackDrag runs, its unpremultiplied words over
// the frame at their own opacity, its corner at the mouse plus its offset.
void draw_drag_image(const Painter& p, const Drag& drag) {
  const cg::ArgbImage& image = drag.image;
  const auto left = int32_t(std::lround(double(drag.h) + drag.image_dx)) - p.origin_h;
  const auto top = int32_t(std::lround(double(drag.v) + drag.image_dy)) - p.origin_v;
  blend_over_frame(p, left, top, image.width, image.height,
                   [&image](int32_t x, int32_t y) { return image.At(x, y); });
}

// An item's mark in the mark column of a menu row at `top`: the check
// mark drawn as a tick, any other mark character as text.
void draw_item_mark(cg::Context* box, const MenuItem& item, int16_t text_size, double top,
                    const cg::ColorComponents& colour) {
  if (item.mark == kCheckMark) {
    box->MoveTo(7, top + 9);
    box->LineTo(10, top + 12.5);
    box->LineTo(15, top + 5);
    box->StrokePath(colour, 1.6);
  } else if (item.mark != 0) {
    const char mark = char(item.mark);
    const PlatformString text = SystemToUnicodeLenient(&mark, 1);
    if (text.length() > 0)
      draw_theme_text_line(box, std::wstring(1, wchar_t(text.char32At(0))), text_size, 7, top + 2,
                           colour);
  }
}

// The tracking pop-up: a white framed box of its items, marks in their
// column (the current choice of a pop-up control is its checked item), the
// one under the pointer in the selection colour, disabled ones in grey,
// separators as a line.
void draw_pop_up(const Painter& p, const TrackedPopUp& popup) {
  if (popup.width < 1 || popup.height < 1) return;
  const int32_t box_w = popup.width + 2, box_h = popup.height + 2;
  cg::Context box(box_w, box_h);
  if (!box.IsValid()) return;
  box.SetRGBFillColor(1, 1, 1, 1);
  box.FillRect(0, 0, box_w, box_h);
  double next = 1.0;
  for (uint16_t i = 1; i <= CountMenuItems(popup.menu); ++i) {
    const double top = next;
    if (IsMenuItemSeparator(popup.menu, i)) {
      box.SetRGBFillColor(0.8, 0.8, 0.8, 1);
      box.FillRect(1, top + 0.5 * kMenuSeparatorHeight, popup.width, 1);
      next += kMenuSeparatorHeight;
      continue;
    }
    next += kPopUpItemHeight;
    const bool hilited = i == popup.hilited;
    if (hilited) {
      box.SetRGBFillColor(double((kPopUpHiliteColour >> 16) & 0xFF) / 255.0,
                          double((kPopUpHiliteColour >> 8) & 0xFF) / 255.0,
                          double(kPopUpHiliteColour & 0xFF) / 255.0, 1);
      box.FillRect(1, top, popup.width, kPopUpItemHeight);
    }
    const double ink = hilited ? 1.0 : (IsMenuItemEnabled(popup.menu, i) ? 0.0 : 0.55);
    const cg::ColorComponents colour{ink, ink, ink, 1};
    draw_item_mark(&box, *GetMenuItem(popup.menu, i), 0, top, colour);
    draw_theme_text_line(&box, GetMenuItemTextWide(popup.menu, i), 0, 1 + kMenuMarkColumn, top + 2,
                         colour);
  }
  const int32_t x0 = popup.left - 1 - p.origin_h, y0 = popup.top - 1 - p.origin_v;
  for (int32_t y = std::max(0, -y0); y < box_h && y0 + y < p.frame->height(); ++y)
    for (int32_t x = std::max(0, -x0); x < box_w && x0 + x < p.frame->width(); ++x)
      p.frame->pixels()[size_t(y0 + y) * size_t(p.frame->width()) + size_t(x0 + x)] =
          box.PixelAt(x, y) & 0xFFFFFF;
  p.outline({popup.left - 1, popup.top - 1, popup.left - 1 + box_w, popup.top - 1 + box_h},
            kFrameBorderColour);
}

// Titles are UTF-8; a byte that does not start a whole sequence stands
// for itself.
std::wstring title_text(const std::string& utf8) {
  std::wstring out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = uint8_t(utf8[i]);
    const size_t extra = lead >= 0xF0 && lead < 0xF5   ? 3
                         : lead >= 0xE0 && lead < 0xF0 ? 2
                         : lead >= 0xC2 && lead < 0xE0 ? 1
                                                       : 0;
    uint32_t code = lead & (0x7Fu >> extra);
    bool whole = extra > 0;
    for (size_t k = 1; whole && k <= extra; ++k) {
      if (i + k >= utf8.size() || (uint8_t(utf8[i + k]) & 0xC0) != 0x80) {
        whole = false;
        break;
      }
      code = code << 6 | (uint8_t(utf8[i + k]) & 0x3F);
    }
    if (whole) {
      out.push_back(wchar_t(code));
      i += extra + 1;
    } else {
      out.push_back(wchar_t(lead));
      ++i;
    }
  }
  return out;
}

// A title as drawn: its bar's premultiplied pixels, kept between frames so
// that an unchanged title costs no text drawing.
struct DrawnTitle {
  std::string title;
  int32_t width = 0, height = 0;
  bool front = false;
  std::vector<uint32_t> pixels;
};

std::map<WindowRef, DrawnTitle>& drawn_titles() {
  static std::map<WindowRef, DrawnTitle> titles;
  return titles;
}

// What the close box takes at either end of a title bar.
constexpr int32_t title_bar_inset() {
  return 2 * kCloseBoxInset + kCloseBoxSize;
}

// The title centred in the bar, cut to the room right of the close box.
const DrawnTitle* title_pixels(WindowRef w, int32_t title, bool front) {
  const RegionRect& b = w->bounds;
  const int32_t bar_w = b.right - b.left, bar_h = title - 1;
  auto& titles = drawn_titles();
  if (const auto it = titles.find(w); it != titles.end() && it->second.title == w->title &&
                                      it->second.width == bar_w && it->second.height == bar_h &&
                                      it->second.front == front)
    return &it->second;
  // Titles of windows long gone go now and then.
  if (titles.size() > 64) titles.clear();
  DrawnTitle& drawn = titles[w];
  drawn = DrawnTitle{w->title, bar_w, bar_h, front, {}};
  const int16_t size = title >= kTitleBarHeight ? kTitleTextSize : kFloatingTitleTextSize;
  const int32_t inset = title_bar_inset();
  const int32_t room = bar_w - 2 * inset;
  if (w->title.empty() || room <= 0 || bar_h <= 0) return &drawn;
  const std::wstring text = TruncateThemeText(title_text(w->title), size, room);
  int32_t tw = 0, th = 0;
  if (GetThemeTextDimensions(text, size, &tw, &th) != kNoErr) return &drawn;
  cg::Context bar(bar_w, bar_h);
  if (!bar.IsValid()) return &drawn;
  const double ink = front ? 0.0 : 0.35;
  draw_theme_text_line(&bar, text, size, std::max(double(inset), double(bar_w - tw) / 2.0),
                       std::floor(double(bar_h - th) / 2.0), cg::ColorComponents{ink, ink, ink, 1});
  int32_t row_bytes = 0;
  const uint32_t* px = bar.Pixels(&row_bytes);
  if (px == nullptr) return &drawn;
  drawn.pixels.resize(size_t(bar_w) * size_t(bar_h));
  for (int32_t y = 0; y < bar_h; ++y)
    std::memcpy(drawn.pixels.data() + size_t(y) * size_t(bar_w),
                reinterpret_cast<const uint8_t*>(px) + size_t(y) * size_t(row_bytes),
                size_t(bar_w) * 4);
  return &drawn;
}

// The menu bar's titles left to right, the highlighted one on the selection
// colour; kept as drawn until a title, its state, the highlight or the bar
// changes.
struct DrawnMenuBar {
  std::vector<std::string> titles;
  int16_t hilited = 0;
  int32_t width = 0, height = 0;
  std::vector<bool> enabled;
  std::vector<uint32_t> pixels;
};

std::vector<bool> bar_menus_enabled(const std::vector<MenuRef>& menus) {
  std::vector<bool> out;
  out.reserve(menus.size());
  for (MenuRef m : menus) out.push_back(m->enabled);
  return out;
}

DrawnMenuBar& drawn_menu_bar() {
  static DrawnMenuBar bar;
  return bar;
}

void draw_menu_titles(const Painter& p, const RegionRect& main, int32_t bar_h) {
  const std::vector<MenuRef> menus = MenuBarMenus();
  std::vector<std::string> titles;
  titles.reserve(menus.size());
  for (MenuRef m : menus) titles.push_back(m->title);
  const int32_t bar_w = main.right - main.left;
  DrawnMenuBar& drawn = drawn_menu_bar();
  if (drawn.titles != titles || drawn.hilited != hilited_menu() || drawn.width != bar_w ||
      drawn.height != bar_h || drawn.enabled != bar_menus_enabled(menus)) {
    drawn = DrawnMenuBar{titles, hilited_menu(), bar_w, bar_h, bar_menus_enabled(menus), {}};
    cg::Context bar(std::max(bar_w, 1), std::max(bar_h, 1));
    bool any = false;
    // The spans the menu bar's tracking hit-tests, so a press finds the
    // title it is drawn over.
    for (const MenuTitleSpan& span : menu_bar_title_spans()) {
      if (!bar.IsValid()) break;
      const MenuRef m = span.menu;
      const std::wstring text = menu_title_display_text(m->title);
      const double left = double(span.text_left - main.left);
      const bool lit = m->id != 0 && m->id == drawn.hilited;
      if (lit) {
        bar.SetRGBFillColor(double((kPopUpHiliteColour >> 16) & 0xFF) / 255.0,
                            double((kPopUpHiliteColour >> 8) & 0xFF) / 255.0,
                            double(kPopUpHiliteColour & 0xFF) / 255.0, 1);
        bar.FillRect(double(span.left - main.left), 0, span.right - span.left, bar_h);
      }
      const double ink = lit ? 1.0 : (m->enabled ? 0.0 : 0.55);
      draw_theme_text_line(&bar, text, kMenuTitleTextSize, left,
                           std::floor(double(bar_h - span.text_height) / 2.0),
                           cg::ColorComponents{ink, ink, ink, 1});
      any = true;
    }
    int32_t row_bytes = 0;
    const uint32_t* px = any ? bar.Pixels(&row_bytes) : nullptr;
    if (px != nullptr) {
      drawn.pixels.resize(size_t(bar_w) * size_t(bar_h));
      for (int32_t y = 0; y < bar_h; ++y)
        std::memcpy(drawn.pixels.data() + size_t(y) * size_t(bar_w),
                    reinterpret_cast<const uint8_t*>(px) + size_t(y) * size_t(row_bytes),
                    size_t(bar_w) * 4);
    }
  }
  if (!drawn.pixels.empty())
    p.over(drawn.pixels.data(), drawn.width * 4, drawn.width, drawn.height, main.left, main.top);
}

cg::ColorComponents pulled_menu_colour(uint32_t rgb) {
  return cg::ColorComponents{double((rgb >> 16) & 0xFF) / 255.0, double((rgb >> 8) & 0xFF) / 255.0,
                             double(rgb & 0xFF) / 255.0, 1.0};
}

// A menu pulled down from the bar: a white framed box of its items, marks
// in their column, key equivalents flush right, a submenu's arrow at the
// edge; the item under the pointer in the selection colour, disabled ones
// (all of a disabled menu) in grey, separators as a line.
void draw_pulled_down_menu(const Painter& p, const PulledDownMenu& menu) {
  if (menu.width < 1 || menu.height < 1) return;
  const int32_t box_w = menu.width + 2, box_h = menu.height + 2;
  cg::Context box(box_w, box_h);
  if (!box.IsValid()) return;
  box.SetRGBFillColor(1, 1, 1, 1);
  box.FillRect(0, 0, box_w, box_h);
  double top = 1.0;
  for (uint16_t i = 1; i <= CountMenuItems(menu.menu); ++i) {
    if (IsMenuItemSeparator(menu.menu, i)) {
      box.SetRGBFillColor(0.8, 0.8, 0.8, 1);
      box.FillRect(1, top + 0.5 * kMenuSeparatorHeight, menu.width, 1);
      top += kMenuSeparatorHeight;
      continue;
    }
    const bool hilited = i == menu.hilited;
    if (hilited) {
      const cg::ColorComponents lit = pulled_menu_colour(kPopUpHiliteColour);
      box.SetRGBFillColor(lit.red, lit.green, lit.blue, 1);
      box.FillRect(1, top, menu.width, kMenuItemHeight);
    }
    const bool enabled = menu.menu->enabled && IsMenuItemEnabled(menu.menu, i);
    const double ink = hilited ? 1.0 : (enabled ? 0.0 : 0.55);
    const cg::ColorComponents colour{ink, ink, ink, 1};
    draw_item_mark(&box, *GetMenuItem(menu.menu, i), kMenuItemTextSize, top, colour);
    draw_theme_text_line(&box, GetMenuItemTextWide(menu.menu, i), kMenuItemTextSize,
                         1 + kMenuMarkColumn, top + 2, colour);
    const bool has_sub = GetMenuItemHierarchicalID(menu.menu, i) != 0;
    const double right = 1.0 + menu.width - kPopUpTextPadding;
    const std::wstring key = menu_key_equivalent_text(menu.menu, i);
    int32_t kw = 0, kh = 0;
    if (!key.empty() && GetThemeTextDimensions(key, kMenuItemTextSize, &kw, &kh) == kNoErr)
      draw_theme_text_line(&box, key, kMenuItemTextSize,
                           right - kw - (has_sub ? kMenuArrowColumn : 0), top + 2, colour);
    if (has_sub) {
      box.MoveTo(right - 6, top + 5);
      box.LineTo(right - 6, top + 13);
      box.LineTo(right, top + 9);
      box.ClosePath();
      box.FillPath(colour);
    }
    top += kMenuItemHeight;
  }
  const int32_t x0 = menu.left - 1 - p.origin_h, y0 = menu.top - 1 - p.origin_v;
  for (int32_t y = std::max(0, -y0); y < box_h && y0 + y < p.frame->height(); ++y)
    for (int32_t x = std::max(0, -x0); x < box_w && x0 + x < p.frame->width(); ++x)
      p.frame->pixels()[size_t(y0 + y) * size_t(p.frame->width()) + size_t(x0 + x)] =
          box.PixelAt(x, y) & 0xFFFFFF;
  p.outline({menu.left - 1, menu.top - 1, menu.left - 1 + box_w, menu.top - 1 + box_h},
            kFrameBorderColour);
}

void draw_title(const Painter& p, WindowRef w, int32_t title, bool front) {
  const DrawnTitle* drawn = title_pixels(w, title, front);
  if (drawn == nullptr || drawn->pixels.empty()) return;
  p.over(drawn->pixels.data(), drawn->width * 4, drawn->width, drawn->height, w->bounds.left,
         w->bounds.top - title);
}

// The window's outline (overlay.h) inverted over its content, each pixel
// once even where the path crosses itself or a corner joins two edges, so
// the outline shows on light and dark pictures alike.
void draw_window_outline(const Painter& p, WindowRef w) {
  const WindowOutlineOverlay::Held* held = DesktopOutlineOverlay().Find(w);
  if (held == nullptr) return;
  const RegionRect& b = w->bounds;
  const int32_t left = std::max(held->clip.left, 0), top = std::max(held->clip.top, 0);
  const int32_t right = std::min(held->clip.right, b.right - b.left);
  const int32_t bottom = std::min(held->clip.bottom, b.bottom - b.top);
  if (right <= left || bottom <= top) return;
  const int32_t width = right - left;
  std::vector<uint8_t> done(size_t(width) * size_t(bottom - top), 0);
  auto invert = [&](int32_t x, int32_t y) {
    if (x < left || x >= right || y < top || y >= bottom) return;
    uint8_t& seen = done[size_t(y - top) * size_t(width) + size_t(x - left)];
    if (seen != 0) return;
    seen = 1;
    const int32_t fx = b.left - p.origin_h + x, fy = b.top - p.origin_v + y;
    if (fx < 0 || fy < 0 || fx >= p.frame->width() || fy >= p.frame->height()) return;
    p.frame->pixels()[size_t(fy) * size_t(p.frame->width()) + size_t(fx)] ^= 0x00FFFFFFu;
  };
  const OverlayOutline& o = held->outline;
  if (o.kind == OverlayOutline::Kind::kFrame) {
    const OverlayRect& f = o.frame;
    if (f.right <= f.left || f.bottom <= f.top) return;
    for_each_line_pixel(f.left, f.top, f.right - 1, f.top, invert);
    for_each_line_pixel(f.left, f.bottom - 1, f.right - 1, f.bottom - 1, invert);
    for_each_line_pixel(f.left, f.top, f.left, f.bottom - 1, invert);
    for_each_line_pixel(f.right - 1, f.top, f.right - 1, f.bottom - 1, invert);
    return;
  }
  const size_t n = o.points.size();
  if (n == 1) invert(o.points[0].x, o.points[0].y);
  for (size_t i = 0; i + 1 < n; ++i)
    for_each_line_pixel(o.points[i].x, o.points[i].y, o.points[i + 1].x, o.points[i + 1].y, invert);
  if (o.kind == OverlayOutline::Kind::kPolygon && n > 2)
    for_each_line_pixel(o.points[n - 1].x, o.points[n - 1].y, o.points[0].x, o.points[0].y, invert);
}

void draw_window(const Painter& p, WindowRef w, bool front) {
  if (w->window_class == kOverlayWindowClass) {
    draw_overlay(p, w);
    return;
  }
  const RegionRect& b = w->bounds;
  const int32_t title = window_title_bar_height(w);
  if (title > 0) {
    p.outline({b.left - 1, b.top - title - 1, b.right + 1, b.bottom + 1}, kFrameBorderColour);
    p.fill({b.left, b.top - title, b.right, b.top - 1},
           front ? kFrontTitleBarColour : kTitleBarColour);
    p.fill({b.left, b.top - 1, b.right, b.top}, kFrameBorderColour);
    if (w->has_close_box) {
      const RegionRect box = window_close_box_bounds(w);
      p.fill(box, kCloseBoxColour);
      // Unsaved changes: a dark dot in the middle of the box.
      if (w->modified) {
        const int32_t q = kCloseBoxSize / 4;
        p.fill({box.left + q, box.top + q, box.right - q, box.bottom - q}, kModifiedDotColour);
      }
    }
    draw_title(p, w, title, front);
  }
  const Surface* s = w->surface != nullptr ? w->surface : toolbox_window_content(w);
  if (s == nullptr) {
    p.fill(b, 0xFFFFFF);
    return;
  }
  if (s->width() < b.right - b.left || s->height() < b.bottom - b.top) p.fill(b, 0xFFFFFF);
  const int32_t width = std::min(s->width(), b.right - b.left);
  const int32_t height = std::min(s->height(), b.bottom - b.top);
  if (width <= 0 || height <= 0) return;
  p.frame->Blit(s->pixels(), s->row_bytes(), b.left - p.origin_h, b.top - p.origin_v, width,
                height);
  draw_window_outline(p, w);
  // A palette that resizes shows where: three ridges in its grow box (a
  // document window draws its own corner).
  const bool panel =
      w->window_class == kFloatingWindowClass || w->window_class == kUtilityWindowClass;
  if (panel && title > 0 && (w->attributes & kWindowResizableAttribute) != 0)
    for (int32_t ridge = 0; ridge < 3; ++ridge)
      for (int32_t i = 0; i <= 4 * ridge + 3; ++i) {
        const int32_t h = b.right - 3 - i, v = b.bottom - 3 - (4 * ridge + 3) + i;
        p.fill({h, v, h + 1, v + 1}, kGrowBoxRidgeColour);
      }
}

// The showing tag as a framed box under its control's left edge, above
// the control where the box would leave the control's display, and kept on
// that display sideways. A text wider than the display is cut with an
// ellipsis.
void draw_help_tag(const Painter& p, const ShownHelpTag& tag) {
  WindowRef window = GetControlOwner(tag.control);
  if (window == nullptr) return;
  int32_t left = tag.control->bounds.left, top = tag.control->bounds.top;
  int32_t right = tag.control->bounds.right, bottom = tag.control->bounds.bottom;
  LocalToGlobal(window, &left, &top);
  LocalToGlobal(window, &right, &bottom);
  RegionRect screen = DesktopBounds();
  for (const DisplayInfo& display : Displays()) {
    const RegionRect& d = display.bounds;
    if (tag.h >= d.left && tag.h < d.right && tag.v >= d.top && tag.v < d.bottom) screen = d;
  }
  const int32_t room = screen.right - screen.left - 2 * kHelpTagPaddingH - 2;
  const std::wstring text = TruncateThemeText(tag.text, kHelpTagTextSize, room);
  int32_t width = 0, height = 0;
  if (GetThemeTextDimensions(text, kHelpTagTextSize, &width, &height) != kNoErr) return;
  const int32_t box_w = width + 2 * kHelpTagPaddingH + 2;
  const int32_t box_h = height + 2 * kHelpTagPaddingV + 2;
  int32_t box_top = bottom + kHelpTagGap;
  if (box_top + box_h > screen.bottom) box_top = top - kHelpTagGap - box_h;
  const int32_t box_left = std::max(screen.left, std::min(left, screen.right - box_w));
  cg::Context box(box_w, box_h);
  if (!box.IsValid()) return;
  const auto colour = [](uint32_t rgb) {
    return cg::ColorComponents{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                               (rgb & 0xFF) / 255.0, 1.0};
  };
  const cg::ColorComponents fill = colour(kHelpTagColour);
  box.SetRGBFillColor(fill.red, fill.green, fill.blue, 1.0);
  box.FillRect(0, 0, box_w, box_h);
  draw_theme_text_line(&box, text, kHelpTagTextSize, 1 + kHelpTagPaddingH, 1 + kHelpTagPaddingV,
                       colour(kHelpTagTextColour));
  const int32_t x0 = box_left - p.origin_h, y0 = box_top - p.origin_v;
  for (int32_t y = std::max(0, -y0); y < box_h && y0 + y < p.frame->height(); ++y)
    for (int32_t x = std::max(0, -x0); x < box_w && x0 + x < p.frame->width(); ++x)
      p.frame->pixels()[size_t(y0 + y) * size_t(p.frame->width()) + size_t(x0 + x)] =
          box.PixelAt(x, y) & 0xFFFFFF;
  p.outline({box_left, box_top, box_left + box_w, box_top + box_h}, kFrameBorderColour);
}

// The current cursor with its hot spot at the mouse, blended at its own
// opacity.
void draw_soft_cursor(const Painter& p) {
  const CursorImage& image = CurrentCursorImage();
  const std::vector<uint32_t> argb = cursor_argb(image);
  int32_t h = 0, v = 0;
  LastMouseLocation(&h, &v);
  const int32_t left = h - image.hot_h - p.origin_h, top = v - image.hot_v - p.origin_v;
  blend_over_frame(p, left, top, 16, 16,
                   [&argb](int32_t x, int32_t y) { return argb[size_t(y) * 16 + size_t(x)]; });
}

}  // namespace

Surface compose_desktop() {
  const RegionRect d = DesktopBounds();
  Surface frame(d.right - d.left, d.bottom - d.top);
  compose_desktop_into(&frame);
  return frame;
}

bool compose_desktop_into(Surface* frame) {
  const RegionRect d = DesktopBounds();
  if (frame == nullptr || frame->width() != d.right - d.left || frame->height() != d.bottom - d.top)
    return false;
  const Painter p{frame, d.left, d.top};
  p.fill(d, kOffDisplayColour);
  for (const DisplayInfo& display : Displays()) p.fill(display.bounds, kDesktopBackgroundColour);
  const RegionRect& main = Displays()[MainDisplayIndex()].bounds;
  const int32_t bar = MenuBarHeight();
  p.fill({main.left, main.top, main.right, main.top + bar - 1}, kMenuBarColour);
  p.fill({main.left, main.top + bar - 1, main.right, main.top + bar}, kFrameBorderColour);
  draw_menu_titles(p, main, bar - 1);
  // A palette clicked last floats in front without taking the document's
  // active look: the front document (or dialog) keeps its title bar lit.
  const WindowRef front = FrontWindow();
  const WindowRef front_document = FrontNonFloatingWindow();
  for (WindowRef w : stacked_windows())
    if (w->visible) draw_window(p, w, w == front || w == front_document);
  for (const PulledDownMenu& menu : pulled_down_menus()) draw_pulled_down_menu(p, menu);
  if (const TrackedPopUp* popup = tracking_pop_up()) draw_pop_up(p, *popup);
  if (const Drag* drag = tracking_drag(); drag != nullptr && !drag->image.IsEmpty())
    draw_drag_image(p, *drag);
  ShownHelpTag tag;
  if (help_tag_showing(&tag)) draw_help_tag(p, tag);
  if (SoftCursorEnabled()) draw_soft_cursor(p);
  return true;
}

bool title_fits_title_bar(const std::string& title, int32_t width) {
  const int32_t room = width - 2 * title_bar_inset();
  if (title.empty()) return true;
  if (room <= 0) return false;
  const std::wstring text = title_text(title);
  return TruncateThemeText(text, kTitleTextSize, room) == text;
}

void reset_desktop_titles_for_tests() {
  drawn_titles().clear();
  drawn_menu_bar() = DrawnMenuBar{};
}

std::vector<RegionRect> changed_rectangles(const Surface& previous, const Surface& next) {
  std::vector<RegionRect> out;
  const int32_t w = next.width(), h = next.height();
  if (w == 0 || h == 0) return out;
  if (previous.width() != w || previous.height() != h) return {{0, 0, w, h}};
  RegionRect run{0, 0, 0, 0};
  bool open = false;
  int32_t last_row = -1;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* a = previous.pixels() + size_t(y) * size_t(w);
    const uint32_t* b = next.pixels() + size_t(y) * size_t(w);
    if (std::memcmp(a, b, size_t(w) * 4) == 0) continue;
    int32_t left = 0, right = w;
    while (a[left] == b[left]) ++left;
    while (a[right - 1] == b[right - 1]) --right;
    if (open && y - last_row <= kMergeGapRows) {
      run.left = std::min(run.left, left);
      run.right = std::max(run.right, right);
      run.bottom = y + 1;
    } else {
      if (open) out.push_back(run);
      run = {left, y, right, y + 1};
      open = true;
    }
    last_row = y;
  }
  if (open) out.push_back(run);
  return out;
}

}  // namespace bw::platform
