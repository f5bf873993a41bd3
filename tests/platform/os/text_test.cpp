#include "platform/os/text.h"
#include "platform/os/locale.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <string>

namespace bw::platform {
namespace {

PlatformString U(const char16_t* s) {
  return PlatformString(s);
}

// Switches the system encoding for one test and restores Mac Roman after.
class PlatformTextShiftJIS : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetSystemEncoding("SHIFT_JIS")); }
  void TearDown() override { ASSERT_TRUE(SetSystemEncoding("MACINTOSH")); }
};

TEST(PlatformText, MacRomanIsTheDefaultSystemEncoding) {
  EXPECT_EQ(SystemEncodingName(), "MACINTOSH");
  EXPECT_FALSE(SystemEncodingIsDoubleByte());
  EXPECT_EQ(MaxSystemBytesPerUnit(), 1u);
  for (int b = 0; b < 256; ++b) EXPECT_FALSE(IsLeadByte(static_cast<unsigned char>(b)));
  PlatformString s;
  ASSERT_TRUE(SystemToUnicode("\xE9\x8E", 2, s));
  EXPECT_EQ(s, U(u"\u00C8\u00E9"));
  std::string back;
  ASSERT_TRUE(UnicodeToSystem(s, back));
  EXPECT_EQ(back, "\xE9\x8E");
  ASSERT_TRUE(SystemToUnicode("a\\~\0z", 5, s));
  EXPECT_EQ(s, PlatformString(u"a\\~\0z", 5));
  ASSERT_TRUE(UnicodeToSystem(s, back));
  EXPECT_EQ(back, std::string("a\\~\0z", 5));
}

TEST(PlatformText, ConversionsAreAllOrNothing) {
  std::string out = "old";
  EXPECT_FALSE(UnicodeToSystem(U(u"a\u4E00b"), out));  // not in Mac Roman
  EXPECT_EQ(out, "");
  PlatformString u(u"old");
  EXPECT_FALSE(UTF8ToUnicode("a\xC3", 2, u));  // truncated sequence
  EXPECT_TRUE(u.isEmpty());
  EXPECT_FALSE(UTF8ToUnicode("\xED\xA0\x80", 3, u));  // encoded surrogate
  ASSERT_TRUE(UTF8ToUnicode("\xF0\x9F\x8E\xA8", 4, u));
  EXPECT_EQ(u.length(), 2);
  EXPECT_TRUE(UnicodeToUTF8(u, out));
  EXPECT_EQ(out, "\xF0\x9F\x8E\xA8");
  PlatformString lone;
  lone.append(static_cast<char16_t>(0xD800));
  EXPECT_FALSE(UnicodeToUTF8(lone, out));
  EXPECT_EQ(out, "");
}

// Seven-bit text is taken without the converter, both ways: it must come
// out as the converter makes it, at each length and with NUL and DEL in it,
// and text with one wider byte or unit anywhere must still go to the
// converter.
TEST(PlatformText, SevenBitUTF8IsWhatTheConverterMakes) {
  const std::string cases[] = {"",
                               "a",
                               std::string("\0", 1),
                               std::string("a\0b\x7F", 4),
                               "/home/someone/Brushes/Oils/Round Camelhair.xml",
                               std::string(300, 'x'),
                               "caf\xC3\xA9",
                               "\xC3\xA9t\xC3\xA9",
                               std::string(40, 'y') + "\xE2\x82\xAC",
                               "a\xC3",
                               std::string(17, 'z') + "\xFF"};
  for (const std::string& text : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8(nullptr, 0, &needed, text.data(), int32_t(text.size()), &status);
    std::u16string expected(size_t(needed), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(expected.data(), needed, nullptr, text.data(), int32_t(text.size()), &status);
    PlatformString got(u"old");
    const bool ok = UTF8ToUnicode(text.data(), text.size(), got);
    EXPECT_EQ(ok, bool(U_SUCCESS(status)));
    if (ok) {
      EXPECT_EQ(got, PlatformString(expected.data(), int32_t(expected.size())));
    } else {
      EXPECT_TRUE(got.isEmpty());
    }
  }
  // And back: seven-bit units are their bytes, any wider unit (a lone
  // surrogate among them) goes to the converter.
  const std::u16string units[] = {u"a",
                                  std::u16string(u"\0x\x7F", 3),
                                  std::u16string(300, u'q'),
                                  u"/Brushes/Oils/Round.xml",
                                  u"caf\u00E9",
                                  std::u16string(33, u'w') + u"\u0080",
                                  u"\U0001F3A8",
                                  std::u16string(20, u'k') + char16_t(0xDC00)};
  for (const std::u16string& text : units) {
    SCOPED_TRACE(testing::PrintToString(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strToUTF8(nullptr, 0, &needed, text.data(), int32_t(text.size()), &status);
    std::string expected(size_t(needed), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(expected.data(), needed, nullptr, text.data(), int32_t(text.size()), &status);
    std::string got = "old";
    const bool ok = UnicodeToUTF8(PlatformString(text.data(), int32_t(text.size())), got);
    EXPECT_EQ(ok, bool(U_SUCCESS(status)));
    EXPECT_EQ(got, ok ? expected : std::string());
  }
}

TEST(PlatformText, UnknownOrWiderEncodingsAreRefused) {
  EXPECT_FALSE(SetSystemEncoding("NO-SUCH-ENCODING"));
  EXPECT_FALSE(SetSystemEncoding("UTF-8"));  // characters of three and four bytes
  EXPECT_EQ(SystemEncodingName(), "MACINTOSH");
}

// Bytes below 0x80 are not ASCII in every encoding: Shift-JIS reads 0x5C
// as the yen sign and 0x7E as the overline, both ways.
TEST_F(PlatformTextShiftJIS, SevenBitTextFollowsTheEncoding) {
  PlatformString s;
  ASSERT_TRUE(SystemToUnicode("a\\~", 3, s));
  EXPECT_EQ(s, U(u"a\u00A5\u203E"));
  std::string back;
  ASSERT_TRUE(UnicodeToSystem(U(u"a\u00A5\u203E"), back));
  EXPECT_EQ(back, "a\\~");
}

TEST_F(PlatformTextShiftJIS, LeadBytesComeFromTheEncoding) {
  EXPECT_TRUE(SystemEncodingIsDoubleByte());
  EXPECT_EQ(MaxSystemBytesPerUnit(), 2u);
  EXPECT_TRUE(IsLeadByte(0x81));
  EXPECT_TRUE(IsLeadByte(0x9F));
  EXPECT_TRUE(IsLeadByte(0xE0));
  EXPECT_FALSE(IsLeadByte('a'));
  EXPECT_FALSE(IsLeadByte(0xA1));  // half-width katakana: one byte

  const char text[] =
      "a\x88\x9F"
      "b";  // a, U+4E9C, b
  EXPECT_EQ(CharacterByteType(text, 0), kSingleByte);
  EXPECT_EQ(CharacterByteType(text, 1), kFirstByte);
  EXPECT_EQ(CharacterByteType(text, 2), kLastByte);
  EXPECT_EQ(CharacterByteType(text, 3), kSingleByte);
  // A trail byte that looks like a lead byte is still a trail byte.
  const char twice[] = "\x88\x88\x88\x88";
  EXPECT_EQ(CharacterByteType(twice, 1), kLastByte);
  EXPECT_EQ(CharacterByteType(twice, 2), kFirstByte);

  PlatformString s;
  ASSERT_TRUE(SystemToUnicode(text, 4, s));
  EXPECT_EQ(s, U(u"a\u4E9Cb"));
  EXPECT_FALSE(SystemToUnicode("a\x88", 2, s));  // lone lead byte
}

// One pass into a buffer as long as the bytes: every width of character,
// texts past the string's own storage, and refusals that leave it empty.
TEST(PlatformText, UTF8ToUnicodeAtEveryWidthAndLength) {
  const std::string four = "\xF0\x9F\x8E\xA8";  // two units from four bytes
  std::string longMixed;
  for (int i = 0; i < 40; ++i) longMixed += "a\xC3\xA9\xE4\xB8\x80" + four;
  const std::string valid[] = {
      "A",
      std::string("a\0z", 3),
      "\xC2\x80\xDF\xBF",
      "\xE0\xA0\x80\xEF\xBF\xBF",
      four,
      four + four + four + four + four + four + four + four,
      std::string(300, 'x'),
      longMixed,
  };
  for (const std::string& text : valid) {
    PlatformString u(u"old");
    ASSERT_TRUE(UTF8ToUnicode(text.data(), text.size(), u)) << text;
    EXPECT_EQ(u, PlatformString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size()))))
        << text;
  }
  const std::string invalid[] = {
      "\x80",                  // a continuation byte alone
      "\xC0\xAF",              // an overlong form
      "\xF4\x90\x80\x80",      // beyond U+10FFFF
      longMixed + "\xE4\xB8",  // cut short at the end of a long text
  };
  for (const std::string& text : invalid) {
    PlatformString u(u"old");
    EXPECT_FALSE(UTF8ToUnicode(text.data(), text.size(), u)) << text.size();
    EXPECT_TRUE(u.isEmpty()) << text.size();
  }
}

TEST(PlatformText, WideTextToUTF8AtEveryLengthBoundary) {
  const struct {
    std::wstring wide;
    std::string utf8;
  } cases[] = {
      {L"", ""},
      {L"A\x7F", "A\x7F"},
      {L"\x80\x7FF", "\xC2\x80\xDF\xBF"},
      {L"\x800\xFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
      {L"\x10000\x1F58C", "\xF0\x90\x80\x80\xF0\x9F\x96\x8C"},
  };
  for (const auto& c : cases) EXPECT_EQ(bw::platform::WideToUTF8(c.wide), c.utf8) << c.utf8;
}

TEST(PlatformText, CanonicalEquivalenceAndCase) {
  EXPECT_TRUE(CanonicallyEqual(U(u"\u00E9"), U(u"e\u0301")));
  EXPECT_FALSE(CanonicallyEqual(U(u"A"), U(u"a")));
  EXPECT_FALSE(CanonicallyEqual(U(u"e"), U(u"\u00E9")));
  // Texts below U+00C0 on both sides are compared unit for unit.
  EXPECT_TRUE(CanonicallyEqual(U(u"Bold \u00AB1\u00BB"), U(u"Bold \u00AB1\u00BB")));
  EXPECT_FALSE(CanonicallyEqual(U(u"Bold"), U(u"Bold Italic")));
  EXPECT_FALSE(CanonicallyEqual(U(u"\u00A8"), U(u" \u0308")));
  EXPECT_TRUE(CanonicallyEqualIgnoringCase(U(u"A"), U(u"a")));
  EXPECT_TRUE(CanonicallyEqualIgnoringCase(U(u"\u00C9"), U(u"e\u0301")));
  EXPECT_FALSE(CanonicallyEqualIgnoringCase(U(u"a"), U(u"b")));
}

TEST(PlatformText, CaseMappingFollowsTheUserLocale) {
  set_user_locale_for_tests("en");
  PlatformString s(u"istanbul");
  ToUpperInPlace(s);
  EXPECT_EQ(s, U(u"ISTANBUL"));
  set_user_locale_for_tests("tr");
  s = u"istanbul";
  ToUpperInPlace(s);
  EXPECT_EQ(s, U(u"\u0130STANBUL"));
  set_user_locale_for_tests(nullptr);
}

TEST(PlatformText, SystemTextCaseKeepsByteLength) {
  char text[] = "abc\x8E\xA7z";  // abc, e-acute, sharp s, z
  UppercaseSystemText(text, 6);
  EXPECT_STREQ(text, "ABC\x83\xA7Z");  // E-acute; sharp s has no one-byte capital
  LowercaseSystemText(text, 6);
  EXPECT_STREQ(text, "abc\x8E\xA7z");
}

TEST(PlatformText, CollationOrdersByTheLocaleNotTheBytes) {
  set_user_locale_for_tests("en");
  EXPECT_LT(CollateSystemText("a", 1, "B", 1), 0);     // bytes would say 'B' < 'a'
  EXPECT_LT(CollateSystemText("\x8E", 1, "f", 1), 0);  // e-acute before f
  EXPECT_EQ(CollateSystemText("abc", 3, "abc", 3), 0);
  EXPECT_GT(CollateSystemText("b", 1, "a", 1), 0);
  set_user_locale_for_tests(nullptr);
}

TEST(PlatformLocale, DecimalPoint) {
  EXPECT_EQ(DecimalPointOfLocale("C"), '.');
  EXPECT_EQ(DecimalPointOfLocale("xx_NOWHERE"), '.');
  override_user_decimal_point_for_tests(',');
  EXPECT_EQ(UserDecimalPoint(), ',');
  override_user_decimal_point_for_tests(0);
  EXPECT_EQ(UserDecimalPoint(), DecimalPointOfLocale(""));
}

}  // namespace
}  // namespace bw::platform
