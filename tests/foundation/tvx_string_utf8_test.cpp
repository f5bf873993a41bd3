#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"

#include "encoding_scope.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using bw::platform::PlatformString;

TVXStringUTF8 U8(const char* utf8) {
  TVXStringUTF8 s;
  s.SetUTF8(utf8);
  return s;
}

std::string Utf8Of(const TVXStringUTF8& s) {
  return s.CString();
}

TEST(TVXStringUTF8, NarrowTextIsTheSystemEncodingNotUTF8) {
  TVXStringUTF8 fromByte("\xE9");
  EXPECT_EQ(GetCFString(fromByte), PlatformString(u"\u00C8"));  // Mac Roman reading
  EXPECT_EQ(Utf8Of(U8("\xC3\xA9")), "\xC3\xA9");
  EXPECT_EQ(GetCFString(U8("\xC3\xA9")), PlatformString(u"\u00E9"));
  EXPECT_EQ(Utf8Of(TVXStringUTF8(std::string("caf\x8E"))), "caf\xC3\xA9");
  EXPECT_EQ(Utf8Of(TVXStringUTF8(TVXString31("\x8E"))), "\xC3\xA9");
  EXPECT_EQ(Utf8Of(TVXStringUTF8('\x8E')), "\xC3\xA9");
  EXPECT_EQ(Utf8Of(TVXStringUTF8(reinterpret_cast<const unsigned char*>("\x05"
                                                                        "ab\0cd"))),
            "ab");
  EXPECT_EQ(TVXStringUTF8(static_cast<const char*>(nullptr)).Length(), 0u);
  EXPECT_EQ(U8("a\xC3").Length(), 0u);  // not valid UTF-8: empty
  EXPECT_EQ(TVXStringUTF8(std::wstring(1, static_cast<wchar_t>(0xD800))).Length(), 0u);
  EXPECT_EQ(Utf8Of(TVXStringUTF8(std::wstring(L"\U0001F3A8"))), "\xF0\x9F\x8E\xA8");

  TVXStringUTF8 s;
  s = "\x8E";
  EXPECT_EQ(Utf8Of(s), "\xC3\xA9");
  s = std::string("x");
  EXPECT_EQ(Utf8Of(s), "x");
  s = TVXString15("y");
  EXPECT_EQ(Utf8Of(s), "y");
  s = std::wstring(L"\u4E00");
  EXPECT_EQ(Utf8Of(s), "\xE4\xB8\x80");
  s = s;
  EXPECT_EQ(Utf8Of(s), "\xE4\xB8\x80");
}

TEST(TVXStringUTF8, PositionsAreUTF16Units) {
  TVXStringUTF8 s =
      U8("a\xF0\x9F\x8E\xA8"
         "b");
  EXPECT_EQ(s.Length(), 4u);
  EXPECT_EQ(s.CharAt(0), u'a');
  EXPECT_EQ(s.CharAt(1), 0xD83C);
  EXPECT_EQ(s.CharAt(3), u'b');
  EXPECT_EQ(s.CharAt(4), 0);
  EXPECT_EQ(s.FindChar('b', 0), 3);
  EXPECT_EQ(s.ToWString().size(), 3u);
  EXPECT_EQ(std::wstring(s.WideCString()), L"a\U0001F3A8b");
}

TEST(TVXStringUTF8, EqualityIsCanonicalEquivalence) {
  EXPECT_TRUE(U8("\xC3\xA9") == U8("e\xCC\x81"));  // U+00E9 and e + U+0301
  EXPECT_FALSE(U8("\xC3\xA9") != U8("e\xCC\x81"));
  EXPECT_FALSE(TVXStringUTF8("A") == TVXStringUTF8("a"));
  EXPECT_FALSE(TVXStringUTF8("e") == U8("\xC3\xA9"));
  EXPECT_TRUE(TVXStringUTF8("A").EqualsIgnoreCase(TVXStringUTF8("a")));
  EXPECT_TRUE(U8("\xC3\x89").EqualsIgnoreCase(U8("e\xCC\x81")));
  EXPECT_FALSE(TVXStringUTF8("a").EqualsIgnoreCase(TVXStringUTF8("b")));
}

TEST(TVXStringUTF8, OrderingIsCodePointOrderAndKeepsCStringPointers) {
  EXPECT_TRUE(TVXStringUTF8("B") < TVXStringUTF8("a"));
  EXPECT_FALSE(TVXStringUTF8("a") < TVXStringUTF8("a"));
  // U+FF21 sorts before U+1F3A8 by UTF-16 units but after it by code point.
  EXPECT_TRUE(U8("\xEF\xBC\xA1") < U8("\xF0\x9F\x8E\xA8"));

  TVXStringUTF8 key = U8("k\xC3\xA9y");
  const char* held = key.CString();
  std::map<TVXStringUTF8, int> m{{TVXStringUTF8("a"), 1}, {key, 2}, {TVXStringUTF8("z"), 3}};
  EXPECT_EQ(m.at(key), 2);
  EXPECT_STREQ(held, "k\xC3\xA9y");  // comparing did not free the buffer
}

// Every pair of a table of texts orders as ICU's code-point comparison
// orders them: prefixes, units on either side of the surrogates, pairs,
// lone surrogates at either end and in the middle.
TEST(TVXStringUTF8, OrderingAgreesWithICUsCodePointComparison) {
  const std::u16string texts[] = {
      u"",
      u"a",
      u"ab",
      u"abc",
      u"b",
      u"\u00E9",
      u"\uC000",
      u"\uD7FF",
      u"\uE000",
      u"\uFFFF",
      u"\U0001F3A8",
      u"\U00010000",
      u"\U0010FFFF",
      u"a\U0001F3A8",
      u"a\uFF21",
      u"\xD800",
      u"\xDBFF",
      u"\xDC00",
      u"\xDFFF",
      u"\xD800"
      u"a",
      u"a\xDC00",
      u"\xDC00\xD800",
      u"\xD83C\xE000",
      u"\xDFFF\xDC00",
      u"\uE000\xDC00",
  };
  auto of = [](const std::u16string& units) {
    TVXStringUTF8 s;
    s.AssignCFString(PlatformString(units.data(), int32_t(units.size())));
    return s;
  };
  for (const std::u16string& x : texts)
    for (const std::u16string& y : texts) {
      const PlatformString px(x.data(), int32_t(x.size())), py(y.data(), int32_t(y.size()));
      EXPECT_EQ(of(x) < of(y), px.compareCodePointOrder(py) < 0)
          << x.size() << " " << int(x.empty() ? 0 : x[0]) << " / " << y.size() << " "
          << int(y.empty() ? 0 : y[0]);
    }
}

TEST(TVXStringUTF8, ConversionsOut) {
  TVXStringUTF8 cjk = U8("a\xE4\xB8\x80");
  EXPECT_EQ(cjk.ToStdString(), "");
  unsigned char pascal[256] = {7};
  EXPECT_FALSE(cjk.ToPascalString(pascal));
  EXPECT_EQ(pascal[0], 0);
  EXPECT_TRUE(U8("caf\xC3\xA9").PascalString(pascal));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal), 5),
            "\x04"
            "caf\x8E");
  EXPECT_FALSE(TVXStringUTF8(std::string(256, 'x')).ToPascalString(pascal));
  EXPECT_TRUE(TVXStringUTF8(std::string(255, 'x')).ToPascalString(pascal));
  EXPECT_EQ(pascal[0], 255);

  TVXStringUTF8 forty(std::string(40, 'q'));
  TVXString31 small("unchanged");
  forty.ToVXString(small);
  EXPECT_EQ(std::string(small.Buffer()), "unchanged");
  TVXDynamicString grows;
  forty.ToVXString(grows);
  EXPECT_EQ(std::string(grows.Buffer()), std::string(40, 'q'));
  cjk.ToVXString(small);  // fits, but cannot be represented
  EXPECT_EQ(std::string(small.Buffer()), "");

  bw::platform::HFSUniStr255 name;
  EXPECT_EQ(TVXStringUTF8(std::string(254, 'n')).ToHFSUniStr255(&name), kVXNoErr);
  EXPECT_EQ(name.length, 254);
  EXPECT_EQ(name.unicode[253], u'n');
  EXPECT_EQ(TVXStringUTF8(std::string(255, 'n')).ToHFSUniStr255(&name), 0x80010001u);

  bw::platform::AEDesc desc;
  EXPECT_EQ(TVXStringUTF8("ab").ToAEDesc(nullptr), -50);
  EXPECT_EQ(TVXStringUTF8("ab").ToAEDesc(&desc), 0);
  EXPECT_EQ(desc.descriptorType, 0x75747874u);
  ASSERT_EQ(desc.data.size(), 4u);
  char16_t first;
  std::memcpy(&first, desc.data.data(), 2);
  EXPECT_EQ(first, u'a');

  char fs[8];
  EXPECT_TRUE(U8("/t\xC3\xA9").GetFileSystemRepresentation(fs, sizeof fs));
  EXPECT_STREQ(fs, "/t\xC3\xA9");
  EXPECT_FALSE(TVXStringUTF8("/a/long/path").GetFileSystemRepresentation(fs, sizeof fs));
}

TEST(TVXStringUTF8, NumberText) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"42", 42}, {"  -17px", -17}, {"+8", 8},
               {"abc", 0}, {"", 0},          {"99999999999", INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(TVXStringUTF8(c.text).ToInteger(), c.value) << c.text;

  TVXStringUTF8 s;
  s.SetInteger(-2147483647 - 1);
  EXPECT_EQ(Utf8Of(s), "-2147483648");
  s.SetInteger64(-9000000000LL);
  EXPECT_EQ(Utf8Of(s), "-9000000000");
  const uint8_t bytes[] = {0x00, 0xFF, 0x0A};
  s.SetHexBytes(bytes, 3);
  EXPECT_EQ(Utf8Of(s), "00ff0a");
}

TEST(TVXStringUTF8, Searching) {
  TVXStringUTF8 abc("abc");
  EXPECT_EQ(abc.Find(TVXStringUTF8("b"), 0), 1);
  EXPECT_EQ(abc.Find(TVXStringUTF8("b"), 5), -1);
  EXPECT_EQ(abc.FindString(TVXStringUTF8("B"), 0), -1);  // case counts
  EXPECT_EQ(abc.Find(TVXStringUTF8(""), 0), -1);

  TVXStringUTF8 path("a/b/c");
  EXPECT_EQ(path.FindLast(TVXStringUTF8("/")), 3);
  EXPECT_EQ(path.FindLastChar('/'), 3);
  EXPECT_EQ(path.FindLastFrom(TVXStringUTF8("/"), 2), 1);
  EXPECT_EQ(path.FindLastFrom(TVXStringUTF8("b/"), 2), -1);  // would end at 3
  EXPECT_EQ(path.FindLastFrom(TVXStringUTF8("/"), -1), -1);
  EXPECT_EQ(path.FindLastChar('x'), -1);
  EXPECT_EQ(path.FindFirstOf("c/"), 1);
  EXPECT_EQ(path.FindFirstOf("xyz"), -1);
  EXPECT_EQ(TVXStringUTF8("  x").FindFirstNotOf(' '), 2);
  EXPECT_EQ(TVXStringUTF8("   ").FindFirstNotOf(' '), -1);
  EXPECT_TRUE(path.CharAtEquals(1, '/'));
  EXPECT_FALSE(path.CharAtEquals(9, '/'));
  EXPECT_FALSE(path.CharAtEqualsFirstOf(0, TVXStringUTF8()));
}

TEST(TVXStringUTF8, Editing) {
  TVXStringUTF8 s("aba");
  s.ReplaceAll(TVXStringUTF8("a"), TVXStringUTF8("aa"), 0);
  EXPECT_EQ(Utf8Of(s), "aabaa");
  TVXStringUTF8 from("a-a-a");
  from.ReplaceAll(TVXStringUTF8("a"), TVXStringUTF8(""), 1);
  EXPECT_EQ(Utf8Of(from), "a--");

  TVXStringUTF8 d("abcdef");
  EXPECT_TRUE(d.Delete(4, 100));
  EXPECT_EQ(Utf8Of(d), "abcd");
  EXPECT_TRUE(d.Delete(9, 1));
  EXPECT_EQ(Utf8Of(d), "abcd");
  d.Insert(TVXStringUTF8("XY"), 1);
  EXPECT_EQ(Utf8Of(d), "aXYbcd");
  d.Insert(TVXStringUTF8("!"), 99);
  EXPECT_EQ(Utf8Of(d), "aXYbcd!");
  d.Insert(d, 0);
  EXPECT_EQ(Utf8Of(d), "aXYbcd!aXYbcd!");
  d.Truncate(3);
  EXPECT_EQ(Utf8Of(d), "aXY");
  EXPECT_EQ(Utf8Of(d.Substring(1, 2)), "XY");
  EXPECT_EQ(Utf8Of(d.Substring(1, 99)), "XY");
  d.Clear();
  EXPECT_EQ(d.Length(), 0u);

  TVXStringUTF8 chars("banana");
  chars.ReplaceChar('a', 'o', 2);
  EXPECT_EQ(Utf8Of(chars), "banono");
  TVXStringUTF8 app("x");
  app.AppendChar('\x8E').AppendChar(0).AppendUniChar(u'\u4E00');
  EXPECT_EQ(Utf8Of(app), "x\xC3\xA9\xE4\xB8\x80");
  app += TVXStringUTF8("!");
  EXPECT_EQ(Utf8Of(app + TVXStringUTF8("?")), "x\xC3\xA9\xE4\xB8\x80!?");

  struct Ext {
    const char* in;
    const char* out;
  } exts[] = {{"photo.png", "photo"}, {"a.b.c", "a.b"}, {"plain", "plain"}};
  for (const Ext& e : exts) {
    TVXStringUTF8 n(e.in);
    n.RemoveExtension();
    EXPECT_EQ(Utf8Of(n), e.out);
  }
}

TEST(TVXStringUTF8, ReplaceCharTakesDoubleByteCodes) {
  ScopedSystemEncoding sjis("SHIFT_JIS");
  TVXStringUTF8 s("a" SJIS_A4E9C "b" SJIS_A4E9C);
  EXPECT_EQ(s.Length(), 4u);
  s.ReplaceChar(0x889F, 'x', 0);
  EXPECT_EQ(Utf8Of(s), "axbx");
  s.ReplaceChar('b', 0x82A0, 0);
  EXPECT_EQ(Utf8Of(s), "ax\xE3\x81\x82x");
}

// Seven-bit codes are replaced unit by unit where the system encoding keeps
// ASCII: the text must be what the general search and replace makes of it,
// from every start, in Mac Roman and in an encoding that does not keep
// ASCII.
TEST(TVXStringUTF8, ReplaceCharIsTheSearchAndReplaceOfTheCodes) {
  struct Case {
    const char* utf8;
    uint16_t from, to;
  } cases[] = {{"C:\\Brushes\\Oils\\", '\\', '/'},
               {"/home/a:b/c:d", ':', '/'},
               {"/no/separators/here/at/all/but/a/fairly/long/path.xml", ':', '/'},
               {"aaaa", 'a', 'a'},
               {"abab\xC3\xA9\x62", 'b', 0},
               {"x\\y", '\\', '\\'},
               {"", ':', '/'},
               {"\xE4\xB8\x80:\xF0\x9F\x8E\xA8:", ':', '-'}};
  for (const char* encoding : {"MACINTOSH", "SHIFT_JIS"}) {
    ScopedSystemEncoding scope(encoding);
    for (const Case& c : cases) {
      const TVXStringUTF8 original = U8(c.utf8);
      for (uint32_t start : {0u, 1u, 3u, original.Length(), original.Length() + 1, 0x80000000u}) {
        SCOPED_TRACE(testing::Message() << encoding << " " << c.utf8 << " from " << start);
        PlatformString what, with;
        const char from_byte = char(c.from), to_byte = char(c.to);
        ASSERT_TRUE(bw::platform::SystemToUnicode(&from_byte, 1, what));
        ASSERT_TRUE(bw::platform::SystemToUnicode(&to_byte, 1, with));
        PlatformString expected = GetCFString(original);
        const int32_t n = expected.length();
        if (start < uint32_t(n))
          expected.findAndReplace(int32_t(start), n - int32_t(start), what, 0, what.length(), with,
                                  0, with.length());
        TVXStringUTF8 s = original;
        s.ReplaceChar(c.from, c.to, start);
        EXPECT_EQ(GetCFString(s), expected);
      }
    }
  }
}

TEST(TVXStringUTF8, CaseMappingUsesTheUserLocale) {
  bw::platform::set_user_locale_for_tests("tr");
  TVXStringUTF8 s("istanbul");
  s.ToUpper();
  EXPECT_EQ(Utf8Of(s), "\xC4\xB0STANBUL");
  bw::platform::set_user_locale_for_tests("en");
  TVXStringUTF8 t(
      "Stra\xA7"
      "e");  // sharp s
  t.ToUpper();
  EXPECT_EQ(Utf8Of(t), "STRASSE");
  t.ToLower();
  EXPECT_EQ(Utf8Of(t), "strasse");
  bw::platform::set_user_locale_for_tests(nullptr);
}

TEST(TVXStringUTF8, PathsAndFileNames) {
  TVXStringUTF8 path("a/b/c");
  EXPECT_EQ(Utf8Of(path.GetLastPathComponent()), "c");
  EXPECT_EQ(Utf8Of(path.GetParentPath()), "a/b/");
  EXPECT_EQ(Utf8Of(TVXStringUTF8("a/b/").GetLastPathComponent()), "");
  EXPECT_EQ(Utf8Of(TVXStringUTF8("name").GetLastPathComponent()), "name");
  EXPECT_EQ(Utf8Of(TVXStringUTF8("name").GetParentPath()), "name");
  EXPECT_EQ(Utf8Of(GetPathSeparator()), "/");

  std::string dir = bwtest::FreshDir("utf8paths").string();
  TVXStringUTF8 folder(dir);
  EXPECT_TRUE(folder.IsDirectoryPath());
  folder.AddTrailingSlashIfDirectory();
  EXPECT_EQ(Utf8Of(folder), dir + "/");
  folder.AddTrailingSlashIfDirectory();
  EXPECT_EQ(Utf8Of(folder), dir + "/");
  TVXStringUTF8 missing(dir + "/missing");
  EXPECT_FALSE(missing.IsDirectoryPath());
  missing.AddTrailingSlashIfDirectory();
  EXPECT_EQ(Utf8Of(missing), dir + "/missing");

  struct Name {
    const char* text;
    bool valid;
  } names[] = {{"photo.png", true}, {"a:b", false},  {"   ", false},   {"..", false},
               {" a", false},       {"a.", false},   {".a", true},     {"", false},
               {"a/b", false},      {"a\\b", false}, {"a*", false},    {"q?", false},
               {"\"q\"", false},    {"<a>", false},  {"a|b", false},   {"a\rb", false},
               {"a\nb", false},     {"a ", false},   {"a b.txt", true}};
  for (const Name& n : names)
    EXPECT_EQ(TVXStringUTF8(n.text).IsValidFileName(), n.valid) << '[' << n.text << ']';
}

}  // namespace
