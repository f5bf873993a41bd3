// DejaVu Sans from its installed path as a font record of the text engine,
// for the text tests and benchmarks (which skip without it). Header only, so
// the benchmarks take it too.
#pragma once

#include <cstdint>

#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFontList.h"
#include "platform/os/fonts.h"

namespace bwtest {

inline constexpr char kSansFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Describes `font` as an enumerated font of that name, plain style, whose
// outlines come from the opened face.
inline void describe_font(TVXFont* font, const char* name, int32_t face) {
  TVXStringUTF8 text;
  text.SetUTF8(name);
  font->SetFullName(text);
  font->SetFamilyName(text);
  font->SetOutlineKind(0);
  font->SetSource(kFontSourceEnumerated);
  font->SetStyleFlags(0);
  font->SetPlatformFace(face);
}

// DejaVu Sans, adopted by `holder`; null, the holder left as it was, when
// the face cannot be opened.
inline TVXFont* make_sans_font(TVXFontHolder* holder, int32_t* face_out = nullptr) {
  const int32_t face = bw::platform::OpenFontFace(kSansFontFile, 0);
  if (face_out != nullptr) *face_out = face;
  if (face < 0) return nullptr;
  auto* font = new TVXFont;
  describe_font(font, "DejaVu Sans", face);
  holder->Adopt(font);
  return font;
}

}  // namespace bwtest
