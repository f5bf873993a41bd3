#include "app/framework/mac/Color.h"

#include <gtest/gtest.h>

#include <cstring>

namespace colortest {

using Quarn::Brushwerk::Utility::Color;

struct Case {
  const char* what;
  Color color;
  uint8_t a, r, g, b;
};

TEST(ColorValues, ConvertBetweenEveryForm) {
  const Case cases[] = {
      {"opaque pixel word", Color::FromPixel(0x00BEBEBE), 255, 190, 190, 190},
      {"transparent pixel word", Color::FromPixel(0xFF000000), 0, 0, 0, 0},
      {"hex with prefix", Color::FromHexString(L"0xffff0000"), 255, 255, 0, 0},
      {"hex without prefix", Color::FromHexString(L"ffff0000"), 255, 255, 0, 0},
      {"six digits have no alpha", Color::FromHexString(L" 00ff00 "), 0, 0, 255, 0},
      {"what follows the number is ignored", Color::FromHexString(L"0X80102030;"), 128, 16, 32, 48},
      {"empty text", Color::FromHexString(L""), 0, 0, 0, 0},
      {"no number", Color::FromHexString(L"none"), 0, 0, 0, 0},
      {"reading stops at the first other letter", Color::FromHexString(L"blue"), 0, 0, 0, 0xB},
      {"beyond 32 bits", Color::FromHexString(L"1ffffffff"), 0, 0, 0, 0},
      {"narrow text", Color::FromString("ff102030"), 255, 16, 32, 48},
      {"16-bit colour", Color::FromRGBColor({0xFF00, 0x80FF, 0x00FF}), 255, 255, 128, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.color, Color(c.a, c.r, c.g, c.b));
  }
  EXPECT_EQ(Color::FromPixel(0x00BEBEBE).ToPixel(), 0x00BEBEBEu);
  EXPECT_EQ(Color(255, 255, 0, 0).ToHexString(), L"0xffff0000");
  EXPECT_EQ(Color().ToHexString(), L"0x00000000");
  const Color round = Color(0x12, 0x34, 0x56, 0x78);
  EXPECT_EQ(Color::FromHexString(round.ToHexString()), round);
  EXPECT_EQ(Color(255, 255, 128, 1).ToRGBColor(),
            (bw::platform::RGBColor16{0xFF00, 0x8000, 0x100}));
  // The bytes are the ARGB word in little-endian order.
  const auto bytes = round.ToARGBBytes();
  uint32_t word = 0;
  std::memcpy(&word, bytes.data(), 4);
  EXPECT_EQ(word, round.ToARGB());
  EXPECT_EQ(Color::FromARGBBytes(bytes.data()), round);
}

TEST(ColorValues, SetDrawingColoursAsFractionsOf255) {
  bw::platform::cg::Context context(2, 2);
  Color(0, 255, 128, 0).SetFillColor(&context);
  EXPECT_EQ(context.FillColor().alpha, 0.0);
  EXPECT_EQ(context.FillColor().red, 1.0);
  EXPECT_DOUBLE_EQ(context.FillColor().green, 128 / 255.0);
  Color(255, 0, 0, 51).SetStrokeColor(&context);
  EXPECT_DOUBLE_EQ(context.StrokeColor().blue, 0.2);
  EXPECT_EQ(context.StrokeColor().alpha, 1.0);
}

}  // namespace colortest
