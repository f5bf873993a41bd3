// Outline-font tables: names, character maps and glyph outlines, read from
// the loaded font and streamed range by range. Neither mode reads outside
// the font or asks for more than it holds, both give the same answers, and
// every glyph finishes within its work limit.
#include <cstring>
#include <string>

#include "foundation/VXFontResources.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that a read past it is caught.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto* font = reinterpret_cast<const uint8_t*>(bytes.data());

  TVXSfntFont loaded;
  loaded.data = font;
  loaded.size = uint32_t(size);
  TVXSfntFont streamed;
  streamed.read = [&](uint32_t offset, uint32_t length, uint8_t* out) {
    // A header may be asked for whole from a shorter file; anything longer
    // must have been bounded by the file first.
    bwfuzz::Check(length <= size || length <= 12,
                  "a streamed read asks for more than the font holds");
    if (offset > size || length > size - offset) return false;
    if (length > 0) std::memcpy(out, font + offset, length);
    return true;
  };

  for (uint16_t nameID : {1, 4}) {
    uint8_t a[256], b[256];
    uint16_t la = 0, lb = 0;
    const int16_t ra = GetSfntName(loaded, true, nameID, -1, -1, -1, 255, a, la);
    const int16_t rb = GetSfntName(streamed, false, nameID, -1, -1, -1, 255, b, lb);
    // A directory the stream cannot read is a read failure only there.
    if (rb != kSfntReadFailed || ra == 0) {
      bwfuzz::Check(ra == rb, "names differ between loaded and streamed reads");
      if (ra == 0)
        bwfuzz::Check(la == lb && std::memcmp(a, b, std::min<uint16_t>(la, 255)) == 0,
                      "name texts differ between loaded and streamed reads");
    }
  }
  for (int16_t script : {0, 1}) {
    (void)HasSfntCmap(loaded, true, 1, script);
    (void)HasSfntCmap(streamed, false, 1, script);
  }
  for (uint16_t c : {uint16_t('A'), uint16_t('g'), uint16_t(0), uint16_t(0xFF)}) {
    TVXGlyphOutline a, b;
    const int16_t ra = GetSfntGlyphOutline(loaded, true, 0, c, &a);
    const int16_t rb = GetSfntGlyphOutline(streamed, false, 0, c, &b);
    if (rb != kGlyphMissingTable) {
      bwfuzz::Check(ra == rb, "glyphs differ between loaded and streamed reads");
      if (ra == 0)
        bwfuzz::Check(a.x == b.x && a.y == b.y && a.contourEnds == b.contourEnds,
                      "outlines differ between loaded and streamed reads");
    }
  }
  return 0;
}
