#include "foundation/TVXString.h"

#include "foundation/TextEncoding.h"
#include "foundation/VXMemMgr.h"
#include "platform/os/text.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Bytes of the character at byte offset `off` of text[0, length): 2 for a
// lead byte with a non-zero byte after it inside the text, else 1.
uint32_t CharBytesAt(const char* text, uint32_t off, uint32_t length) {
  if (!IsDoubleByteScript()) return 1;
  if (off + 1 < length && text[off + 1] != 0 && LeadByteLength(text[off]) == 2) return 2;
  return 1;
}

bool PointsInto(const void* p, const char* block, uint32_t size) {
  auto* b = static_cast<const char*>(p);
  return block && b >= block && b < block + size;
}

}  // namespace

// --- TVXString: storage --------------------------------------------------------

const char* TVXString::Text() const {
  const char* b = Buffer();
  return b ? b : "";
}

void TVXString::Finish() {
  char* b = Buffer();
  if (!b) {
    byteLength_ = 0;
    charCount_ = 0;
    return;
  }
  b[byteLength_] = 0;
  charCount_ = static_cast<uint32_t>(CountScriptCharacters(b));
}

uint32_t TVXString::ByteOffsetOf(uint32_t index) const {
  if (!IsDoubleByteScript()) return std::min(index, byteLength_);
  const char* b = Text();
  uint32_t off = 0;
  for (uint32_t i = 0; i < index && off < byteLength_ && b[off] != 0; ++i)
    off += CharBytesAt(b, off, byteLength_);
  return off;
}

void TVXString::InitStorage(uint32_t capacity, const void* bytes, uint32_t length) {
  capacity_ = capacity;
  byteLength_ = 0;
  charCount_ = 0;
  if (bytes && Buffer()) {
    SetByteLength(length);
    std::memmove(Buffer(), bytes, byteLength_);
  }
  Finish();
}

void TVXString::SetByteLength(uint32_t n) {
  byteLength_ = std::min(n, capacity_);
}

bool TVXString::IsGrowable() const {
  return false;
}

// --- Assignment and conversion --------------------------------------------------

void TVXString::Assign(const void* bytes, uint32_t length) {
  if (!bytes) {
    SetByteLength(0);
    Finish();
    return;
  }
  std::string copy;
  if (PointsInto(bytes, Buffer(), capacity_ + 1)) {
    copy.assign(static_cast<const char*>(bytes), length);
    bytes = copy.data();
  }
  SetByteLength(length);
  if (char* b = Buffer()) std::memcpy(b, bytes, byteLength_);
  Finish();
}

TVXString& TVXString::operator=(const TVXString& other) {
  if (this != &other)
    Assign(other.Buffer() ? other.Buffer() : "", other.Buffer() ? other.ByteLength() : 0);
  return *this;
}

void TVXString::SetCString(const char* text) {
  if (text) Assign(text, static_cast<uint32_t>(std::strlen(text)));
}

void TVXString::SetPascalString(const unsigned char* text) {
  if (text) Assign(text + 1, text[0]);
}

void TVXString::CopyToCString(char* destination) const {
  std::memcpy(destination, Text(), byteLength_);
  destination[byteLength_] = 0;
}

void TVXString::ToPascalString(unsigned char* destination) const {
  uint32_t n = std::min<uint32_t>(byteLength_, 255);
  destination[0] = static_cast<unsigned char>(n);
  std::memcpy(destination + 1, Text(), n);
}

void CopyStringTo(const TVXString& source, TVXString& destination) {
  if (&source != &destination) destination = source;
}

// --- Appending -------------------------------------------------------------------

TVXString& TVXString::operator+=(const TVXString& other) {
  uint32_t length = other.Buffer() ? other.ByteLength() : 0;
  if (length == 0) return *this;
  std::string copy(other.Buffer(), length);  // the other may be this string
  uint32_t old = byteLength_;
  SetByteLength(old + length);
  if (char* b = Buffer()) std::memcpy(b + old, copy.data(), byteLength_ - old);
  Finish();
  return *this;
}

TVXString& TVXString::operator+=(char c) {
  AppendCharCode(static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(c))));
  return *this;
}

void TVXString::AppendCharCode(uint16_t code) {
  uint32_t n = static_cast<uint32_t>(LeadByteLength(static_cast<char>(code >> 8)));
  uint32_t old = byteLength_;
  SetByteLength(old + n);
  char* b = Buffer();
  if (!b || byteLength_ - old < n) {
    // A character that does not fit whole is not appended: half of a
    // two-byte character would leave a lone lead byte at the end.
    if (b) SetByteLength(old);
    Finish();
    return;
  }
  if (n == 2) {
    b[old] = static_cast<char>(code >> 8);
    b[old + 1] = static_cast<char>(code & 0xFF);
  } else {
    b[old] = static_cast<char>(code & 0xFF);
  }
  Finish();
}

void TVXString::AppendLongCode(uint32_t code) {
  if (IsDoubleByteScript() && LeadByteLength(static_cast<char>((code >> 8) & 0xFF)) > 1) {
    AppendCharCode(static_cast<uint16_t>(code >> 16));
    AppendCharCode(static_cast<uint16_t>(code & 0xFFFF));
    return;
  }
  AppendCharCode(static_cast<uint16_t>(code >> 24));
  AppendCharCode(static_cast<uint16_t>((code >> 16) & 0xFFFF));
  AppendCharCode(static_cast<uint16_t>((code >> 8) & 0xFFFF));
  AppendCharCode(static_cast<uint16_t>(code & 0xFFFF));
}

void TVXString::Insert(const TVXString& text, int32_t index) {
  if (text.CharCount() == 0 || index < 0 || static_cast<uint32_t>(index) > charCount_) return;
  char* b = Buffer();
  if (!b) return;
  std::string t(text.Buffer(), text.ByteLength());  // the text may be this string
  uint32_t tl = static_cast<uint32_t>(t.size());
  uint32_t offset = RangeByteLength(0, static_cast<uint32_t>(index));
  if (byteLength_ + tl <= capacity_) {
    std::memmove(b + offset + tl, b + offset, byteLength_ - offset);
    std::memcpy(b + offset, t.data(), tl);
    byteLength_ += tl;
  } else {
    if (offset + tl > capacity_) {
      std::memcpy(b + offset, t.data(), capacity_ - offset);
    } else {
      std::memmove(b + offset + tl, b + offset, capacity_ - offset - tl);
      std::memcpy(b + offset, t.data(), tl);
    }
    byteLength_ = capacity_;
  }
  Finish();
}

// --- Editing -----------------------------------------------------------------------

bool TVXString::Delete(int32_t index, int32_t count) {
  if (index < 0 || count <= 0 || static_cast<uint32_t>(index) >= charCount_) return false;
  uint32_t n = std::min(static_cast<uint32_t>(count), charCount_ - static_cast<uint32_t>(index));
  uint32_t b0 = ByteOffsetOf(static_cast<uint32_t>(index));
  uint32_t b1 = ByteOffsetOf(static_cast<uint32_t>(index) + n);
  char* b = Buffer();
  std::memmove(b + b0, b + b1, byteLength_ - b1);
  byteLength_ -= b1 - b0;
  Finish();
  return true;
}

void TVXString::Truncate(uint32_t n) {
  if (n >= charCount_) return;
  byteLength_ = ByteOffsetOf(n);
  Finish();
}

void TVXString::KeepRange(int32_t start, uint32_t count) {
  uint32_t s = start < 0 ? 0 : static_cast<uint32_t>(start);
  char* b = Buffer();
  if (!b) return;
  if (s >= charCount_) {
    byteLength_ = 0;
    Finish();
    return;
  }
  uint32_t n = std::min(count, charCount_ - s);
  uint32_t b0 = ByteOffsetOf(s);
  uint32_t b1 = ByteOffsetOf(s + n);
  std::memmove(b, b + b0, b1 - b0);
  byteLength_ = b1 - b0;
  Finish();
}

uint32_t TVXString::RangeByteLength(uint32_t start, uint32_t count) const {
  if (start >= charCount_) return 0;
  uint32_t n = std::min(count, charCount_ - start);
  return ByteOffsetOf(start + n) - ByteOffsetOf(start);
}

void TVXString::SetCharAt(uint16_t code, int32_t index) {
  uint32_t i = index < 0 ? 0 : static_cast<uint32_t>(index);
  char* b = Buffer();
  if (!b || i >= charCount_) return;
  if (!IsDoubleByteScript()) {
    b[i] = static_cast<char>(code & 0xFF);
    return;
  }
  uint32_t off = ByteOffsetOf(i);
  uint32_t oldLen = CharBytesAt(b, off, byteLength_);
  uint32_t newLen = static_cast<uint32_t>(LeadByteLength(static_cast<char>(code >> 8)));
  if (byteLength_ - oldLen + newLen > capacity_) return;
  if (newLen != oldLen)
    std::memmove(b + off + newLen, b + off + oldLen, byteLength_ - off - oldLen);
  if (newLen == 2) {
    b[off] = static_cast<char>(code >> 8);
    b[off + 1] = static_cast<char>(code & 0xFF);
  } else {
    b[off] = static_cast<char>(code & 0xFF);
  }
  byteLength_ = byteLength_ - oldLen + newLen;
  Finish();
}

void TVXString::ToUpper() {
  if (char* b = Buffer()) {
    bw::platform::UppercaseSystemText(b, byteLength_);
    Finish();
  }
}

void TVXString::ToLower() {
  if (char* b = Buffer()) {
    bw::platform::LowercaseSystemText(b, byteLength_);
    Finish();
  }
}

void TVXString::Capitalize() {
  ToLower();
  if (charCount_ == 0) return;
  const char* b = Text();
  if (CharBytesAt(b, 0, byteLength_) == 1 && b[0] >= 'a' && b[0] <= 'z')
    SetCharAt(static_cast<uint16_t>(b[0] - 32), 0);
}

void TVXString::Translate(bool useB) {
  char* b = Buffer();
  if (!b || !GetCharTranslationTable()) return;
  std::string out;
  uint32_t current = byteLength_;
  for (uint32_t i = 0; i < byteLength_; ++i) {
    auto c = static_cast<uint8_t>(b[i]);
    uint8_t entry = TranslateChar(c, useB);
    if (entry == 0x1B) {
      const char* replacement = FindCharTranslation(c, useB);
      uint32_t rl = replacement ? static_cast<uint32_t>(std::strlen(replacement)) : 0;
      if (!replacement || (!IsGrowable() && current + rl >= capacity_)) {
        --current;
        continue;
      }
      out.append(replacement, rl);
      current = current + rl - 1;
    } else if (entry == 0) {
      --current;
    } else {
      out.push_back(static_cast<char>(entry));
    }
  }
  Assign(out.data(), static_cast<uint32_t>(out.size()));
}

// --- Searching -----------------------------------------------------------------------

int32_t TVXString::Find(const TVXString& pattern, int32_t start) const {
  if (start < 0 || static_cast<uint32_t>(start) >= charCount_) return -1;
  uint32_t plen = pattern.Buffer() ? pattern.ByteLength() : 0;
  if (plen == 0) return start;
  const char* b = Text();
  const char* p = pattern.Buffer();
  uint32_t off = ByteOffsetOf(static_cast<uint32_t>(start));
  for (int32_t index = start; off < byteLength_; ++index) {
    if (off + plen <= byteLength_ && std::memcmp(b + off, p, plen) == 0) return index;
    off += CharBytesAt(b, off, byteLength_);
  }
  return -1;
}

int32_t TVXString::FindChar(uint16_t code, int32_t start) const {
  if (start < 0 || static_cast<uint32_t>(start) >= charCount_) return -1;
  const char* b = Text();
  uint32_t off = ByteOffsetOf(static_cast<uint32_t>(start));
  for (uint32_t index = static_cast<uint32_t>(start); index < charCount_; ++index) {
    if (GetCharCode(b + off) == code) return static_cast<int32_t>(index);
    off += CharBytesAt(b, off, byteLength_);
  }
  return -1;
}

int32_t TVXString::FindCharBackward(uint16_t code, int32_t start) const {
  if (start < 0 || static_cast<uint32_t>(start) >= charCount_) return -1;
  const char* b = Text();
  std::vector<uint32_t> offsets;
  uint32_t off = 0;
  for (int32_t i = 0; i <= start; ++i) {
    offsets.push_back(off);
    off += CharBytesAt(b, off, byteLength_);
  }
  for (int32_t i = start; i >= 0; --i)
    if (GetCharCode(b + offsets[static_cast<size_t>(i)]) == code) return i;
  return -1;
}

uint16_t TVXString::CharAt(int32_t index) const {
  uint32_t i = index < 0 ? 0 : static_cast<uint32_t>(index);
  if (i >= charCount_) return 0;
  const char* b = Text();
  if (!IsDoubleByteScript()) return static_cast<uint8_t>(b[i]);
  return GetCharCode(b + ByteOffsetOf(i));
}

// --- Comparison ------------------------------------------------------------------------

namespace {
int Collate(const TVXString& a, const TVXString& b) {
  unsigned char pa[256], pb[256];
  a.ToPascalString(pa);
  b.ToPascalString(pb);
  return bw::platform::CollateSystemText(reinterpret_cast<const char*>(pa + 1), pa[0],
                                         reinterpret_cast<const char*>(pb + 1), pb[0]);
}
}  // namespace

bool TVXString::operator<(const TVXString& other) const {
  return Collate(*this, other) < 0;
}
bool TVXString::operator>(const TVXString& other) const {
  return Collate(*this, other) > 0;
}
bool TVXString::operator<=(const TVXString& other) const {
  return Collate(*this, other) <= 0;
}
bool TVXString::operator>=(const TVXString& other) const {
  return Collate(*this, other) >= 0;
}
bool TVXString::operator==(const TVXString& other) const {
  return std::strcmp(Text(), other.Text()) == 0;
}
bool TVXString::operator!=(const TVXString& other) const {
  return !(*this == other);
}

int TVXString::Compare(const TVXString& other) const {
  int r = std::strcmp(Text(), other.Text());
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool TVXString::EqualsIgnoreCase(const TVXString& a, const TVXString& b) {
  TVXString1023 ua(a), ub(b);
  ua.ToUpper();
  ub.ToUpper();
  return ua == ub;
}

uint8_t TVXString::Hash() const {
  uint16_t h = 0;
  for (uint32_t i = 0; i < byteLength_; ++i) {
    auto x = static_cast<uint16_t>(CharAt(static_cast<int32_t>(i)) << (i % 8));
    auto shifted = static_cast<uint16_t>(static_cast<int16_t>(x) >> 8);
    h = static_cast<uint16_t>(h ^ (x | shifted));
  }
  return static_cast<uint8_t>(h & 0xFF);
}

// --- Concatenation and length-prefixed strings ---------------------------------------------

TVXString1023 operator+(const TVXString& left, const TVXString& right) {
  TVXString1023 r(left);
  r += right;
  return r;
}

TVXString1023 operator+(const TVXString& left, const std::string& right) {
  return left + TVXString1023(right);
}

TVXString1023 operator+(const TVXString& left, const char* right) {
  return left + TVXString1023(right);
}

void copy_pascal_string(unsigned char* destination, const unsigned char* source) {
  if (!source) {
    destination[0] = 0;
    return;
  }
  std::memmove(destination, source, static_cast<size_t>(source[0]) + 1);
}

std::string PascalToStdString(const unsigned char* source) {
  if (!source) return std::string();
  const auto* text = reinterpret_cast<const char*>(source + 1);
  const void* zero = std::memchr(text, 0, source[0]);
  size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : source[0];
  return std::string(text, n);
}

// --- TVXDynamicString -----------------------------------------------------------------------

void TVXDynamicString::Allocate(const void* bytes, uint32_t length) {
  if (!bytes) length = 0;
  data_ = static_cast<char*>(VXMemMgr::NewPtr(length + 1));
  byteLength_ = 0;
  charCount_ = 0;
  if (!data_) {
    capacity_ = 0;
    return;
  }
  capacity_ = length;
  byteLength_ = length;
  if (length) std::memcpy(data_, bytes, length);
  Finish();
}

TVXDynamicString::TVXDynamicString() {
  Allocate(nullptr, 0);
}
TVXDynamicString::TVXDynamicString(const char* text)
    : TVXDynamicString(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0) {}
TVXDynamicString::TVXDynamicString(const char* text, uint32_t length) {
  Allocate(text, length);
}
TVXDynamicString::TVXDynamicString(const std::string& text) {
  Allocate(text.data(), static_cast<uint32_t>(text.size()));
}
TVXDynamicString::TVXDynamicString(const std::wstring& text) {
  std::string s = WStringToSystemString(text);
  Allocate(s.data(), static_cast<uint32_t>(s.size()));
}
TVXDynamicString::TVXDynamicString(const TVXString& other) : TVXString() {
  Allocate(other.Buffer(), other.Buffer() ? other.ByteLength() : 0);
}
TVXDynamicString::TVXDynamicString(const TVXDynamicString& other) : TVXString() {
  Allocate(other.Buffer(), other.Buffer() ? other.ByteLength() : 0);
}
TVXDynamicString::TVXDynamicString(TVXDynamicString&& other) noexcept : TVXString() {
  *this = std::move(other);
}
TVXDynamicString::TVXDynamicString(const TVXString& source, uint32_t start, uint32_t count)
    : TVXString() {
  if (start >= source.CharCount()) {
    Allocate(nullptr, 0);
    return;
  }
  uint32_t skip = source.RangeByteLength(0, start);
  uint32_t take = source.RangeByteLength(start, count == 0 ? source.CharCount() : count);
  Allocate(source.Buffer() + skip, take);
}

TVXDynamicString::~TVXDynamicString() {
  if (data_) VXMemMgr::DisposePtr(data_);
}

TVXDynamicString& TVXDynamicString::operator=(const TVXDynamicString& other) {
  TVXString::operator=(other);
  return *this;
}

TVXDynamicString& TVXDynamicString::operator=(TVXDynamicString&& other) noexcept {
  if (this == &other) return *this;
  if (data_) VXMemMgr::DisposePtr(data_);
  data_ = other.data_;
  capacity_ = other.capacity_;
  byteLength_ = other.byteLength_;
  charCount_ = other.charCount_;
  other.data_ = nullptr;
  other.capacity_ = other.byteLength_ = other.charCount_ = 0;
  return *this;
}

TVXDynamicString& TVXDynamicString::operator=(const char* text) {
  Assign(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
  return *this;
}

TVXDynamicString& TVXDynamicString::operator=(const std::string& text) {
  Assign(text.data(), static_cast<uint32_t>(text.size()));
  return *this;
}

TVXDynamicString& TVXDynamicString::operator=(const std::wstring& text) {
  std::string s = WStringToSystemString(text);
  Assign(s.data(), static_cast<uint32_t>(s.size()));
  return *this;
}

bool TVXDynamicString::IsGrowable() const {
  return true;
}

char* TVXDynamicString::Buffer() const {
  return data_;
}

void TVXDynamicString::Reserve(uint32_t n) {
  void* grown = VXMemMgr::ResizePtr(data_, n + 1);
  if (!grown) {
    if (data_) VXMemMgr::DisposePtr(data_);
    data_ = nullptr;
    capacity_ = 0;
    byteLength_ = 0;
    charCount_ = 0;
    return;
  }
  data_ = static_cast<char*>(grown);
  capacity_ = n;
  if (byteLength_ > n) byteLength_ = n;
}

void TVXDynamicString::SetByteLength(uint32_t n) {
  if (n > capacity_) Reserve(n);
  byteLength_ = std::min(n, capacity_);
}

void TVXDynamicString::Insert(const TVXString& text, int32_t index) {
  uint32_t tl = text.Buffer() ? text.ByteLength() : 0;
  if (index < 0 || static_cast<uint32_t>(index) > charCount_ || text.CharCount() == 0 || tl == 0)
    return;
  uint32_t offset = RangeByteLength(0, static_cast<uint32_t>(index));
  uint32_t total = byteLength_ + tl;
  auto* temp = static_cast<char*>(VXMemMgr::NewPtr(total + 1));
  if (!temp) return;
  const char* b = Text();
  std::memcpy(temp, b, offset);
  std::memcpy(temp + offset, text.Buffer(), tl);
  std::memcpy(temp + offset + tl, b + offset, byteLength_ - offset);
  temp[total] = 0;
  Assign(temp, total);
  VXMemMgr::DisposePtr(temp);
}
