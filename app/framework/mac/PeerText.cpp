#include "app/framework/mac/PeerText.h"

#include <cmath>

#include "platform/os/fonts.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

namespace peer_text_detail {

constexpr int16_t kThemeEmphasizedSystemFont = 2;
constexpr int16_t kThemeSmallEmphasizedSystemFont = 4;

// Advances only: the outline goes nowhere.
class Advances : public bp::GlyphPathSink {
 public:
  void MoveTo(float, float) override {}
  void LineTo(float, float) override {}
  void QuadTo(float, float, float, float) override {}
  void CubicTo(float, float, float, float, float, float) override {}
  void Close() override {}
};

int32_t theme_font_face(int16_t themeFont) {
  const bool bold =
      themeFont == kThemeEmphasizedSystemFont || themeFont == kThemeSmallEmphasizedSystemFont;
  static const int32_t regular =
      bp::MatchFontFace(bp::FontFamilyName(bp::SystemFontFamily()), false, false);
  static const int32_t emphasized =
      bp::MatchFontFace(bp::FontFamilyName(bp::SystemFontFamily()), true, false);
  return bold && emphasized >= 0 ? emphasized : regular;
}

}  // namespace peer_text_detail

Utility::Size MeasureThemeFontText(const std::wstring& text, int16_t themeFont, int16_t size) {
  const int32_t face = peer_text_detail::theme_font_face(themeFont);
  const int16_t pixels = size > 0 ? size : bp::kThemeSystemFontSize;
  bp::FontSizeMetrics metrics;
  if (face < 0 || !bp::GetFontSizeMetrics(face, pixels, metrics)) return {0, 0};
  peer_text_detail::Advances sink;
  double width = 0;
  for (wchar_t c : text) {
    bp::GlyphMetrics glyph;
    if (bp::DecomposeFontGlyph(face, uint32_t(c), float(pixels), sink, glyph))
      width += glyph.advanceX;
  }
  return {static_cast<int32_t>(std::ceil(width)),
          metrics.ascent + metrics.descent + metrics.leading};
}

Utility::Size GetControlTextSize(bp::ControlRef control, const std::wstring& text) {
  bp::ControlFontStyleRec style;
  if (bp::GetControlData(control, bp::kControlEntireControl, bp::kControlFontStyleTag,
                         sizeof(style), &style, nullptr) != bp::kNoErr)
    style = bp::ControlFontStyleRec{};
  return MeasureThemeFontText(text, style.font, style.size);
}

}  // namespace Quarn::Brushwerk::Framework::Mac
