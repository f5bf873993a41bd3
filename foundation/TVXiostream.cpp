#include "foundation/TVXiostream.h"

#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFile.h"
#include "foundation/VXMemMgr.h"
#include "platform/os/endian.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kDefaultDelimiters[] = " \n\r\t";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsTokenEnd(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

// ===========================================================================
// TVXiostream
// ===========================================================================

TVXiostream::TVXiostream() : delimiters_(kDefaultDelimiters) {}

TVXiostream::~TVXiostream() {
  for (uint32_t i = 0; i < attachedCount_; ++i) {
    Attached entry;
    std::memcpy(&entry, attached_ + i * sizeof(Attached), sizeof entry);
    VXMemMgr::DisposePtr(entry.data);
  }
  VXMemMgr::DisposePtr(attached_);
}

void TVXiostream::Get(char& c) {
  Read(&c, 1);
}

void TVXiostream::Fail(VXStatus) {
  state_ |= kFail;
}

int32_t TVXiostream::precision(int32_t n) {
  int32_t old = precision_;
  precision_ = n;
  return old;
}

int32_t TVXiostream::width(int32_t n) {
  int32_t old = width_;
  width_ = n;
  return old;
}

bool TVXiostream::IsDelimiter(char c) const {
  return c != 0 && delimiters_ && std::strchr(delimiters_, c) != nullptr;
}

TVXiostreamContext* TVXiostream::CreateContext() {
  return nullptr;
}

bool TVXiostream::Next(char& c) {
  Get(c);
  return !eof() && !fail();
}

bool TVXiostream::SkipDelimiters(char& c) {
  for (;;) {
    if (!Next(c)) return false;
    if (!IsDelimiter(c)) return true;
  }
}

// --- Attached data -----------------------------------------------------------

VXStatus TVXiostream::SetData(uint32_t key, const void* data, uint32_t size) {
  const size_t kPair = sizeof(Attached);
  Attached entry{key, nullptr};
  uint32_t i = 0;
  for (; i < attachedCount_; ++i) {
    std::memcpy(&entry, attached_ + i * kPair, kPair);
    if (entry.key == key) break;
  }
  void* copy = nullptr;
  if (size > 0) {
    copy = VXMemMgr::NewPtr(size);
    if (!copy) return kVXErrNoMemory;
    if (data) CopyBytes(copy, data, size);
  }
  if (i == attachedCount_) {
    auto* grown = static_cast<uint8_t*>(
        VXMemMgr::ResizePtr(attached_, uint32_t((attachedCount_ + 1) * kPair)));
    if (!grown) {
      VXMemMgr::DisposePtr(copy);
      return kVXErrNoMemory;
    }
    attached_ = grown;
    ++attachedCount_;
    entry = Attached{key, nullptr};
  }
  VXMemMgr::DisposePtr(entry.data);
  entry.data = copy;
  std::memcpy(attached_ + i * kPair, &entry, kPair);
  return kVXNoErr;
}

void* TVXiostream::GetData(uint32_t key) const {
  for (uint32_t i = 0; i < attachedCount_; ++i) {
    Attached entry;
    std::memcpy(&entry, attached_ + i * sizeof(Attached), sizeof entry);
    if (entry.key == key) return entry.data;
  }
  return nullptr;
}

int32_t TVXiostream::GetSize() {
  int32_t here = Tell();
  Seek(0, kFromEnd);
  int32_t size = Tell();
  Seek(here, kFromStart);
  return size;
}

// --- Words, characters, booleans ----------------------------------------------

void TVXiostream::ReadWord(char* word, size_t capacity) {
  if (!word || capacity == 0) return;
  size_t n = 0;
  char c;
  if (SkipDelimiters(c)) {
    for (;;) {
      if (c == 0) break;
      if (IsDelimiter(c)) {
        Putback(c);
        break;
      }
      if (n + 1 >= capacity) {  // no room: the rest stays in the stream
        Putback(c);
        break;
      }
      word[n++] = c;
      if (!Next(c)) break;
    }
  }
  word[n] = 0;
}

TVXiostream& TVXiostream::operator>>(char& c) {
  char x;
  if (SkipDelimiters(x)) c = x;
  return *this;
}

TVXiostream& TVXiostream::operator>>(unsigned char& c) {
  char x;
  if (SkipDelimiters(x)) c = static_cast<unsigned char>(x);
  return *this;
}

TVXiostream& TVXiostream::operator>>(bool& b) {
  char x;
  if (SkipDelimiters(x)) b = x != 0;
  return *this;
}

// --- Integers --------------------------------------------------------------------

bool TVXiostream::ReadInteger(bool isSigned, uint32_t& magnitude, int32_t& sign,
                              uint32_t positiveMax, uint32_t negativeMax) {
  char c;
  sign = 1;
  if (!SkipDelimiters(c)) return false;
  if (c == '-' || (isSigned && c == '+')) {
    if (c == '-') sign = -1;
    if (!Next(c)) {
      Fail();
      return false;
    }
  }
  if (!IsDigit(c)) {
    Fail();
    return false;
  }
  // Past every limit the value stays where it is: the digits are still read.
  constexpr uint64_t kBeyond = uint64_t(UINT32_MAX) + 1;
  uint64_t value = 0;
  for (;;) {
    value = std::min(value * 10u + uint64_t(c - '0'), kBeyond);
    if (!Next(c)) break;
    if (!IsDigit(c)) {
      if (!IsDelimiter(c)) Putback(c);
      break;
    }
  }
  if (value > (sign < 0 ? negativeMax : positiveMax)) {
    Fail();
    return false;
  }
  magnitude = uint32_t(value);
  return true;
}

TVXiostream& TVXiostream::operator>>(int32_t& v) {
  uint32_t m;
  int32_t sign;
  if (ReadInteger(true, m, sign, INT32_MAX, uint32_t(INT32_MAX) + 1))
    v = int32_t(sign < 0 ? 0u - m : m);
  else if (fail())
    v = 0;
  return *this;
}

// A minus sign before an unsigned number gives its two's complement, as the
// standard streams read it.
TVXiostream& TVXiostream::operator>>(uint32_t& v) {
  uint32_t m;
  int32_t sign;
  if (ReadInteger(false, m, sign, UINT32_MAX, UINT32_MAX)) v = sign < 0 ? 0u - m : m;
  return *this;
}

TVXiostream& TVXiostream::operator>>(int16_t& v) {
  uint32_t m;
  int32_t sign;
  if (ReadInteger(true, m, sign, INT16_MAX, uint32_t(INT16_MAX) + 1))
    v = int16_t(uint16_t(sign < 0 ? 0u - m : m));
  else if (fail())
    v = 0;
  return *this;
}

TVXiostream& TVXiostream::operator>>(uint16_t& v) {
  uint32_t m;
  int32_t sign;
  if (ReadInteger(false, m, sign, UINT16_MAX, UINT16_MAX)) v = uint16_t(sign < 0 ? 0u - m : m);
  return *this;
}

// --- Reals -----------------------------------------------------------------------

TVXiostream& TVXiostream::operator>>(double& v) {
  char c;
  if (!SkipDelimiters(c)) return *this;
  double sign = 1.0;
  bool more = true;
  if (c == '-' || c == '+') {
    sign = c == '-' ? -1.0 : 1.0;
    more = Next(c);
  }
  if (!more || !(IsDigit(c) || c == '.')) {
    Fail();
    return *this;
  }
  // The integer part is accumulated as a double so that large values read
  // back as written.
  double integer = 0;
  while (more && IsDigit(c)) {
    integer = integer * 10.0 + double(c - '0');
    more = Next(c);
  }
  double fraction = 0;
  if (more && c == '.') {
    double weight = 0.1;
    more = Next(c);
    while (more && IsDigit(c)) {
      fraction += double(c - '0') * weight;
      weight /= 10.0;
      more = Next(c);
    }
  }
  int32_t exponent = 0;
  if (more && (c == 'e' || c == 'E')) {
    int32_t esign = 1;
    more = Next(c);
    if (more && (c == '+' || c == '-')) {
      if (c == '-') esign = -1;
      more = Next(c);
    }
    if (!more || !IsDigit(c)) {
      Fail();
      return *this;
    }
    int32_t e = 0;
    while (more && IsDigit(c)) {
      if (e < 100000) e = e * 10 + (c - '0');
      more = Next(c);
    }
    exponent = e * esign;
  }
  while (more && (c == ':' || c == '/')) more = Next(c);
  if (more && !IsDelimiter(c)) Putback(c);

  double value = sign * (integer + fraction);
  static const double kSmallPowers[] = {1e-5, 1e-4, 0.001, 0.01,   0.1,
                                        1.0,  10.0, 100.0, 1000.0, 10000.0};
  if (exponent >= -5 && exponent <= 4) {
    if (exponent != 0) value *= kSmallPowers[exponent + 5];
  } else {
    value *= std::pow(10.0, double(exponent));
  }
  v = value;
  return *this;
}

TVXiostream& TVXiostream::operator>>(float& v) {
  // The double reader leaves its target alone when it reads nothing, and a
  // float survives the round trip through double exactly.
  double d = double(v);
  operator>>(d);
  v = float(d);
  return *this;
}

// --- Tokens ----------------------------------------------------------------------

int32_t TVXiostream::ReadToken(char* out) {
  char c;
  int32_t n = 0;
  if (!SkipDelimiters(c)) {
    out[0] = 0;
    return 0;
  }
  bool quoted = c == '"';
  bool have = true;
  if (quoted) have = Next(c);
  while (have) {
    if (quoted ? c == '"' : IsTokenEnd(c)) break;
    if (c == '\\') {
      if (!Next(c)) break;
    }
    out[n++] = c;
    if (n >= kMaxToken) break;  // the rest stays in the stream
    have = Next(c);
  }
  out[n] = 0;
  return n;
}

TVXiostream& TVXiostream::operator>>(TVXString& s) {
  char token[kMaxToken + 1];
  int32_t n = ReadToken(token);
  s.Assign(token, uint32_t(n));
  s.SelectMacVariant();  // strings read through streams keep their Mac variant
  return *this;
}

TVXiostream& TVXiostream::operator>>(TVXStringUTF8& s) {
  char token[kMaxToken + 1];
  ReadToken(token);
  s.SetUTF8(token);
  return *this;
}

TVXiostream& TVXiostream::operator>>(Manipulator m) {
  return m ? m(*this) : *this;
}

// --- Output ----------------------------------------------------------------------

TVXiostream& TVXiostream::operator<<(const char* text) {
  if (text) Write(text, int32_t(std::strlen(text)));
  return *this;
}

TVXiostream& TVXiostream::operator<<(const unsigned char* text) {
  return operator<<(reinterpret_cast<const char*>(text));
}

TVXiostream& TVXiostream::operator<<(const signed char* text) {
  return operator<<(reinterpret_cast<const char*>(text));
}

TVXiostream& TVXiostream::operator<<(char c) {
  Write(&c, 1);
  return *this;
}

TVXiostream& TVXiostream::operator<<(unsigned char c) {
  Write(&c, 1);
  return *this;
}

void TVXiostream::WriteUnsigned(uint32_t v) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v);
  char out[12];
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  Write(out, n);
}

void TVXiostream::WriteSigned(int32_t v) {
  if (v < 0) {
    Write("-", 1);
    WriteUnsigned(0u - uint32_t(v));
  } else {
    WriteUnsigned(uint32_t(v));
  }
}

TVXiostream& TVXiostream::operator<<(int32_t v) {
  WriteSigned(v);
  return *this;
}
TVXiostream& TVXiostream::operator<<(uint32_t v) {
  WriteUnsigned(v);
  return *this;
}
TVXiostream& TVXiostream::operator<<(int16_t v) {
  WriteSigned(v);
  return *this;
}
TVXiostream& TVXiostream::operator<<(uint16_t v) {
  WriteUnsigned(v);
  return *this;
}

TVXiostream& TVXiostream::operator<<(double v) {
  if (std::isnan(v)) {
    Write("0", 1);
    return *this;
  }
  double m = v;
  if (m < 0) {
    Write("-", 1);
    m = -m;
  }
  if (std::isinf(m)) m = 1.7976931348623157e308;
  double ip = std::trunc(m);
  if (ip <= 2147483647.0) {
    WriteUnsigned(uint32_t(ip));
  } else {
    // Beyond 32 bits the whole integer part is written, digit for digit.
    char text[320];
    int n = std::snprintf(text, sizeof text, "%.0f", ip);
    Write(text, n);
  }
  double f = (m - ip) * 10.0;
  if (!(f > 0) || precision_ <= 0) return *this;
  Write(".", 1);
  int32_t written = 0;
  while (written < precision_) {
    int digit = int(f);
    char d = char('0' + std::clamp(digit, 0, 9));
    Write(&d, 1);
    ++written;
    f = (f - digit) * 10.0;
    if (std::fabs(f) <= 1e-32) break;
  }
  return *this;
}

TVXiostream& TVXiostream::operator<<(float v) {
  double d = std::floor(double(v) * 1e9 + 0.5) * 1e-9;
  return operator<<(d);
}

void TVXiostream::WriteQuoted(const char* bytes, size_t length) {
  std::string out;
  out.reserve(length + 2);
  out.push_back('"');
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] == '\\' || bytes[i] == '"') out.push_back('\\');
    out.push_back(bytes[i]);
  }
  out.push_back('"');
  Write(out.data(), int32_t(out.size()));
}

TVXiostream& TVXiostream::operator<<(const TVXString& s) {
  WriteQuoted(s.Buffer() ? s.Buffer() : "", s.ByteLength());
  return *this;
}

TVXiostream& TVXiostream::operator<<(const TVXStringUTF8& s) {
  const char* text = s.UTF8CString();
  WriteQuoted(text, std::strlen(text));
  return *this;
}

TVXiostream& TVXiostream::operator<<(Manipulator m) {
  return m ? m(*this) : *this;
}

// --- Lines -----------------------------------------------------------------------

int TVXiostream::GetLine(char* buffer, int32_t max, char delimiter) {
  if (!buffer) max = 0;
  int32_t n = 0;
  int ended = 0;
  bool pair = false;
  char c;
  while (n < max) {
    if (!Next(c)) break;
    if (delimiter == '\n' && (c == '\n' || c == '\r')) {
      char other = c == '\n' ? '\r' : '\n';
      char d;
      if (Next(d)) {
        if (d == other)
          pair = true;
        else
          Putback(d);
      }
      ended = '\n';
      break;
    }
    if (c == delimiter) {
      ended = static_cast<unsigned char>(c);
      break;
    }
    buffer[n++] = c;
  }
  if (buffer) buffer[std::max<int32_t>(n, 0)] = 0;
  lastCount_ = n + (pair ? 1 : 0);
  return ended;
}

int TVXiostream::GetUntil(char* buffer, int32_t max, char delimiter) {
  int ended = GetLine(buffer, max, delimiter);
  if (ended != 0 && ended == static_cast<unsigned char>(delimiter)) {
    Putback(delimiter);
    --lastCount_;
  }
  return ended;
}

// ===========================================================================
// TVXstrstream
// ===========================================================================

TVXstrstream::TVXstrstream() {
  owned_ = static_cast<char*>(VXMemMgr::NewPtr(4096));
  if (owned_) {
    FillBytes(0, owned_, 4096);
    start_ = position_ = owned_;
    size_ = 4096;
  } else {
    Fail(kVXErrNoMemory);
  }
  accessMode_ = kRead | kWrite;
  state_ = kEnd;
}

TVXstrstream::TVXstrstream(const char* text) {
  accessMode_ = kRead;
  readOnly_ = true;
  start_ = position_ = const_cast<char*>(text);
  size_ = text ? int32_t(std::strlen(text)) : 0;
  if (size_ == 0) state_ = kEnd;
}

TVXstrstream::TVXstrstream(char* buffer, int32_t size, uint8_t accessMode) {
  accessMode_ = accessMode;
  if (!buffer && size != 0) {
    Fail();
    return;
  }
  if (size <= 0 && (accessMode & kWrite)) {
    Fail();
    return;
  }
  if (size <= 0) size = buffer ? int32_t(std::strlen(buffer)) : 0;
  start_ = position_ = buffer;
  size_ = size;
}

TVXstrstream::~TVXstrstream() {
  VXMemMgr::DisposePtr(owned_);
}

int32_t TVXstrstream::Tell() {
  return int32_t(position_ - start_);
}

void TVXstrstream::Seek(int64_t offset, int origin) {
  state_ = 0;
  int64_t here = position_ - start_, target;
  switch (origin) {
    case kFromStart:
      target = offset;
      break;
    case kFromCurrent:
      target = here + offset;
      break;
    case kFromEnd:
      if (offset < 0 || offset > size_) {
        Fail();
        return;
      }
      target = size_ - offset;
      break;
    default:
      return;
  }
  if (target < 0 || target > size_) {
    Fail();
    return;
  }
  position_ = start_ + target;
  if (target == size_) state_ |= kEnd;
}

void TVXstrstream::Read(void* destination, int32_t count) {
  state_ = 0;
  int32_t remain = size_ - Tell();
  int32_t n = std::max<int32_t>(0, count);
  if (n > remain) {
    n = remain;
    state_ |= kEnd;
  }
  if (n > 0) CopyBytes(destination, position_, uint32_t(n));
  position_ += n;
  lastCount_ = n;
}

void TVXstrstream::Get(char& c) {
  state_ = 0;
  if (!start_ || position_ >= start_ + size_) {
    state_ = kEnd;
    return;
  }
  c = *position_++;
}

void TVXstrstream::Putback(char c) {
  if (!start_ || position_ <= start_) {
    Fail();
    return;
  }
  --position_;
  // A text read in place belongs to the caller (it may be a literal in
  // read-only memory): step back over it, never write.
  if (!readOnly_) *position_ = c;
}

VXStatus TVXstrstream::Flush() {
  Fail();
  return kVXErrGeneral;
}

void TVXstrstream::Write(const void* source, int32_t count) {
  state_ = 0;
  if (count <= 0) return;
  if (readOnly_ || !start_) {
    Fail();
    return;
  }
  for (;;) {
    int64_t here = position_ - start_;
    if (here + count <= size_) {
      CopyBytes(position_, source, uint32_t(count));
      position_ += count;
      return;
    }
    if (owned_) {
      int64_t grown = int64_t(size_) + count + 4096;
      if (grown > INT32_MAX) {
        Fail(kVXErrNoMemory);
        return;
      }
      auto* block = static_cast<char*>(VXMemMgr::ResizePtr(owned_, uint32_t(grown)));
      if (!block) {
        Fail(kVXErrNoMemory);
        return;
      }
      FillBytes(0, block + size_, uint32_t(grown - size_));
      owned_ = start_ = block;
      position_ = block + here;
      size_ = int32_t(grown);
      continue;
    }
    if (here > 0) {
      Flush();
      if (!fail()) continue;
    }
    Fail();
    return;
  }
}

char* TVXstrstream::TakeBuffer() {
  char* b = start_;
  if (owned_) {
    owned_ = nullptr;
    start_ = position_ = nullptr;
    size_ = 0;
  }
  return b;
}

int32_t TVXstrstream::Size() {
  if (!(accessMode_ & kRead)) {
    Fail();
    return 0;
  }
  return size_;
}

// ===========================================================================
// TVXByteSwapStream
// ===========================================================================

TVXByteSwapStream::TVXByteSwapStream() = default;

TVXByteSwapStream::TVXByteSwapStream(const void* buffer, int32_t size)
    : TVXstrstream(nullptr, 0, kRead) {
  readOnly_ = true;
  if (!buffer && size > 0) {
    Fail();
    return;
  }
  start_ = position_ = static_cast<char*>(const_cast<void*>(buffer));
  size_ = std::max<int32_t>(size, 0);
  if (size_ == 0) state_ = kEnd;
}

TVXByteSwapStream::~TVXByteSwapStream() = default;

bool TVXByteSwapStream::ReadExact(void* destination, int32_t count) {
  uint8_t tmp[8];
  Read(tmp, count);
  if (lastCount_ < count) {
    setstate(kFail);  // a truncated value is not delivered
    return false;
  }
  std::memcpy(destination, tmp, size_t(count));
  return true;
}

TVXiostream& TVXByteSwapStream::operator>>(char& c) {
  uint8_t b[1];
  if (ReadExact(b, 1)) c = char(b[0]);
  return *this;
}
TVXiostream& TVXByteSwapStream::operator>>(unsigned char& c) {
  uint8_t b[1];
  if (ReadExact(b, 1)) c = b[0];
  return *this;
}
TVXiostream& TVXByteSwapStream::operator>>(int32_t& v) {
  uint8_t b[4];
  if (ReadExact(b, 4)) v = int32_t(bw::platform::LoadBE32(b));
  return *this;
}
TVXiostream& TVXByteSwapStream::operator>>(uint32_t& v) {
  uint8_t b[4];
  if (ReadExact(b, 4)) v = bw::platform::LoadBE32(b);
  return *this;
}
TVXiostream& TVXByteSwapStream::operator>>(int16_t& v) {
  uint8_t b[2];
  if (ReadExact(b, 2)) v = int16_t(bw::platform::LoadBE16(b));
  return *this;
}
TVXiostream& TVXByteSwapStream::operator>>(uint16_t& v) {
  uint8_t b[2];
  if (ReadExact(b, 2)) v = bw::platform::LoadBE16(b);
  return *this;
}
TVXiostream& TVXByteSwapStream::operator>>(float& v) {
  uint8_t b[4];
  if (ReadExact(b, 4)) v = bw::platform::LoadBEFloat(b);
  return *this;
}
TVXiostream& TVXByteSwapStream::operator>>(double& v) {
  uint8_t b[8];
  if (ReadExact(b, 8)) v = bw::platform::LoadBEDouble(b);
  return *this;
}

namespace {
// The prefix width depends on the kind of string only, never on what it holds
// now, so a string reads back into a fresh string of its kind.
bool WideLengthPrefix(const TVXString& s) {
  return s.IsGrowable() || s.Capacity() > 255;
}
}  // namespace

TVXiostream& TVXByteSwapStream::operator>>(TVXString& s) {
  uint32_t length = 0;
  if (WideLengthPrefix(s)) {
    uint8_t b[4];
    if (ReadExact(b, 4)) length = bw::platform::LoadBE32(b);
  } else {
    uint8_t b[1];
    if (ReadExact(b, 1)) length = b[0];
  }
  if (!good() || length == 0) {
    s.Assign(nullptr, 0);
    return *this;
  }
  if (length > kMaxStringLength || int64_t(length) > int64_t(size_) - Tell()) {
    setstate(kFail);  // longer than the data holds: damaged
    s.Assign(nullptr, 0);
    return *this;
  }
  std::vector<char> bytes(length);
  Read(bytes.data(), int32_t(length));
  if (lastCount_ < int32_t(length)) {
    setstate(kFail);
    s.Assign(nullptr, 0);
    return *this;
  }
  s.Assign(bytes.data(), length);
  s.SelectMacVariant();  // strings read through streams keep their Mac variant
  return *this;
}

TVXiostream& TVXByteSwapStream::operator<<(char c) {
  Write(&c, 1);
  return *this;
}
TVXiostream& TVXByteSwapStream::operator<<(unsigned char c) {
  Write(&c, 1);
  return *this;
}
TVXiostream& TVXByteSwapStream::operator<<(int32_t v) {
  return *this << uint32_t(v);
}
TVXiostream& TVXByteSwapStream::operator<<(uint32_t v) {
  uint8_t b[4];
  bw::platform::StoreBE32(b, v);
  Write(b, 4);
  return *this;
}
TVXiostream& TVXByteSwapStream::operator<<(int16_t v) {
  return *this << uint16_t(v);
}
TVXiostream& TVXByteSwapStream::operator<<(uint16_t v) {
  uint8_t b[2];
  bw::platform::StoreBE16(b, v);
  Write(b, 2);
  return *this;
}
TVXiostream& TVXByteSwapStream::operator<<(float v) {
  uint8_t b[4];
  bw::platform::StoreBEFloat(b, v);
  Write(b, 4);
  return *this;
}
TVXiostream& TVXByteSwapStream::operator<<(double v) {
  uint8_t b[8];
  bw::platform::StoreBEDouble(b, v);
  Write(b, 8);
  return *this;
}
TVXiostream& TVXByteSwapStream::operator<<(const TVXString& s) {
  uint32_t length = s.ByteLength();
  if (WideLengthPrefix(s)) {
    uint8_t b[4];
    bw::platform::StoreBE32(b, length);
    Write(b, 4);
  } else {
    uint8_t b = uint8_t(std::min<uint32_t>(length, 255));
    length = b;
    Write(&b, 1);
  }
  if (good() && length != 0) Write(s.Buffer(), int32_t(length));
  return *this;
}

// ===========================================================================
// TVXResourceStream (the constructor over a resource lives with the map)
// ===========================================================================

TVXResourceStream::TVXResourceStream(const void* buffer, int32_t size)
    : TVXByteSwapStream(buffer, size) {}
TVXResourceStream::TVXResourceStream() = default;
TVXResourceStream::~TVXResourceStream() = default;

// ===========================================================================
// countstream
// ===========================================================================

countstream::~countstream() = default;

int32_t countstream::Tell() {
  return int32_t(position_);
}

void countstream::Seek(int64_t offset, int origin) {
  state_ = 0;
  int64_t target;
  switch (origin) {
    case kFromStart:
      target = offset;
      break;
    case kFromCurrent:
      target = int64_t(position_) + offset;
      break;
    case kFromEnd:
      target = int64_t(size_) - offset;
      break;
    default:
      return;
  }
  if (target < 0 || target > UINT32_MAX) {
    Fail();
    return;
  }
  position_ = uint32_t(target);
  if (position_ > size_) {
    size_ = position_;
    state_ |= kEnd;
  }
}

void countstream::Read(void*, int32_t) {
  Fail();
}
void countstream::Putback(char) {
  Fail();
}

void countstream::Write(const void*, int32_t count) {
  if (count <= 0) return;
  position_ += uint32_t(count);
  size_ = std::max(size_, position_);
}

// ===========================================================================
// Contexts
// ===========================================================================

TVXiostreamContext::~TVXiostreamContext() = default;

TVXfstreamContext::TVXfstreamContext(const TVXStringUTF8& path, uint8_t accessMode,
                                     int32_t bufferSize, int32_t position)
    : path_(new TVXStringUTF8(path)),
      accessMode_(accessMode),
      bufferSize_(bufferSize),
      position_(position) {}

TVXfstreamContext::~TVXfstreamContext() {
  delete path_;
}

const TVXStringUTF8& TVXfstreamContext::Path() const {
  return *path_;
}

TVXiostream* TVXfstreamContext::CreateStream() {
  auto* s = new TVXfstream();
  if (s->Open(*path_, accessMode_, bufferSize_) != kVXNoErr) {
    delete s;
    return nullptr;
  }
  s->Seek(position_, TVXiostream::kFromStart);
  return s;
}

// ===========================================================================
// TVXfstream
// ===========================================================================

TVXfstream::TVXfstream() = default;

TVXfstream::TVXfstream(const TVXStringUTF8& path, uint8_t accessMode, int32_t bufferSize,
                       bool* created) {
  Open(path, accessMode, bufferSize, created);
}

TVXfstream::TVXfstream(IVXFile* file, uint8_t accessMode, int32_t bufferSize, bool* created) {
  if (file && accessMode != kKeepFileMode) file->SetAccessMode(accessMode);
  if (accessMode != kKeepFileMode) accessMode_ = accessMode;
  Open(file, bufferSize, created);
}

TVXfstream::~TVXfstream() {
  CloseFile();
}

void TVXfstream::CloseFile() {
  if (file_) {
    if ((accessMode_ & kWrite) && buffer_ && dirty_ && valid_ > 0) {
      uint32_t actual = 0;
      file_->Seek(bufferOffset_, kVXSeekFromStart);
      file_->Write(buffer_, uint32_t(valid_), &actual);
    }
    file_->Close();
    file_->Release();
    file_ = nullptr;
  }
  VXMemMgr::DisposePtr(buffer_);
  buffer_ = nullptr;
  capacity_ = valid_ = index_ = 0;
  dirty_ = loaded_ = false;
}

VXStatus TVXfstream::Open(const TVXStringUTF8& path, uint8_t accessMode, int32_t bufferSize,
                          bool* created) {
  if (created) *created = false;
  TVXFileHolder holder;
  CreateVXFile(&holder);
  if (!holder) {
    Fail(kVXErrNoMemory);
    return kVXErrNoMemory;
  }
  holder->SetPath(path, false);
  holder->SetAccessMode(uint8_t(accessMode & (kRead | kWrite)));
  accessMode_ = accessMode;
  return Open(holder.get(), bufferSize, created);
}

VXStatus TVXfstream::Open(IVXFile* file, int32_t bufferSize, bool* created) {
  if (created) *created = false;
  auto failWith = [&](VXStatus st) {
    if (created) *created = false;
    Fail(st);
    return st;
  };
  if (!file) return failWith(kVXErrGeneral);
  uint8_t noCreate = accessMode_ & kNoCreate;
  if (!file_) {
    file_ = file;
    file_->AddRef();
  } else if (file_ != file) {
    file_->Assign(*file);
  }
  uint8_t mode = 0;
  file_->GetAccessMode(mode);
  accessMode_ = uint8_t(mode | noCreate);
  length_ = 0;
  dirty_ = loaded_ = false;
  bufferOffset_ = index_ = valid_ = 0;

  VXStatus st = file_->Open();
  if (st == kVXErrNotFound && (accessMode_ & kWrite) && !noCreate) {
    st = file_->Create();
    if (st == kVXNoErr) {
      if (created) *created = true;
      st = file_->Open();
    }
  }
  if (st != kVXNoErr) return failWith(st);

  if (accessMode_ & kRead) {
    uint32_t size = 0;
    st = file_->GetSize(size);
    if (st != kVXNoErr) return failWith(st);
    length_ = size;
  } else if (accessMode_ & kWrite) {
    st = file_->SetSize(0);
    if (st != kVXNoErr) return failWith(st);
  }
  VXMemMgr::DisposePtr(buffer_);
  buffer_ = nullptr;
  capacity_ = 0;
  if (bufferSize > 0) {
    int32_t want = bufferSize;
    while (want > 0 && !(buffer_ = static_cast<char*>(VXMemMgr::NewPtr(uint32_t(want))))) want /= 2;
    if (!buffer_) return failWith(kVXErrNoMemory);
    capacity_ = want;
  }
  valid_ = int32_t(std::min<int64_t>(length_, capacity_));
  state_ = 0;
  return kVXNoErr;
}

// --- Buffer windows ----------------------------------------------------------------

namespace {
bool WriteAt(IVXFile* f, int64_t at, const char* bytes, int32_t n) {
  if (n <= 0) return true;
  if (f->Seek(at, kVXSeekFromStart) != kVXNoErr) return false;
  uint32_t actual = 0;
  return f->Write(bytes, uint32_t(n), &actual) == kVXNoErr && actual == uint32_t(n);
}
bool ReadAt(IVXFile* f, int64_t at, char* bytes, int32_t n, int32_t* got) {
  *got = 0;
  if (n <= 0) return true;
  if (f->Seek(at, kVXSeekFromStart) != kVXNoErr) return false;
  uint32_t actual = 0;
  VXStatus st = f->Read(bytes, uint32_t(n), &actual);
  *got = int32_t(actual);
  return st == kVXNoErr || st == kVXErrEndOfFile;
}
}  // namespace

bool TVXfstream::Fill(int64_t at) {
  if (dirty_) {
    if (!WriteAt(file_, bufferOffset_, buffer_, valid_)) {
      Fail(kVXErrIO);
      return false;
    }
    dirty_ = false;
  }
  if (at < 0) {
    Fail();
    return false;
  }
  if (file_->Seek(at, kVXSeekFromStart) != kVXNoErr) {
    state_ |= kEnd;
    return false;
  }
  int32_t n = int32_t(std::clamp<int64_t>(length_ - at, 0, capacity_));
  int32_t got = 0;
  if (!ReadAt(file_, at, buffer_, n, &got)) {
    Fail(kVXErrIO);
    return false;
  }
  valid_ = got;
  index_ = 0;
  loaded_ = true;
  bufferOffset_ = at;
  return true;
}

bool TVXfstream::FlushBuffer() {
  if ((accessMode_ & kWrite) && !WriteAt(file_, bufferOffset_, buffer_, valid_)) {
    Fail(kVXErrIO);
    return false;
  }
  bufferOffset_ += valid_;
  valid_ = index_ = 0;
  dirty_ = false;
  return true;
}

bool TVXfstream::NextWindow() {
  if (dirty_) {
    if (!WriteAt(file_, bufferOffset_, buffer_, valid_)) {
      Fail(kVXErrIO);
      return false;
    }
    dirty_ = false;
  }
  bufferOffset_ += valid_;
  int32_t n = int32_t(std::clamp<int64_t>(length_ - bufferOffset_, 0, capacity_));
  valid_ = index_ = 0;
  if (n == 0) {
    Fail();
    return false;
  }
  int32_t got = 0;
  if (!ReadAt(file_, bufferOffset_, buffer_, n, &got) || got == 0) {
    Fail(kVXErrIO);
    return false;
  }
  valid_ = got;
  return true;
}

bool TVXfstream::PreviousWindow() {
  if (dirty_) {
    if (!WriteAt(file_, bufferOffset_, buffer_, valid_)) {
      Fail(kVXErrIO);
      return false;
    }
    dirty_ = false;
  }
  int64_t old = bufferOffset_;
  int64_t at = old < capacity_ ? 0 : old - capacity_;
  int32_t n = int32_t(std::clamp<int64_t>(length_ - at, 0, capacity_));
  int32_t got = 0;
  if (!ReadAt(file_, at, buffer_, n, &got)) {
    Fail(kVXErrIO);
    return false;
  }
  bufferOffset_ = at;
  valid_ = got;
  index_ = int32_t(old - at - 1);
  loaded_ = true;
  return index_ >= 0 && index_ < valid_;
}

// --- Byte interface ----------------------------------------------------------------

int32_t TVXfstream::Tell() {
  if (!file_) return 0;
  if (!buffer_) {
    uint32_t pos = 0;
    file_->GetPosition(pos);
    return int32_t(pos);
  }
  return int32_t(bufferOffset_ + index_);
}

void TVXfstream::Seek(int64_t offset, int origin) {
  state_ = 0;
  if (!file_) {
    Fail();
    return;
  }
  if (!buffer_) {
    uint8_t o = origin == kFromStart     ? kVXSeekFromStart
                : origin == kFromCurrent ? kVXSeekFromMark
                : origin == kFromEnd     ? kVXSeekFromEnd
                                         : 0xFF;
    if (o == 0xFF) return;
    if (file_->Seek(origin == kFromEnd ? -offset : offset, o) != kVXNoErr) {
      Fail();
      return;
    }
    uint32_t pos = 0;
    file_->GetPosition(pos);
    if (pos == length_) state_ |= kEnd;
    return;
  }
  int64_t target;
  switch (origin) {
    case kFromStart:
      target = offset - bufferOffset_;
      break;
    case kFromCurrent:
      target = index_ + offset;
      break;
    case kFromEnd:
      target = length_ - offset - bufferOffset_;
      break;
    default:
      return;
  }
  if (bufferOffset_ + target > length_) state_ |= kEnd;
  if (loaded_ && target > 0 && target <= valid_) {
    index_ = int32_t(target);
    return;
  }
  Fill(bufferOffset_ + target);
}

void TVXfstream::Read(void* destination, int32_t count) {
  lastCount_ = 0;
  if (!file_ || !(accessMode_ & kRead)) {
    Fail();
    return;
  }
  state_ = 0;
  if (count <= 0) return;
  if (!buffer_) {
    uint32_t actual = 0;
    VXStatus st = file_->Read(destination, uint32_t(count), &actual);
    lastCount_ = int32_t(actual);
    if (st == kVXErrEndOfFile)
      state_ |= kEnd;
    else if (st != kVXNoErr)
      Fail(st);
    return;
  }
  if (!loaded_ && !Fill(bufferOffset_ + index_)) return;
  int64_t available = length_ - (bufferOffset_ + index_);
  int32_t want = count;
  if (available < want) {
    want = int32_t(std::max<int64_t>(available, 0));
    state_ |= kEnd;
  }
  auto* out = static_cast<char*>(destination);
  int32_t done = 0;
  while (done < want) {
    if (index_ >= valid_) {
      if (!NextWindow()) {
        state_ = (state_ & ~kFail) | kEnd;
        break;
      }
    }
    int32_t n = std::min(want - done, valid_ - index_);
    CopyBytes(out + done, buffer_ + index_, uint32_t(n));
    index_ += n;
    done += n;
  }
  lastCount_ = done;
}

void TVXfstream::Write(const void* source, int32_t count) {
  if (!file_ || !(accessMode_ & kWrite)) {
    Fail();
    return;
  }
  state_ = 0;
  if (count <= 0) return;
  if (!buffer_) {
    uint32_t actual = 0;
    VXStatus st = file_->Write(source, uint32_t(count), &actual);
    if (st != kVXNoErr) Fail(st);
    uint32_t pos = 0;
    file_->GetPosition(pos);
    length_ = std::max<int64_t>(length_, pos);
    return;
  }
  // A window of a readable file must hold the file's bytes before it is
  // written over in part.
  if (!loaded_) {
    if (accessMode_ & kRead) {
      if (!Fill(bufferOffset_ + index_)) return;
    } else {
      valid_ = 0;
      loaded_ = true;
    }
  }
  auto* in = static_cast<const char*>(source);
  int32_t done = 0;
  while (done < count) {
    if (index_ >= capacity_) {
      valid_ = std::max(valid_, index_);
      dirty_ = true;
      if (!FlushBuffer()) return;
    }
    int32_t n = std::min(count - done, capacity_ - index_);
    CopyBytes(buffer_ + index_, in + done, uint32_t(n));
    index_ += n;
    done += n;
    valid_ = std::max(valid_, index_);
    dirty_ = true;
    length_ = std::max<int64_t>(length_, bufferOffset_ + index_);
  }
}

void TVXfstream::Putback(char c) {
  if (!file_ || !(accessMode_ & kRead)) {
    Fail();
    return;
  }
  if (!buffer_) {
    if (file_->Seek(-1, kVXSeekFromMark) != kVXNoErr) Fail();
    return;
  }
  if (index_ > 0) {
    buffer_[--index_] = c;
    return;
  }
  if (bufferOffset_ == 0 || !PreviousWindow()) {
    Fail();
    return;
  }
  buffer_[index_] = c;
}

void TVXfstream::ReloadLength() {
  if (!file_) return;
  uint32_t size = 0;
  file_->GetSize(size);
  length_ = size;
  dirty_ = false;
  valid_ = index_ = 0;
  if (buffer_) Fill(length_);
}

TVXiostreamContext* TVXfstream::CreateContext() {
  if (!file_) return nullptr;
  TVXStringUTF8 path;
  file_->GetPath(path);
  return new TVXfstreamContext(path, accessMode_, capacity_, Tell());
}

// --- Paths relative to the stream's file -------------------------------------------

namespace {
char Fold(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
bool IsSep(char c) {
  return c == '/' || c == '\\' || c == ':';
}
}  // namespace

void TVXfstream::MakeRelativePath(const TVXStringUTF8& path, const TVXStringUTF8& base,
                                  TVXStringUTF8& out) {
  std::string p = path.UTF8CString();
  std::string b = base.UTF8CString();
  size_t passed = 0, lastSep = std::string::npos, i = 0;
  while (i < p.size() && i < b.size() && Fold(p[i]) == Fold(b[i])) {
    if (b[i] == '/') {
      ++passed;
      lastSep = i;
    }
    ++i;
  }
  if (passed == 0) {
    out = path;
    return;
  }
  size_t total = size_t(std::count(b.begin(), b.end(), '/'));
  std::string text(total - passed, ':');
  for (size_t k = lastSep; k < p.size(); ++k) text.push_back(IsSep(p[k]) ? ':' : p[k]);
  out.SetUTF8(text.c_str());
}

void TVXfstream::ResolveRelativePath(const char* text, const TVXStringUTF8& base,
                                     TVXStringUTF8& out) {
  if (!text || text[0] != ':') {
    out.SetUTF8(text ? text : "");
    return;
  }
  size_t k = 0;
  while (text[1 + k] == ':') ++k;
  std::string b = base.UTF8CString();
  int64_t keep = int64_t(std::count(b.begin(), b.end(), '/')) - int64_t(k);
  std::string result;
  int64_t seen = 0;
  for (char c : b) {
    if (seen >= std::max<int64_t>(keep, 1)) break;
    result.push_back(c);
    if (c == '/') ++seen;
  }
  for (const char* r = text + 1 + k; *r; ++r) result.push_back(IsSep(*r) ? '/' : *r);
  out.SetUTF8(result.c_str());
}

TVXiostream& TVXfstream::operator<<(const TVXStringUTF8& s) {
  TVXStringUTF8 base, rel;
  if (file_) file_->GetPath(base);
  MakeRelativePath(s, base, rel);
  return TVXiostream::operator<<(rel);
}

TVXiostream& TVXfstream::operator>>(TVXStringUTF8& s) {
  char token[kMaxToken + 1];
  ReadToken(token);
  TVXStringUTF8 base;
  if (file_) file_->GetPath(base);
  ResolveRelativePath(token, base, s);
  return *this;
}
