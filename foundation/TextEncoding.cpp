#include "foundation/TextEncoding.h"

#include "foundation/TVXString.h"
#include "foundation/VXMemMgr.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>

namespace {

struct EncodingState {
  bool known = false;
  bool doubleByte = false;
  TVXCharTranslationTable* table = nullptr;
};

EncodingState& EncodingGlobals() {
  static EncodingState state;
  return state;
}

// A wide character's bits as a code point: a negative one comes out above
// the Unicode range.
uint32_t CodePoint(wchar_t w) {
  return static_cast<uint32_t>(w);
}

bool IsValidScalar(wchar_t w) {
  const uint32_t v = CodePoint(w);
  return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF);
}

bool IsSevenBit(wchar_t w) {
  return CodePoint(w) < 0x80;
}

// The first `length` characters, all seven-bit, as their bytes.
std::string SevenBitBytes(const std::wstring& w, size_t length) {
  std::string out(length, '\0');
  for (size_t i = 0; i < length; ++i) out[i] = static_cast<char>(w[i]);
  return out;
}

// Decodes bytes in `encoding` into a platform string; false when refused.
bool Decode(const char* bytes, size_t length, uint32_t encoding,
            bw::platform::PlatformString& out) {
  switch (encoding) {
    case kTextEncodingSystem:
      return bw::platform::SystemToUnicode(bytes, length, out);
    case kTextEncodingUTF8:
      return bw::platform::UTF8ToUnicode(bytes, length, out);
    default:
      out.remove();
      return false;
  }
}

bool Encode(const bw::platform::PlatformString& s, uint32_t encoding, std::string& out) {
  switch (encoding) {
    case kTextEncodingSystem:
      return bw::platform::UnicodeToSystem(s, out);
    case kTextEncodingUTF8:
      return bw::platform::UnicodeToUTF8(s, out);
    default:
      out.clear();
      return false;
  }
}

// Copies a replacement list (length byte and its bytes) out of the resource,
// cut at the end of the data. Null when the list is empty.
unsigned char* CopyList(const unsigned char* data, uint32_t size, uint32_t offset,
                        uint32_t* listBytes) {
  *listBytes = 0;
  if (offset >= size) return nullptr;
  uint32_t length = data[offset];
  if (length > size - offset - 1) length = size - offset - 1;
  *listBytes = length;
  if (length == 0) return nullptr;
  auto* block = static_cast<unsigned char*>(VXMemMgr::NewPtr(length + 1));
  if (!block) return nullptr;
  block[0] = static_cast<unsigned char>(length);
  std::memcpy(block + 1, data + offset + 1, length);
  return block;
}

}  // namespace

bool IsDoubleByteScript() {
  EncodingState& st = EncodingGlobals();
  if (!st.known) {
    st.doubleByte = bw::platform::SystemEncodingIsDoubleByte();
    st.known = true;
  }
  return st.doubleByte;
}

int16_t CharacterByteLength(const char* p) {
  if (!p || !IsDoubleByteScript()) return 1;
  return bw::platform::CharacterByteType(p, 0) == bw::platform::kFirstByte ? 2 : 1;
}

int16_t LeadByteLength(char lead) {
  if (!IsDoubleByteScript()) return 1;
  return bw::platform::IsLeadByte(static_cast<unsigned char>(lead)) ? 2 : 1;
}

int32_t CountScriptCharacters(const char* text) {
  if (!text) return 0;
  if (!IsDoubleByteScript()) return static_cast<int32_t>(std::strlen(text));
  int32_t count = 0;
  const char* p = text;
  while (*p) {
    ++count;
    if (CharacterByteLength(p) == 2) {
      if (p[1] == 0) break;
      p += 2;
    } else {
      p += 1;
    }
  }
  return count;
}

uint16_t GetCharCode(const char* p) {
  if (IsDoubleByteScript() && CharacterByteLength(p) == 2 && p[1] != 0)
    return static_cast<uint16_t>((static_cast<unsigned char>(p[0]) << 8) |
                                 static_cast<unsigned char>(p[1]));
  return static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(p[0])));
}

const char* CharPtrAt(const char* text, int16_t index) {
  if (!IsDoubleByteScript()) return text + index;
  const char* p = text;
  for (int16_t i = 0; i < index && *p; ++i) p += (CharacterByteLength(p) == 2 && p[1] != 0) ? 2 : 1;
  return p;
}

const char* PrevCharPtr(const char* start, const char* p, int16_t count) {
  if (!IsDoubleByteScript() || !start || p < start || p > start + std::strlen(start))
    return p - count;
  for (int16_t i = 0; i < count && p > start; ++i) {
    int kind = bw::platform::CharacterByteType(start, static_cast<size_t>(p - 1 - start));
    p -= (kind == bw::platform::kLastByte && p - 2 >= start) ? 2 : 1;
  }
  return p;
}

uint32_t SystemTextEncoding() {
  return kTextEncodingSystem;
}

std::wstring CFStringToWString(const bw::platform::PlatformString& s) {
  std::wstring out;
  if (s.isBogus()) return out;
  out.reserve(static_cast<size_t>(s.length()));
  for (int32_t i = 0; i < s.length();) {
    UChar32 c = s.char32At(i);
    bool lone = U_IS_SURROGATE(c);
    out.push_back(lone ? L'?' : static_cast<wchar_t>(c));
    i += U16_LENGTH(c);
  }
  return out;
}

bw::platform::PlatformString WStringToCFString(const std::wstring& w) {
  bw::platform::PlatformString out;
  if (w.size() > size_t(INT32_MAX / 2)) {
    out.setToBogus();
    return out;
  }
  // Written into the string's own buffer: at most two units a character.
  char16_t* units = out.getBuffer(static_cast<int32_t>(w.size() * 2));
  if (units == nullptr) return out;
  int32_t n = 0;
  for (wchar_t c : w) {
    if (!IsValidScalar(c)) {
      out.releaseBuffer(0);
      out.setToBogus();
      return out;
    }
    U16_APPEND_UNSAFE(units, n, static_cast<UChar32>(CodePoint(c)));
  }
  out.releaseBuffer(n);
  return out;
}

std::wstring CStringToWString(const std::string& s, uint32_t encoding) {
  bw::platform::PlatformString u;
  if (!Decode(s.c_str(), std::strlen(s.c_str()), encoding, u)) return std::wstring();
  return CFStringToWString(u);
}

std::string WStringToCString(const std::wstring& w, uint32_t encoding) {
  // Seven-bit text, the most of what is converted, is its own bytes in
  // UTF-8 and in a system encoding that keeps ASCII: no platform string
  // between. A 0 ends the C-string form, so text holding one goes the long way.
  const bool keeps_ascii =
      encoding == kTextEncodingUTF8 ||
      (encoding == kTextEncodingSystem && bw::platform::SystemEncodingKeepsAscii());
  if (keeps_ascii &&
      std::all_of(w.begin(), w.end(), [](wchar_t c) { return c != 0 && IsSevenBit(c); }))
    return SevenBitBytes(w, w.size());
  bw::platform::PlatformString u = WStringToCFString(w);
  if (u.isBogus()) return std::string();
  std::string out;
  if (!Encode(u, encoding, out)) return std::string();
  // The platform's C-string form ends at the first 0 byte.
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::string WStringToUTF8(const std::wstring& w) {
  // As WStringToCString would give it, without the platform string between:
  // empty when any character is not a Unicode scalar value, and ended at
  // the first 0.
  const size_t end = std::min(w.find(L'\0'), w.size());
  if (std::all_of(w.begin(), w.end(), IsSevenBit)) return SevenBitBytes(w, end);
  if (!std::all_of(w.begin(), w.end(), IsValidScalar)) return std::string();
  return bw::platform::WideToUTF8(w.substr(0, end));
}
std::wstring UTF8ToWString(const std::string& s) {
  return CStringToWString(s, kTextEncodingUTF8);
}
std::string WStringToSystemString(const std::wstring& w) {
  return WStringToCString(w, SystemTextEncoding());
}
std::wstring SystemStringToWString(const std::string& s) {
  return CStringToWString(s, SystemTextEncoding());
}

std::wstring TVXStringToWString(const TVXString& s) {
  const char* text = s.Buffer();
  return SystemStringToWString(text ? std::string(text) : std::string());
}

void LoadCharTranslationTable(const unsigned char* data, uint32_t size) {
  EncodingState& st = EncodingGlobals();
  DisposeCharTranslationTable();
  if (!data || size < 512) return;
  auto* table = new TVXCharTranslationTable;
  for (int c = 0; c < 256; ++c) {
    int at = (c % 16) * 16 + c / 16;
    table->tableA[c] = data[at];
    table->tableB[c] = data[256 + at];
  }
  uint32_t lengthA = 0, lengthB = 0;
  table->listA = CopyList(data, size, 512, &lengthA);
  table->listB = CopyList(data, size, 513 + lengthA, &lengthB);
  st.table = table;
}

void DisposeCharTranslationTable() {
  EncodingState& st = EncodingGlobals();
  if (!st.table) return;
  if (st.table->listA) VXMemMgr::DisposePtr(st.table->listA);
  if (st.table->listB) VXMemMgr::DisposePtr(st.table->listB);
  delete st.table;
  st.table = nullptr;
}

TVXCharTranslationTable* GetCharTranslationTable() {
  return EncodingGlobals().table;
}

uint8_t TranslateChar(uint8_t c, bool useB) {
  const TVXCharTranslationTable* t = EncodingGlobals().table;
  if (!t) return c;
  return useB ? t->tableB[c] : t->tableA[c];
}

const char* FindCharTranslation(uint8_t key, bool useB) {
  const TVXCharTranslationTable* t = EncodingGlobals().table;
  if (!t) return nullptr;
  const unsigned char* list = useB ? t->listB : t->listA;
  if (!list) return nullptr;
  uint32_t remaining = list[0];
  const unsigned char* p = list + 1;
  while (remaining > 0) {
    unsigned char entryKey = *p;
    const unsigned char* text = p + 1;
    const void* end = std::memchr(text, 0, remaining - 1);
    if (!end) return nullptr;  // an entry without its terminator ends the list
    if (entryKey == key) return reinterpret_cast<const char*>(text);
    uint32_t entryBytes = static_cast<uint32_t>(static_cast<const unsigned char*>(end) - p) + 1;
    remaining -= entryBytes;
    p += entryBytes;
  }
  return nullptr;
}

void reset_text_encoding_for_tests() {
  DisposeCharTranslationTable();
  EncodingGlobals().known = false;
}
