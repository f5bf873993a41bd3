#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TVXiostream.h"
#include "foundation/VXFile.h"
#include "foundation/VXMemMgr.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Utf8(const TVXStringUTF8& s) {
  return s.UTF8CString();
}

// Text in a writable buffer of its own, for streams that may put back.
struct Text {
  explicit Text(const char* t) : bytes(t, t + std::strlen(t) + 1) {}
  char* data() { return bytes.data(); }
  std::vector<char> bytes;
};

}  // namespace

TEST(StreamText, RealsRead) {
  struct Case {
    const char* text;
    bool ok;
    double want;
  } cases[] = {
      {"12.5e2", true, 1250.0}, {"-.25", true, -0.25},     {"3:", true, 3.0},
      {"3/", true, 3.0},        {"+7", true, 7.0},         {"1e5", true, 100000.0},
      {"2.5E-7", true, 2.5e-7}, {"5000000000", true, 5e9}, {"abc", false, 99.0},
      {"1e", false, 99.0},      {"-x", false, 99.0},
  };
  for (const auto& c : cases) {
    TVXstrstream s(c.text);
    double v = 99.0;
    s >> v;
    EXPECT_EQ(!s.fail(), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(v, c.want) << c.text;
  }
  // The colon or slash run is consumed; the next item follows.
  TVXstrstream s("3:/ 4");
  double a = 0, b = 0;
  s >> a >> b;
  EXPECT_EQ(a, 3.0);
  EXPECT_EQ(b, 4.0);
  float f = 0;
  TVXstrstream fs("0.5");
  fs >> f;
  EXPECT_EQ(f, 0.5f);
}

TEST(StreamText, RealsWritten) {
  struct Case {
    double v;
    int32_t precision;
    const char* want;
  } cases[] = {
      {0.1, 8, "0.1"},
      {-2.5, 8, "-2.5"},
      {3.0, 8, "3"},
      {0.0, 8, "0"},
      {1.23456, 3, "1.234"},
      {5e9, 8, "5000000000"},
      {-5e9, 8, "-5000000000"},
  };
  for (const auto& c : cases) {
    TVXstrstream s;
    s.precision(c.precision);
    s << c.v;
    EXPECT_EQ(std::string(s.Start(), size_t(s.Tell())), c.want) << c.v;
  }
  TVXstrstream s;
  s << 2.75f;
  EXPECT_EQ(std::string(s.Start(), size_t(s.Tell())), "2.75");
}

TEST(StreamText, Integers) {
  {
    TVXstrstream s("-1");
    uint16_t u = 0;
    s >> u;
    EXPECT_EQ(u, 65535);
  }
  {
    TVXstrstream s("-5");
    uint32_t u = 0;
    s >> u;
    EXPECT_EQ(u, 4294967291u);
  }
  {
    TVXstrstream s("+7");
    uint32_t u = 3;
    s >> u;
    EXPECT_TRUE(s.fail());
    EXPECT_EQ(u, 3u);
  }
  {
    TVXstrstream s("x");
    int32_t v = 3;
    s >> v;
    EXPECT_TRUE(s.fail());
    EXPECT_EQ(v, 0);  // a signed read stores 0 on failure
  }
  {
    // A literal read in place: the character ending a number is put back
    // without writing into the caller's text.
    static const char kText[] = "12a 34";
    TVXstrstream s(kText);
    int32_t a = 0;
    char c = 0;
    int32_t b = 0;
    s >> a >> c >> b;
    EXPECT_EQ(a, 12);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(b, 34);
  }
  TVXstrstream out;
  out << int32_t(-2147483647 - 1) << ' ' << uint32_t(4294967295u) << ' ' << int16_t(-5) << ' '
      << uint16_t(65535);
  EXPECT_EQ(std::string(out.Start(), size_t(out.Tell())), "-2147483648 4294967295 -5 65535");
  {
    // What was written reads back, the extremes of each type included.
    TVXstrstream back(out.Start());
    int32_t a = 0;
    uint32_t b = 0;
    int16_t c = 0;
    uint16_t d = 0;
    back >> a >> b >> c >> d;
    EXPECT_FALSE(back.fail());
    EXPECT_EQ(a, -2147483647 - 1);
    EXPECT_EQ(b, 4294967295u);
    EXPECT_EQ(c, -5);
    EXPECT_EQ(d, 65535);
  }
}

// A number outside its type's range fails the read; it is never taken
// wrapped into the range.
TEST(StreamText, NumbersOutsideTheirTypeFail) {
  const auto fails = [](const char* text, auto value) {
    TVXstrstream s(text);
    s >> value;
    return s.fail();
  };
  EXPECT_TRUE(fails("4294967297", uint32_t(0)));
  EXPECT_TRUE(fails("99999999999", uint32_t(0)));
  EXPECT_TRUE(fails("-2147483649", int32_t(0)));
  EXPECT_TRUE(fails("2147483648", int32_t(0)));
  EXPECT_TRUE(fails("99999999999999999999999", int32_t(0)));
  EXPECT_TRUE(fails("32768", int16_t(0)));
  EXPECT_TRUE(fails("-32769", int16_t(0)));
  EXPECT_TRUE(fails("65536", uint16_t(0)));
  EXPECT_FALSE(fails("-32768", int16_t(0)));
  EXPECT_FALSE(fails("2147483647", int32_t(0)));
  TVXstrstream s("4294967297 -2147483649 99999999999");
  uint32_t u = 7;
  s >> u;
  EXPECT_TRUE(s.fail());
  EXPECT_EQ(u, 7u);
  int32_t v = 7;
  TVXstrstream t("-2147483649");
  t >> v;
  EXPECT_TRUE(t.fail());
  EXPECT_EQ(v, 0);  // as any failed signed read
}

TEST(StreamText, TokensAndQuoting) {
  Text t("\"a\\\"b\" plain rest");
  TVXstrstream s(t.data(), 0, TVXiostream::kRead);
  TVXString255 a, b;
  s >> a >> b;
  EXPECT_STREQ(a.Buffer(), "a\"b");
  EXPECT_STREQ(b.Buffer(), "plain");
  TVXstrstream out;
  out << a;
  EXPECT_EQ(std::string(out.Start(), size_t(out.Tell())), "\"a\\\"b\"");

  TVXstrstream vs("@Wone@Mtwo@Lthree");
  TVXString255 v;
  vs >> v;
  EXPECT_STREQ(v.Buffer(), "two");

  // Tokens stop at 256 bytes; the rest stays in the stream.
  std::string longText(300, 'x');
  TVXstrstream ls(longText.c_str());
  TVXDynamicString d;
  ls >> d;
  EXPECT_EQ(d.ByteLength(), 256u);
  ls >> d;
  EXPECT_EQ(d.ByteLength(), 44u);

  // Long texts are quoted whole.
  std::string big(40000, 'q');
  TVXDynamicString bigs(big);
  TVXstrstream bo;
  bo << bigs;
  EXPECT_EQ(bo.Tell(), 40002);
}

TEST(StreamText, WordsHonourTheBufferSize) {
  TVXstrstream s("abcdefgh next");
  char small[4];
  s >> small;
  EXPECT_STREQ(small, "abc");
  char rest[16];
  s >> rest;
  EXPECT_STREQ(rest, "defgh");
  s >> rest;
  EXPECT_STREQ(rest, "next");
  bool b = false;
  TVXstrstream bs("0");
  bs >> b;
  EXPECT_TRUE(b);  // only a NUL reads as false
}

TEST(StreamText, Lines) {
  TVXstrstream s("ab\r\ncd\nlast");
  char line[16];
  EXPECT_EQ(s.GetLine(line, 15), '\n');
  EXPECT_STREQ(line, "ab");
  EXPECT_EQ(s.LastCount(), 3);
  EXPECT_EQ(s.GetUntil(line, 15), '\n');
  EXPECT_STREQ(line, "cd");
  EXPECT_EQ(s.LastCount(), 1);
  char c = 0;
  s.Get(c);
  EXPECT_EQ(c, '\n');
  EXPECT_EQ(s.GetLine(line, 2), 0);
  EXPECT_STREQ(line, "la");
  EXPECT_EQ(s.GetLine(line, 0), 0);
  EXPECT_STREQ(line, "");
}

TEST(MemoryStream, SeekReadWrite) {
  char buf[10] = {};
  TVXstrstream s(buf, 10, TVXiostream::kRead | TVXiostream::kWrite);
  s.Seek(10, TVXiostream::kFromStart);
  EXPECT_TRUE(s.eof());
  EXPECT_FALSE(s.fail());
  s.Seek(11, TVXiostream::kFromStart);
  EXPECT_TRUE(s.fail());
  EXPECT_EQ(s.Tell(), 10);
  s.Seek(4, TVXiostream::kFromEnd);
  EXPECT_EQ(s.Tell(), 6);
  s.Write("abcd", 4);
  EXPECT_TRUE(s.good());
  s.Write("x", 1);  // past a caller's buffer: fails, writes nothing
  EXPECT_TRUE(s.fail());
  EXPECT_EQ(s.Tell(), 10);
  EXPECT_EQ(s.GetSize(), 10);
  s.Seek(6, TVXiostream::kFromStart);
  char got[8] = {};
  s.Read(got, 8);
  EXPECT_TRUE(s.eof());
  EXPECT_EQ(s.LastCount(), 4);
  EXPECT_STREQ(got, "abcd");

  TVXstrstream bad(nullptr, 5, TVXiostream::kRead);
  EXPECT_TRUE(bad.fail());
  TVXstrstream badWrite(buf, 0, TVXiostream::kWrite);
  EXPECT_TRUE(badWrite.fail());
  TVXstrstream writeOnly(buf, 10, TVXiostream::kWrite);
  EXPECT_EQ(writeOnly.Size(), 0);
  EXPECT_TRUE(writeOnly.fail());
}

TEST(MemoryStream, GrowsItsOwnBufferAndHandsItOver) {
  TVXstrstream s;
  EXPECT_TRUE(s.eof());
  std::string chunk(3000, 'z');
  for (int i = 0; i < 5; ++i) s.Write(chunk.data(), int32_t(chunk.size()));
  EXPECT_TRUE(s.good());
  EXPECT_EQ(s.Tell(), 15000);
  char* b = s.TakeBuffer();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b[14999], 'z');
  VXMemMgr::DisposePtr(b);
  // Writing into a text read in place is refused.
  TVXstrstream lit("abc");
  lit.Write("x", 1);
  EXPECT_TRUE(lit.fail());
}

TEST(MemoryStream, AttachedData) {
  TVXstrstream s;
  int32_t a = 5, b = 7;
  EXPECT_EQ(s.SetData(1, &a, 4), kVXNoErr);
  EXPECT_EQ(s.SetData(2, &b, 4), kVXNoErr);
  EXPECT_EQ(s.SetData(1, &b, 4), kVXNoErr);
  int32_t got = 0;
  std::memcpy(&got, s.GetData(1), 4);
  EXPECT_EQ(got, 7);
  EXPECT_EQ(s.GetData(3), nullptr);
}

TEST(ByteSwapStream, BigEndianNumbers) {
  const uint8_t bytes[] = {0x00, 0x01};
  TVXByteSwapStream in(bytes, 2);
  uint16_t u = 0;
  in >> u;
  EXPECT_EQ(u, 1);
  uint32_t more = 9;
  in >> more;  // nothing left: unchanged, failed
  EXPECT_EQ(more, 9u);
  EXPECT_TRUE(in.fail());

  TVXByteSwapStream out;
  out << uint32_t(1) << int16_t(-2) << 1.5f << -0.1 << 'c';
  const auto* p = reinterpret_cast<const uint8_t*>(out.Start());
  EXPECT_EQ(std::vector<uint8_t>(p, p + 6), (std::vector<uint8_t>{0, 0, 0, 1, 0xFF, 0xFE}));
  EXPECT_EQ(p[6], 0x3F);  // 1.5f big-endian
  TVXByteSwapStream back(out.Start(), out.Tell());
  uint32_t a;
  int16_t b;
  float f;
  double d;
  char c;
  back >> a >> b >> f >> d >> c;
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, -2);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, -0.1);
  EXPECT_EQ(c, 'c');
}

TEST(ByteSwapStream, StringsRoundTripByKind) {
  TVXByteSwapStream out;
  TVXDynamicString dyn("growable");
  TVXString255 small("short");
  TVXString1023 wide("wide");
  out << dyn << small << wide;
  EXPECT_EQ(out.Tell(), 4 + 8 + 1 + 5 + 4 + 4);
  TVXByteSwapStream in(out.Start(), out.Tell());
  TVXDynamicString d2;
  TVXString255 s2;
  TVXString1023 w2;
  in >> d2 >> s2 >> w2;
  EXPECT_STREQ(d2.Buffer(), "growable");
  EXPECT_STREQ(s2.Buffer(), "short");
  EXPECT_STREQ(w2.Buffer(), "wide");
}

TEST(ByteSwapStream, DamagedStringLengthFails) {
  const uint8_t bytes[] = {0x7F, 0xFF, 0xFF, 0xFF, 'a', 'b'};
  TVXByteSwapStream in(bytes, sizeof bytes);
  TVXDynamicString s("keep");
  in >> s;
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(s.ByteLength(), 0u);
}

TEST(CountStream, MeasuresWrites) {
  countstream c;
  c << "hello" << int32_t(1234);
  EXPECT_EQ(c.Size(), 9u);
  c.Seek(20, TVXiostream::kFromStart);
  EXPECT_TRUE(c.eof());
  EXPECT_EQ(c.Size(), 20u);
  char x;
  c.Read(&x, 1);
  EXPECT_TRUE(c.fail());
}

TEST(FileStreamPaths, RelativeForm) {
  struct Case {
    const char* path;
    const char* base;
    const char* text;
  } cases[] = {
      {"/a/b/c/x", "/a/b/c/f", ":x"},
      {"/a/b/pics/x.png", "/a/b/doc/f.txt", "::pics:x.png"},
      {"relative/x", "/a/b/f", "relative/x"},
  };
  for (const auto& c : cases) {
    TVXStringUTF8 out, back, path, base;
    path.SetUTF8(c.path);
    base.SetUTF8(c.base);
    TVXfstream::MakeRelativePath(path, base, out);
    EXPECT_EQ(Utf8(out), c.text);
    TVXfstream::ResolveRelativePath(Utf8(out).c_str(), base, back);
    EXPECT_EQ(Utf8(back), c.path);
  }
}

TEST(FileStream, BufferedWriteReadAndContext) {
  auto dir = bwtest::FreshDir("fstream");
  std::string path = (dir / "data.txt").string();
  TVXStringUTF8 upath;
  upath.SetUTF8(path.c_str());
  {
    bool created = false;
    TVXfstream out(upath, TVXiostream::kWrite, 16, &created);
    ASSERT_TRUE(out.good());
    EXPECT_TRUE(created);
    for (int i = 0; i < 20; ++i) out << int32_t(i) << ' ';
    TVXStringUTF8 other;
    other.SetUTF8((dir / "pics" / "x.png").c_str());
    out << other;
  }
  std::string text = bwtest::ReadFileBytes(path);
  EXPECT_EQ(text.substr(0, 10), "0 1 2 3 4 ");
  EXPECT_NE(text.find("\":pics:x.png\""), std::string::npos);

  TVXfstream in(upath, TVXiostream::kRead, 8);
  ASSERT_TRUE(in.good());
  int32_t v = -1, sum = 0;
  for (int i = 0; i < 20; ++i) {
    in >> v;
    sum += v;
  }
  EXPECT_EQ(sum, 190);
  TVXStringUTF8 back;
  in >> back;
  EXPECT_EQ(Utf8(back), (dir / "pics" / "x.png").string());

  in.Seek(2, TVXiostream::kFromStart);
  TVXiostreamContext* ctx = in.CreateContext();
  ASSERT_NE(ctx, nullptr);
  TVXiostream* again = ctx->CreateStream();
  ASSERT_NE(again, nullptr);
  int32_t w = -1;
  *again >> w;
  EXPECT_EQ(w, 1);
  delete again;
  delete ctx;

  // Putback across a window boundary.
  in.Seek(8, TVXiostream::kFromStart);
  char c;
  in.Get(c);
  in.Putback(c);
  in.Putback(text[7]);
  EXPECT_EQ(in.Tell(), 7);
  in.Get(c);
  EXPECT_EQ(c, text[7]);
}

TEST(FileStream, MissingFileAndModes) {
  auto dir = bwtest::FreshDir("fstream-missing");
  TVXStringUTF8 p;
  p.SetUTF8((dir / "none.txt").c_str());
  TVXfstream r(p, TVXiostream::kRead, 64);
  EXPECT_TRUE(r.fail());
  TVXfstream w(p, TVXiostream::kWrite | TVXiostream::kNoCreate, 64);
  EXPECT_TRUE(w.fail());
  EXPECT_FALSE(std::filesystem::exists(dir / "none.txt"));
}

TEST(FileStream, UnbufferedReadsToTheEnd) {
  auto dir = bwtest::FreshDir("fstream-raw");
  std::string path = (dir / "raw.bin").string();
  std::ofstream(path) << "hello";
  TVXStringUTF8 p;
  p.SetUTF8(path.c_str());
  TVXfstream in(p, TVXiostream::kRead, 0);
  char buf[8] = {};
  in.Read(buf, 8);
  EXPECT_EQ(in.LastCount(), 5);
  EXPECT_TRUE(in.eof());
  EXPECT_STREQ(buf, "hello");
}

TEST(FileStream, ReadWriteKeepsTheBytesAroundAWrite) {
  auto dir = bwtest::FreshDir("fstream-rw");
  std::string path = (dir / "rw.txt").string();
  std::ofstream(path) << "0123456789";
  TVXStringUTF8 p;
  p.SetUTF8(path.c_str());
  {
    TVXfstream s(p, TVXiostream::kRead | TVXiostream::kWrite, 4);
    ASSERT_TRUE(s.good());
    s.Seek(3, TVXiostream::kFromStart);
    s.Write("ab", 2);
    EXPECT_EQ(s.Tell(), 5);
    char c = 0;
    s.Get(c);
    EXPECT_EQ(c, '5');
    s.Seek(0, TVXiostream::kFromEnd);
    s.Write("XYZ", 3);
    EXPECT_EQ(s.GetSize(), 13);
  }
  EXPECT_EQ(bwtest::ReadFileBytes(path), "012ab56789XYZ");
}
