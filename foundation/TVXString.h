// The foundation's byte strings: text in the system encoding, counted and
// NUL-terminated. TVXString does the work; TVXString15 ... TVXString1023 hold
// at most 15 ... 1023 bytes inside the object (longer text is cut silently,
// byte by byte), TVXDynamicString keeps its text in a VXMemMgr block that
// grows exactly to need.
//
// With a double-byte system encoding a character is one or two bytes, so the
// character count can be smaller than the byte length; indices and counts are
// in characters unless said otherwise. A single character is passed as a
// 16-bit code (lead byte x 256 + trail byte).
//
// Nothing here reports failure: index errors do nothing (or answer -1, 0 or
// false), and a TVXDynamicString whose allocation failed acts as empty.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

class TVXArray;
class TVXString1023;

class TVXString {
 public:
  virtual ~TVXString() = default;

  virtual TVXString& operator=(const TVXString& other);
  virtual TVXString& operator+=(const TVXString& other);
  virtual TVXString& operator+=(char c);
  // Appends one character; a character that does not fit whole is not
  // appended.
  virtual void AppendCharCode(uint16_t code);
  // Appends a four-character code, most significant byte first.
  virtual void AppendLongCode(uint32_t code);
  // Collation order of the user's locale over the first 255 bytes.
  virtual bool operator<(const TVXString& other) const;
  virtual bool operator>(const TVXString& other) const;
  virtual bool operator<=(const TVXString& other) const;
  virtual bool operator>=(const TVXString& other) const;
  // Byte equality of the NUL-terminated texts.
  virtual bool operator==(const TVXString& other) const;
  virtual bool operator!=(const TVXString& other) const;
  virtual void Insert(const TVXString& text, int32_t index);
  virtual bool IsGrowable() const;
  // Moves the byte length only (at most the capacity); neither terminates
  // nor recounts.
  virtual void SetByteLength(uint32_t n);
  // The storage of Capacity() + 1 bytes; null for a dynamic string whose
  // allocation failed.
  virtual char* Buffer() const = 0;

  uint32_t ByteLength() const { return byteLength_; }
  uint32_t CharCount() const { return charCount_; }
  uint32_t Capacity() const { return capacity_; }

  // --- Assignment and conversion ---
  void Assign(const void* bytes, uint32_t length);
  void SetCString(const char* text);                // null changes nothing
  void SetPascalString(const unsigned char* text);  // null changes nothing
  // `destination` must hold ByteLength() + 1 bytes.
  void CopyToCString(char* destination) const;
  // A length byte of min(ByteLength(), 255) and that many bytes.
  void ToPascalString(unsigned char* destination) const;

  // --- Editing ---
  bool Delete(int32_t index, int32_t count);
  void Truncate(uint32_t n);
  // Keeps [start, start + count); a start of -1 keeps the first count.
  void KeepRange(int32_t start, uint32_t count);
  // Bytes taken by `count` characters from character `start`.
  uint32_t RangeByteLength(uint32_t start, uint32_t count) const;
  void SetCharAt(uint16_t code, int32_t index);
  void ToUpper();
  void ToLower();
  void Capitalize();
  // Rewrites the text through the character translation table.
  void Translate(bool useB);

  // --- Searching ---
  int32_t Find(const TVXString& pattern, int32_t start) const;
  int32_t FindChar(uint16_t code, int32_t start) const;
  int32_t FindCharBackward(uint16_t code, int32_t start) const;
  uint16_t CharAt(int32_t index) const;

  // --- Comparison ---
  int Compare(const TVXString& other) const;
  // Only the first 1023 bytes count.
  static bool EqualsIgnoreCase(const TVXString& a, const TVXString& b);
  uint8_t Hash() const;

  // --- Number text, templates and platform variants ---
  void SetInteger(int32_t v);
  // A number, or (asCode, or v > 0x21212121) a four-character code.
  void SetNumberOrCode(uint32_t v, bool asCode);
  uint32_t ToFourCharCode() const;
  void SetDouble(double v);
  double ToDouble() const;
  float ToFloat() const;
  // v rounded to `digits` (at most 9) fraction digits.
  void SetFloat(float v, uint8_t digits);
  bool IsNumeric() const;
  // The text without ',' read as a decimal number (atol rules).
  int32_t ToLong() const;
  void IncrementNumber();
  void TrimTrailingZeros();
  // Replaces every marker "^n" by `text`; "^1" does not match the start of
  // "^10". A replacement holding the marker is not replaced again.
  void ReplaceParam(const TVXString& text, int32_t n);
  void ReplaceParam0(const TVXString& text);
  // Element i of `texts` (a TVXString*, or null to skip) replaces "^i".
  void ReplaceParams(const TVXArray& texts);
  // '@Wone@Mtwo@Lthree' gives 'two'; text not starting with '@' is kept.
  void SelectMacVariant();

 protected:
  TVXString() = default;
  TVXString(const TVXString&) : TVXString() {}

  // Sets the capacity and the text (truncated), terminates and recounts; no
  // bytes give the empty text.
  void InitStorage(uint32_t capacity, const void* bytes, uint32_t length);
  // Writes the terminator at the byte length and recounts the characters.
  void Finish();
  // The text, or "" when there is no storage.
  const char* Text() const;
  // Byte offset of character `index` (clamped at the end).
  uint32_t ByteOffsetOf(uint32_t index) const;

  uint32_t charCount_ = 0;
  uint32_t byteLength_ = 0;
  uint32_t capacity_ = 0;
};

// The fixed-capacity strings share this template; use the named classes.
template <uint32_t K>
class TVXFixedString : public TVXString {
 public:
  TVXFixedString() { InitStorage(K, nullptr, 0); }
  TVXFixedString(const char* text) {
    InitStorage(K, text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
  }
  TVXFixedString(const char* text, uint32_t length) { InitStorage(K, text, length); }
  TVXFixedString(const std::string& text) {
    InitStorage(K, text.data(), static_cast<uint32_t>(text.size()));
  }
  TVXFixedString(const TVXString& other) { InitStorage(K, other.Buffer(), other.ByteLength()); }
  TVXFixedString(const TVXFixedString& other) : TVXString() {
    InitStorage(K, other.Buffer(), other.ByteLength());
  }
  // Characters [start, start + count) of source; a count of 0 or one running
  // past the end means up to the end.
  TVXFixedString(const TVXString& source, uint32_t start, uint32_t count) {
    if (start >= source.CharCount()) {
      InitStorage(K, nullptr, 0);
      return;
    }
    uint32_t skip = source.RangeByteLength(0, start);
    uint32_t take = source.RangeByteLength(start, count == 0 ? source.CharCount() : count);
    InitStorage(K, source.Buffer() + skip, take);
  }

  using TVXString::operator=;
  TVXFixedString& operator=(const TVXFixedString& other) {
    TVXString::operator=(other);
    return *this;
  }
  TVXFixedString& operator=(const char* text) {
    if (text)
      SetCString(text);
    else
      Assign(nullptr, 0);
    return *this;
  }
  TVXFixedString& operator=(const std::string& text) {
    Assign(text.data(), static_cast<uint32_t>(text.size()));
    return *this;
  }

  char* Buffer() const override { return const_cast<char*>(storage_); }

 private:
  char storage_[K + 1];
};

#define BW_FIXED_STRING_CLASS(Name, K)          \
  class Name final : public TVXFixedString<K> { \
   public:                                      \
    using TVXFixedString<K>::TVXFixedString;    \
    using TVXFixedString<K>::operator=;         \
    Name() = default;                           \
    Name(const Name& other) = default;          \
    Name& operator=(const Name& other) {        \
      TVXString::operator=(other);              \
      return *this;                             \
    }                                           \
  };

BW_FIXED_STRING_CLASS(TVXString15, 15)
BW_FIXED_STRING_CLASS(TVXString31, 31)
BW_FIXED_STRING_CLASS(TVXString63, 63)
BW_FIXED_STRING_CLASS(TVXString255, 255)
BW_FIXED_STRING_CLASS(TVXString1023, 1023)

#undef BW_FIXED_STRING_CLASS

// A byte string in a VXMemMgr block of exactly its length + 1 bytes.
class TVXDynamicString final : public TVXString {
 public:
  TVXDynamicString();
  TVXDynamicString(const char* text);
  TVXDynamicString(const char* text, uint32_t length);
  TVXDynamicString(const std::string& text);
  TVXDynamicString(const std::wstring& text);  // converted to the system encoding
  TVXDynamicString(const TVXString& other);
  TVXDynamicString(const TVXDynamicString& other);
  TVXDynamicString(TVXDynamicString&& other) noexcept;
  TVXDynamicString(const TVXString& source, uint32_t start, uint32_t count);
  ~TVXDynamicString() override;

  using TVXString::operator=;
  TVXDynamicString& operator=(const TVXDynamicString& other);
  TVXDynamicString& operator=(TVXDynamicString&& other) noexcept;
  TVXDynamicString& operator=(const char* text);
  TVXDynamicString& operator=(const std::string& text);
  TVXDynamicString& operator=(const std::wstring& text);

  void Insert(const TVXString& text, int32_t index) override;
  bool IsGrowable() const override;
  void SetByteLength(uint32_t n) override;
  char* Buffer() const override;
  // Resizes the storage to n + 1 bytes; on failure the string has no storage
  // and is empty.
  void Reserve(uint32_t n);

 private:
  // Takes a block of exactly length + 1 bytes and the text.
  void Allocate(const void* bytes, uint32_t length);

  char* data_ = nullptr;
};

// Gives `destination` the text of `source`.
void CopyStringTo(const TVXString& source, TVXString& destination);

// The left text followed by the right one, cut at 1023 bytes.
TVXString1023 operator+(const TVXString& left, const TVXString& right);
TVXString1023 operator+(const TVXString& left, const std::string& right);
TVXString1023 operator+(const TVXString& left, const char* right);

// Copies a length-prefixed string (source[0] + 1 bytes); null gives "".
void copy_pascal_string(unsigned char* destination, const unsigned char* source);
// The bytes after the length byte, up to the first 0 byte among them.
std::string PascalToStdString(const unsigned char* source);
