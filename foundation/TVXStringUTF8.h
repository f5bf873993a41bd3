// TVXStringUTF8: the Unicode string of the whole system. It holds a platform
// string (UTF-16 inside); every position and length is counted in UTF-16
// units.
//
// Take care:
// - The constructors and assignments from const char*, char, std::string,
//   length-prefixed strings and byte strings read the SYSTEM encoding, not
//   UTF-8. UTF-8 goes through SetUTF8 / AssignUTF8 / AssignCString(text, true).
// - CString() (UTF8CString()) rebuilds its buffer on every call: a pointer it
//   returned is valid only until the next CString() call on the same string,
//   any assignment of new text, or the string's destruction. Never keep two
//   CString() pointers of one string.
// - WideCString() likewise replaces its cache on every call.
// - Conversions that cannot represent the text give empty results.
//
// Paths are POSIX paths; a folder path ends with '/'.
#pragma once

#include "foundation/VXStatus.h"
#include "platform/os/text.h"

#include <cstdint>
#include <string>

class TVXString;

class TVXStringUTF8 {
 public:
  TVXStringUTF8();
  TVXStringUTF8(const char* text);  // system encoding; null gives empty
  TVXStringUTF8(char c);            // one character, system encoding
  TVXStringUTF8(const TVXStringUTF8& other);
  TVXStringUTF8(TVXStringUTF8&& other) noexcept;
  TVXStringUTF8(const std::wstring& text);         // UTF-32; invalid gives empty
  TVXStringUTF8(const unsigned char* pascalText);  // length-prefixed, system encoding
  TVXStringUTF8(const std::string& text);          // system encoding
  TVXStringUTF8(const TVXString& text);            // system encoding

  virtual ~TVXStringUTF8();

  virtual TVXStringUTF8& operator=(const TVXStringUTF8& other);
  virtual TVXStringUTF8& operator=(const TVXString& text);     // system encoding
  virtual TVXStringUTF8& operator=(const std::string& text);   // system encoding
  virtual TVXStringUTF8& operator=(const std::wstring& text);  // UTF-32
  TVXStringUTF8& operator=(const char* text);                  // system encoding
  TVXStringUTF8& operator=(TVXStringUTF8&& other) noexcept;

  // Appends the one-character text `c` (system encoding); 0 appends nothing.
  virtual TVXStringUTF8& AppendChar(char c);
  // Appends one UTF-16 unit.
  virtual TVXStringUTF8& AppendUniChar(char16_t unit);
  virtual TVXStringUTF8& operator+=(const TVXStringUTF8& other);
  // Canonical equivalence: a precomposed letter equals its decomposed form;
  // case and diacritics count.
  virtual bool operator==(const TVXStringUTF8& other) const;
  virtual bool operator!=(const TVXStringUTF8& other) const;
  // Inserts `text` at `index` (an index beyond the end means the end).
  virtual void Insert(const TVXStringUTF8& text, uint32_t index);

  // --- Assigning text ---
  // `text` read as UTF-8 (isUTF8) or in the system encoding; null or text
  // not valid in that encoding leaves the string empty.
  void AssignCString(const char* text, bool isUTF8);
  void AssignUTF8(const char* text);
  void SetUTF8(const char* text);
  void AssignVXString(const TVXString& text);
  void AssignPascalString(const unsigned char* pascalText);
  void SetPascalString(const unsigned char* pascalText);
  void AssignCFString(const bw::platform::PlatformString& text);
  void SetInteger(int32_t value);
  void SetInteger64(int64_t value);
  // Two lower-case hexadecimal digits per byte: 0x00 0xFF 0x0A gives "00ff0a".
  void SetHexBytes(const uint8_t* bytes, uint32_t count);

  // --- Converting out ---
  // The text as NUL-terminated UTF-8 (see the warning above); the empty text
  // when it cannot be converted.
  const char* UTF8CString() const;
  // The same as a string of its own.
  std::string UTF8String() const;
  const char* CString() const;
  // The text in the system encoding; empty when any character cannot be
  // represented.
  std::string ToStdString() const;
  // The text as a length-prefixed string in the system encoding; false (and
  // the empty string in `destination`) when it needs more than 255 bytes or
  // cannot be represented.
  bool ToPascalString(unsigned char destination[256]) const;
  bool PascalString(unsigned char destination[256]) const;
  // Gives `destination` the text in the system encoding. A fixed-capacity
  // destination too small for the text's largest encoded size is left
  // unchanged; text that cannot be represented gives the empty text.
  void ToVXString(TVXString& destination) const;
  std::wstring ToWString() const;
  const wchar_t* WideCString() const;
  // The path's file-system form (its UTF-8 bytes) with a terminator; false
  // when there is no text or it does not fit in `size` bytes.
  bool GetFileSystemRepresentation(char* buffer, uint32_t size) const;
  // kVXErrGeneral when the text is longer than 254 units; else 0.
  VXStatus ToHFSUniStr255(bw::platform::HFSUniStr255* destination) const;
  // A 'utxt' descriptor of the UTF-16 units; -50 without a destination.
  int16_t ToAEDesc(bw::platform::AEDesc* destination) const;
  // The decimal number at the start (white space and a sign allowed), 0 when
  // there is none.
  int32_t ToInteger() const;

  // --- Measuring and reading characters ---
  uint32_t Length() const;
  char16_t CharAt(uint32_t index) const;  // 0 at or beyond the end
  bool CharAtEqualsFirstOf(uint32_t index, const TVXStringUTF8& other) const;
  bool CharAtEquals(uint32_t index, char c) const;

  // --- Searching (UTF-16 indices, -1 when not found) ---
  int32_t Find(const TVXStringUTF8& pattern, uint32_t start) const;
  int32_t FindString(const TVXStringUTF8& pattern, uint32_t start) const;
  int32_t FindChar(char c, uint32_t start) const;
  // The last occurrence lying wholly within [0, last].
  int32_t FindLastFrom(const TVXStringUTF8& pattern, int32_t last) const;
  int32_t FindLast(const TVXStringUTF8& pattern) const;
  int32_t FindLastChar(char c) const;
  int32_t FindFirstOf(const char* set) const;
  int32_t FindFirstNotOf(char c) const;

  // --- Editing ---
  bool Delete(uint32_t index, uint32_t count);
  void Truncate(uint32_t length);
  void Clear();
  // Units [start, start + length), clamped to the text.
  TVXStringUTF8 Substring(uint32_t start, uint32_t length) const;
  // Replaces each occurrence from `start`; a replacement holding the pattern
  // is not replaced again.
  void ReplaceAll(const TVXStringUTF8& pattern, const TVXStringUTF8& replacement, uint32_t start);
  // `from` and `to` are one- or two-byte character codes of the system
  // encoding (lead byte in the high byte).
  void ReplaceChar(uint16_t from, uint16_t to, uint32_t start);
  // Case mapping with the user's locale.
  void ToUpper();
  void ToLower();
  // Deletes from the last '.' to the end.
  void RemoveExtension();

  // --- Comparing ---
  bool EqualsIgnoreCase(const TVXStringUTF8& other) const;
  // Code-point order (the byte order of the UTF-8 forms).
  bool operator<(const TVXStringUTF8& other) const;

  // --- Paths and file names ---
  bool IsDirectoryPath() const;
  void AddTrailingSlashIfDirectory();
  TVXStringUTF8 GetLastPathComponent() const;
  TVXStringUTF8 GetParentPath() const;
  bool IsValidFileName() const;

  friend const bw::platform::PlatformString& GetCFString(const TVXStringUTF8& s);

 protected:
  void FreeStorage();

 private:
  mutable char* utf8_ = nullptr;  // last UTF8CString() result, owned
  mutable std::wstring wide_;     // last WideCString() result
  bw::platform::PlatformString text_;
};

// The held platform string itself (not a copy).
const bw::platform::PlatformString& GetCFString(const TVXStringUTF8& s);

TVXStringUTF8 operator+(const TVXStringUTF8& a, const TVXStringUTF8& b);

// The path separator "/" as a one-character string.
TVXStringUTF8 GetPathSeparator();
