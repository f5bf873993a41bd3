#include "platform/os/text.h"

#include "platform/os/locale.h"

#include <iconv.h>

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace bw::platform {

namespace {

// The descriptors' Unicode side is the C library's own form, UCS-4 in host
// order, which needs no conversion module loaded; the UTF-16 step is taken
// here, with the answers the library's UTF-16 converter gives.
static_assert(sizeof(wchar_t) == 4);
constexpr const char* kUCS4Host = "WCHAR_T";

// A surrogate or a code point past U+10FFFF has no UTF-16 form.
bool HasUTF16Form(char32_t c) {
  return c <= 0x10FFFF && !U_IS_SURROGATE(c);
}

// UTF-16 of UCS-4 code points, appended to `out`; false with errno EILSEQ
// for one with no UTF-16 form.
bool AppendUTF16(const char32_t* points, size_t count, std::vector<char16_t>& out) {
  for (size_t i = 0; i < count; ++i) {
    const char32_t c = points[i];
    if (!HasUTF16Form(c)) {
      errno = EILSEQ;
      return false;
    }
    if (c <= 0xFFFF) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }
  return true;
}

// The code points of UTF-16 units up to an unpaired surrogate, which makes
// it false with errno EILSEQ, or EINVAL for a lead surrogate ending the units.
bool UTF16ToUCS4(const char16_t* units, size_t count, std::vector<char32_t>& out) {
  out.clear();
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char16_t u = units[i];
    if (!U16_IS_SURROGATE(u)) {
      out.push_back(u);
    } else if (U16_IS_SURROGATE_LEAD(u) && i + 1 < count && U16_IS_TRAIL(units[i + 1])) {
      out.push_back(static_cast<char32_t>(U16_GET_SUPPLEMENTARY(u, units[i + 1])));
      ++i;
    } else {
      errno = U16_IS_SURROGATE_LEAD(u) && i + 1 == count ? EINVAL : EILSEQ;
      return false;
    }
  }
  return true;
}

// The encoding the system text is in unless SetSystemEncoding says otherwise.
constexpr const char* kSystemEncodingName = "MACINTOSH";

// One iconv descriptor pair for the current system encoding.
class Encoding {
 public:
  ~Encoding() { Close(); }

  bool Open(const char* name) {
    iconv_t toUni = iconv_open(kUCS4Host, name);
    if (toUni == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_t fromUni = iconv_open(name, kUCS4Host);
    if (fromUni == reinterpret_cast<iconv_t>(-1)) {
      iconv_close(toUni);
      return false;
    }
    std::array<bool, 256> lead{};
    bool doubleByte = false;
    bool ascii = true;
    // The system's own encoding has one byte a character and ASCII as its
    // first half, so it has no lead bytes: asking iconv byte by byte, some
    // 300 K instructions at every start, is for the other encodings. The
    // converter tests probe it like any other and expect these answers.
    if (std::strcmp(name, kSystemEncodingName) != 0) {
      if (!Probe(toUni, lead, doubleByte)) {
        iconv_close(toUni);
        iconv_close(fromUni);
        return false;
      }
      ascii = KeepsAscii(toUni, fromUni);
    }
    Close();
    toUnicode_ = toUni;
    fromUnicode_ = fromUni;
    lead_ = lead;
    doubleByte_ = doubleByte;
    ascii_ = ascii;
    name_ = name;
    return true;
  }

  bool IsOpen() const { return toUnicode_ != nullptr; }
  const std::string& Name() const { return name_; }
  bool DoubleByte() const { return doubleByte_; }
  bool Lead(unsigned char b) const { return lead_[b]; }
  // Whether bytes 0-127 are the characters U+0000-U+007F both ways, so that
  // text of them alone needs no conversion.
  bool KeepsAscii() const { return ascii_; }
  iconv_t ToUnicode() const { return toUnicode_; }
  iconv_t FromUnicode() const { return fromUnicode_; }

 private:
  void Close() {
    if (toUnicode_) iconv_close(toUnicode_);
    if (fromUnicode_) iconv_close(fromUnicode_);
    toUnicode_ = fromUnicode_ = nullptr;
  }

  // Result of converting `n` bytes: 0 converted, 1 incomplete, 2 invalid.
  // The characters read before an incomplete end must have a UTF-16 form
  // too, as the UTF-16 step would have taken them first.
  static int Try(iconv_t cd, const unsigned char* in, size_t n) {
    char32_t out[16];
    char* ip = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
    char* op = reinterpret_cast<char*>(out);
    size_t il = n, ol = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    const int failure = errno;
    if (!std::all_of(out, out + (sizeof out - ol) / sizeof out[0], HasUTF16Form)) return 2;
    if (r != static_cast<size_t>(-1)) return 0;
    return failure == EINVAL ? 1 : 2;
  }

  // A lead byte is one that iconv reads as the start of an incomplete
  // character. Every lead byte followed by any second byte must give a whole
  // character or an invalid one; otherwise the encoding has longer
  // characters and is refused.
  static bool Probe(iconv_t cd, std::array<bool, 256>& lead, bool& doubleByte) {
    doubleByte = false;
    for (int b = 1; b < 256; ++b) {
      unsigned char one[1] = {static_cast<unsigned char>(b)};
      lead[b] = Try(cd, one, 1) == 1;
      if (!lead[b]) continue;
      doubleByte = true;
      for (int t = 1; t < 256; ++t) {
        unsigned char two[2] = {static_cast<unsigned char>(b), static_cast<unsigned char>(t)};
        if (Try(cd, two, 2) == 1) return false;
      }
    }
    return true;
  }

  static bool KeepsAscii(iconv_t toUni, iconv_t fromUni) {
    char bytes[128];
    char32_t points[128];
    for (int b = 0; b < 128; ++b) {
      bytes[b] = static_cast<char>(b);
      points[b] = static_cast<char32_t>(b);
    }
    char32_t gotPoints[129];
    char gotBytes[129];
    char* ip = bytes;
    char* op = reinterpret_cast<char*>(gotPoints);
    size_t il = sizeof bytes, ol = sizeof gotPoints;
    iconv(toUni, nullptr, nullptr, nullptr, nullptr);
    if (iconv(toUni, &ip, &il, &op, &ol) != 0 || ol != sizeof gotPoints - sizeof points ||
        std::memcmp(gotPoints, points, sizeof points) != 0)
      return false;
    ip = reinterpret_cast<char*>(points);
    op = gotBytes;
    il = sizeof points;
    ol = sizeof gotBytes;
    iconv(fromUni, nullptr, nullptr, nullptr, nullptr);
    return iconv(fromUni, &ip, &il, &op, &ol) == 0 && ol == sizeof gotBytes - sizeof bytes &&
           std::memcmp(gotBytes, bytes, sizeof bytes) == 0;
  }

  iconv_t toUnicode_ = nullptr;
  iconv_t fromUnicode_ = nullptr;
  std::array<bool, 256> lead_{};
  bool doubleByte_ = false;
  bool ascii_ = false;
  std::string name_;
};

Encoding& SystemEncoding() {
  static Encoding enc;
  if (!enc.IsOpen()) enc.Open(kSystemEncodingName);
  return enc;
}

// Runs all of `in` through `cd` into whole units of `out`; false on any
// invalid or incomplete input or on an irreversible conversion.
template <typename Unit>
bool Convert(iconv_t cd, const char* in, size_t length, std::vector<Unit>& out) {
  out.clear();
  if (length == 0) return true;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.resize(length * 4 + 16);
  char* ip = const_cast<char*>(in);
  size_t il = length;
  size_t used = 0;  // bytes
  for (;;) {
    char* const start = reinterpret_cast<char*>(out.data());
    const size_t size = out.size() * sizeof(Unit);
    char* op = start + used;
    size_t ol = size - used;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    used = static_cast<size_t>(op - start);
    if (r != static_cast<size_t>(-1)) {
      if (r != 0) return false;
      // Flush any shift state.
      op = start + used;
      ol = size - used;
      if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return false;
      used = static_cast<size_t>(op - start);
      out.resize(used / sizeof(Unit));
      return true;
    }
    if (errno != E2BIG) return false;
    out.resize(out.size() * 2);
  }
}

const icu::Normalizer2* NFD() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
  return U_SUCCESS(status) ? n : nullptr;
}

icu::UnicodeString Decomposed(const PlatformString& s) {
  const icu::Normalizer2* n = NFD();
  if (!n) return s;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString d = n->normalize(s, status);
  return U_SUCCESS(status) ? d : s;
}

struct LocaleState {
  bool overridden = false;
  icu::Locale override;
  std::unique_ptr<icu::Locale> user;
  std::unique_ptr<icu::Collator> collator;
};

LocaleState& Locales() {
  static LocaleState state;
  return state;
}

icu::Collator* UserCollator() {
  LocaleState& st = Locales();
  if (!st.collator) {
    UErrorCode status = U_ZERO_ERROR;
    st.collator.reset(icu::Collator::createInstance(UserLocale(), status));
    if (U_FAILURE(status)) st.collator.reset();
  }
  return st.collator.get();
}

// False as well past the length one string can hold.
bool IsAscii(const char* bytes, size_t length) {
  return length <= INT32_MAX && std::all_of(bytes, bytes + length, [](char b) {
           return static_cast<unsigned char>(b) < 0x80;
         });
}

// Seven-bit bytes, at most INT32_MAX of them, as the same units.
bool CopyAscii(const char* bytes, size_t length, PlatformString& out) {
  char16_t* buffer = out.getBuffer(static_cast<int32_t>(length));
  if (buffer == nullptr) return false;
  std::copy(bytes, bytes + length, buffer);
  out.releaseBuffer(static_cast<int32_t>(length));
  return true;
}

// Maps each character of `text` through `map` where the result has the same
// byte length in the system encoding.
template <typename Map>
void MapSystemText(char* text, size_t length, Map map) {
  Encoding& enc = SystemEncoding();
  size_t i = 0;
  while (i < length) {
    size_t n = (enc.DoubleByte() && enc.Lead(static_cast<unsigned char>(text[i])) && i + 1 < length)
                   ? 2
                   : 1;
    PlatformString ch;
    if (SystemToUnicode(text + i, n, ch)) {
      PlatformString mapped(ch);
      map(mapped);
      std::string back;
      if (mapped != ch && UnicodeToSystem(mapped, back) && back.size() == n)
        std::memcpy(text + i, back.data(), n);
    }
    i += n;
  }
}

}  // namespace

bool SetSystemEncoding(const char* iconvName) {
  if (!iconvName) return false;
  Encoding& enc = SystemEncoding();
  return enc.Open(iconvName);
}

const std::string& SystemEncodingName() {
  return SystemEncoding().Name();
}

bool SystemEncodingIsDoubleByte() {
  return SystemEncoding().DoubleByte();
}

bool SystemEncodingKeepsAscii() {
  return SystemEncoding().KeepsAscii();
}

bool IsLeadByte(unsigned char b) {
  return SystemEncoding().Lead(b);
}

int CharacterByteType(const char* text, size_t offset) {
  Encoding& enc = SystemEncoding();
  if (!text) return kSingleByte;
  if (!enc.DoubleByte()) return kSingleByte;
  size_t i = 0;
  while (i <= offset) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == 0) return kSingleByte;
    if (enc.Lead(b)) {
      if (i == offset) return kFirstByte;
      if (text[i + 1] == 0) return kSingleByte;
      if (i + 1 == offset) return kLastByte;
      i += 2;
    } else {
      if (i == offset) return kSingleByte;
      i += 1;
    }
  }
  return kSingleByte;
}

size_t MaxSystemBytesPerUnit() {
  return SystemEncoding().DoubleByte() ? 2 : 1;
}

bool SystemToUnicode(const char* bytes, size_t length, PlatformString& out) {
  out.remove();
  if (length == 0) return true;
  if (!bytes) return false;
  Encoding& enc = SystemEncoding();
  if (enc.KeepsAscii() && IsAscii(bytes, length)) return CopyAscii(bytes, length, out);
  std::vector<char32_t> points;
  if (!Convert(enc.ToUnicode(), bytes, length, points)) return false;
  std::vector<char16_t> units;
  units.reserve(points.size());
  if (!AppendUTF16(points.data(), points.size(), units)) return false;
  out.setTo(units.data(), static_cast<int32_t>(units.size()));
  return true;
}

PlatformString SystemToUnicodeLenient(const char* bytes, size_t length) {
  PlatformString out;
  if (SystemToUnicode(bytes, length, out)) return out;
  out.remove();
  Encoding& enc = SystemEncoding();
  size_t i = 0;
  while (i < length) {
    size_t n =
        (enc.DoubleByte() && enc.Lead(static_cast<unsigned char>(bytes[i])) && i + 1 < length) ? 2
                                                                                               : 1;
    PlatformString ch;
    if (SystemToUnicode(bytes + i, n, ch))
      out.append(ch);
    else
      out.append(static_cast<UChar32>(0xFFFD));
    i += n;
  }
  return out;
}

bool UnicodeToSystem(const PlatformString& text, std::string& out) {
  out.clear();
  if (text.isBogus()) return false;
  if (text.isEmpty()) return true;
  Encoding& enc = SystemEncoding();
  const char16_t* units = text.getBuffer();
  if (enc.KeepsAscii() &&
      std::all_of(units, units + text.length(), [](char16_t u) { return u < 0x80; })) {
    out.assign(units, units + text.length());
    return true;
  }
  std::vector<char32_t> points;
  // errno as a single conversion from UTF-16 leaves it: as it was on
  // success or an irreversible conversion, else the first failure.
  const int before = errno;
  const bool whole = UTF16ToUCS4(units, static_cast<size_t>(text.length()), points);
  const int broken = errno;
  std::vector<char> bytes;
  errno = 0;
  // The characters before a broken unit go on first, as they would there.
  const bool converted = Convert(enc.FromUnicode(), reinterpret_cast<const char*>(points.data()),
                                 points.size() * sizeof(char32_t), bytes);
  const int failed = errno;
  errno = failed != 0 ? failed : whole ? before : broken;
  if (!whole || !converted) return false;
  out.assign(bytes.data(), bytes.size());
  return true;
}

bool UTF8ToUnicode(const char* bytes, size_t length, PlatformString& out) {
  out.remove();
  if (length == 0) return true;
  if (!bytes || length > INT32_MAX) return false;
  // Seven-bit text is its own UTF-16, as the converter makes it.
  if (IsAscii(bytes, length)) return CopyAscii(bytes, length, out);
  // No character takes more UTF-16 units than UTF-8 bytes, so a buffer of
  // `length` units holds any text: one pass, without measuring it first.
  const auto capacity = static_cast<int32_t>(length);
  char16_t* buf = out.getBuffer(capacity);
  if (!buf) return false;
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = 0;
  u_strFromUTF8(buf, capacity, &written, bytes, capacity, &status);
  out.releaseBuffer(U_SUCCESS(status) ? written : 0);
  if (U_FAILURE(status)) {
    out.remove();
    return false;
  }
  return true;
}

std::string WideToUTF8(const std::wstring& text) {
  std::string out;
  for (wchar_t wc : text) {
    const auto c = static_cast<uint32_t>(static_cast<char32_t>(wc));
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string EscapeMarkupText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string UTF16ToUTF8Lenient(const char16_t* units, size_t count) {
  std::string out;
  if (count == 0) return out;
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = 0;
  const int32_t length = int32_t(std::min<size_t>(count, INT32_MAX));
  u_strToUTF8WithSub(nullptr, 0, &needed, units, length, 0xFFFD, nullptr, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return out;
  out.resize(size_t(needed));
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), needed, &needed, units, length, 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) out.clear();
  return out;
}

bool UnicodeToUTF8(const PlatformString& text, std::string& out) {
  out.clear();
  if (text.isBogus()) return false;
  if (text.isEmpty()) return true;
  {
    // Seven-bit text is its own UTF-8: each unit is taken as its byte while
    // the units are looked at, with no stop (so many a step), and the
    // converter is asked only when one was wider.
    const char16_t* units = text.getBuffer();
    const auto length = static_cast<size_t>(text.length());
    out.resize(length);
    char* bytes = out.data();
    char16_t seen = 0;
    for (size_t i = 0; i < length; ++i) {
      seen |= units[i];
      bytes[i] = static_cast<char>(units[i]);
    }
    if (seen < 0x80) return true;
    out.clear();
  }
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = 0;
  u_strToUTF8(nullptr, 0, &needed, text.getBuffer(), text.length(), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
  status = U_ZERO_ERROR;
  out.resize(static_cast<size_t>(needed));
  int32_t written = 0;
  u_strToUTF8(out.data(), needed, &written, text.getBuffer(), text.length(), &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
    out.clear();
    return false;
  }
  out.resize(static_cast<size_t>(written));
  return true;
}

// Whether every unit of the text lies below U+00C0: no character there
// decomposes or is a combining mark, so such a text is its own canonical
// decomposition.
bool BelowLatinLetters(const PlatformString& text) {
  const char16_t* units = text.getBuffer();
  const int32_t length = text.length();
  for (int32_t i = 0; i < length; ++i)
    if (units[i] >= 0xC0) return false;
  return true;
}

std::string DecomposedUTF8Within(const std::string& utf8, size_t max_bytes) {
  const PlatformString text = Decomposed(icu::UnicodeString::fromUTF8(utf8));
  std::string out;
  // Whole code points only, so a cut never leaves half a sequence.
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    std::string one;
    icu::UnicodeString(c).toUTF8String(one);
    if (out.size() + one.size() > max_bytes) break;
    out += one;
    i += U16_LENGTH(c);
  }
  return out;
}

bool CanonicallyEqual(const PlatformString& a, const PlatformString& b) {
  if (a.isBogus() || b.isBogus()) return a.isBogus() && b.isBogus();
  if (a == b) return true;
  // Two texts that are their own decompositions are equal only unit for unit.
  if (BelowLatinLetters(a) && BelowLatinLetters(b)) return false;
  return Decomposed(a) == Decomposed(b);
}

bool CanonicallyEqualIgnoringCase(const PlatformString& a, const PlatformString& b) {
  if (a.isBogus() || b.isBogus()) return a.isBogus() && b.isBogus();
  icu::UnicodeString da = Decomposed(a), db = Decomposed(b);
  UErrorCode status = U_ZERO_ERROR;
  int32_t r = u_strCaseCompare(da.getBuffer(), da.length(), db.getBuffer(), db.length(),
                               U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return false;
  if (r == 0) return true;
  // Folding can compose or reorder marks; compare the decomposed folds too.
  icu::UnicodeString fa(da), fb(db);
  fa.foldCase();
  fb.foldCase();
  return Decomposed(fa) == Decomposed(fb);
}

const icu::Locale& UserLocale() {
  LocaleState& st = Locales();
  if (st.overridden) return st.override;
  if (!st.user) {
    std::string name = UserLocaleName();
    st.user = std::make_unique<icu::Locale>(name.empty() ? icu::Locale::getRoot()
                                                         : icu::Locale(name.c_str()));
  }
  return *st.user;
}

void set_user_locale_for_tests(const char* name) {
  LocaleState& st = Locales();
  st.collator.reset();
  st.user.reset();
  st.overridden = name != nullptr;
  st.override = name ? icu::Locale(name) : icu::Locale::getRoot();
}

void ToUpperInPlace(PlatformString& text) {
  if (!text.isBogus()) text.toUpper(UserLocale());
}

void ToLowerInPlace(PlatformString& text) {
  if (!text.isBogus()) text.toLower(UserLocale());
}

int CollateSystemText(const char* a, size_t aLength, const char* b, size_t bLength) {
  PlatformString ua = SystemToUnicodeLenient(a, aLength);
  PlatformString ub = SystemToUnicodeLenient(b, bLength);
  icu::Collator* coll = UserCollator();
  if (!coll) return ua.compareCodePointOrder(ub);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = coll->compare(ua, ub, status);
  if (U_FAILURE(status)) return ua.compareCodePointOrder(ub);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

void UppercaseSystemText(char* text, size_t length) {
  if (!text) return;
  MapSystemText(text, length, [](PlatformString& s) { s.toUpper(UserLocale()); });
}

void LowercaseSystemText(char* text, size_t length) {
  if (!text) return;
  MapSystemText(text, length, [](PlatformString& s) { s.toLower(UserLocale()); });
}

}  // namespace bw::platform
