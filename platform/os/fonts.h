// The installed fonts, through Fontconfig (which fonts exist, and which face
// a family and style resolve to) and FreeType (what a face contains: its raw
// table bytes, metrics, kerning and glyph outlines).
//
// Faces are known by a small number (a face id) handed out by this layer and
// valid for the rest of the run; FreeType faces are opened on use, and only
// the most recently used few stay open.
//
// Font family numbers are this layer's own: each installed family gets a
// number (from 2 up) the first time it is asked about, stable for the run.
// The system and the application font are the family that the Fontconfig
// name "sans-serif" resolves to; the special numbers 0 (system font) and 1
// (application font) name it too.
//
// What Fontconfig answers (the face list, the system family, the face a
// family and style resolve to) is kept in the program's font-list file of
// the user's cache folder with what it depends on: Fontconfig's configuration files
// and the folders holding them, the font folders and their subfolders, the
// application font folders and the environment Fontconfig reads. A start
// under an unchanged configuration answers from it without starting
// Fontconfig; any change, or a question not answered before, asks
// Fontconfig.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bw::platform {

struct InstalledFontFace {
  int32_t faceId = -1;
  std::string file;
  int32_t index = 0;   // face index inside the file
  std::string family;  // Fontconfig's first family name (UTF-8)
  std::string style;   // Fontconfig's first style name (UTF-8)
  std::string format;  // "TrueType", "CFF", "Type 1", ...
  int32_t weight = 0;  // Fontconfig weight (80 regular, 200 bold)
  int32_t slant = 0;   // Fontconfig slant (0 roman)
};

// Every scalable font face installed, ordered by family, then weight, slant,
// file and index. The list stays for the run (until
// forget_font_setup_for_tests).
const std::vector<InstalledFontFace>& ListInstalledFontFaces();

// The face id of (file, index); -1 when FreeType cannot open it.
int32_t OpenFontFace(const std::string& file, int32_t index);

// The face Fontconfig picks for a family name and a style; -1 when none.
int32_t MatchFontFace(const std::string& family, bool bold, bool italic);

// Bytes of the face's font file (FreeType's whole-file view of an 'sfnt'
// font, a font collection included): `length` bytes from `offset`. False
// when the face is not an 'sfnt' font or the range is outside the file.
bool ReadFontFileBytes(int32_t faceId, uint32_t offset, uint32_t length, uint8_t* out);

// FreeType's family and style names of the face (UTF-8), for fonts without
// a name table.
bool GetFontFaceNames(int32_t faceId, std::string& family, std::string& style);
// The face's font format as FreeType reports it ("TrueType", "CFF", ...).
std::string GetFontFormat(int32_t faceId);
// FreeType's bold and italic style flags of the face.
bool GetFontStyleFlags(int32_t faceId, bool& bold, bool& italic);

// Integer metrics at `size` points (72 dots per inch): ascent and descent
// (both positive), widest advance and leading (line gap).
struct FontSizeMetrics {
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t widMax = 0;
  int32_t leading = 0;
};
bool GetFontSizeMetrics(int32_t faceId, int32_t size, FontSizeMetrics& metrics);

// The kerning of the glyphs of two Unicode characters, in font units, and
// the face's units per em. False when the face has no kerning data or the
// characters no glyphs.
bool GetFontKerning(int32_t faceId, uint32_t left, uint32_t right, int32_t& units,
                    int32_t& unitsPerEm);

// The face's units per em (what outlines in font units divide by); 0 when the
// face cannot be opened.
int32_t GetFontUnitsPerEm(int32_t faceId);

// True when the face has a glyph for every character the system text
// encoding can write in one byte (private-use characters aside): the fonts
// that serve the system script. False when the face cannot be opened.
bool FontFaceCoversSystemEncoding(int32_t faceId);

// What takes opening a face to learn (its names and style, whether it
// covers the system encoding), kept between runs in the font-faces file of
// the user's cache folder so that a start need not open every installed
// face. Facts are strings of the caller's own layout under a `kind` the
// caller names (a new layout takes a new kind); those of a face whose file
// has changed size or change time since are forgotten. LookUpFontFaceFacts
// is false when none are known; SaveFontFaceFacts writes the file, and the
// font-list file, when something was learnt since it was read (false when
// one cannot be written: what it held is then learnt again next run).
bool LookUpFontFaceFacts(int32_t faceId, std::string_view kind, std::string* facts);
void StoreFontFaceFacts(int32_t faceId, std::string_view kind, const std::string& facts);
bool SaveFontFaceFacts();

// Held while the facts of many faces are looked up and stored in a row (the
// font list's every face): the cache folder is asked of the environment
// once for all of them, not at each look-up. The environment must not
// change while one is held.
class FontFaceFactsBatch {
 public:
  FontFaceFactsBatch();
  ~FontFaceFactsBatch();
  FontFaceFactsBatch(const FontFaceFactsBatch&) = delete;
  FontFaceFactsBatch& operator=(const FontFaceFactsBatch&) = delete;
};

// Receives a glyph's outline: points in points at the requested size, y
// growing upwards. Each contour starts with MoveTo and ends with Close.
class GlyphPathSink {
 public:
  virtual ~GlyphPathSink() = default;
  virtual void MoveTo(float x, float y) = 0;
  virtual void LineTo(float x, float y) = 0;
  virtual void QuadTo(float cx, float cy, float x, float y) = 0;
  virtual void CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) = 0;
  virtual void Close() = 0;
};

struct GlyphMetrics {
  float sideBearingX = 0;
  float advanceX = 0;
  float advanceY = 0;
};

// Walks the outline of the glyph of Unicode character `code` (the face's
// missing-glyph shape when it has none) at `size` points. False when the
// face or the glyph cannot be loaded or has no outline.
bool DecomposeFontGlyph(int32_t faceId, uint32_t code, float size, GlyphPathSink& sink,
                        GlyphMetrics& metrics);

// Font family numbers (see above). FontFamilyNumber of a name that no
// installed face carries is 0; FontFamilyName of an unknown number is empty.
int16_t FontFamilyNumber(const std::string& family);
std::string FontFamilyName(int16_t number);
int16_t SystemFontFamily();
int16_t ApplicationFontFamily();

// Makes the fonts of folder `dir` (and its subfolders) available to this
// process only; false when Fontconfig refuses the folder (missing or
// unreadable). DeactivateApplicationFonts forgets every folder added.
bool ActivateApplicationFontFolder(const std::string& dir);
void DeactivateApplicationFonts();

// Tests only: forgets the face facts read or learnt (the next look-up reads
// the cache file again); the number of FreeType opens of faces so far.
void forget_font_face_facts_for_tests();
uint64_t font_face_opens_for_tests();
// Tests only: forgets the face list, the system family, the application
// font folders and the setup file read, and stops Fontconfig (as a new
// run); whether Fontconfig has been started.
void forget_font_setup_for_tests();
bool fontconfig_started_for_tests();
// Tests only: how many FreeType faces stay open at once (0 restores 32).
void set_max_open_font_faces_for_tests(size_t count);

}  // namespace bw::platform
