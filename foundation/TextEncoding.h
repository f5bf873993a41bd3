// Stepping through text in the system encoding, where a character is one
// byte or, with a double-byte system encoding, one or two bytes; conversions
// between narrow strings (system encoding or UTF-8), wide strings (UTF-32
// code points in wchar_t), platform strings (UTF-16) and byte strings; and
// the character translation table loaded at start-up.
//
// A character of a double-byte encoding is passed as a 16-bit code, lead byte
// x 256 + trail byte. Conversions are all or nothing: text that cannot be
// represented gives an empty result.
#pragma once

#include "platform/os/text.h"

#include <cstdint>
#include <string>

class TVXString;

// --- Double-byte text (NUL-terminated, system encoding) -----------------------

// True when the system encoding has two-byte characters. Decided on the first
// call and kept for the rest of the run.
bool IsDoubleByteScript();
// 2 when the byte at p is the first byte of a two-byte character, else 1.
int16_t CharacterByteLength(const char* p);
// 1 in a single-byte script; otherwise CharacterByteLength of `lead`.
int16_t LeadByteLength(char lead);
// The number of characters up to the terminator; a lead byte directly before
// the terminator counts as one character.
int32_t CountScriptCharacters(const char* text);
// Lead x 256 + trail for a two-byte character, else the byte sign-extended.
uint16_t GetCharCode(const char* p);
// The character `index` characters after `text`. In a single-byte script this
// is text + index with no check against the terminator; otherwise stepping
// stops at the terminator.
const char* CharPtrAt(const char* text, int16_t index);
// p moved back over `count` whole characters, never before start (a plain
// p - count in a single-byte script or when p is not inside the text).
const char* PrevCharPtr(const char* start, const char* p, int16_t count);

// --- Conversions ---------------------------------------------------------------

// Encoding numbers. kTextEncodingSystem stands for the system encoding
// (whatever the platform layer has set); others are refused (empty result).
constexpr uint32_t kTextEncodingSystem = 0;
constexpr uint32_t kTextEncodingUTF16 = 0x00000100;
constexpr uint32_t kTextEncodingUTF8 = 0x08000100;
constexpr uint32_t kTextEncodingUTF32LE = 0x1C000100;

uint32_t SystemTextEncoding();

// The characters of s as UTF-32; an unpaired surrogate becomes '?'.
std::wstring CFStringToWString(const bw::platform::PlatformString& s);
// A platform string of w, or a bogus string (isBogus()) when w is not valid
// UTF-32 (a surrogate or a value beyond U+10FFFF).
bw::platform::PlatformString WStringToCFString(const std::wstring& w);
// s (read up to its first 0 byte) decoded from `encoding`; empty when invalid.
std::wstring CStringToWString(const std::string& s, uint32_t encoding);
// w encoded in `encoding` (up to its first U+0000); empty when w is not valid
// UTF-32 or any character cannot be represented.
std::string WStringToCString(const std::wstring& w, uint32_t encoding);
std::string WStringToUTF8(const std::wstring& w);
std::wstring UTF8ToWString(const std::string& s);
std::string WStringToSystemString(const std::wstring& w);
std::wstring SystemStringToWString(const std::string& s);
std::wstring TVXStringToWString(const TVXString& s);

// --- Character translation table ---------------------------------------------

// Two byte maps (0 drops the byte, 0x1B replaces it by the text keyed by it in
// the matching list) and two replacement lists (a length byte, then entries:
// key byte, NUL-terminated text), each null when empty.
struct TVXCharTranslationTable {
  uint8_t tableA[256] = {};
  uint8_t tableB[256] = {};
  unsigned char* listA = nullptr;
  unsigned char* listB = nullptr;
};

// Replaces the process's table by one read from the 'TRSL' resource data:
// table A and table B (256 bytes each, stored column by column: the entry for
// c at (c % 16) * 16 + c / 16), then list A (length byte L1 and L1 bytes),
// then list B right after it. Data shorter than the two tables leaves no
// table; lists are cut at the end of the data.
void LoadCharTranslationTable(const unsigned char* data, uint32_t size);
void DisposeCharTranslationTable();
TVXCharTranslationTable* GetCharTranslationTable();
// The entry for c in table B (useB) or A; c itself when there is no table.
uint8_t TranslateChar(uint8_t c, bool useB);
// The replacement text keyed by `key` in list B (useB) or A, or null.
const char* FindCharTranslation(uint8_t key, bool useB);

// Tests only: forget the cached double-byte answer (after the platform's
// system encoding was changed) and drop the translation table.
void reset_text_encoding_for_tests();
