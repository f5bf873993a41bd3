#include "foundation/VXFontList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/utf16.h>

#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXFontResources.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"
#include "platform/os/fonts.h"
#include "platform/os/record_bytes.h"

namespace {

constexpr uint32_t kHeadTag = 0x68656164;  // 'head'
constexpr int16_t kDefaultFontList = 12001;

struct FontGlobals {
  TFontList* list = nullptr;
  bool systemNameKnown = false;
  TVXStringUTF8 systemName;
};

FontGlobals& FontListGlobals() {
  static FontGlobals globals;
  return globals;
}

// The face a family number and style resolve to.
int32_t FaceForFamily(int16_t family, uint32_t styleFlags) {
  const std::string name = bw::platform::FontFamilyName(family);
  if (name.empty()) return -1;
  return bw::platform::MatchFontFace(name, (styleFlags & kFontBold) != 0,
                                     (styleFlags & kFontItalic) != 0);
}

// Unicode of a character of the system encoding (its low byte, or a
// double-byte code as lead and trail byte).
uint32_t SystemCharToUnicode(int16_t c) {
  const uint16_t code = static_cast<uint16_t>(c);
  std::string bytes;
  if (code > 0xFF) bytes.push_back(static_cast<char>(code >> 8));
  bytes.push_back(static_cast<char>(code & 0xFF));
  const std::wstring wide = SystemStringToWString(bytes);
  return wide.size() == 1 ? static_cast<uint32_t>(wide[0]) : 0;
}

// Kerning from the face's own kerning data.
class LinuxKerning final : public TVXKerning {
 public:
  explicit LinuxKerning(TVXFont& font) : font_(font), tracking_(font.GetTracking()) {}

  float GetKernValue(int16_t first, int16_t second) override {
    if (first == 0 && second == 0) return tracking_;
    if (!loaded_) {
      face_ = font_.ResolvePlatformFace();
      loaded_ = true;
    }
    if (face_ < 0) return tracking_;
    const uint32_t a = SystemCharToUnicode(first);
    const uint32_t b = SystemCharToUnicode(second);
    int32_t units = 0, em = 0;
    if (a == 0 || b == 0 || !bw::platform::GetFontKerning(face_, a, b, units, em) || em <= 0)
      return tracking_;
    return static_cast<float>(units) / static_cast<float>(em) + tracking_;
  }

 private:
  bool loaded_ = false;
  TVXFont& font_;
  float tracking_;
  int32_t face_ = -1;
};

}  // namespace

// --- TVXFontHolder -------------------------------------------------------------------

void TVXFontHolder::Set(IVXFont* font) {
  if (font != nullptr) font->AddRef();
  IVXFont* old = font_;
  font_ = font;
  if (old != nullptr) old->Release();
}

void TVXFontHolder::Adopt(IVXFont* font) {
  IVXFont* old = font_;
  font_ = font;
  if (old != nullptr) old->Release();
}

// --- TVXFont -------------------------------------------------------------------------

TVXFont::TVXFont(const TVXFont& other)
    : IVXUnknown(),
      TVXCountedObject(),
      IVXFont(),
      fullName_(other.fullName_),
      familyName_(other.familyName_),
      familyID_(other.familyID_),
      outlineKind_(other.outlineKind_),
      source_(other.source_),
      styleFlags_(other.styleFlags_),
      size_(other.size_),
      weight_(other.weight_),
      matchKey_(other.matchKey_),
      useIntegerMetrics_(other.useIntegerMetrics_),
      platformFace_(other.platformFace_) {}

TVXFont::~TVXFont() {
  DropKerning();
}

void TVXFont::DropKerning() {
  delete kerning_;
  kerning_ = nullptr;
}

TVXKerning* TVXFont::Kerning() {
  if (kerning_ == nullptr) kerning_ = new (std::nothrow) LinuxKerning(*this);
  return kerning_;
}

void TVXFont::Clone(TVXFontHolder& out) {
  TVXFont* copy = new (std::nothrow) TVXFont(*this);
  out.Adopt(copy);
}

void TVXFont::CopyAttributesTo(IVXFont* destination) {
  if (destination == nullptr || destination == this) return;
  destination->SetFamilyID(familyID_);
  destination->SetSource(source_);
  destination->SetOutlineKind(outlineKind_);
  destination->SetSize(size_);
  destination->SetStyleFlags(styleFlags_);
  destination->SetWeight(weight_);
  destination->SetFullName(fullName_);
  destination->SetFamilyName(familyName_);
  if (auto* font = dynamic_cast<TVXFont*>(destination)) {
    font->matchKey_ = matchKey_;
    font->useIntegerMetrics_ = useIntegerMetrics_;
    font->platformFace_ = platformFace_;
    font->DropKerning();
  }
}

void TVXFont::ReplaceWith(const TVXFont& other) {
  fullName_ = other.fullName_;
  postScriptName_ = other.postScriptName_;
  familyID_ = other.familyID_;
  outlineKind_ = other.outlineKind_;
  source_ = other.source_;
  styleFlags_ = other.styleFlags_;
  size_ = other.size_;
  weight_ = other.weight_;
  matchKey_ = other.matchKey_;
  tracking_ = other.tracking_;
  spareFlag_ = other.spareFlag_;
  useIntegerMetrics_ = other.useIntegerMetrics_;
  platformFace_ = other.platformFace_;
  DropKerning();
}

int32_t TVXFont::ResolvePlatformFace() {
  if (platformFace_ >= 0) return platformFace_;
  int16_t family = familyID_;
  if (family < 1) family = bw::platform::FontFamilyNumber(familyName_.UTF8CString());
  return FaceForFamily(family, styleFlags_ == kFontFlagsUnset ? 0 : styleFlags_ & 0xFF);
}

VXStatus TVXFont::GetFontInfo(int32_t& ascent, int32_t& descent, int32_t& widMax,
                              int32_t& leading) {
  ascent = descent = widMax = leading = 0;
  int16_t family = familyID_;
  if (fullName_.Length() == 0) {
    family = 0;
  } else if (fullName_.Length() == 1 && fullName_.CharAt(0) == u'A') {
    family = 1;
  } else if (family < 1) {
    family = bw::platform::FontFamilyNumber(fullName_.UTF8CString());
  }
  const int32_t face =
      FaceForFamily(family, styleFlags_ == kFontFlagsUnset ? 0 : styleFlags_ & 0xFF);
  bw::platform::FontSizeMetrics m;
  const float whole = std::trunc(size_);
  const int32_t size = whole >= 1.0f && whole <= 32767.0f ? static_cast<int32_t>(whole) : 0;
  if (face >= 0 && size > 0 && bw::platform::GetFontSizeMetrics(face, size, m)) {
    ascent = m.ascent;
    descent = m.descent;
    widMax = m.widMax;
    leading = m.leading;
  }
  return kVXNoErr;
}

VXStatus TVXFont::GetGlyphOutline(const TVXGlyphCallbacks& callbacks, uint16_t code, float* metrics,
                                  void* context) {
  auto extractor = glyph_outline_services().extract_glyph_outline;
  if (extractor == nullptr) return kVXErrNoGlyphOutline;
  outlineCallbacks_ = &callbacks;
  const VXStatus status = extractor(code, this, callbacks, metrics, context);
  outlineCallbacks_ = nullptr;
  return status;
}

// --- TFontList ------------------------------------------------------------------------

TFontList::TFontList() {
  fonts_.SetProportionalGrowth();
}

TFontList::~TFontList() {
  for (uint32_t i = 0; i < fonts_.Size(); ++i)
    if (TVXFont* f = At(i)) f->Release();
  fonts_.Clear();
}

TVXFont* TFontList::At(uint32_t index) const {
  return reinterpret_cast<TVXFont*>(fonts_.Data()[index]);
}

bool TFontList::InsertAt(uint32_t index, TVXFont* font) {
  const uint32_t size = fonts_.Size();
  // Grown by the array's proportional step (one element at a time copied
  // the whole list for every face), by one when memory is too short for it.
  if (!fonts_.Append(0) && !fonts_.SetSize(size + 1)) return false;
  TVXArray::Element* data = fonts_.Data();
  for (uint32_t i = size; i > index; --i) data[i] = data[i - 1];
  font->AddRef();
  data[index] = reinterpret_cast<TVXArray::Element>(font);
  return true;
}

void TFontList::CountKind(int8_t kind, int delta) {
  if (kind == 1) postScriptCount_ = static_cast<int16_t>(postScriptCount_ + delta);
  if (kind == 0) trueTypeCount_ = static_cast<int16_t>(trueTypeCount_ + delta);
}

int32_t TFontList::GetCount() {
  return static_cast<int32_t>(fonts_.Size());
}

void TFontList::GetFontAt(int32_t index, TVXFontHolder& out) {
  if (index < 0 || static_cast<uint32_t>(index) >= fonts_.Size()) return;
  out.Set(At(static_cast<uint32_t>(index)));
}

void TFontList::GetDefaultFont(TVXFontHolder& out) {
  out.Set(defaultFont_.get());
}

void TFontList::GetSystemFont(TVXFontHolder& out) {
  FindFontByName(GetSystemFontName(), out);
}

int32_t TFontList::FindFontByName(const TVXStringUTF8& name, TVXFontHolder& out) {
  return FindFont(name, -1, 0, 0, out, 0);
}

int32_t TFontList::FindFont(const TVXStringUTF8& name, int8_t kind, uint32_t flags, uint32_t key,
                            TVXFontHolder& out, int32_t start) {
  TVXStringUTF8 wanted = name;
  if (wanted.Length() > 0 && wanted.CharAt(0) == u'_') wanted.Delete(0, 1);
  const uint32_t first = start < 0 ? 0 : static_cast<uint32_t>(start);
  TVXArrayIterator it(fonts_);
  uint32_t index = 0;
  for (TVXArray::Element e = it.First(); index < fonts_.Size(); e = it.Next(), ++index) {
    if (index < first) continue;
    auto* font = reinterpret_cast<TVXFont*>(e);
    if (font == nullptr || !font->FullName().EqualsIgnoreCase(wanted)) continue;
    if (kind != -1 && kind != font->GetOutlineKind()) continue;
    const uint32_t style = font->GetStyleFlags() & ~(kFontStyleNameBuilt | kFontNamedFace);
    if (flags != kFontFlagsUnset && (flags & 0xFF03) != style) continue;
    if (key != 0 && key != font->GetMatchKey()) continue;
    out.Set(font);
    return static_cast<int32_t>(index) + 1;
  }
  out.Set(defaultFont_.get());
  return -1;
}

int32_t TFontList::FindFontByFamilyID(int16_t familyID, TVXFontHolder& out) {
  if (findingByFamily_) return 0;
  findingByFamily_ = true;
  TVXArrayIterator it(fonts_);
  uint32_t index = 0;
  int32_t result = -1;
  for (TVXArray::Element e = it.First(); index < fonts_.Size(); e = it.Next(), ++index) {
    auto* font = reinterpret_cast<TVXFont*>(e);
    if (font != nullptr && font->GetFamilyID() == familyID) {
      out.Set(font);
      result = static_cast<int32_t>(index);
      break;
    }
  }
  if (result < 0) {
    out.Set(defaultFont_.get());
    result = 0;
  }
  findingByFamily_ = false;
  return result;
}

void TFontList::ReserveFonts(uint32_t count) {
  if (count > fonts_.Capacity()) fonts_.SetCapacity(count);
}

bool TFontList::AddFont(TVXFont* font) {
  if (font == nullptr) return false;
  // The list is sorted by family name (AddFont is its only inserter, and a
  // merge keeps the entry's names), so the faces of the family are one run
  // [first, position) found by halving; a full list is built at every start.
  // The installed faces come in family order, so the run is mostly at the
  // end: a family after the last entry's goes there after one comparison,
  // and the last entry's own family is searched for from the end, at
  // doubling steps.
  const TVXStringUTF8& family = font->FamilyName();
  const uint32_t size = fonts_.Size();
  uint32_t first = size;
  uint32_t position = size;
  if (size != 0 && !(At(size - 1)->FamilyName() < family)) {
    // `first` lies in [low, high]; the entry at `high` is not before the family.
    uint32_t low = 0;
    uint32_t high = size - 1;
    const bool lastFamily = !(family < At(size - 1)->FamilyName());
    for (uint32_t step = 1; lastFamily && high > low; step *= 2) {
      const uint32_t probe = high - std::min(step, high - low);
      if (At(probe)->FamilyName() < family) {
        low = probe + 1;
        break;
      }
      high = probe;
    }
    first = low;
    for (uint32_t count = high - low; count > 0;) {
      const uint32_t half = count / 2;
      if (At(first + half)->FamilyName() < family) {
        first += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    if (!lastFamily) {
      position = first;
      while (!(family < At(position)->FamilyName())) ++position;
    }
  }
  const int8_t kind = font->GetOutlineKind();
  for (uint32_t i = first; i < position && (kind == 0 || kind == 1); ++i) {
    TVXFont* entry = At(i);
    if (!(entry->FamilyName() == family) || !(entry->StyleName() == font->StyleName())) continue;

    const bool entryBuilt = (entry->GetStyleFlags() & kFontStyleNameBuilt) != 0;
    const bool newBuilt = (font->GetStyleFlags() & kFontStyleNameBuilt) != 0;
    bool replace;
    if (entryBuilt != newBuilt)
      replace = entryBuilt;  // the face whose style name came from the font stays
    else
      replace = kind == 1 && entry->GetOutlineKind() != 1;
    if (replace) {
      CountKind(entry->GetOutlineKind(), -1);
      CountKind(kind, +1);
      entry->ReplaceWith(*font);
    }
    return false;
  }
  if (!InsertAt(position, font)) return false;
  CountKind(font->GetOutlineKind(), +1);
  ++addedCount_;
  return true;
}

// --- Style names -----------------------------------------------------------------------

void BuildStyleName(TVXFont& font) {
  if (font.StyleName().Length() != 0) return;
  static const struct {
    uint32_t flag;
    const char* word;
  } kWords[] = {
      {kFontExtraLight, "Extra Light"},
      {kFontLight, "Light"},
      {kFontThin, "Thin"},
      {kFontMedium, "Medium"},
      {kFontHeavy, "Heavy"},
      {kFontSemiBold, "SemiBold"},
      {kFontBold, "Bold"},
      {kFontExtraBold, "Extra Bold"},
      {kFontCondensed, "Condensed"},
      {kFontExtended, "Extended"},
      {kFontOutline, "Outline"},
      {kFontShadow, "Shadow"},
      {kFontItalic, "Italic"},
  };
  const uint32_t flags = font.GetStyleFlags() == kFontFlagsUnset ? 0 : font.GetStyleFlags();
  std::string name;
  for (const auto& w : kWords) {
    if ((flags & w.flag) == 0) continue;
    if (!name.empty()) name += ' ';
    name += w.word;
  }
  if (name.empty()) name = "Regular";
  font.SetStyleName(TVXStringUTF8(name));
  font.SetStyleFlags(flags | kFontStyleNameBuilt);
}

// --- Building the list ------------------------------------------------------------------

namespace {

// Sets the directory base of a face inside a font collection.
bool LocateFaceDirectory(TVXSfntFont& font, int32_t index) {
  uint8_t header[12];
  if (!font.read(0, 12, header)) return false;
  if (bw::platform::LoadBE32(header) != 0x74746366) return true;  // 'ttcf': else a plain font
  const uint32_t count = bw::platform::LoadBE32(header + 8);
  if (index < 0 || static_cast<uint32_t>(index) >= count) return false;
  uint8_t offset[4];
  if (!font.read(12 + 4 * static_cast<uint32_t>(index), 4, offset)) return false;
  font.base = bw::platform::LoadBE32(offset);
  return true;
}

// Name `id` of the face: the Macintosh record in the system script first,
// then a Unicode record of the Windows platform.
bool ReadName(const TVXSfntFont& font, uint16_t id, TVXStringUTF8& out) {
  uint8_t buffer[256];
  uint16_t length = 0;
  if (GetSfntName(font, false, id, 1, 0, -1, 255, buffer, length) == 0) {
    const std::string bytes(reinterpret_cast<const char*>(buffer), std::min<uint16_t>(length, 255));
    TVXStringUTF8 text(bytes);
    if (text.Length() != 0) {
      out = text;
      return true;
    }
  }
  std::vector<uint8_t> wide(1024);
  if (GetSfntName(font, false, id, 3, -1, -1, static_cast<uint16_t>(wide.size()), wide.data(),
                  length) == 0) {
    const uint16_t used = std::min<uint16_t>(length, static_cast<uint16_t>(wide.size())) & ~1u;
    std::wstring text;
    for (uint16_t i = 0; i < used; i += 2) {
      const uint32_t unit = bw::platform::LoadBE16(&wide[i]);
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < used) {
        const uint32_t low = bw::platform::LoadBE16(&wide[i + 2]);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
          i += 2;
          continue;
        }
      }
      if (unit >= 0xD800 && unit <= 0xDFFF) continue;  // a lone surrogate is dropped
      text.push_back(static_cast<wchar_t>(unit));
    }
    TVXStringUTF8 u(text);
    if (u.Length() != 0) {
      out = u;
      return true;
    }
  }
  return false;
}

// The QuickDraw style of the face: the font header's style bits, else the
// platform's bold and italic flags.
uint8_t QuickDrawStyle(const TVXSfntFont* font, int32_t face) {
  uint8_t header[12];
  if (font != nullptr && font->read && font->read(font->base, 12, header)) {
    const uint16_t count = bw::platform::LoadBE16(header + 4);
    std::vector<uint8_t> directory(uint32_t(count) * 16);
    std::vector<uint8_t> head;
    if (count != 0 && font->read(font->base + 12, uint32_t(count) * 16, directory.data()) &&
        ReadSfntTable(*font, count, directory.data(), static_cast<uint32_t>(directory.size()),
                      kHeadTag, head) &&
        head.size() >= 46)
      return static_cast<uint8_t>(head[45] & 0x7F);  // the low byte of macStyle
  }
  bool bold = false, italic = false;
  bw::platform::GetFontStyleFlags(face, bold, italic);
  return static_cast<uint8_t>((bold ? 1 : 0) | (italic ? 2 : 0));
}

int8_t OutlineKindOf(const std::string& format) {
  if (format == "CFF") return 1;
  if (format == "TrueType") return 0;
  return -1;
}

bool HasUsableFamilyName(const TVXStringUTF8& family) {
  if (family.Length() == 0) return false;
  const char16_t first = family.CharAt(0);
  return first != u'.' && first != u'%';
}

}  // namespace

namespace vx_font_list_detail {

// What building a face's entry reads from the face itself (each FreeType
// open of a face costs milliseconds, a Type 1 face tens): kept between runs
// by the platform's face facts, so that a start with unchanged fonts opens
// none of them. Each field is the answer of the call named beside it.
struct FaceFacts {
  bool sfnt = false;  // LocateFaceDirectory
  // ReadName of the full name (4), family (1), style (2) and PostScript
  // name (6); present when it returned true. Kept as the entry takes them:
  // the text of their UTF-32 form, which is what the bytes hold.
  std::array<bool, 4> hasName{};
  std::array<TVXStringUTF8, 4> name;
  // GetFontFaceNames' style, for a face none of whose names were read.
  bool hasFreeTypeStyle = false;
  std::string freeTypeStyle;
  uint8_t quickDrawStyle = 0;  // QuickDrawStyle
  // GetFontFormat, for a face whose listing gave no format.
  bool hasFormat = false;
  std::string format;
};

constexpr std::array<uint16_t, 4> kNameIds = {4, 1, 2, 6};
// The facts' kind among the face facts; a new layout of them takes a new one.
constexpr std::string_view kFactsKind = "font list entry 1";

FaceFacts LearnFaceFacts(const bw::platform::InstalledFontFace& face) {
  FaceFacts facts;
  TVXSfntFont sfnt;
  sfnt.read = [id = face.faceId](uint32_t offset, uint32_t length, uint8_t* out) {
    return bw::platform::ReadFontFileBytes(id, offset, length, out);
  };
  facts.sfnt = LocateFaceDirectory(sfnt, face.index);
  bool named = false;
  if (facts.sfnt) {
    for (size_t i = 0; i < 4; ++i) {
      TVXStringUTF8 text;
      facts.hasName[i] = ReadName(sfnt, kNameIds[i], text);
      if (facts.hasName[i]) facts.name[i] = TVXStringUTF8(text.ToWString());
    }
    named = facts.hasName[0] || facts.hasName[1];
  }
  if (!named) {
    std::string ftFamily;
    facts.hasFreeTypeStyle =
        bw::platform::GetFontFaceNames(face.faceId, ftFamily, facts.freeTypeStyle) &&
        !facts.freeTypeStyle.empty();
    if (!facts.hasFreeTypeStyle) facts.freeTypeStyle.clear();
  }
  facts.quickDrawStyle = QuickDrawStyle(facts.sfnt ? &sfnt : nullptr, face.faceId);
  if (face.format.empty()) {
    facts.hasFormat = true;
    facts.format = bw::platform::GetFontFormat(face.faceId);
  }
  // Learnt while the face is open, for the font menu that asks next.
  (void)bw::platform::FontFaceCoversSystemEncoding(face.faceId);
  return facts;
}

// The facts as bytes: a flag byte (sfnt, the four names, the FreeType
// style, the format), the QuickDraw style, then the strings present, each
// as a big-endian length and its characters (UTF-32 big-endian for names,
// bytes otherwise).
std::string FactsBytes(const FaceFacts& f) {
  uint8_t flags = f.sfnt ? 1 : 0;
  for (size_t i = 0; i < 4; ++i)
    if (f.hasName[i]) flags |= uint8_t(2 << i);
  if (f.hasFreeTypeStyle) flags |= 0x20;
  if (f.hasFormat) flags |= 0x40;
  std::string out;
  out.push_back(char(flags));
  out.push_back(char(f.quickDrawStyle));
  for (size_t i = 0; i < 4; ++i)
    if (f.hasName[i]) bw::platform::PutWide(&out, f.name[i].ToWString());
  if (f.hasFreeTypeStyle) bw::platform::PutText(&out, f.freeTypeStyle);
  if (f.hasFormat) bw::platform::PutText(&out, f.format);
  return out;
}

// A name of the bytes (a count, then UTF-32 big-endian characters) straight
// into its string: what TVXStringUTF8 makes of the characters as a
// std::wstring, the empty text when one is not a Unicode scalar value.
bool ReadWideName(bw::platform::RecordReader& in, TVXStringUTF8* out) {
  // Names are short and go through the stack; a longer one as a wstring.
  constexpr uint32_t kOnStack = 256;
  uint32_t count = 0;
  if (!bw::platform::RecordReader(in).u32(&count)) return false;
  if (count > kOnStack) {
    std::wstring text;
    if (!in.wide(&text)) return false;
    *out = TVXStringUTF8(text);
    return true;
  }
  in.u32(&count);
  // The characters are taken in one read, then decoded without a bounds
  // check each.
  uint8_t bytes[4 * kOnStack];
  if (!in.raw(bytes, 4 * size_t(count))) return false;
  char16_t units[2 * kOnStack];
  int32_t length = 0;
  bool valid = true;
  for (uint32_t i = 0; i < count && valid; ++i) {
    const uint32_t c = bw::platform::LoadBE32(bytes + 4 * size_t(i));
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      valid = false;
    else
      U16_APPEND_UNSAFE(units, length, static_cast<UChar32>(c));
  }
  // A read-only alias of the units: the assignment makes the one copy.
  if (valid)
    out->AssignCFString(bw::platform::PlatformString(false, units, length));
  else
    out->Clear();
  return true;
}

bool FactsFromBytes(const std::string& bytes, FaceFacts* f) {
  bw::platform::RecordReader in(bytes);
  uint8_t flags = 0;
  if (!in.u8(&flags) || (flags & 0x80) != 0 || !in.u8(&f->quickDrawStyle)) return false;
  f->sfnt = (flags & 1) != 0;
  for (size_t i = 0; i < 4; ++i) {
    f->hasName[i] = (flags & (2 << i)) != 0;
    if (f->hasName[i] && !ReadWideName(in, &f->name[i])) return false;
  }
  f->hasFreeTypeStyle = (flags & 0x20) != 0;
  f->hasFormat = (flags & 0x40) != 0;
  if (f->hasFreeTypeStyle && !in.text(&f->freeTypeStyle)) return false;
  if (f->hasFormat && !in.text(&f->format)) return false;
  return in.done();
}

FaceFacts FactsOf(const bw::platform::InstalledFontFace& face) {
  std::string bytes;
  FaceFacts facts;
  if (bw::platform::LookUpFontFaceFacts(face.faceId, kFactsKind, &bytes) &&
      FactsFromBytes(bytes, &facts) && facts.hasFormat == face.format.empty())
    return facts;
  facts = LearnFaceFacts(face);
  bw::platform::StoreFontFaceFacts(face.faceId, kFactsKind, FactsBytes(facts));
  return facts;
}

}  // namespace vx_font_list_detail

namespace {

void EnumerateFaces(TFontList& list) {
  using namespace vx_font_list_detail;
  const int16_t systemFamily = bw::platform::SystemFontFamily();
  const int16_t applicationFamily = bw::platform::ApplicationFontFamily();
  // The faces come in family order: each family's number is asked once.
  const std::string* numbered = nullptr;
  int16_t familyNumber = 0;
  const std::vector<bw::platform::InstalledFontFace>& faces =
      bw::platform::ListInstalledFontFaces();
  list.ReserveFonts(uint32_t(faces.size()));
  const bw::platform::FontFaceFactsBatch batch;
  for (const bw::platform::InstalledFontFace& face : faces) {
    TVXFont* font = new (std::nothrow) TVXFont;
    if (font == nullptr) continue;
    const FaceFacts facts = FactsOf(face);
    // The listing's family name stands where the font names neither its
    // full name nor its family.
    if (!(facts.sfnt && facts.hasName[0] && facts.hasName[1])) {
      TVXStringUTF8 family;
      family.SetUTF8(face.family.c_str());
      font->SetFullName(family);
      font->SetFamilyName(family);
    }
    bool named = false;
    if (facts.sfnt) {
      if (facts.hasName[0]) {
        font->SetFullName(facts.name[0]);
        named = true;
      }
      if (facts.hasName[1]) {
        font->SetFamilyName(facts.name[1]);
        named = true;
      }
      if (facts.hasName[2]) font->SetStyleName(facts.name[2]);
      if (facts.hasName[3]) font->SetPostScriptName(facts.name[3]);
    }
    if (!named && facts.hasFreeTypeStyle) {
      TVXStringUTF8 style;
      style.SetUTF8(facts.freeTypeStyle.c_str());
      font->SetStyleName(style);
    }

    if (numbered == nullptr || *numbered != face.family) {
      familyNumber = bw::platform::FontFamilyNumber(face.family);
      numbered = &face.family;
    }
    font->SetFamilyID(familyNumber);
    font->SetStyleFlags(MapStyleBits(facts.quickDrawStyle));
    font->SetPlatformFace(face.faceId);
    BuildStyleName(*font);
    if (font->GetStyleFlags() == 0 && !(font->FullName() == font->FamilyName()) &&
        !(font->StyleName() == TVXStringUTF8("Regular")))
      font->SetStyleFlags(kFontNamedFace);

    if (!HasUsableFamilyName(font->FamilyName())) {
      font->Release();
      continue;
    }
    font->SetSource(kFontSourceEnumerated);
    font->SetOutlineKind(OutlineKindOf(facts.hasFormat ? facts.format : face.format));
    const bool inserted = list.AddFont(font);
    if (inserted && !list.HasDefaultFont() &&
        (font->GetFamilyID() == systemFamily || font->GetFamilyID() == applicationFamily))
      list.SetDefaultFont(font);
    font->Release();
  }
  // A start with the same fonts installed reads them from here.
  bw::platform::SaveFontFaceFacts();
}

void ChooseDefaultFont(TFontList& list) {
  if (list.HasDefaultFont()) return;
  TVXFontHolder found;
  for (int32_t i = 1;; ++i) {
    TVXString255 name;
    if (GetIndexedStringInChain(name, kDefaultFontList, i) != kVXNoErr || name.ByteLength() == 0)
      break;
    if (list.FindFontByName(TVXStringUTF8(name), found) > 0) {
      list.SetDefaultFont(found.get());
      return;
    }
  }
  if (list.FindFontByName(GetSystemFontName(), found) > 0) {
    list.SetDefaultFont(found.get());
    return;
  }
  list.GetFontAt(0, found);
  if (found) list.SetDefaultFont(found.get());
}

}  // namespace

IVXFontList* GetFontList() {
  FontGlobals& g = FontListGlobals();
  if (g.list != nullptr) return g.list;
  TFontList* list = new (std::nothrow) TFontList;
  if (list == nullptr) return nullptr;
  g.list = list;  // stored first: building asks the list for the system font
  EnumerateFaces(*list);
  ChooseDefaultFont(*list);
  return list;
}

void DisposeFontList() {
  FontGlobals& g = FontListGlobals();
  TFontList* list = g.list;
  g.list = nullptr;
  if (list != nullptr) list->Release();
}

const TVXStringUTF8& GetSystemFontName() {
  FontGlobals& g = FontListGlobals();
  if (g.systemNameKnown) return g.systemName;
  g.systemNameKnown = true;
  const int16_t family = bw::platform::SystemFontFamily();
  bool found = false;
  if (IVXFontList* list = GetFontList()) {
    TVXFontHolder font;
    list->FindFontByFamilyID(family, font);
    TVXFont* entry = dynamic_cast<TVXFont*>(font.get());
    if (entry != nullptr && entry->GetFamilyID() == family && family != 0) {
      g.systemName = entry->FullName();
      found = true;
    }
  }
  if (!found) g.systemName.SetUTF8(bw::platform::FontFamilyName(0).c_str());
  return g.systemName;
}

float GetKern(TVXFont& font, int16_t first, int16_t second) {
  TVXKerning* kerning = font.Kerning();
  if (kerning == nullptr) return 0.0f;
  return font.GetSize() * kerning->GetKernValue(first, second);
}

VXStatus GetScaledFontInfo(TVXFont& font, int32_t& ascent, int32_t& descent, int32_t& leading) {
  int32_t widMax = 0;
  if (font.GetUseIntegerMetrics() != 0) return font.GetFontInfo(ascent, descent, widMax, leading);
  const float size = font.GetSize();
  font.SetSize(1000.0f);
  int32_t a = 0, d = 0, l = 0;
  const VXStatus status = font.GetFontInfo(a, d, widMax, l);
  font.SetSize(size);
  const float scale = size / 1000.0f;
  ascent = static_cast<int32_t>(static_cast<float>(a) * scale + 0.5f);
  descent = static_cast<int32_t>(static_cast<float>(d) * scale + 0.5f);
  leading = static_cast<int32_t>(static_cast<float>(l) * scale + 0.5f);
  return status;
}

bool OpenTypeManagerOutlines() {
  for (int16_t version = 10; version >= 5; --version)
    if (InitTypeManagerOutlines(version)) return true;
  return false;
}

bool GetStyleMappedName(const uint8_t* list, uint32_t size, int16_t styleIndex, TVXString& out) {
  if (list == nullptr || size < 2 || styleIndex < 1) return false;
  const uint16_t count = bw::platform::LoadBE16(list);
  // Offsets of the strings 1 ... count.
  std::vector<uint32_t> offsets;
  uint32_t at = 2;
  for (uint16_t i = 0; i < count; ++i) {
    if (at >= size || list[at] > size - at - 1) return false;
    offsets.push_back(at);
    at += 1u + list[at];
  }
  auto stringAt = [&](uint32_t index, const uint8_t*& text, uint8_t& length) {
    if (index < 1 || index > offsets.size()) return false;
    length = list[offsets[index - 1]];
    text = list + offsets[index - 1] + 1;
    return true;
  };
  const uint8_t* base = nullptr;
  uint8_t baseLength = 0;
  if (!stringAt(1, base, baseLength)) return false;
  std::string name(reinterpret_cast<const char*>(base), baseLength);
  if (styleIndex > 1) {
    const uint8_t* suffixes = nullptr;
    uint8_t suffixCount = 0;
    if (!stringAt(static_cast<uint32_t>(styleIndex), suffixes, suffixCount)) return false;
    for (uint8_t i = 0; i < suffixCount; ++i) {
      const uint8_t* suffix = nullptr;
      uint8_t suffixLength = 0;
      if (!stringAt(suffixes[i], suffix, suffixLength)) return false;
      name.append(reinterpret_cast<const char*>(suffix), suffixLength);
    }
  }
  out.Assign(name.data(), static_cast<uint32_t>(name.size()));
  return true;
}

// --- Glyph outlines and the path-event forwarders --------------------------------------

namespace {

struct ForwarderState {
  const TVXGlyphCallbacks* targets = nullptr;
  bool movePending = false;
  TVXFloatPoint current{0, 0};
  TVXFloatPoint start{0, 0};
};

ForwarderState& Forwarders() {
  static ForwarderState state;
  return state;
}

TVXFloatPoint Flip(const TVXFloatPoint& p) {
  return TVXFloatPoint{p.x, -p.y};
}

void EmitMove(const TVXFloatPoint& p, int32_t flag, void* context) {
  const TVXGlyphCallbacks* t = Forwarders().targets;
  if (t != nullptr && t->moveTo != nullptr) t->moveTo(Flip(p), flag, context);
}

void EmitLine(const TVXFloatPoint& p, void* context) {
  const TVXGlyphCallbacks* t = Forwarders().targets;
  if (t != nullptr && t->lineTo != nullptr) t->lineTo(Flip(p), context);
}

void EmitClose(void* context) {
  const TVXGlyphCallbacks* t = Forwarders().targets;
  if (t != nullptr && t->close != nullptr) t->close(context);
}

void IssuePendingMove(const TVXFloatPoint& start, void* context) {
  ForwarderState& s = Forwarders();
  if (!s.movePending) return;
  s.movePending = false;
  EmitMove(start, 0, context);
}

}  // namespace

void SetGlyphPathTargets(const TVXGlyphCallbacks* callbacks) {
  Forwarders() = ForwarderState{callbacks};
}

int32_t QuadraticPathNewPath(void*) {
  Forwarders().movePending = true;
  return 0;
}

int32_t QuadraticPathLine(const TVXFloatPoint& start, const TVXFloatPoint& end, void* context) {
  IssuePendingMove(start, context);
  EmitLine(end, context);
  return 0;
}

int32_t QuadraticPathCurve(const TVXFloatPoint& start, const TVXFloatPoint& control,
                           const TVXFloatPoint& end, void* context) {
  IssuePendingMove(start, context);
  const TVXGlyphCallbacks* t = Forwarders().targets;
  if (t != nullptr && t->quadTo != nullptr) t->quadTo(Flip(control), Flip(end), context);
  return 0;
}

int32_t QuadraticPathClose(void* context) {
  EmitClose(context);
  return 0;
}

int32_t CubicPathMoveTo(const TVXFloatPoint& point, void* context) {
  ForwarderState& s = Forwarders();
  s.start = point;
  s.current = point;
  EmitMove(point, 1, context);
  return 0;
}

int32_t CubicPathLineTo(const TVXFloatPoint& point, void* context) {
  Forwarders().current = point;
  EmitLine(point, context);
  return 0;
}

int32_t CubicPathCurveTo(const TVXFloatPoint& c1, const TVXFloatPoint& c2, const TVXFloatPoint& end,
                         void* context) {
  ForwarderState& s = Forwarders();
  const TVXGlyphCallbacks* t = s.targets;
  if (t != nullptr && t->cubicTo != nullptr) t->cubicTo(Flip(c1), Flip(c2), Flip(end), context);
  s.current = end;
  return 0;
}

int32_t CubicPathClose(void* context) {
  ForwarderState& s = Forwarders();
  const bool unknown = std::isnan(s.current.x) || std::isnan(s.current.y) ||
                       std::isnan(s.start.x) || std::isnan(s.start.y);
  if (unknown || s.current.x != s.start.x || s.current.y != s.start.y) {
    EmitLine(s.start, context);
    s.current = s.start;
  }
  EmitClose(context);
  return 0;
}

bool read_font_facts_name_for_tests(const std::string& bytes, TVXStringUTF8* out) {
  bw::platform::RecordReader in(bytes);
  return vx_font_list_detail::ReadWideName(in, out) && in.done();
}

void reset_font_list_for_tests() {
  DisposeFontList();
  FontGlobals& g = FontListGlobals();
  g.systemNameKnown = false;
  g.systemName.Clear();
  SetGlyphPathTargets(nullptr);
}
