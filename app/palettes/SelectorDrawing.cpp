#include "app/palettes/SelectorDrawing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "app/workspace/ShadingBlend.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/theme.h"
#include "platform/toolbox/window_classes.h"

namespace bp = bw::platform;
namespace cg = bw::platform::cg;

namespace palettes {

namespace {

constexpr uint32_t kPiktType = bp::FourCC("PIKT");
constexpr int16_t kSelectorSettingsTable = 16031;

struct State {
  std::unique_ptr<BrushNameLabel> label;
  int16_t pikt_file = -1;
};

State& state() {
  static State s;
  return s;
}

bp::Surface* surface_of(bp::WindowRef window) {
  return window != nullptr ? window->surface : nullptr;
}

struct Span {
  int32_t left, top, right, bottom;
  bool empty() const { return right <= left || bottom <= top; }
};

Span intersect(const QDRect& a, const QDRect& b) {
  return Span{std::max<int32_t>(a.left, b.left), std::max<int32_t>(a.top, b.top),
              std::min<int32_t>(a.right, b.right), std::min<int32_t>(a.bottom, b.bottom)};
}

int16_t header_height(const uint8_t* block) {
  int16_t top = 0, bottom = 0;
  std::memcpy(&top, block, 2);
  std::memcpy(&bottom, block + 4, 2);
  return int16_t(bottom - top);
}

int16_t header_width(const uint8_t* block) {
  int16_t left = 0, right = 0;
  std::memcpy(&left, block + 2, 2);
  std::memcpy(&right, block + 6, 2);
  return int16_t(right - left);
}

// Pixels a header claims; -1 for a negative side.
int64_t claimed_pixels(int16_t height, int16_t width) {
  if (height < 0 || width < 0) return -1;
  return int64_t(height) * int64_t(width);
}

bool block_holds(bp::Handle handle, int64_t pixels) {
  return pixels >= 0 && int64_t(bp::GetHandleSize(handle)) >= 8 + pixels * 4;
}

std::wstring wide_text(const unsigned char* text) {
  return TVXStringUTF8(text).ToWString();
}

// ---- Kept text ---------------------------------------------------------------
// A palette draws the same few texts again and again (a slider's title, a
// field's number, a layer's name), and filling glyph outlines is most of a
// palette's drawing time. What a text does to the pixels depends only on the
// text and where and how it is drawn and on the pixels it is drawn over,
// inside the box it is clipped to: a text drawn again over the same pixels
// takes the pixels it made the last time, byte for byte. Measures (the
// truncation and the extent) depend only on the text, the size and the box
// width, the face being fixed once started. Main thread only, as drawing is.

struct Measured {
  std::wstring shown;
  int32_t width = 0, height = 0;
  bool ok = false;
};

struct MeasureKey {
  std::wstring text;
  int16_t size = 0;
  int32_t box_width = 0;
  auto operator<=>(const MeasureKey&) const = default;
};

struct DrawnKey {
  std::wstring shown;
  int16_t size = 0;
  uint32_t rgb = 0;
  int32_t left = 0, top = 0;  // the text's origin on the surface
  int32_t box_left = 0, box_top = 0, box_right = 0, box_bottom = 0;  // what it may touch
  auto operator<=>(const DrawnKey&) const = default;
};

struct Drawn {
  std::vector<uint32_t> under;  // the box's pixels before the text
  std::vector<uint32_t> over;   // and after
};

// Each memo is let go whole when full: what a palette shows comes back
// within a few draws.
constexpr size_t kMostMeasures = 4096;
constexpr size_t kMostDrawnPixels = size_t{1} << 20;

struct TextMemo {
  std::map<MeasureKey, Measured> measures;
  std::map<std::pair<std::wstring, int16_t>, TextExtent> widths;
  std::map<DrawnKey, Drawn> drawn;
  size_t drawn_pixels = 0;
};

TextMemo& memo() {
  static TextMemo m;
  return m;
}

const Measured& measure(const std::wstring& text, int16_t size, int32_t box_width) {
  TextMemo& m = memo();
  MeasureKey key{text, size, box_width};
  if (auto it = m.measures.find(key); it != m.measures.end()) return it->second;
  if (m.measures.size() >= kMostMeasures) m.measures.clear();
  Measured out;
  out.shown = bp::TruncateThemeText(text, size, box_width);
  out.ok = bp::GetThemeTextDimensions(out.shown, size, &out.width, &out.height) == bp::kNoErr;
  return m.measures.emplace(std::move(key), std::move(out)).first->second;
}

bool box_matches(const bp::Surface& surface, const DrawnKey& box,
                 const std::vector<uint32_t>& kept) {
  const int32_t w = box.box_right - box.box_left;
  const uint32_t* from = kept.data();
  for (int32_t y = box.box_top; y < box.box_bottom; ++y, from += w)
    if (std::memcmp(surface.pixels() + size_t(y) * size_t(surface.width()) + size_t(box.box_left),
                    from, size_t(w) * 4) != 0)
      return false;
  return true;
}

std::vector<uint32_t> copy_box(const bp::Surface& surface, const DrawnKey& box) {
  const int32_t w = box.box_right - box.box_left;
  std::vector<uint32_t> out(size_t(w) * size_t(box.box_bottom - box.box_top));
  uint32_t* to = out.data();
  for (int32_t y = box.box_top; y < box.box_bottom; ++y, to += w)
    std::memcpy(to, surface.pixels() + size_t(y) * size_t(surface.width()) + size_t(box.box_left),
                size_t(w) * 4);
  return out;
}

void paste_box(bp::Surface& surface, const DrawnKey& box, const std::vector<uint32_t>& kept) {
  const int32_t w = box.box_right - box.box_left;
  const uint32_t* from = kept.data();
  for (int32_t y = box.box_top; y < box.box_bottom; ++y, from += w)
    std::memcpy(surface.pixels() + size_t(y) * size_t(surface.width()) + size_t(box.box_left), from,
                size_t(w) * 4);
}

}  // namespace

int16_t theme_font_pixels(int16_t theme_font) {
  return theme_font == kThemeLabelFont ? int16_t{10} : int16_t{12};
}

TextExtent theme_text_width(const unsigned char* text, int16_t theme_font) {
  if (text == nullptr || text[0] == 0) return {};
  TextMemo& m = memo();
  std::pair<std::wstring, int16_t> key{wide_text(text), theme_font_pixels(theme_font)};
  if (auto it = m.widths.find(key); it != m.widths.end()) return it->second;
  int32_t width = 0, height = 0;
  TextExtent extent;
  if (bp::GetThemeTextDimensions(key.first, key.second, &width, &height) == bp::kNoErr)
    extent = TextExtent{bp::clamp_to_int16(height), bp::clamp_to_int16(width)};
  if (m.widths.size() >= kMostMeasures) m.widths.clear();
  m.widths.emplace(std::move(key), extent);
  return extent;
}

TextExtent draw_theme_text_centered(bp::WindowRef window, const unsigned char* text,
                                    const QDRect& rect, int16_t theme_font, int16_t justify,
                                    uint32_t rgb) {
  return draw_theme_text_centered(surface_of(window), 0, 0, text, rect, theme_font, justify, rgb);
}

TextExtent draw_theme_text_centered(bp::Surface* surface, int32_t origin_left, int32_t origin_top,
                                    const unsigned char* text, const QDRect& window_rect,
                                    int16_t theme_font, int16_t justify, uint32_t rgb) {
  if (text == nullptr || text[0] == 0) return {};
  const QDRect rect{bp::clamp_to_int16(window_rect.top - origin_top),
                    bp::clamp_to_int16(window_rect.left - origin_left),
                    bp::clamp_to_int16(window_rect.bottom - origin_top),
                    bp::clamp_to_int16(window_rect.right - origin_left)};
  const int16_t size = theme_font_pixels(theme_font);
  const int32_t box_width = std::max(0, rect.right - rect.left);
  const Measured& measured = measure(wide_text(text), size, box_width);
  if (!measured.ok) return {};
  const std::wstring& shown = measured.shown;
  const int32_t width = measured.width, height = measured.height;
  const TextExtent extent{bp::clamp_to_int16(height), bp::clamp_to_int16(width)};
  if (surface == nullptr || box_width == 0 || rect.bottom <= rect.top) return extent;
  // Whole pixels: the text's top-left lands on the pixel grid.
  int32_t top = rect.top;
  if (height < rect.bottom - rect.top) top += (rect.bottom - rect.top - height) / 2;
  int32_t left = rect.left;
  if (justify == kJustifyCenter)
    left += (box_width - width) / 2;
  else if (justify == kJustifyRight)
    left += box_width - width;
  // The pixels the text may touch: its rectangle, within the surface and
  // the surface's own clip (a list's partial last row is drawn whole and
  // cut there).
  DrawnKey key{shown,
               size,
               rgb,
               left,
               top,
               std::max<int32_t>(rect.left, 0),
               std::max<int32_t>(rect.top, 0),
               std::min<int32_t>(rect.right, surface->width()),
               std::min<int32_t>(rect.bottom, surface->height())};
  int32_t clip[4];
  const bool clipped = surface->GetClip(clip);
  if (clipped) {
    key.box_left = std::max(key.box_left, clip[0]);
    key.box_top = std::max(key.box_top, clip[1]);
    key.box_right = std::min(key.box_right, clip[2]);
    key.box_bottom = std::min(key.box_bottom, clip[3]);
  }
  if (key.box_right <= key.box_left || key.box_bottom <= key.box_top) return extent;
  TextMemo& m = memo();
  const auto kept = m.drawn.find(key);
  if (kept != m.drawn.end() && box_matches(*surface, key, kept->second.under)) {
    paste_box(*surface, key, kept->second.over);
    return extent;
  }
  Drawn drawn;
  drawn.under = copy_box(*surface, key);
  {
    cg::Context context(surface->pixels(), surface->width(), surface->height(),
                        surface->row_bytes());
    context.ClipToRect(rect.left, rect.top, box_width, rect.bottom - rect.top);
    if (clipped)
      context.ClipToRect(clip[0], clip[1], std::max(0, clip[2] - clip[0]),
                         std::max(0, clip[3] - clip[1]));
    const cg::ColorComponents colour{double((rgb >> 16) & 0xFF) / 255.0,
                                     double((rgb >> 8) & 0xFF) / 255.0, double(rgb & 0xFF) / 255.0,
                                     1.0};
    bp::draw_theme_text_line(&context, shown, size, left, top, colour);
  }
  drawn.over = copy_box(*surface, key);
  if (kept != m.drawn.end()) {
    m.drawn_pixels -= kept->second.under.size();
    m.drawn.erase(kept);
  }
  if (m.drawn_pixels + drawn.under.size() > kMostDrawnPixels) {
    m.drawn.clear();
    m.drawn_pixels = 0;
  }
  m.drawn_pixels += drawn.under.size();
  m.drawn.emplace(std::move(key), std::move(drawn));
  return extent;
}

TextExtent draw_theme_text_centered(bp::WindowRef window, const unsigned char* text,
                                    const QDRect& rect, int16_t theme_font, int16_t justify,
                                    bool use_text_colour) {
  // The palettes' text colour is the theme's black.
  (void)use_text_colour;
  return draw_theme_text_centered(window, text, rect, theme_font, justify, uint32_t{0x000000});
}

bool pixel_handle_is_whole(bp::Handle pixels) {
  if (pixels == nullptr || *pixels == nullptr || bp::GetHandleSize(pixels) < 8) return false;
  const auto* block = reinterpret_cast<const uint8_t*>(*pixels);
  return block_holds(pixels, claimed_pixels(header_height(block), header_width(block)));
}

bool flip_pixel_handle(bp::Handle pixels, bool header_in_file_order) {
  if (pixels == nullptr || *pixels == nullptr || bp::GetHandleSize(pixels) < 8) return false;
  auto* block = reinterpret_cast<uint8_t*>(*pixels);
  int16_t header[4];
  for (int i = 0; i < 4; ++i) {
    uint16_t stored = 0;
    const uint8_t* at = block + ptrdiff_t(2) * i;
    std::memcpy(&stored, at, 2);
    header[i] = header_in_file_order ? int16_t(bp::LoadBE16(at)) : int16_t(stored);
  }
  // The count comes from the native reading of the header either way; it
  // must fit the block before anything is written.
  const int64_t count =
      claimed_pixels(int16_t(header[2] - header[0]), int16_t(header[3] - header[1]));
  if (!block_holds(pixels, count)) return false;
  for (int i = 0; i < 4; ++i) {
    uint8_t* p = block + ptrdiff_t(2) * i;
    std::swap(p[0], p[1]);
  }
  for (int64_t n = 0; n < count; ++n) {
    uint8_t* p = block + 8 + n * 4;
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
  }
  return true;
}

uint8_t alpha_blit_mask(uint8_t transparency, uint32_t fade) {
  if (fade == 0) return transparency;
  const uint64_t opacity = 255u - transparency;
  return uint8_t(255u - uint32_t((opacity * 257u * uint64_t(fade)) >> 24));
}

void AlphaBlit(bp::WindowRef window, bp::Handle pixels, const QDRect& dest, const QDRect& clip,
               uint32_t fade) {
  if (pixels == nullptr || *pixels == nullptr) return;
  const Span area = intersect(dest, clip);
  if (area.empty()) return;
  if (!pixel_handle_is_whole(pixels)) return;
  const auto* block = reinterpret_cast<const uint8_t*>(*pixels);
  const int16_t height = header_height(block), width = header_width(block);
  if (height != dest.bottom - dest.top || width != dest.right - dest.left) {
    show_message_text("AlphaBlit: size mismatch");
    return;
  }
  bp::Surface* surface = surface_of(window);
  if (surface == nullptr) return;
  const Span cut{std::max(area.left, 0), std::max(area.top, 0),
                 std::min(area.right, surface->width()), std::min(area.bottom, surface->height())};
  if (cut.empty()) return;
  std::vector<uint32_t> row(size_t(cut.right - cut.left));
  for (int32_t y = cut.top; y < cut.bottom; ++y) {
    for (int32_t x = cut.left; x < cut.right; ++x) {
      uint32_t source = 0;
      std::memcpy(&source,
                  block + 8 + (size_t(y - dest.top) * size_t(width) + size_t(x - dest.left)) * 4,
                  4);
      const uint32_t under = surface->pixel(x, y);
      const uint32_t m = alpha_blit_mask(uint8_t(source >> 24), fade);
      uint32_t out = under & 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t s = (source >> shift) & 0xFF, u = (under >> shift) & 0xFF;
        out |= ((s * (255 - m) + u * m + 127) / 255) << shift;
      }
      row[size_t(x - cut.left)] = out;
    }
    surface->Blit(row.data(), int32_t(row.size()) * 4, cut.left, y, int32_t(row.size()), 1);
  }
}

void AlphaBlit(bp::WindowRef window, bp::Handle pixels, const QDRect& dest, const QDRect& clip,
               bool dimmed) {
  AlphaBlit(window, pixels, dest, clip, dimmed ? kDimmedFade : uint32_t{0});
}

void set_pikt_resource_file(int16_t file) {
  state().pikt_file = file;
}

bool draw_pikt_resource_centered(int16_t id, const QDRect& bounds, const QDRect& clip,
                                 bp::WindowRef window) {
  const ResFileRefNum previous = CurResFile();
  if (state().pikt_file >= 0) UseResFile(state().pikt_file);
  bp::Handle stored =
      state().pikt_file >= 0 ? Get1Resource(kPiktType, id) : GetResource(kPiktType, id);
  UseResFile(previous);
  if (stored == nullptr) return false;
  // The resource stays as stored: the flip works on a copy, so the next
  // draw reads the file order again.
  const bp::Size size = bp::GetHandleSize(stored);
  bp::Handle copy = size > 0 ? bp::NewHandle(size) : nullptr;
  if (copy == nullptr) return false;
  std::memcpy(*copy, *stored, size_t(size));
  ReleaseResource(stored);
  bool drawn = false;
  if (flip_pixel_handle(copy, true)) {
    const auto* block = reinterpret_cast<const uint8_t*>(*copy);
    const int16_t height = header_height(block), width = header_width(block);
    const int32_t top = bounds.top + std::max(0, bounds.bottom - bounds.top - height) / 2;
    const int32_t left = bounds.left + std::max(0, bounds.right - bounds.left - width) / 2;
    const QDRect dest = bp::qd_rect(left, top, width, height);
    AlphaBlit(window, copy, dest, clip, uint32_t{0});
    drawn = true;
  }
  bp::DisposeHandle(copy);
  return drawn;
}

uint32_t theme_highlight_color() {
  bp::RGBColor16 colour{0, 0, 0};
  bp::GetThemeBrushColour(bp::kThemeBrushPrimaryHighlightColor, &colour);
  return (uint32_t(colour.red / 257) << 16) | (uint32_t(colour.green / 257) << 8) |
         uint32_t(colour.blue / 257);
}

void fill_window_rect(bp::WindowRef window, const QDRect& r, uint32_t rgb) {
  bp::Surface* surface = surface_of(window);
  if (surface == nullptr) return;
  const Span cut{std::max<int32_t>(r.left, 0), std::max<int32_t>(r.top, 0),
                 std::min<int32_t>(r.right, surface->width()),
                 std::min<int32_t>(r.bottom, surface->height())};
  if (cut.empty()) return;
  const std::vector<uint32_t> row(size_t(cut.right - cut.left), rgb & 0xFFFFFFu);
  for (int32_t y = cut.top; y < cut.bottom; ++y)
    surface->Blit(row.data(), int32_t(row.size()) * 4, cut.left, y, int32_t(row.size()), 1);
}

void frame_window_rect(bp::WindowRef window, const QDRect& r, uint32_t rgb) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  fill_window_rect(window, QDRect{r.top, r.left, int16_t(r.top + 1), r.right}, rgb);
  fill_window_rect(window, QDRect{int16_t(r.bottom - 1), r.left, r.bottom, r.right}, rgb);
  fill_window_rect(window, QDRect{r.top, r.left, r.bottom, int16_t(r.left + 1)}, rgb);
  fill_window_rect(window, QDRect{r.top, int16_t(r.right - 1), r.bottom, r.right}, rgb);
}

void fill_highlight_rect(bp::WindowRef window, const QDRect& rect, uint32_t rgb, bool gradient) {
  if (!gradient) {
    fill_window_rect(window, rect, rgb);
    return;
  }
  bp::Surface* surface = surface_of(window);
  if (surface == nullptr || rect.right <= rect.left || rect.bottom <= rect.top) return;
  cg::Context context(surface->pixels(), surface->width(), surface->height(), surface->row_bytes());
  fill_highlight_gradient(&context, float((rgb >> 16) & 0xFF) / 255.0f,
                          float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, rect.left,
                          rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

QDRect menu_bar_strip() {
  const auto& displays = bp::Displays();
  const int32_t main = bp::MainDisplayIndex();
  if (main < 0 || size_t(main) >= displays.size()) return QDRect{0, 0, 0, 0};
  const bp::DisplayInfo& d = displays[size_t(main)];
  return QDRect{bp::clamp_to_int16(d.bounds.top), bp::clamp_to_int16(d.bounds.left),
                bp::clamp_to_int16(d.work_area.top), bp::clamp_to_int16(d.bounds.right)};
}

void paint_drag_outline(uint32_t* pixels, int32_t width, int32_t height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  std::fill(pixels, pixels + size_t(width) * size_t(height), 0u);
  // Premultiplied black: only the alpha byte is set. The inner fill at
  // 0.125, the 2-pixel edge at 0.7.
  const uint32_t fill = uint32_t(0.125 * 255 + 0.5) << 24;
  const uint32_t edge = uint32_t(0.7 * 255 + 0.5) << 24;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const bool on_edge = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
      pixels[size_t(y) * size_t(width) + size_t(x)] = on_edge ? edge : fill;
    }
}

LongPoint drag_outline_window(const QDRect& bounds_global,
                              const std::function<void(LongPoint)>& feedback, bool* cancelled) {
  if (cancelled != nullptr) *cancelled = false;
  int32_t start_h = 0, start_v = 0;
  bp::LastMouseLocation(&start_h, &start_v);
  const int32_t width = bounds_global.right - bounds_global.left;
  const int32_t height = bounds_global.bottom - bounds_global.top;
  bp::WindowRef overlay = nullptr;
  std::unique_ptr<bp::Surface> pixels;
  if (width > 0 && height > 0 &&
      bp::CreateNewWindow(bp::kOverlayWindowClass,
                          bp::kWindowNoShadowAttribute | bp::kWindowNoConstrainAttribute,
                          &bounds_global, &overlay) == bp::kNoErr &&
      overlay != nullptr) {
    pixels = std::make_unique<bp::Surface>(width, height);
    paint_drag_outline(pixels->pixels(), width, height);
    overlay->surface = pixels.get();
    bp::ShowWindow(overlay);
  }
  LongPoint offset{0, 0};
  int32_t h = start_h, v = start_v;
  for (;;) {
    uint16_t modifiers = 0;
    const int16_t answer = bp::TrackMouseLocation(&h, &v, &modifiers);
    offset = LongPoint{h - start_h, v - start_v};
    if (answer == bp::kMouseTrackReleased) break;
    if (overlay != nullptr)
      bp::MoveWindow(overlay, bp::clamp_to_int16(bounds_global.left + offset.x),
                     bp::clamp_to_int16(bounds_global.top + offset.y), false);
    if (feedback) feedback(offset);
  }
  if (overlay != nullptr) {
    overlay->surface = nullptr;
    bp::DisposeWindow(overlay);
  }
  const bp::RegionRect desktop = bp::DesktopBounds();
  if (cancelled != nullptr)
    *cancelled = h < desktop.left || h >= desktop.right || v < desktop.top || v >= desktop.bottom;
  return offset;
}

int16_t track_item_drag(const QDRect& drag_global, QDPoint press, const QDRect& slop,
                        LongPoint* offset, bp::WindowRef window) {
  // The slop is in window coordinates; the mouse is followed globally.
  int32_t origin_h = 0, origin_v = 0;
  if (window != nullptr) bp::LocalToGlobal(window, &origin_h, &origin_v);
  bp::set_last_mouse_location(press.h + origin_h, press.v + origin_v);
  for (;;) {
    int32_t h = 0, v = 0;
    uint16_t modifiers = 0;
    const int16_t answer = bp::TrackMouseLocation(&h, &v, &modifiers);
    if (answer == bp::kMouseTrackReleased) return kNoDrag;
    if (!bp::qd_rect_contains(slop, h - origin_h, v - origin_v)) break;
  }
  bp::set_last_mouse_location(press.h + origin_h, press.v + origin_v);
  bool cancelled = false;
  const LongPoint moved = drag_outline_window(drag_global, {}, &cancelled);
  if (cancelled) return kDragDroppedBack;
  const int32_t drop_h = press.h + origin_h + moved.x, drop_v = press.v + origin_v + moved.y;
  if (bp::qd_rect_contains(drag_global, drop_h, drop_v) ||
      bp::qd_rect_contains(menu_bar_strip(), drop_h, drop_v))
    return kDragDroppedBack;
  if (offset != nullptr) *offset = moved;
  return kDragDroppedElsewhere;
}

int16_t track_item_drag(const QDRect& drag_global, QDPoint press, int16_t margin, LongPoint* offset,
                        bp::WindowRef window) {
  const QDRect slop{int16_t(press.v - margin), int16_t(press.h - margin), int16_t(press.v + margin),
                    int16_t(press.h + margin)};
  return track_item_drag(drag_global, press, slop, offset, window);
}

BrushNameLabel* get_brush_name_label() {
  if (!state().label) state().label = std::make_unique<BrushNameLabel>();
  return state().label.get();
}

void dispose_brush_name_label() {
  state().label.reset();
}

void set_brush_name_label_frame(const QDRect& frame, int32_t value) {
  BrushNameLabel* label = get_brush_name_label();
  label->frame = frame;
  label->value = value;
}

namespace {
void copy_pstring(unsigned char* to, const unsigned char* from) {
  std::memcpy(to, from, size_t(from[0]) + 1);
}
}  // namespace

void set_brush_name_upper(const unsigned char* text) {
  if (text != nullptr) copy_pstring(get_brush_name_label()->upper, text);
}

void set_brush_name_lower(const unsigned char* text) {
  if (text != nullptr) copy_pstring(get_brush_name_label()->lower, text);
}

void draw_brush_name_label(const BrushNameLabel* label, bp::WindowRef window, const QDRect& rect,
                           bool erase) {
  if (label == nullptr) return;
  (void)rect;  // the frame stored with the label says where it goes
  const QDRect& f = label->frame;
  const auto half = int16_t((f.bottom - f.top) / 2);
  if (erase) fill_window_rect(window, f, 0xFFFFFF);
  draw_theme_text_centered(window, label->upper,
                           QDRect{f.top, f.left, int16_t(f.top + half), f.right}, kThemeLabelFont,
                           kJustifyLeft, uint32_t{0});
  draw_theme_text_centered(window, label->lower,
                           QDRect{int16_t(f.top + half + 1), f.left, f.bottom, f.right},
                           kThemeLabelFont, kJustifyLeft, uint32_t{0});
  fill_window_rect(
      window, QDRect{int16_t(f.top + half), f.left, int16_t(f.top + half + 1), f.right}, 0x000000);
}

void draw_brush_name_label(const BrushNameLabel* label, bp::WindowRef window, const QDRect& rect) {
  draw_brush_name_label(label, window, rect, true);
}

int32_t selector_setting(int16_t entry) {
  unsigned char text[256] = {0};
  if (!LoadLocalizedString(text, kSelectorSettingsTable, entry) || text[0] == 0) return 8;
  const std::string digits(reinterpret_cast<const char*>(text + 1), text[0]);
  const long value = std::strtol(digits.c_str(), nullptr, 10);
  return value < 1 ? 8 : int32_t(std::min<long>(value, INT32_MAX));
}

void reset_selector_drawing_for_tests() {
  state() = State{};
  memo() = TextMemo{};
}

}  // namespace palettes

namespace palettes {

QDRect pixel_handle_bounds(bp::Handle pixels) {
  if (!pixel_handle_is_whole(pixels)) return QDRect{0, 0, 0, 0};
  const auto* block = reinterpret_cast<const uint8_t*>(*pixels);
  return QDRect{0, 0, header_height(block), header_width(block)};
}

void copy_pixel_handle(bp::WindowRef window, bp::Handle pixels, const QDRect& source,
                       const QDRect& dest, const QDRect* clip) {
  bp::Surface* surface = surface_of(window);
  const QDRect whole = pixel_handle_bounds(pixels);
  if (surface == nullptr || whole.bottom <= 0 || whole.right <= 0) return;
  const int32_t sw = source.right - source.left, sh = source.bottom - source.top;
  const int32_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || source.left < 0 || source.top < 0 ||
      source.right > whole.right || source.bottom > whole.bottom)
    return;
  QDRect area = dest;
  if (clip != nullptr) {
    const Span s = intersect(dest, *clip);
    if (s.empty()) return;
    area = QDRect{int16_t(s.top), int16_t(s.left), int16_t(s.bottom), int16_t(s.right)};
  }
  const Span cut{std::max<int32_t>(area.left, 0), std::max<int32_t>(area.top, 0),
                 std::min<int32_t>(area.right, surface->width()),
                 std::min<int32_t>(area.bottom, surface->height())};
  if (cut.empty()) return;
  const auto* block = reinterpret_cast<const uint8_t*>(*pixels) + 8;
  std::vector<uint32_t> row(size_t(cut.right - cut.left));
  for (int32_t y = cut.top; y < cut.bottom; ++y) {
    const int32_t sy = source.top + int32_t(int64_t(y - dest.top) * sh / dh);
    for (int32_t x = cut.left; x < cut.right; ++x) {
      const int32_t sx = source.left + int32_t(int64_t(x - dest.left) * sw / dw);
      uint32_t p = 0;
      std::memcpy(&p, block + (size_t(sy) * size_t(whole.right) + size_t(sx)) * 4, 4);
      row[size_t(x - cut.left)] = p & 0xFFFFFFu;
    }
    surface->Blit(row.data(), int32_t(row.size()) * 4, cut.left, y, int32_t(row.size()), 1);
  }
}

}  // namespace palettes
