// The system-text conversions go through UCS-4 and take the UTF-16 step
// themselves; they must answer as a direct conversion to and from UTF-16
// does, for every byte, every unit and every broken sequence, down to the
// errno of a failure.
#include "platform/os/text.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace bw::platform {
namespace {

// A conversion's result, or nothing and the errno it failed with.
template <typename T>
using Answer = std::pair<std::optional<T>, int>;

// The direct conversions: all or nothing, as SystemToUnicode and
// UnicodeToSystem promise.
class Direct {
 public:
  explicit Direct(const char* encoding)
      : toUnicode_(iconv_open("UTF-16LE", encoding)),
        fromUnicode_(iconv_open(encoding, "UTF-16LE")) {}
  ~Direct() {
    iconv_close(toUnicode_);
    iconv_close(fromUnicode_);
  }
  Direct(const Direct&) = delete;
  Direct& operator=(const Direct&) = delete;

  Answer<std::u16string> ToUnicode(const std::string& bytes) const {
    std::string out;
    if (!Run(toUnicode_, bytes.data(), bytes.size(), out)) return {std::nullopt, lastError};
    std::u16string units(out.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
      units[i] = static_cast<char16_t>(static_cast<unsigned char>(out[2 * i]) |
                                       static_cast<unsigned char>(out[2 * i + 1]) << 8);
    return {units, 0};
  }
  Answer<std::string> FromUnicode(const std::u16string& units) const {
    std::string in;
    for (char16_t u : units) {
      in.push_back(static_cast<char>(u & 0xFF));
      in.push_back(static_cast<char>(u >> 8));
    }
    std::string out;
    if (!Run(fromUnicode_, in.data(), in.size(), out)) return {std::nullopt, lastError};
    return {out, 0};
  }
  // 0 converted, 1 incomplete, 2 invalid.
  int Try(const std::string& bytes) const {
    char out[64];
    char* ip = const_cast<char*>(bytes.data());
    char* op = out;
    size_t il = bytes.size(), ol = sizeof out;
    iconv(toUnicode_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(toUnicode_, &ip, &il, &op, &ol) != static_cast<size_t>(-1)) return 0;
    return errno == EINVAL ? 1 : 2;
  }

 private:
  static bool Run(iconv_t cd, const char* in, size_t length, std::string& out) {
    out.clear();
    if (length == 0) return true;
    std::string buffer(length * 8 + 16, '\0');
    char* ip = const_cast<char*>(in);
    char* op = buffer.data();
    size_t il = length, ol = buffer.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) != 0) return Failed();
    if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return Failed();
    out.assign(buffer.data(), buffer.size() - ol);
    return true;
  }
  static bool Failed() {
    lastError = errno;
    return false;
  }

  static inline int lastError = 0;
  iconv_t toUnicode_;
  iconv_t fromUnicode_;
};

Answer<std::u16string> ToUnicode(const std::string& bytes) {
  PlatformString s;
  errno = 0;
  if (!SystemToUnicode(bytes.data(), bytes.size(), s)) {
    const int error = errno;
    EXPECT_TRUE(s.isEmpty());
    return {std::nullopt, error};
  }
  return {std::u16string(s.getBuffer(), static_cast<size_t>(s.length())), 0};
}

Answer<std::string> FromUnicode(const std::u16string& units) {
  std::string out = "old";
  const PlatformString text(units.data(), static_cast<int32_t>(units.size()));
  errno = 0;
  if (!UnicodeToSystem(text, out)) {
    const int error = errno;
    EXPECT_EQ(out, "");
    return {std::nullopt, error};
  }
  return {out, 0};
}

std::string Hex(const std::u16string& units) {
  std::string text;
  for (char16_t u : units) text += std::to_string(unsigned(u)) + " ";
  return text;
}

std::string Hex(const std::string& bytes) {
  std::string text;
  for (char b : bytes) text += std::to_string(unsigned(static_cast<unsigned char>(b))) + " ";
  return text;
}

// Mac Roman, a double-byte encoding, and one with characters past the
// basic plane and pairs of code points for one character.
class SystemTextConverter : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { ASSERT_TRUE(SetSystemEncoding(GetParam())); }
  void TearDown() override { ASSERT_TRUE(SetSystemEncoding("MACINTOSH")); }
};

TEST_P(SystemTextConverter, BytesReadAsTheDirectConversionReadsThem) {
  const Direct direct(GetParam());
  bool lead = false;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(IsLeadByte(static_cast<unsigned char>(b)), b != 0 && direct.Try(one) == 1) << b;
    lead = lead || IsLeadByte(static_cast<unsigned char>(b));
    EXPECT_EQ(ToUnicode(one), direct.ToUnicode(one)) << b;
    EXPECT_EQ(ToUnicode("a" + one + "z"), direct.ToUnicode("a" + one + "z")) << b;
  }
  EXPECT_EQ(SystemEncodingIsDoubleByte(), lead);
  // Every pair, and each pair behind a lone lead byte and before one.
  for (int b = 0; b < 256; ++b) {
    for (int t = 0; t < 256; ++t) {
      const std::string two{static_cast<char>(b), static_cast<char>(t)};
      ASSERT_EQ(ToUnicode(two), direct.ToUnicode(two)) << Hex(two);
      if (t % 17 == 0) {
        const std::string around = "\x81" + two + "\x88";
        ASSERT_EQ(ToUnicode(around), direct.ToUnicode(around)) << Hex(around);
      }
    }
  }
}

TEST_P(SystemTextConverter, UnitsWrittenAsTheDirectConversionWritesThem) {
  const Direct direct(GetParam());
  // Every unit alone and between letters, lone surrogates among them.
  for (int u = 0; u < 0x10000; ++u) {
    const std::u16string one(1, static_cast<char16_t>(u));
    ASSERT_EQ(FromUnicode(one), direct.FromUnicode(one)) << u;
    const std::u16string around = u"a" + one + u"z";
    ASSERT_EQ(FromUnicode(around), direct.FromUnicode(around)) << u;
  }
  // Pairs across the planes, reversed pairs, a lead at the end, a trail
  // first, two leads, and a character with a combining mark.
  std::vector<std::u16string> cases;
  for (char16_t lead = 0xD800; lead <= 0xDBFF; lead += 7)
    for (char16_t trail = 0xDC00; trail <= 0xDFFF; trail += 31) {
      cases.push_back({lead, trail});
      cases.push_back({trail, lead});
      cases.push_back({u'x', lead, trail, u'y'});
    }
  for (const char16_t lead : {0xD800, 0xD840, 0xD869, 0xDBFF})
    for (char16_t trail = 0xDC00; trail <= 0xDFFF; ++trail) cases.push_back({lead, trail});
  cases.push_back({u'a', 0xD840});
  cases.push_back({0xDC00, u'a'});
  cases.push_back({0x4E00, 0xD840});
  cases.push_back({0x4E00, 0xDC00, u'a'});
  cases.push_back({0xFFFF, 0xD840, 0xD840});
  cases.push_back({0xD840, 0xD840, 0xDC00});
  cases.push_back({0xFEFF, u'a'});
  cases.push_back({0xFFFE, u'a'});
  cases.push_back({0x00CA, 0x0304, u'a', 0x00CA});
  cases.push_back({0x00EA, 0x030C});
  for (const std::u16string& c : cases) ASSERT_EQ(FromUnicode(c), direct.FromUnicode(c)) << Hex(c);
}

TEST_P(SystemTextConverter, TextGoesRoundAsBefore) {
  const Direct direct(GetParam());
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (!IsLeadByte(static_cast<unsigned char>(b))) all.push_back(static_cast<char>(b));
  const Answer<std::u16string> read = ToUnicode(all);
  EXPECT_EQ(read, direct.ToUnicode(all));
  if (read.first) {
    EXPECT_EQ(FromUnicode(*read.first), direct.FromUnicode(*read.first));
  }
  std::string ascii;
  std::u16string asciiUnits;
  for (int b = 0; b < 128; ++b) {
    ascii.push_back(static_cast<char>(b));
    asciiUnits.push_back(static_cast<char16_t>(b));
  }
  EXPECT_EQ(SystemEncodingKeepsAscii(), direct.ToUnicode(ascii).first == asciiUnits &&
                                            direct.FromUnicode(asciiUnits).first == ascii);
}

INSTANTIATE_TEST_SUITE_P(Encodings, SystemTextConverter,
                         ::testing::Values("MACINTOSH", "SHIFT_JIS", "BIG5-HKSCS"));

}  // namespace
}  // namespace bw::platform
