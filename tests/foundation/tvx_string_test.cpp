#include "foundation/TVXString.h"
#include "foundation/VXMemMgr.h"

#include "encoding_scope.h"
#include "platform/os/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string StringText(const TVXString& s) {
  return std::string(s.Buffer(), s.ByteLength());
}

TEST(TVXString, FixedCapacityCutsSilentlyByteByByte) {
  TVXString15 s("abcdefghijklmnopqrst");
  EXPECT_EQ(StringText(s), "abcdefghijklmno");
  EXPECT_EQ(s.ByteLength(), 15u);
  EXPECT_EQ(s.CharCount(), 15u);
  EXPECT_EQ(s.Buffer()[15], 0);

  TVXString255 s255;
  s255 = std::string(300, 'x');
  EXPECT_EQ(s255.ByteLength(), 255u);
  TVXString1023 big(std::string(300, 'y'));
  unsigned char pascal[256];
  big.ToPascalString(pascal);
  EXPECT_EQ(pascal[0], 255);
  EXPECT_EQ(pascal[255], 'y');

  TVXString31 fromNull(static_cast<const char*>(nullptr));
  EXPECT_EQ(fromNull.ByteLength(), 0u);
  TVXString31 counted("ab\0cd", 5);  // counted bytes may hold a 0
  EXPECT_EQ(counted.ByteLength(), 5u);
  EXPECT_EQ(counted.CharCount(), 2u);  // counting stops at the 0
}

TEST(TVXString, Substrings) {
  TVXString31 src("abcdef");
  EXPECT_EQ(StringText(TVXString31(src, 2, 0)), "cdef");
  EXPECT_EQ(StringText(TVXString31(src, 2, 2)), "cd");
  EXPECT_EQ(StringText(TVXString31(src, 4, 100)), "ef");
  EXPECT_EQ(StringText(TVXString31(src, 6, 1)), "");
  EXPECT_EQ(StringText(TVXString15(TVXString63(std::string(40, 'q')), 1, 0)), std::string(15, 'q'));
  EXPECT_EQ(StringText(TVXDynamicString(src, 1, 3)), "bcd");
}

TEST(TVXString, Appending) {
  TVXString15 s("abcdefghijklmno");
  s += 'p';
  s += TVXString15("zz");
  EXPECT_EQ(StringText(s), "abcdefghijklmno");

  TVXString15 t("abcdefghijklm");
  t += TVXString15("xyz");
  EXPECT_EQ(StringText(t), "abcdefghijklmxy");

  TVXString15 code;
  code.AppendLongCode(0x54455854);
  EXPECT_EQ(StringText(code), "TEXT");
  TVXDynamicString dcode("<");
  dcode.AppendLongCode(0x54455854);
  EXPECT_EQ(StringText(dcode), "<TEXT");

  TVXString31 self("ab");
  self += self;
  EXPECT_EQ(StringText(self), "abab");
}

TEST(TVXString, TwoByteCharacterThatDoesNotFitIsNotAppended) {
  ScopedSystemEncoding sjis("SHIFT_JIS");
  TVXString15 s("abcdefghijklmn");  // one byte of room
  s.AppendCharCode(0x889F);
  EXPECT_EQ(StringText(s), "abcdefghijklmn");
  EXPECT_EQ(s.CharCount(), 14u);
  s.AppendCharCode('o');
  EXPECT_EQ(s.CharCount(), 15u);

  TVXString15 room("abcdefghijklm");  // two bytes of room
  room.AppendCharCode(0x889F);
  EXPECT_EQ(StringText(room), "abcdefghijklm" SJIS_A4E9C);
  EXPECT_EQ(room.ByteLength(), 15u);
  EXPECT_EQ(room.CharCount(), 14u);

  TVXDynamicString d("a");
  d.AppendCharCode(0x889F);
  d.AppendLongCode(0x82A0889F);  // two two-byte characters
  EXPECT_EQ(StringText(d), "a" SJIS_A4E9C SJIS_HIRA_A SJIS_A4E9C);
  EXPECT_EQ(d.CharCount(), 4u);
}

TEST(TVXString, DeleteTruncateKeepRange) {
  TVXString31 s("abcdef");
  EXPECT_TRUE(s.Delete(2, 100));
  EXPECT_EQ(StringText(s), "ab");
  TVXString31 t("abcdef");
  EXPECT_FALSE(t.Delete(6, 1));
  EXPECT_FALSE(t.Delete(-1, 1));
  EXPECT_FALSE(t.Delete(1, 0));
  EXPECT_TRUE(t.Delete(1, 2));
  EXPECT_EQ(StringText(t), "adef");
  t.Truncate(2);
  EXPECT_EQ(StringText(t), "ad");
  t.Truncate(9);
  EXPECT_EQ(StringText(t), "ad");

  TVXString31 k("abcdef");
  k.KeepRange(2, 3);
  EXPECT_EQ(StringText(k), "cde");
  k.KeepRange(-1, 2);
  EXPECT_EQ(StringText(k), "cd");
  k.KeepRange(1, 99);
  EXPECT_EQ(StringText(k), "d");
  EXPECT_EQ(TVXString31("abcdef").RangeByteLength(4, 10), 2u);
}

TEST(TVXString, DoubleByteEditingKeepsCharactersWhole) {
  ScopedSystemEncoding sjis("SHIFT_JIS");
  TVXString31 s("a" SJIS_A4E9C "b" SJIS_HIRA_A);
  EXPECT_EQ(s.ByteLength(), 6u);
  EXPECT_EQ(s.CharCount(), 4u);
  EXPECT_EQ(s.CharAt(1), 0x889F);
  EXPECT_EQ(s.CharAt(2), 'b');
  EXPECT_EQ(s.RangeByteLength(1, 2), 3u);
  EXPECT_EQ(s.FindChar(0x82A0, 0), 3);
  EXPECT_EQ(s.FindCharBackward(0x889F, 3), 1);
  EXPECT_EQ(s.FindCharBackward(0x889F, 0), -1);

  TVXString31 d(s);
  EXPECT_TRUE(d.Delete(1, 1));
  EXPECT_EQ(StringText(d), "ab" SJIS_HIRA_A);

  // Replacing: one byte by two, two by one, two by two.
  TVXString31 r(s);
  r.SetCharAt(0x82A0, 0);
  EXPECT_EQ(StringText(r), SJIS_HIRA_A SJIS_A4E9C "b" SJIS_HIRA_A);
  r.SetCharAt('x', 1);
  EXPECT_EQ(StringText(r), SJIS_HIRA_A "xb" SJIS_HIRA_A);
  r.SetCharAt(0x889F, 3);
  EXPECT_EQ(StringText(r), SJIS_HIRA_A "xb" SJIS_A4E9C);
  EXPECT_EQ(r.CharCount(), 4u);
  TVXString15 full("abcdefghijklmno");
  full.SetCharAt(0x889F, 0);  // would need a sixteenth byte
  EXPECT_EQ(StringText(full), "abcdefghijklmno");

  // The search advances by whole characters: the trail byte of a fullwidth
  // 'B' is the byte of 'a' but no match.
  TVXString31 f(SJIS_FW_B "a");
  EXPECT_EQ(f.Find(TVXString15("a"), 0), 1);
  TVXString31 k(s);
  k.KeepRange(1, 2);
  EXPECT_EQ(StringText(k), SJIS_A4E9C "b");
}

TEST(TVXString, Searching) {
  TVXString31 s("abc");
  EXPECT_EQ(s.Find(TVXString15(""), 0), 0);
  EXPECT_EQ(s.Find(TVXString15("b"), 2), -1);
  EXPECT_EQ(s.Find(TVXString15("bc"), 0), 1);
  EXPECT_EQ(s.Find(TVXString15("b"), -1), -1);
  EXPECT_EQ(s.Find(TVXString15("b"), 3), -1);
  EXPECT_EQ(s.Find(TVXString15("cd"), 0), -1);
  EXPECT_EQ(s.FindChar('c', 0), 2);
  EXPECT_EQ(s.FindChar('a', 1), -1);
  EXPECT_EQ(s.FindCharBackward('a', 2), 0);
  EXPECT_EQ(s.CharAt(-4), 'a');
  EXPECT_EQ(s.CharAt(3), 0);
  EXPECT_EQ(TVXString15("\xE9").CharAt(0), 0xE9);          // plain byte in a single-byte script
  EXPECT_EQ(TVXString15("x\xE9").FindChar(0xFFE9, 0), 1);  // sign-extended code
}

TEST(TVXString, InsertingIntoFixedAndDynamicStrings) {
  struct Case {
    const char* text;
    const char* insert;
    int32_t index;
    const char* result;
  } cases[] = {
      {"abcdef", "XY", 2, "abXYcdef"},
      {"abcdef", "XY", 6, "abcdefXY"},
      {"abcdef", "XY", 7, "abcdef"},  // beyond the end
      {"abcdef", "XY", -1, "abcdef"},
      {"abcdef", "", 1, "abcdef"},
      {"abcdefghijklm", "XYZ", 2, "abXYZcdefghijkl"},          // the tail is cut
      {"abcdefghijklm", "0123456789", 10, "abcdefghij01234"},  // the text is cut
  };
  for (const Case& c : cases) {
    TVXString15 s(c.text);
    s.Insert(TVXString31(c.insert), c.index);
    EXPECT_EQ(StringText(s), c.result) << c.text << " + " << c.insert;
    EXPECT_EQ(s.CharCount(), std::strlen(c.result));
  }
  TVXDynamicString d("abcdefghijklm");
  d.Insert(TVXString31("0123456789"), 10);
  EXPECT_EQ(StringText(d), "abcdefghij0123456789klm");
  EXPECT_EQ(d.Capacity(), 23u);
  d.Insert(d, 0);
  EXPECT_EQ(d.ByteLength(), 46u);
}

TEST(TVXString, DynamicStringGrowsExactlyToNeed) {
  TVXDynamicString s("0123456789");
  EXPECT_EQ(s.Capacity(), 10u);
  s += TVXString15("abcde");
  EXPECT_EQ(s.Capacity(), 15u);
  EXPECT_EQ(StringText(s), "0123456789abcde");
  EXPECT_TRUE(s.IsGrowable());
  EXPECT_FALSE(TVXString15().IsGrowable());

  TVXDynamicString copy(s);
  copy = "x";
  EXPECT_EQ(StringText(copy), "x");
  EXPECT_EQ(StringText(s), "0123456789abcde");
  TVXDynamicString moved(std::move(copy));
  EXPECT_EQ(StringText(moved), "x");
  TVXDynamicString wide(std::wstring(L"caf\u00E9"));
  EXPECT_EQ(StringText(wide), "caf\x8E");
  wide = std::wstring(L"\u4E00");  // not in the system encoding
  EXPECT_EQ(StringText(wide), "");
  TVXDynamicString big(std::string(5000, 'b'));
  EXPECT_EQ(big.ByteLength(), 5000u);
  big += 'c';
  EXPECT_EQ(big.ByteLength(), 5001u);
  EXPECT_EQ(big.CharAt(5000), 'c');
}

TEST(TVXString, ComparisonAndCase) {
  bw::platform::set_user_locale_for_tests("en");
  EXPECT_TRUE(TVXString31("apple") < TVXString31("Banana"));  // collation, not bytes
  EXPECT_TRUE(TVXString31("b") > TVXString31("a"));
  EXPECT_TRUE(TVXString31("a") <= TVXString31("a"));
  EXPECT_TRUE(TVXString31("\x8E"
                          "t\x8E") < TVXString31("f"));  // e-acute sorts with e
  EXPECT_FALSE(TVXString31("abc") == TVXString31("ABC"));
  EXPECT_TRUE(TVXString31("abc") == TVXDynamicString("abc"));
  EXPECT_TRUE(TVXString31("abc") != TVXString31("abd"));
  EXPECT_LT(TVXString31("B").Compare(TVXString31("a")), 0);
  EXPECT_TRUE(TVXString::EqualsIgnoreCase(TVXString31("caf\x8E"), TVXString31("CAF\x83")));
  EXPECT_FALSE(TVXString::EqualsIgnoreCase(TVXString31("abc"), TVXString31("abd")));

  TVXString31 c("hELLO wORLD");
  c.Capitalize();
  EXPECT_EQ(StringText(c), "Hello world");
  TVXString31 u(
      "stra\xA7"
      "e \x8E");  // sharp s keeps its one byte
  u.ToUpper();
  EXPECT_EQ(StringText(u),
            "STRA\xA7"
            "E \x83");
  bw::platform::set_user_locale_for_tests(nullptr);
}

TEST(TVXString, AssignmentFormsAndLengthPrefixedStrings) {
  TVXString31 s("keep");
  s.SetCString(nullptr);
  EXPECT_EQ(StringText(s), "keep");
  s.SetPascalString(
      reinterpret_cast<const unsigned char*>("\x03"
                                             "abcdef"));
  EXPECT_EQ(StringText(s), "abc");
  char out[8];
  s.CopyToCString(out);
  EXPECT_STREQ(out, "abc");
  TVXString15 dest;
  CopyStringTo(s, dest);
  EXPECT_EQ(StringText(dest), "abc");
  s = s;
  EXPECT_EQ(StringText(s), "abc");

  TVXString1023 joined = TVXString15("ab") + TVXString15("cd");
  EXPECT_EQ(StringText(joined), "abcd");
  EXPECT_EQ(StringText(TVXString15("ab") + std::string("e")), "abe");
  EXPECT_EQ(StringText(TVXString15("ab") + "f"), "abf");
  EXPECT_EQ((TVXString1023(std::string(1000, 'a')) + std::string(100, 'b')).ByteLength(), 1023u);

  unsigned char p[8] = {9, 9, 9};
  copy_pascal_string(p, nullptr);
  EXPECT_EQ(p[0], 0);
  copy_pascal_string(p, reinterpret_cast<const unsigned char*>("\x02xy"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p), 3), "\x02xy");
  EXPECT_EQ(PascalToStdString(reinterpret_cast<const unsigned char*>("\x05"
                                                                     "ab\0cd")),
            "ab");
  EXPECT_EQ(PascalToStdString(nullptr), "");
}

}  // namespace

namespace {

uint8_t RefuseEverything(void*, uint32_t, uintptr_t) {
  return 2;
}

TEST(TVXString, DynamicStringWithoutMemoryActsEmptyAndRecovers) {
  VXMemMgr::SetTemporaryMemoryFallback(false);
  VXMemMgr::SetAllocationFilter(&RefuseEverything, 0);  // large blocks fail
  TVXDynamicString big(std::string(5000, 'b'));
  EXPECT_EQ(big.Buffer(), nullptr);
  EXPECT_EQ(big.Capacity(), 0u);
  EXPECT_EQ(big.ByteLength(), 0u);
  EXPECT_EQ(big.CharCount(), 0u);
  EXPECT_EQ(big.Find(TVXString15(""), 0), -1);
  EXPECT_FALSE(big.Delete(0, 1));
  EXPECT_NE(VXMemMgr::GetLastError(), kVXNoErr);

  TVXDynamicString grows("abc");
  grows += TVXDynamicString(std::string(1, 'x'));
  grows.SetByteLength(6000);  // the growth fails: the string is left empty
  EXPECT_EQ(grows.Buffer(), nullptr);
  EXPECT_EQ(grows.ByteLength(), 0u);
  VXMemMgr::reset_for_tests();

  big = "small again";
  EXPECT_EQ(StringText(big), "small again");
}

}  // namespace
