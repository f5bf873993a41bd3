// Static text controls, theme text measuring and the tracking areas of views.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/os/fonts.h"
#include "platform/toolbox/cg/glyph_outline.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/controls_data.h"
#include "platform/toolbox/controls_text.h"

namespace bw::platform {

struct HIViewTrackingArea {
  ControlRef view = nullptr;
  uint64_t id = 0;
  bool inside = false;
};

namespace {

std::vector<std::unique_ptr<HIViewTrackingArea>>& areas() {
  static std::vector<std::unique_ptr<HIViewTrackingArea>> list;
  return list;
}

bool is_text(ControlRef control) {
  return control != nullptr && control->kind == ControlKind::kStaticText;
}

class NoOutline : public GlyphPathSink {
 public:
  void MoveTo(float, float) override {}
  void LineTo(float, float) override {}
  void QuadTo(float, float, float, float) override {}
  void CubicTo(float, float, float, float, float, float) override {}
  void Close() override {}
};

int32_t theme_face() {
  static const int32_t face = MatchFontFace(FontFamilyName(SystemFontFamily()), false, false);
  return face;
}

int16_t size_or_system(int16_t size) {
  return size > 0 ? size : kThemeSystemFontSize;
}

// Advances in floating point, rounded up once at the end, so that a text
// measures the same whether it is measured whole or grown character by
// character.
double advance_of(int32_t face, const std::wstring& text, int16_t size) {
  NoOutline sink;
  double total = 0;
  for (wchar_t c : text) {
    GlyphMetrics metrics;
    if (DecomposeFontGlyph(face, uint32_t(c), float(size), sink, metrics))
      total += metrics.advanceX;
  }
  return total;
}

}  // namespace

OSStatus CreateStaticTextControl(Window* window, const QDRect* bounds, const std::wstring* text,
                                 const ControlFontStyleRec* style, ControlRef* out) {
  if (out == nullptr || bounds == nullptr) return kParamErr;
  ControlRef control = nullptr;
  // A plain view first, made a static text in place: the tree code of
  // controls.cpp is the only maker of controls.
  if (HIObjectCreate("com.apple.hiview", nullptr, &control) != kNoErr) return kParamErr;
  control->kind = ControlKind::kStaticText;
  control->bounds = *bounds;
  control->visible = true;
  if (text != nullptr) control->title = *text;
  if (style != nullptr) control->font_style = *style;
  if (window != nullptr) {
    ControlRef root = nullptr;
    GetRootControl(window, &root);
    EmbedControl(control, root);
  }
  *out = control;
  return kNoErr;
}

OSStatus set_static_text_data(ControlRef control, uint32_t tag, size_t size, const void* data) {
  if (tag == kControlStaticTextCFStringTag && size == sizeof(const std::wstring*)) {
    const std::wstring* text = nullptr;
    std::memcpy(&text, data, sizeof(const std::wstring*));
    control->title = text != nullptr ? *text : std::wstring();
  } else if (tag == kControlStaticTextIsMultilineTag && size == 1) {
    control->multiline = *static_cast<const uint8_t*>(data) != 0;
  } else if (tag == kControlStaticTextTruncTag && size == sizeof(int16_t)) {
    std::memcpy(&control->truncation, data, sizeof(int16_t));
  } else {
    return kControlDataNotSupportedErr;
  }
  ++control->redraw_requests;
  return kNoErr;
}

OSStatus get_static_text_data(ControlRef control, uint32_t tag, size_t size, void* data,
                              size_t* actual) {
  const uint8_t multiline = control->multiline ? 1 : 0;
  if (tag == kControlStaticTextIsMultilineTag && size == 1) {
    std::memcpy(data, &multiline, 1);
  } else if (tag == kControlStaticTextTruncTag && size == sizeof(int16_t)) {
    std::memcpy(data, &control->truncation, sizeof(int16_t));
  } else {
    return kControlDataNotSupportedErr;
  }
  if (actual != nullptr) *actual = size;
  return kNoErr;
}

void DrawControls(Window* window) {
  ControlRef root = nullptr;
  if (GetRootControl(window, &root) != kNoErr) return;
  std::vector<ControlRef> pending(root->children.begin(), root->children.end());
  while (!pending.empty()) {
    ControlRef control = pending.back();
    pending.pop_back();
    if (!control->visible) continue;
    ++control->redraw_requests;
    pending.insert(pending.end(), control->children.begin(), control->children.end());
  }
}

OSStatus GetThemeTextDimensions(const std::wstring& text, int16_t size, int32_t* width,
                                int32_t* height) {
  if (width == nullptr || height == nullptr) return kParamErr;
  const int32_t face = theme_face();
  FontSizeMetrics metrics;
  if (face < 0 || !GetFontSizeMetrics(face, size_or_system(size), metrics)) return kParamErr;
  *width = static_cast<int32_t>(std::ceil(advance_of(face, text, size_or_system(size))));
  *height = metrics.ascent + metrics.descent + metrics.leading;
  return kNoErr;
}

std::wstring TruncateThemeText(const std::wstring& text, int16_t size, int32_t width) {
  const int32_t face = theme_face();
  if (face < 0) return text;
  const int16_t s = size_or_system(size);
  if (advance_of(face, text, s) <= width) return text;
  // Widths grow with length, so the longest fitting prefix is found by
  // halving rather than by measuring every prefix.
  size_t low = 0, high = text.size();
  while (low < high) {
    const size_t mid = (low + high + 1) / 2;
    if (advance_of(face, text.substr(0, mid) + L"\u2026", s) <= width)
      low = mid;
    else
      high = mid - 1;
  }
  return text.substr(0, low) + L"\u2026";
}

std::vector<std::wstring> WrapThemeText(const std::wstring& text, int16_t size, int32_t width) {
  return WrapTextInFace(theme_face(), text, size, width);
}

int32_t ThemeTextFace() {
  return theme_face();
}

std::vector<std::wstring> WrapTextInFace(int32_t face, const std::wstring& text, int16_t size,
                                         int32_t width) {
  const int16_t s = size_or_system(size);
  const auto fits = [&](const std::wstring& line) {
    return face < 0 || std::ceil(advance_of(face, line, s)) <= width;
  };
  std::vector<std::wstring> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring paragraph = text.substr(start, end - start);
    std::wstring line;
    size_t at = 0;
    while (at <= paragraph.size()) {
      size_t space = paragraph.find(L' ', at);
      if (space == std::wstring::npos) space = paragraph.size();
      const std::wstring word = paragraph.substr(at, space - at);
      std::wstring tried = line;
      if (!tried.empty()) tried += L' ';
      tried += word;
      if (!line.empty() && !fits(tried)) {
        lines.push_back(line);
        line = word;
      } else {
        line = tried;
      }
      at = space + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

OSStatus draw_theme_text_line(cg::Context* context, const std::wstring& text, int16_t size,
                              double left, double top, const cg::ColorComponents& colour) {
  return DrawTextLineInFace(context, theme_face(), text, size, left, top, colour);
}

OSStatus DrawTextLineInFace(cg::Context* context, int32_t face, const std::wstring& text,
                            int16_t size, double left, double top,
                            const cg::ColorComponents& colour) {
  const int16_t s = size_or_system(size);
  FontSizeMetrics metrics;
  if (context == nullptr || face < 0 || !GetFontSizeMetrics(face, s, metrics)) return kParamErr;
  cg::GlyphOutline outline(context, top + metrics.ascent);
  // The pen advances as advance_of measures, so a text fills exactly the
  // width GetThemeTextDimensions gave it.
  double pen = left;
  for (wchar_t c : text) {
    outline.set_pen(pen);
    GlyphMetrics glyph;
    if (DecomposeFontGlyph(face, uint32_t(c), float(s), outline, glyph)) pen += glyph.advanceX;
  }
  context->FillPath(colour);
  return kNoErr;
}

std::wstring static_text_shown(ControlRef control) {
  if (!is_text(control)) return std::wstring();
  if (control->multiline || control->truncation != truncEnd) return control->title;
  const QDRect& r = control->bounds;
  return TruncateThemeText(control->title, control->font_style.size, r.right - r.left);
}

OSStatus HIViewNewTrackingArea(HIViewRef view, const void* shape, uint64_t id,
                               HIViewTrackingAreaRef* out) {
  if (view == nullptr || out == nullptr || shape != nullptr) return kParamErr;
  auto area = std::make_unique<HIViewTrackingArea>();
  area->view = view;
  area->id = id;
  *out = area.get();
  areas().push_back(std::move(area));
  return kNoErr;
}

OSStatus HIViewDisposeTrackingArea(HIViewTrackingAreaRef area) {
  const size_t before = areas().size();
  std::erase_if(areas(), [area](const auto& a) { return a.get() == area; });
  return areas().size() != before ? kNoErr : kParamErr;
}

void update_view_tracking_areas(int32_t h, int32_t v) {
  std::vector<HIViewTrackingAreaRef> changed;
  for (const auto& area : areas()) {
    Window* window = GetControlOwner(area->view);
    int32_t lh = h, lv = v;
    GlobalToLocal(window, &lh, &lv);
    const bool inside = window != nullptr && IsWindowVisible(window) &&
                        IsControlVisible(area->view) &&
                        qd_rect_contains(area->view->bounds, lh, lv);
    if (inside != area->inside) {
      area->inside = inside;
      changed.push_back(area.get());
    }
  }
  // Sent after the scan: a handler may dispose of areas or make new ones.
  for (HIViewTrackingAreaRef area : changed) {
    const auto& list = areas();
    if (std::none_of(list.begin(), list.end(), [area](const auto& a) { return a.get() == area; }))
      continue;
    EventRef event = nullptr;
    CreateEvent(kEventClassControl,
                area->inside ? kEventControlTrackingAreaEntered : kEventControlTrackingAreaExited,
                &event);
    SetEventParameter(event, kEventParamControlTrackingAreaRef, typeHIViewTrackingAreaRef, area);
    SetEventParameter(event, kEventParamDirectObject, typeControlRef, area->view);
    SendEventToEventTarget(event, GetControlEventTarget(area->view));
    ReleaseEvent(event);
  }
}

void dispose_view_tracking_areas(ControlRef control) {
  std::erase_if(areas(), [control](const auto& a) { return a->view == control; });
}

void reset_view_tracking_areas_for_tests() {
  areas().clear();
}

}  // namespace bw::platform
