#include "foundation/TVXString.h"
#include "foundation/TextEncoding.h"

#include "encoding_scope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextEncoding, SingleByteSteppingIsPointerArithmetic) {
  reset_text_encoding_for_tests();
  const char* t = "abc";
  EXPECT_FALSE(IsDoubleByteScript());
  EXPECT_EQ(CountScriptCharacters(t), 3);
  EXPECT_EQ(CharPtrAt(t, 5), t + 5);  // no check against the terminator
  EXPECT_EQ(PrevCharPtr(t, t + 3, 2), t + 1);
  EXPECT_EQ(GetCharCode("\xE9"), 0xFFE9);
  EXPECT_EQ(GetCharCode("a"), 'a');
  EXPECT_EQ(LeadByteLength('\x88'), 1);
  EXPECT_EQ(CharacterByteLength("\x88\x9F"), 1);
}

TEST(TextEncoding, DoubleByteStepping) {
  ScopedSystemEncoding sjis("SHIFT_JIS");
  ASSERT_TRUE(IsDoubleByteScript());
  const char t[] = "a" SJIS_A4E9C "b";
  EXPECT_EQ(CountScriptCharacters(t), 3);
  EXPECT_EQ(CharacterByteLength(t + 1), 2);
  EXPECT_EQ(LeadByteLength('\x88'), 2);
  EXPECT_EQ(LeadByteLength('a'), 1);
  EXPECT_EQ(GetCharCode(t + 1), 0x889F);
  EXPECT_EQ(GetCharCode(t), 'a');
  EXPECT_EQ(CharPtrAt(t, 2), t + 3);
  EXPECT_EQ(CharPtrAt(t, 10), t + 4);  // stops at the terminator
  EXPECT_EQ(PrevCharPtr(t, t + 4, 1), t + 3);
  EXPECT_EQ(PrevCharPtr(t, t + 3, 1), t + 1);  // over the whole two-byte character
  EXPECT_EQ(PrevCharPtr(t, t + 4, 9), t);      // never before the start
  // A lead byte right before the terminator counts as one character.
  EXPECT_EQ(CountScriptCharacters("a\x88"), 2);
}

TEST(TextEncoding, LoneLeadByteNeverStepsPastTheTerminator) {
  ScopedSystemEncoding sjis("SHIFT_JIS");
  const char t[] = "a\x88";
  EXPECT_EQ(CharPtrAt(t, 5), t + 2);
  EXPECT_EQ(GetCharCode(t + 1), 0xFF88);
}

TEST(TextEncoding, WideConversions) {
  reset_text_encoding_for_tests();
  // Outside the Basic Multilingual Plane: two UTF-16 units, one wide character.
  bw::platform::PlatformString pair(u"\U0001F3A8");
  ASSERT_EQ(pair.length(), 2);
  EXPECT_EQ(CFStringToWString(pair), std::wstring(L"\U0001F3A8"));
  bw::platform::PlatformString lone(u"a");
  lone.append(static_cast<char16_t>(0xDC00));
  EXPECT_EQ(CFStringToWString(lone), std::wstring(L"a?"));

  EXPECT_TRUE(WStringToCFString(std::wstring(1, static_cast<wchar_t>(0xD800))).isBogus());
  EXPECT_TRUE(WStringToCFString(std::wstring(1, static_cast<wchar_t>(0x110000))).isBogus());
  EXPECT_EQ(WStringToCFString(L"\u00E9"), bw::platform::PlatformString(u"\u00E9"));

  const std::wstring cjk = L"a\u4E00";
  EXPECT_EQ(WStringToSystemString(cjk), "");  // not in Mac Roman: all or nothing
  EXPECT_EQ(WStringToUTF8(cjk), "a\xE4\xB8\x80");
  EXPECT_EQ(UTF8ToWString("a\xC3"), L"");  // not valid UTF-8
  EXPECT_EQ(UTF8ToWString("\xC3\xA9"), L"\u00E9");
  EXPECT_EQ(SystemStringToWString("\xE9"), L"\u00C8");
  EXPECT_EQ(WStringToSystemString(L"\u00E9t\u00E9"), "\x8Et\x8E");
  EXPECT_EQ(WStringToCString(L"abc", 0x12345678), "");  // unknown encoding
  EXPECT_EQ(TVXStringToWString(TVXString255("caf\x8E")), L"caf\u00E9");
  EXPECT_EQ(WStringToSystemString(std::wstring(1, static_cast<wchar_t>(0xDFFF))), "");

  // The direct UTF-8 and UTF-16 forms against the general route, one to four
  // bytes a character, a 0 that ends the text and characters refused.
  const std::wstring texts[] = {L"", L"caf\u00E9 \u4E00\U0001F3A8\U0010FFFF",
                                std::wstring(L"ab\0cd", 5),
                                std::wstring(1, static_cast<wchar_t>(0xDBFF)),
                                std::wstring(L"a") + static_cast<wchar_t>(0x110000)};
  for (const std::wstring& w : texts) {
    EXPECT_EQ(WStringToUTF8(w), WStringToCString(w, kTextEncodingUTF8));
    if (!WStringToCFString(w).isBogus()) {
      EXPECT_EQ(CFStringToWString(WStringToCFString(w)), w);
    }
  }
  EXPECT_EQ(WStringToUTF8(std::wstring(L"ab\0cd", 5)), "ab");
  EXPECT_EQ(WStringToCFString(L"\U0001F3A8"), bw::platform::PlatformString(u"\U0001F3A8"));
}

TEST(TextEncoding, WideConversionsInADoubleByteSystemEncoding) {
  ScopedSystemEncoding sjis("SHIFT_JIS");
  EXPECT_EQ(SystemStringToWString("a" SJIS_A4E9C), L"a\u4E9C");
  EXPECT_EQ(WStringToSystemString(L"\u3042"), SJIS_HIRA_A);
  EXPECT_EQ(SystemStringToWString("a\x88"), L"");  // ends inside a character
}

// A table whose A side drops 'x', expands 'y' and 'z' through list A and maps
// 'q' to 'Q'; the B side maps 'a' to 'b' and expands 'y' through list B.
std::vector<unsigned char> SampleTable() {
  std::vector<unsigned char> d(512);
  for (int c = 0; c < 256; ++c) {
    int at = (c % 16) * 16 + c / 16;
    d[static_cast<size_t>(at)] = static_cast<unsigned char>(c);
    d[static_cast<size_t>(256 + at)] = static_cast<unsigned char>(c);
  }
  auto setA = [&](int c, int v) {
    d[static_cast<size_t>((c % 16) * 16 + c / 16)] = static_cast<unsigned char>(v);
  };
  auto setB = [&](int c, int v) {
    d[static_cast<size_t>(256 + (c % 16) * 16 + c / 16)] = static_cast<unsigned char>(v);
  };
  setA('x', 0);
  setA('y', 0x1B);
  setA('z', 0x1B);  // no entry in list A: dropped
  setA('q', 'Q');
  setB('a', 'b');
  setB('y', 0x1B);
  const std::string listA = std::string("y") + "YY" + '\0';
  d.push_back(static_cast<unsigned char>(listA.size()));
  d.insert(d.end(), listA.begin(), listA.end());
  const std::string listB = std::string("y") + "<B>" + '\0';
  d.push_back(static_cast<unsigned char>(listB.size()));
  d.insert(d.end(), listB.begin(), listB.end());
  return d;
}

TEST(TextEncoding, TranslationTable) {
  reset_text_encoding_for_tests();
  EXPECT_EQ(GetCharTranslationTable(), nullptr);
  EXPECT_EQ(TranslateChar('x', false), 'x');
  TVXString255 untouched("axb");
  untouched.Translate(false);
  EXPECT_EQ(std::string(untouched.Buffer()), "axb");

  std::vector<unsigned char> data = SampleTable();
  LoadCharTranslationTable(data.data(), static_cast<uint32_t>(data.size()));
  ASSERT_NE(GetCharTranslationTable(), nullptr);
  EXPECT_EQ(TranslateChar('q', false), 'Q');
  EXPECT_EQ(TranslateChar('a', true), 'b');

  struct Case {
    const char* in;
    bool useB;
    const char* out;
  } cases[] = {
      {"axb", false, "ab"},
      {"qyq", false, "QYYQ"},
      {"azb", false, "ab"},
      {"ayb", true, "b<B>b"},
  };
  for (const Case& c : cases) {
    TVXString255 s(c.in);
    s.Translate(c.useB);
    EXPECT_EQ(std::string(s.Buffer()), c.out) << c.in;
    EXPECT_EQ(s.ByteLength(), std::strlen(c.out));
    EXPECT_EQ(s.CharCount(), std::strlen(c.out));
  }
  // An expansion that would reach the capacity drops the byte instead; each
  // drop makes room for the next one.
  TVXString15 nearlyFull("yyyyyyyyyyyyy");  // 13 bytes
  nearlyFull.Translate(false);
  EXPECT_EQ(std::string(nearlyFull.Buffer()), std::string(12, 'Y'));
  // A growable string takes the whole expansion.
  TVXDynamicString grows("yy");
  grows.Translate(false);
  EXPECT_EQ(std::string(grows.Buffer()), "YYYY");

  DisposeCharTranslationTable();
  EXPECT_EQ(GetCharTranslationTable(), nullptr);
}

TEST(TextEncoding, DamagedTranslationResourceIsReadSafely) {
  reset_text_encoding_for_tests();
  std::vector<unsigned char> data = SampleTable();
  LoadCharTranslationTable(data.data(), 300);  // shorter than the two tables
  EXPECT_EQ(GetCharTranslationTable(), nullptr);

  // List A claims 200 bytes but the resource ends after 3 of them; its one
  // entry lacks a terminator.
  data.resize(512);
  data.push_back(200);
  data.push_back('y');
  data.push_back('Y');
  data.push_back('Y');
  LoadCharTranslationTable(data.data(), static_cast<uint32_t>(data.size()));
  ASSERT_NE(GetCharTranslationTable(), nullptr);
  EXPECT_EQ(FindCharTranslation('y', false), nullptr);
  EXPECT_EQ(GetCharTranslationTable()->listB, nullptr);
  TVXString255 s("ayb");
  s.Translate(false);
  EXPECT_EQ(std::string(s.Buffer()), "ab");
  reset_text_encoding_for_tests();
}

}  // namespace
