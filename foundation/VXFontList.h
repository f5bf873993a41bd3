// The application's list of installed fonts.
//
// One list for the whole run, built on first use (GetFontList). Each entry is
// a counted font object describing one face (a family in one style): its
// names, its family number, its style flags, the kind of its outlines and a
// point size. The list is sorted by family name, merges duplicate faces and
// chooses a default font. Fonts answer metrics, kerning and glyph outlines.
//
// On this system the faces come from the platform font layer (Fontconfig and
// FreeType, platform/os/fonts.h): every face is an "enumerated" face (source 2),
// its outline kind taken from the font format (TrueType 0, CFF 1, other -1),
// its names read from the font's name table, its family number the platform
// layer's number of its family. There is no second enumeration and no
// font-resource scan.
//
// Glyph outlines are walked by the text-rendering layer above the foundation,
// which installs its walker in GlyphOutlineServices. The path-event
// forwarders below are what that walker feeds.
//
// Main thread only: the list, the cached system font name and the
// forwarders' state are unguarded globals.
#pragma once

#include <cstdint>

#include "foundation/TVXArray.h"
#include "foundation/TVXCountedObject.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXStatus.h"
#include "platform/os/seams.h"

class IVXFont;
class IVXFontList;
class TVXFont;
class TVXString;

// Style flags of a font object.
enum : uint32_t {
  kFontBold = 0x1,
  kFontItalic = 0x2,
  kFontUnderline = 0x4,
  kFontShadow = 0x8,
  kFontOutline = 0x10,
  kFontCondensed = 0x20,
  kFontExtended = 0x40,
  kFontExtraLight = 0x100,
  kFontLight = 0x200,
  kFontMedium = 0x400,
  kFontSemiBold = 0x800,
  kFontExtraBold = 0x1000,
  kFontHeavy = 0x2000,
  kFontThin = 0x4000,
  kFontStyleNameBuilt = 0x20000000,  // the style name was built from the flags
  kFontNamedFace = 0x40000000,       // a named face of its family
  kFontFlagsUnset = 0x80000000,
};

// Where an entry came from.
enum : uint8_t {
  kFontSourceEnumerated = 2,
  kFontSourceConfirmed = 50,
  kFontSourceResources = 3,
};

// One counted reference to a font; releases it when reset or destroyed.
class TVXFontHolder {
 public:
  TVXFontHolder() = default;
  ~TVXFontHolder() { Reset(); }
  TVXFontHolder(const TVXFontHolder& other) { Set(other.font_); }
  TVXFontHolder& operator=(const TVXFontHolder& other) {
    Set(other.font_);
    return *this;
  }
  // Holds `font` (adding a reference) after releasing the previous one.
  void Set(IVXFont* font);
  // Takes over the caller's reference.
  void Adopt(IVXFont* font);
  void Reset() { Set(nullptr); }
  IVXFont* get() const { return font_; }
  IVXFont* operator->() const { return font_; }
  explicit operator bool() const { return font_ != nullptr; }

 private:
  IVXFont* font_ = nullptr;
};

// A point of a glyph path.
struct TVXFloatPoint {
  float x;
  float y;
};

// The caller's glyph-path callbacks; each answers 0 to go on. `flag` of
// move-to is 1 when a cubic path starts a contour, 0 for the pending move of a
// quadratic path.
struct TVXGlyphCallbacks {
  int32_t (*moveTo)(const TVXFloatPoint& point, int32_t flag, void* context) = nullptr;
  int32_t (*lineTo)(const TVXFloatPoint& point, void* context) = nullptr;
  int32_t (*quadTo)(const TVXFloatPoint& control, const TVXFloatPoint& end,
                    void* context) = nullptr;
  int32_t (*cubicTo)(const TVXFloatPoint& c1, const TVXFloatPoint& c2, const TVXFloatPoint& end,
                     void* context) = nullptr;
  int32_t (*close)(void* context) = nullptr;
};

class IVXFont : public virtual IVXUnknown {
 public:
  virtual void GetFullName(TVXStringUTF8& out) = 0;
  virtual void GetFamilyName(TVXStringUTF8& out) = 0;
  virtual void GetStyleName(TVXStringUTF8& out) = 0;
  virtual void GetPostScriptName(TVXStringUTF8& out) = 0;
  virtual int16_t GetFamilyID() = 0;
  virtual int8_t GetOutlineKind() = 0;
  virtual uint8_t GetSource() = 0;
  virtual uint32_t GetStyleFlags() = 0;
  virtual float GetSize() = 0;
  virtual int32_t GetWeight() = 0;
  // Ascent, descent, widest glyph and leading at the integer part of the
  // size; 0 (all four 0 when the family has no face here).
  virtual VXStatus GetFontInfo(int32_t& ascent, int32_t& descent, int32_t& widMax,
                               int32_t& leading) = 0;
  virtual void SetFullName(const TVXStringUTF8& name) = 0;
  virtual void SetFamilyName(const TVXStringUTF8& name) = 0;
  virtual void SetStyleName(const TVXStringUTF8& name) = 0;
  virtual void SetPostScriptName(const TVXStringUTF8& name) = 0;
  virtual void SetFamilyID(int16_t id) = 0;
  virtual void SetOutlineKind(int8_t kind) = 0;
  virtual void SetSource(uint8_t source) = 0;
  virtual void SetStyleFlags(uint32_t flags) = 0;
  virtual void SetSize(float size) = 0;
  virtual void SetWeight(int32_t weight) = 0;
  // A new font made by the copy constructor.
  virtual void Clone(TVXFontHolder& out) = 0;
  // Copies family number, source, outline kind, size, style flags, weight,
  // match key, full and family name and the metrics switch into
  // `destination`, whose kerning object is dropped.
  virtual void CopyAttributesTo(IVXFont* destination) = 0;
  // Walks the outline of `code` (a Unicode character) through the
  // callbacks; `metrics` (3 floats: side bearing, advance x, advance y, or
  // null) receives the glyph's metrics. The status of the walker;
  // kVXErrNoGlyphOutline when no walker is installed.
  virtual VXStatus GetGlyphOutline(const TVXGlyphCallbacks& callbacks, uint16_t code,
                                   float* metrics, void* context) = 0;
};

class TVXKerning {
 public:
  virtual ~TVXKerning() = default;
  // The kerning of a pair of characters in ems (tracking included).
  virtual float GetKernValue(int16_t first, int16_t second) = 0;
};

class TVXFont : public TVXCountedObject, public IVXFont {
 public:
  TVXFont() = default;
  // Copies the attributes CopyAttributesTo copies (and the platform face);
  // style and PostScript names stay empty; no kerning object.
  TVXFont(const TVXFont& other);
  TVXFont& operator=(const TVXFont&) = delete;
  ~TVXFont() override;

  void GetFullName(TVXStringUTF8& out) override { out = fullName_; }
  void GetFamilyName(TVXStringUTF8& out) override { out = familyName_; }
  void GetStyleName(TVXStringUTF8& out) override { out = styleName_; }
  void GetPostScriptName(TVXStringUTF8& out) override { out = postScriptName_; }
  int16_t GetFamilyID() override { return familyID_; }
  int8_t GetOutlineKind() override { return outlineKind_; }
  uint8_t GetSource() override { return source_; }
  uint32_t GetStyleFlags() override { return styleFlags_; }
  float GetSize() override { return size_; }
  int32_t GetWeight() override { return weight_; }
  VXStatus GetFontInfo(int32_t& ascent, int32_t& descent, int32_t& widMax,
                       int32_t& leading) override;
  void SetFullName(const TVXStringUTF8& name) override { fullName_ = name; }
  void SetFamilyName(const TVXStringUTF8& name) override { familyName_ = name; }
  void SetStyleName(const TVXStringUTF8& name) override { styleName_ = name; }
  void SetPostScriptName(const TVXStringUTF8& name) override { postScriptName_ = name; }
  void SetFamilyID(int16_t id) override { familyID_ = id; }
  void SetOutlineKind(int8_t kind) override { outlineKind_ = kind; }
  void SetSource(uint8_t source) override { source_ = source; }
  void SetStyleFlags(uint32_t flags) override { styleFlags_ = flags; }
  void SetSize(float size) override { size_ = size; }
  void SetWeight(int32_t weight) override { weight_ = weight; }
  void Clone(TVXFontHolder& out) override;
  void CopyAttributesTo(IVXFont* destination) override;
  VXStatus GetGlyphOutline(const TVXGlyphCallbacks& callbacks, uint16_t code, float* metrics,
                           void* context) override;

  // Fields without operations of the font interface.
  const TVXStringUTF8& FullName() const { return fullName_; }
  const TVXStringUTF8& FamilyName() const { return familyName_; }
  const TVXStringUTF8& StyleName() const { return styleName_; }
  uint32_t GetMatchKey() const { return matchKey_; }
  void SetMatchKey(uint32_t key) { matchKey_ = key; }
  float GetTracking() const { return tracking_; }
  void SetTracking(float tracking) { tracking_ = tracking; }
  uint8_t GetSpareFlag() const { return spareFlag_; }
  void SetSpareFlag(uint8_t flag) { spareFlag_ = flag; }
  int32_t GetUseIntegerMetrics() const { return useIntegerMetrics_; }
  void SetUseIntegerMetrics(int32_t on) { useIntegerMetrics_ = on; }
  // The face of the platform font layer this entry describes (-1: resolve
  // by family and style).
  int32_t GetPlatformFace() const { return platformFace_; }
  void SetPlatformFace(int32_t face) { platformFace_ = face; }
  // The platform face to measure and draw with: the entry's own, else the
  // face the family and style resolve to; -1 when none.
  int32_t ResolvePlatformFace();
  // The kerning object, made on first request (null when it cannot be).
  TVXKerning* Kerning();
  // The caller's callbacks while GetGlyphOutline runs (null otherwise).
  const TVXGlyphCallbacks* OutlineCallbacks() const { return outlineCallbacks_; }

  // Copies every field of `other` that merging a duplicate face replaces.
  void ReplaceWith(const TVXFont& other);

 private:
  void DropKerning();

  TVXStringUTF8 fullName_;
  TVXStringUTF8 familyName_;
  TVXStringUTF8 styleName_;
  TVXStringUTF8 postScriptName_;
  int16_t familyID_ = 0;
  int8_t outlineKind_ = -1;
  uint8_t source_ = 0;
  uint32_t styleFlags_ = kFontFlagsUnset;
  float size_ = 72.0f;
  int32_t weight_ = 400;
  uint32_t matchKey_ = 0;
  float tracking_ = 0.0f;
  uint8_t spareFlag_ = 0;
  int32_t useIntegerMetrics_ = 0;
  TVXKerning* kerning_ = nullptr;
  const TVXGlyphCallbacks* outlineCallbacks_ = nullptr;
  int32_t platformFace_ = -1;
};

class IVXFontList : public virtual IVXUnknown {
 public:
  virtual int32_t GetCount() = 0;
  // Nothing when `index` is not below the count.
  virtual void GetFontAt(int32_t index, TVXFontHolder& out) = 0;
  virtual void GetDefaultFont(TVXFontHolder& out) = 0;
  virtual void GetSystemFont(TVXFontHolder& out) = 0;
  // FindFont(name, -1, 0, 0, out, 0).
  virtual int32_t FindFontByName(const TVXStringUTF8& name, TVXFontHolder& out) = 0;
  // From `start` (-1: 0) the first entry whose full name equals `name` (a
  // leading "_" removed) ignoring case, whose outline kind is `kind` (-1
  // any), whose style flags are `flags` masked with 0xFF03 (0x80000000
  // any; the two flags that tell where the style name came from do not
  // count) and whose match key is `key` (0 any). Its index + 1 (where a
  // further search starts), `out` set to it; -1 and the default font when
  // none matches.
  virtual int32_t FindFont(const TVXStringUTF8& name, int8_t kind, uint32_t flags, uint32_t key,
                           TVXFontHolder& out, int32_t start) = 0;
  // The index of the first entry with the family number, `out` set to it;
  // 0 and the default font when none.
  virtual int32_t FindFontByFamilyID(int16_t familyID, TVXFontHolder& out) = 0;
};

class TFontList : public TVXCountedObject, public IVXFontList {
 public:
  TFontList();
  ~TFontList() override;

  int32_t GetCount() override;
  void GetFontAt(int32_t index, TVXFontHolder& out) override;
  void GetDefaultFont(TVXFontHolder& out) override;
  void GetSystemFont(TVXFontHolder& out) override;
  int32_t FindFontByName(const TVXStringUTF8& name, TVXFontHolder& out) override;
  int32_t FindFont(const TVXStringUTF8& name, int8_t kind, uint32_t flags, uint32_t key,
                   TVXFontHolder& out, int32_t start) override;
  int32_t FindFontByFamilyID(int16_t familyID, TVXFontHolder& out) override;

  // Adds a face in family-name order (after equal names); a duplicate
  // (equal family and style name, outline kind 0 or 1) is merged instead.
  // True when inserted (the list then holds its own reference); false also
  // when the array cannot grow.
  bool AddFont(TVXFont* font);
  // Makes room for `count` faces in all before they are added one by one,
  // so the array is not grown (and copied) a fifth at a time; a failure
  // leaves it to grow as before.
  void ReserveFonts(uint32_t count);
  void SetDefaultFont(IVXFont* font) { defaultFont_.Set(font); }
  bool HasDefaultFont() const { return static_cast<bool>(defaultFont_); }

  int16_t PostScriptCount() const { return postScriptCount_; }
  int16_t TrueTypeCount() const { return trueTypeCount_; }
  int16_t AddedCount() const { return addedCount_; }

 private:
  TVXFont* At(uint32_t index) const;
  bool InsertAt(uint32_t index, TVXFont* font);
  void CountKind(int8_t kind, int delta);

  int16_t postScriptCount_ = 0;
  int16_t trueTypeCount_ = 0;
  int16_t addedCount_ = 0;
  TVXArray fonts_;
  TVXFontHolder defaultFont_;
  bool findingByFamily_ = false;
};

// The global list, created and filled on first use (no reference is added).
IVXFontList* GetFontList();
// Releases the global list; the next GetFontList builds a new one.
void DisposeFontList();
// The system font's full name, computed once and kept for the run.
const TVXStringUTF8& GetSystemFontName();

// Fills an empty style name from the flags ("Regular" when none is set)
// and marks the flags kFontStyleNameBuilt; a style name read from the font
// is kept.
void BuildStyleName(TVXFont& font);

// size x the kerning of the pair (characters in the system encoding), 0
// when the font has no kerning object.
float GetKern(TVXFont& font, int16_t first, int16_t second);

// Ascent, descent and leading for the text layers: at size 1000 scaled to
// the font's size (+ 0.5, truncated), or GetFontInfo when the font uses
// integer metrics.
VXStatus GetScaledFontInfo(TVXFont& font, int32_t& ascent, int32_t& descent, int32_t& leading);

// Tries the type-manager outlines with versions 10 down to 5; whether one
// opened (never, on this system).
bool OpenTypeManagerOutlines();

// A face name from a style-mapping string list (a 16-bit count, then
// length-prefixed strings): string 1 is the base name; for a style index
// above 1, each byte of string `styleIndex` is the index of a suffix string
// appended to it. False when the list is too short for what it claims.
bool GetStyleMappedName(const uint8_t* list, uint32_t size, int16_t styleIndex, TVXString& out);

// --- Glyph outlines --------------------------------------------------------------------

// What the fonts need of the text-rendering layer, which installs it at
// start-up.
struct GlyphOutlineServices {
  // Walks the outline of `code` in `font` through the forwarders below,
  // which pass the events on to `callbacks`. Until installed no glyph has an
  // outline.
  VXStatus (*extract_glyph_outline)(uint16_t code, IVXFont* font,
                                    const TVXGlyphCallbacks& callbacks, float* metrics,
                                    void* context);
};
BW_SEAM_TABLE(GlyphOutlineServices, extract_glyph_outline)
inline const GlyphOutlineServices& glyph_outline_services() {
  return bw::seams::current<GlyphOutlineServices>();
}

// The targets of the forwarders (null: events are dropped); resets their
// state.
void SetGlyphPathTargets(const TVXGlyphCallbacks* callbacks);

// Path events of the system's outline walks, y growing downwards; each is
// forwarded with y negated. Every forwarder answers 0.
// Quadratic paths: a new path only makes a move pending; the next line or
// curve issues it first (its start point, flag 0).
int32_t QuadraticPathNewPath(void* context);
int32_t QuadraticPathLine(const TVXFloatPoint& start, const TVXFloatPoint& end, void* context);
int32_t QuadraticPathCurve(const TVXFloatPoint& start, const TVXFloatPoint& control,
                           const TVXFloatPoint& end, void* context);
int32_t QuadraticPathClose(void* context);
// Cubic paths: close first draws a line back to the contour's start when the
// current point is elsewhere (or not a number).
int32_t CubicPathMoveTo(const TVXFloatPoint& point, void* context);
int32_t CubicPathLineTo(const TVXFloatPoint& point, void* context);
int32_t CubicPathCurveTo(const TVXFloatPoint& c1, const TVXFloatPoint& c2, const TVXFloatPoint& end,
                         void* context);
int32_t CubicPathClose(void* context);

// Tests only: releases the list and forgets the system font name.
void reset_font_list_for_tests();
// Tests only: reads `bytes` as a name of the kept face facts (a 32-bit
// count, then UTF-32 big-endian characters, all of `bytes`) into `out`;
// false when they end early or go on after it.
bool read_font_facts_name_for_tests(const std::string& bytes, TVXStringUTF8* out);
