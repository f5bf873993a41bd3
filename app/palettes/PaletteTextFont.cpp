#include "app/palettes/PaletteTextFont.h"

#include <string>

#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/fonts.h"

namespace pf = bw::platform;

namespace {

constexpr int16_t kFontNameTable = 400;
constexpr int16_t kFontNameIndex = 124;

PaletteTextFont& state() {
  static PaletteTextFont f;
  return f;
}

}  // namespace

bool prepare_palette_text_font() {
  PaletteTextFont f;
  TVXStringUTF8 name;
  int16_t family = 0;
  if (localized_string(kFontNameTable, kFontNameIndex, &name) && name.UTF8CString() != nullptr)
    family = pf::FontFamilyNumber(name.UTF8CString());
  if (family == 0) family = pf::ApplicationFontFamily();
  const std::string family_name = pf::FontFamilyName(family);
  f.face_id = pf::MatchFontFace(family_name.empty() ? "sans-serif" : family_name, false, false);
  if (f.face_id < 0) return false;
  f.font = InterfaceFont{family, kPaletteFontSize};
  pf::FontSizeMetrics m;
  if (pf::GetFontSizeMetrics(f.face_id, kPaletteFontSize, m)) {
    f.ascent = m.ascent;
    f.descent = m.descent;
    f.leading = m.leading;
  }
  state() = f;
  return true;
}

const PaletteTextFont& palette_text_font() {
  return state();
}

int32_t palette_text_width(const unsigned char* text) {
  const InterfaceFont font = state().font;
  if (font.font < 0) return 0;
  return pstring_width_in_font(text, font.font, font.size);
}

void reset_palette_text_font_for_tests() {
  state() = PaletteTextFont{};
}
