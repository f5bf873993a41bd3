// Text services of the platform layer: the system's narrow encoding (through
// iconv), the platform string (an ICU UnicodeString, UTF-16 units), Unicode
// comparison, case mapping and collation with the user's locale.
//
// The system encoding is a single-byte or double-byte encoding; "MACINTOSH"
// (Mac Roman) unless set otherwise at start-up. Everything here is used on the
// main thread only.
#pragma once

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bw::platform {

// A file or folder name of at most 255 UTF-16 units, its length first.
struct HFSUniStr255 {
  uint16_t length = 0;
  char16_t unicode[255] = {};
};

// A typed descriptor as exchanged with other applications: a four-character
// type ('utxt' for UTF-16 text in host order) and its bytes.
struct AEDesc {
  uint32_t descriptorType = 0;
  std::vector<uint8_t> data;
};

// The platform string. A bogus string (isBogus()) stands for "no string".
using PlatformString = icu::UnicodeString;

// --- The system encoding -----------------------------------------------------

// Makes `iconvName` the system encoding (for example "SHIFT_JIS" in tests).
// False, leaving the encoding as it was, when iconv does not know the name or
// the encoding is neither single-byte nor double-byte.
bool SetSystemEncoding(const char* iconvName);
const std::string& SystemEncodingName();

// True when the system encoding has two-byte characters.
bool SystemEncodingIsDoubleByte();

// True when bytes 0-127 are the characters U+0000-U+007F to and from the
// system encoding, so that ASCII text converts as it stands.
bool SystemEncodingKeepsAscii();

// True when `b` is the first byte of a two-byte character of the system
// encoding (taken from the encoding's lead-byte ranges).
bool IsLeadByte(unsigned char b);

// The kind of the byte at `offset` of the NUL-terminated `text`, found by
// stepping from the start: -1 the first byte of a two-byte character, 1 its
// second byte, 0 a one-byte character.
enum : int { kFirstByte = -1, kSingleByte = 0, kLastByte = 1 };
int CharacterByteType(const char* text, size_t offset);

// The most bytes one UTF-16 unit can take in the system encoding (1 or 2).
size_t MaxSystemBytesPerUnit();

// --- Conversions (all or nothing: false and an empty result on any
// character that cannot be converted) ------------------------------------------

bool SystemToUnicode(const char* bytes, size_t length, PlatformString& out);
bool UnicodeToSystem(const PlatformString& text, std::string& out);
// Lenient form for ordering only: bytes that cannot be read become U+FFFD.
PlatformString SystemToUnicodeLenient(const char* bytes, size_t length);

bool UTF8ToUnicode(const char* bytes, size_t length, PlatformString& out);
// Fails on an unpaired surrogate.
bool UnicodeToUTF8(const PlatformString& text, std::string& out);
// UTF-16 units in host order as UTF-8, lenient: an unpaired surrogate
// becomes U+FFFD.
std::string UTF16ToUTF8Lenient(const char16_t* units, size_t count);
// Wide characters (UTF-32 on this platform) as UTF-8, each unit encoded as
// it stands: no check for surrogates or values past U+10FFFF, so a caller's
// text always comes back whole.
std::string WideToUTF8(const std::wstring& text);
// The text with &, <, > and " written as their character entities, for an
// HTML or XML text or attribute value; every other byte as it stands.
std::string EscapeMarkupText(const std::string& text);

// --- Unicode comparison and case ---------------------------------------------

// Equal after canonical decomposition (NFD): a precomposed letter equals its
// decomposed form; case and diacritics count.
bool CanonicallyEqual(const PlatformString& a, const PlatformString& b);
// The same, ignoring case (full case folding of the NFD forms).
bool CanonicallyEqualIgnoringCase(const PlatformString& a, const PlatformString& b);
// The canonical decomposition (NFD) of UTF-8 text as UTF-8, cut after the
// last whole character that keeps it within `max_bytes` (a character's bytes
// are never split). Bytes that are not valid UTF-8 become U+FFFD first.
std::string DecomposedUTF8Within(const std::string& utf8, size_t max_bytes);

// The user's locale for case mapping and collation (see UserLocaleName in
// platform/os/locale.h; the root locale when none is set).
const icu::Locale& UserLocale();
// Tests only: use `name` as the user's locale (nullptr restores the real one).
void set_user_locale_for_tests(const char* name);

void ToUpperInPlace(PlatformString& text);
void ToLowerInPlace(PlatformString& text);

// --- Byte text in the system encoding ----------------------------------------

// Orders two texts by the user's locale collation: negative, 0 or positive.
int CollateSystemText(const char* a, size_t aLength, const char* b, size_t bLength);

// Upper- or lower-cases text in the system encoding in place, character by
// character; a character whose other case is not a character of the same
// byte length stays as it is, so the byte length never changes.
void UppercaseSystemText(char* text, size_t length);
void LowercaseSystemText(char* text, size_t length);

}  // namespace bw::platform
