#include "foundation/TVXStringUTF8.h"

#include "foundation/TVXString.h"
#include "foundation/TextEncoding.h"
#include "platform/os/paths.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <climits>
#include <cstdio>
#include <cstring>

using bw::platform::PlatformString;

namespace {

// The one-character text of `c` in the system encoding (empty when the byte
// alone is not a character).
PlatformString CharText(char c) {
  PlatformString s;
  if (c != 0 && !bw::platform::SystemToUnicode(&c, 1, s)) s.remove();
  return s;
}

// The text of a one- or two-byte character code of the system encoding.
PlatformString CodeText(uint16_t code) {
  char bytes[2];
  size_t n = 0;
  if (code >> 8) bytes[n++] = static_cast<char>(code >> 8);
  bytes[n++] = static_cast<char>(code & 0xFF);
  PlatformString s;
  if (!bw::platform::SystemToUnicode(bytes, n, s)) s.remove();
  return s;
}

}  // namespace

// --- Construction and storage ---------------------------------------------------

TVXStringUTF8::TVXStringUTF8() = default;

TVXStringUTF8::TVXStringUTF8(const char* text) {
  AssignCString(text, false);
}

TVXStringUTF8::TVXStringUTF8(char c) {
  char text[2] = {c, 0};
  AssignCString(text, false);
}

TVXStringUTF8::TVXStringUTF8(const TVXStringUTF8& other) : text_(other.text_) {
  if (text_.isBogus()) text_.remove();
}

TVXStringUTF8::TVXStringUTF8(TVXStringUTF8&& other) noexcept
    : utf8_(other.utf8_), wide_(std::move(other.wide_)), text_(std::move(other.text_)) {
  other.utf8_ = nullptr;
  other.text_.remove();
}

TVXStringUTF8::TVXStringUTF8(const std::wstring& text) {
  *this = text;
}

TVXStringUTF8::TVXStringUTF8(const unsigned char* pascalText) {
  AssignPascalString(pascalText);
}

TVXStringUTF8::TVXStringUTF8(const std::string& text) {
  AssignCString(text.c_str(), false);
}

TVXStringUTF8::TVXStringUTF8(const TVXString& text) {
  AssignVXString(text);
}

TVXStringUTF8::~TVXStringUTF8() {
  FreeStorage();
}

void TVXStringUTF8::FreeStorage() {
  text_.setToBogus();
  delete[] utf8_;
  utf8_ = nullptr;
}

TVXStringUTF8& TVXStringUTF8::operator=(const TVXStringUTF8& other) {
  if (this == &other) return *this;
  FreeStorage();
  text_ = other.text_;
  if (text_.isBogus()) text_.remove();
  return *this;
}

TVXStringUTF8& TVXStringUTF8::operator=(TVXStringUTF8&& other) noexcept {
  if (this == &other) return *this;
  FreeStorage();
  text_ = std::move(other.text_);
  if (text_.isBogus()) text_.remove();
  other.text_.remove();
  return *this;
}

TVXStringUTF8& TVXStringUTF8::operator=(const TVXString& text) {
  AssignVXString(text);
  return *this;
}

TVXStringUTF8& TVXStringUTF8::operator=(const std::string& text) {
  AssignCString(text.c_str(), false);
  return *this;
}

TVXStringUTF8& TVXStringUTF8::operator=(const char* text) {
  AssignCString(text, false);
  return *this;
}

TVXStringUTF8& TVXStringUTF8::operator=(const std::wstring& text) {
  FreeStorage();
  text_ = WStringToCFString(text);
  if (text_.isBogus()) text_.remove();
  return *this;
}

// --- Assigning text -------------------------------------------------------------------

void TVXStringUTF8::AssignCString(const char* text, bool isUTF8) {
  FreeStorage();
  text_.remove();
  if (!text) return;
  size_t n = std::strlen(text);
  bool ok = isUTF8 ? bw::platform::UTF8ToUnicode(text, n, text_)
                   : bw::platform::SystemToUnicode(text, n, text_);
  if (!ok) text_.remove();
}

void TVXStringUTF8::AssignUTF8(const char* text) {
  AssignCString(text, true);
}
void TVXStringUTF8::SetUTF8(const char* text) {
  AssignCString(text, true);
}

void TVXStringUTF8::AssignVXString(const TVXString& text) {
  const char* bytes = text.Buffer();
  AssignCString(bytes ? bytes : "", false);
}

void TVXStringUTF8::AssignPascalString(const unsigned char* pascalText) {
  TVXString255 bytes;
  bytes.SetPascalString(pascalText);
  AssignVXString(bytes);
}

void TVXStringUTF8::SetPascalString(const unsigned char* pascalText) {
  AssignPascalString(pascalText);
}

void TVXStringUTF8::AssignCFString(const PlatformString& text) {
  if (&text == &text_) return;
  FreeStorage();
  text_ = text;
  if (text_.isBogus()) text_.remove();
}

void TVXStringUTF8::SetInteger(int32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  AssignCString(buf, true);
}

void TVXStringUTF8::SetInteger64(int64_t value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
  AssignCString(buf, true);
}

void TVXStringUTF8::SetHexBytes(const uint8_t* bytes, uint32_t count) {
  std::string hex;
  static const char digits[] = "0123456789abcdef";
  for (uint32_t i = 0; bytes && i < count; ++i) {
    hex.push_back(digits[bytes[i] >> 4]);
    hex.push_back(digits[bytes[i] & 0x0F]);
  }
  AssignCString(hex.c_str(), true);
}

// --- Appending, comparing, inserting -------------------------------------------------

TVXStringUTF8& TVXStringUTF8::AppendChar(char c) {
  if (c == 0) return *this;
  if (text_.isBogus()) {
    char text[2] = {c, 0};
    AssignCString(text, false);
    return *this;
  }
  text_.append(CharText(c));
  return *this;
}

TVXStringUTF8& TVXStringUTF8::AppendUniChar(char16_t unit) {
  if (text_.isBogus()) text_.remove();
  text_.append(unit);
  return *this;
}

TVXStringUTF8& TVXStringUTF8::operator+=(const TVXStringUTF8& other) {
  if (text_.isBogus()) text_.remove();
  if (!other.text_.isBogus()) text_.append(PlatformString(other.text_));
  return *this;
}

bool TVXStringUTF8::operator==(const TVXStringUTF8& other) const {
  return bw::platform::CanonicallyEqual(text_, other.text_);
}

bool TVXStringUTF8::operator!=(const TVXStringUTF8& other) const {
  return !(*this == other);
}

void TVXStringUTF8::Insert(const TVXStringUTF8& text, uint32_t index) {
  if (text_.isBogus()) return;
  uint32_t at = index > Length() ? Length() : index;
  text_.insert(static_cast<int32_t>(at),
               PlatformString(text.text_.isBogus() ? PlatformString() : text.text_));
}

bool TVXStringUTF8::EqualsIgnoreCase(const TVXStringUTF8& other) const {
  return bw::platform::CanonicallyEqualIgnoringCase(text_, other.text_);
}

namespace {

// The unit at `at`, where two texts first differ and both units are at or
// above U+D800, as a key in code-point order: a unit of a surrogate pair
// stays, any other (a code point of U+E000 up, or a lone surrogate) moves
// below U+D800 and so before the supplementary code points. ICU's
// code-point comparison fixes the units up the same way.
char16_t CodePointOrderUnit(const char16_t* text, int32_t length, int32_t at) {
  const char16_t c = text[at];
  const bool paired = (U16_IS_LEAD(c) && at + 1 < length && U16_IS_TRAIL(text[at + 1])) ||
                      (U16_IS_TRAIL(c) && at > 0 && U16_IS_LEAD(text[at - 1]));
  return paired ? c : char16_t(c - 0x2800);
}

}  // namespace

bool TVXStringUTF8::operator<(const TVXStringUTF8& other) const {
  // Code-point order is the byte order of the UTF-8 forms; comparing the
  // UTF-16 units directly leaves both strings' CString() buffers alone. A
  // bogus text counts as empty; neither text is copied (sorted lists, the
  // font list among them, compare thousands of times), and the units are
  // walked here: ICU's general comparison costs several times the short
  // names compared.
  const int32_t na = text_.isBogus() ? 0 : text_.length();
  const int32_t nb = other.text_.isBogus() ? 0 : other.text_.length();
  const char16_t* a = na != 0 ? text_.getBuffer() : nullptr;
  const char16_t* b = nb != 0 ? other.text_.getBuffer() : nullptr;
  const int32_t common = na < nb ? na : nb;
  int32_t i = 0;
  while (i < common && a[i] == b[i]) ++i;
  if (i == common) return na < nb;
  char16_t ca = a[i], cb = b[i];
  if (ca >= 0xD800 && cb >= 0xD800) {
    ca = CodePointOrderUnit(a, na, i);
    cb = CodePointOrderUnit(b, nb, i);
  }
  return ca < cb;
}

TVXStringUTF8 operator+(const TVXStringUTF8& a, const TVXStringUTF8& b) {
  TVXStringUTF8 r(a);
  r += b;
  return r;
}

TVXStringUTF8 GetPathSeparator() {
  return TVXStringUTF8('/');
}

const PlatformString& GetCFString(const TVXStringUTF8& s) {
  return s.text_;
}

// --- Converting out --------------------------------------------------------------------

const char* TVXStringUTF8::UTF8CString() const {
  delete[] utf8_;
  utf8_ = nullptr;
  std::string bytes;
  if (!bw::platform::UnicodeToUTF8(text_, bytes)) bytes.clear();
  utf8_ = new char[bytes.size() + 1];
  std::memcpy(utf8_, bytes.data(), bytes.size());
  utf8_[bytes.size()] = 0;
  return utf8_;
}

const char* TVXStringUTF8::CString() const {
  return UTF8CString();
}

std::string TVXStringUTF8::UTF8String() const {
  std::string bytes;
  if (!bw::platform::UnicodeToUTF8(text_, bytes)) bytes.clear();
  return bytes;
}

std::string TVXStringUTF8::ToStdString() const {
  std::string out;
  if (!bw::platform::UnicodeToSystem(text_, out)) out.clear();
  return out;
}

bool TVXStringUTF8::ToPascalString(unsigned char destination[256]) const {
  destination[0] = 0;
  std::string bytes;
  if (!bw::platform::UnicodeToSystem(text_, bytes) || bytes.size() > 255) return false;
  destination[0] = static_cast<unsigned char>(bytes.size());
  std::memcpy(destination + 1, bytes.data(), bytes.size());
  return true;
}

bool TVXStringUTF8::PascalString(unsigned char destination[256]) const {
  return ToPascalString(destination);
}

void TVXStringUTF8::ToVXString(TVXString& destination) const {
  uint64_t largest = static_cast<uint64_t>(Length()) * bw::platform::MaxSystemBytesPerUnit();
  if (!destination.IsGrowable() && largest > destination.Capacity()) return;
  std::string bytes;
  if (!bw::platform::UnicodeToSystem(text_, bytes)) bytes.clear();
  destination.SetCString(bytes.c_str());
}

std::wstring TVXStringUTF8::ToWString() const {
  return CFStringToWString(text_);
}

const wchar_t* TVXStringUTF8::WideCString() const {
  wide_ = CFStringToWString(text_);
  return wide_.c_str();
}

bool TVXStringUTF8::GetFileSystemRepresentation(char* buffer, uint32_t size) const {
  if (text_.isBogus() || !buffer) return false;
  std::string bytes;
  if (!bw::platform::UnicodeToUTF8(text_, bytes) || bytes.size() + 1 > size) return false;
  std::memcpy(buffer, bytes.data(), bytes.size());
  buffer[bytes.size()] = 0;
  return true;
}

VXStatus TVXStringUTF8::ToHFSUniStr255(bw::platform::HFSUniStr255* destination) const {
  uint32_t n = Length();
  if (n > 254) return kVXErrGeneral;
  if (!destination) return kVXErrGeneral;
  for (uint32_t i = 0; i < n; ++i) destination->unicode[i] = text_.charAt(static_cast<int32_t>(i));
  destination->length = static_cast<uint16_t>(n);
  return kVXNoErr;
}

int16_t TVXStringUTF8::ToAEDesc(bw::platform::AEDesc* destination) const {
  if (text_.isBogus() || !destination) return -50;
  bw::platform::AEDesc desc;
  desc.descriptorType = 0x75747874;  // 'utxt'
  desc.data.resize(static_cast<size_t>(Length()) * 2);
  if (!desc.data.empty()) std::memcpy(desc.data.data(), text_.getBuffer(), desc.data.size());
  *destination = std::move(desc);
  return 0;
}

int32_t TVXStringUTF8::ToInteger() const {
  int32_t n = static_cast<int32_t>(Length());
  int32_t i = 0;
  while (i < n && u_isWhitespace(text_.charAt(i))) ++i;
  bool negative = false;
  if (i < n && (text_.charAt(i) == u'-' || text_.charAt(i) == u'+'))
    negative = text_.charAt(i++) == u'-';
  int64_t value = 0;
  bool any = false;
  while (i < n && text_.charAt(i) >= u'0' && text_.charAt(i) <= u'9') {
    any = true;
    if (value <= INT32_MAX) value = value * 10 + (text_.charAt(i) - u'0');
    ++i;
  }
  if (!any) return 0;
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// --- Measuring and reading --------------------------------------------------------------

uint32_t TVXStringUTF8::Length() const {
  return text_.isBogus() ? 0 : static_cast<uint32_t>(text_.length());
}

char16_t TVXStringUTF8::CharAt(uint32_t index) const {
  return index < Length() ? text_.charAt(static_cast<int32_t>(index)) : char16_t(0);
}

bool TVXStringUTF8::CharAtEqualsFirstOf(uint32_t index, const TVXStringUTF8& other) const {
  if (other.Length() == 0 || index >= Length()) return false;
  char16_t unit = CharAt(index);
  return unit != 0 && unit == other.CharAt(0);
}

bool TVXStringUTF8::CharAtEquals(uint32_t index, char c) const {
  return CharAtEqualsFirstOf(index, TVXStringUTF8(c));
}

// --- Searching ----------------------------------------------------------------------------

int32_t TVXStringUTF8::Find(const TVXStringUTF8& pattern, uint32_t start) const {
  uint32_t n = Length();
  if (start > n || pattern.Length() == 0) return -1;
  return text_.indexOf(pattern.text_, static_cast<int32_t>(start));
}

int32_t TVXStringUTF8::FindString(const TVXStringUTF8& pattern, uint32_t start) const {
  return Find(pattern, start);
}

int32_t TVXStringUTF8::FindChar(char c, uint32_t start) const {
  return FindString(TVXStringUTF8(c), start);
}

int32_t TVXStringUTF8::FindLastFrom(const TVXStringUTF8& pattern, int32_t last) const {
  int32_t n = static_cast<int32_t>(Length());
  if (last < 0 || pattern.Length() == 0 || n == 0) return -1;
  int32_t end = last >= n ? n : last + 1;
  return text_.lastIndexOf(pattern.text_, 0, end);
}

int32_t TVXStringUTF8::FindLast(const TVXStringUTF8& pattern) const {
  return FindLastFrom(pattern, static_cast<int32_t>(Length()) - 1);
}

int32_t TVXStringUTF8::FindLastChar(char c) const {
  return FindLast(TVXStringUTF8(c));
}

int32_t TVXStringUTF8::FindFirstOf(const char* set) const {
  if (!set) return -1;
  int32_t best = -1;
  for (const char* p = set; *p; ++p) {
    int32_t at = FindChar(*p, 0);
    if (at >= 0 && (best < 0 || at < best)) best = at;
  }
  return best;
}

int32_t TVXStringUTF8::FindFirstNotOf(char c) const {
  TVXStringUTF8 one(c);
  for (uint32_t i = 0; i < Length(); ++i)
    if (!CharAtEqualsFirstOf(i, one)) return static_cast<int32_t>(i);
  return -1;
}

// --- Editing ------------------------------------------------------------------------------

bool TVXStringUTF8::Delete(uint32_t index, uint32_t count) {
  uint32_t n = Length();
  if (index >= n || count == 0) return true;
  if (count > n - index) count = n - index;
  text_.remove(static_cast<int32_t>(index), static_cast<int32_t>(count));
  return true;
}

void TVXStringUTF8::Truncate(uint32_t length) {
  if (Length() > length) text_.truncate(static_cast<int32_t>(length));
}

void TVXStringUTF8::Clear() {
  if (!text_.isBogus()) text_.remove();
}

TVXStringUTF8 TVXStringUTF8::Substring(uint32_t start, uint32_t length) const {
  TVXStringUTF8 r;
  uint32_t n = Length();
  if (start >= n) return r;
  if (length > n - start) length = n - start;
  r.text_.setTo(text_, static_cast<int32_t>(start), static_cast<int32_t>(length));
  return r;
}

void TVXStringUTF8::ReplaceAll(const TVXStringUTF8& pattern, const TVXStringUTF8& replacement,
                               uint32_t start) {
  TVXStringUTF8 with(replacement);  // either may be this string
  TVXStringUTF8 what(pattern);
  int32_t p = Find(what, start);
  while (p != -1) {
    Delete(static_cast<uint32_t>(p), what.Length());
    Insert(with, static_cast<uint32_t>(p));
    p = Find(what, static_cast<uint32_t>(p) + with.Length());
  }
}

void TVXStringUTF8::ReplaceChar(uint16_t from, uint16_t to, uint32_t start) {
  if (from < 0x80 && to < 0x80 && bw::platform::SystemEncodingKeepsAscii()) {
    // Both codes are single units of their own value: each unit found is
    // replaced where it stands, as the general search replaces it, without
    // converting the codes or copying a text that holds none.
    const uint32_t n = Length();
    if (start >= n) return;
    const auto unit = static_cast<char16_t>(from);
    // A path mostly holds none: it is looked through at once, without
    // stopping at a find (so many units a step), before any search.
    const char16_t* units = text_.getBuffer();
    uint16_t found = 0;
    for (size_t i = start; i < n; ++i) found |= uint16_t(units[i] == unit);
    if (found == 0) return;
    for (int32_t at = text_.indexOf(unit, static_cast<int32_t>(start)); at >= 0;
         at = text_.indexOf(unit, at + 1))
      text_.setCharAt(at, static_cast<char16_t>(to));
    return;
  }
  PlatformString what = CodeText(from);
  PlatformString with = CodeText(to);
  uint32_t n = Length();
  if (what.isEmpty() || start >= n) return;
  text_.findAndReplace(static_cast<int32_t>(start), static_cast<int32_t>(n - start), what, 0,
                       what.length(), with, 0, with.length());
}

void TVXStringUTF8::ToUpper() {
  bw::platform::ToUpperInPlace(text_);
}
void TVXStringUTF8::ToLower() {
  bw::platform::ToLowerInPlace(text_);
}

void TVXStringUTF8::RemoveExtension() {
  int32_t dot = FindLastChar('.');
  if (dot >= 0) Truncate(static_cast<uint32_t>(dot));
}

// --- Paths and file names --------------------------------------------------------------------

bool TVXStringUTF8::IsDirectoryPath() const {
  std::string path;
  if (Length() == 0 || !bw::platform::UnicodeToUTF8(text_, path)) return false;
  return bw::platform::IsFolderPath(path);
}

void TVXStringUTF8::AddTrailingSlashIfDirectory() {
  if (IsDirectoryPath() && CharAt(Length() - 1) != u'/') AppendUniChar(u'/');
}

TVXStringUTF8 TVXStringUTF8::GetLastPathComponent() const {
  int32_t slash = FindLast(GetPathSeparator());
  if (slash < 0) return *this;
  return Substring(static_cast<uint32_t>(slash) + 1, Length() - static_cast<uint32_t>(slash) - 1);
}

TVXStringUTF8 TVXStringUTF8::GetParentPath() const {
  int32_t slash = FindLast(GetPathSeparator());
  if (slash < 0) return *this;
  return Substring(0, static_cast<uint32_t>(slash) + 1);
}

bool TVXStringUTF8::IsValidFileName() const {
  static const char kForbidden[] = "\\/:*?\"<>|\r\n";
  if (FindFirstOf(kForbidden) != -1) return false;
  if (FindFirstNotOf(' ') == -1) return false;  // empty or only spaces
  if (FindFirstNotOf('.') == -1) return false;  // only dots
  uint32_t n = Length();
  if (CharAt(0) == u' ') return false;
  char16_t last = CharAt(n - 1);
  return last != u' ' && last != u'.';
}
