#include "app/autopaint/AutoPaintingSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/autopaint/AutoPaintingStyle.h"
#include "app/autopaint/DocumentSettings.h"

namespace {

using namespace bw::autopaint;

std::vector<uint8_t> Encoded(const AutoPaintingSettings& s) {
  std::vector<uint8_t> bytes(kAutoPaintSettingsBytes);
  encode_autopaint_settings(s, bytes.data());
  return bytes;
}

// The stored block holds the six slider values big-endian and everything
// else little-endian, at the offsets documents in use were written with.
TEST(AutoPaintingSettings, DefaultsSerialiseToTheStoredLayout) {
  AutoPaintingSettings s;
  InitDefaultAutoPaintingSettings(&s);
  const std::vector<uint8_t> b = Encoded(s);
  ASSERT_EQ(b.size(), 11872u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 11832, b.begin() + 11836),
            (std::vector<uint8_t>{0x00, 0x00, 0xCC, 0xCD}));  // randomness 0.8
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 11868, b.end()),
            (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x00}));  // strokeCount 1.0
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 11856, b.begin() + 11860),
            (std::vector<uint8_t>{0x00, 0x03, 0x24, 0x40}));  // rotation pi
  EXPECT_EQ(b[512], 0);                                       // copySource
  EXPECT_EQ(b[513], 1);                                       // smartStrokes
  EXPECT_EQ(b[516], 1);                                       // smartStrokeStyle, little-endian
  EXPECT_EQ(b[524], 8);                                       // 8 built-in passes
  EXPECT_EQ(b[11830], 1);                                     // strokeIndex

  AutoPaintingSettings changed = s;
  changed.copySource = true;
  changed.speed = 12345;
  changed.smartStyle.loops[3] = -7;
  std::strcpy(changed.smartStyle.variant[19], "Last");
  set_stroke_name(&changed, "Zigzag");
  AutoPaintingSettings back;
  ASSERT_TRUE(decode_autopaint_settings(Encoded(changed).data(), kAutoPaintSettingsBytes, &back));
  EXPECT_EQ(Encoded(back), Encoded(changed));
  EXPECT_EQ(stroke_name_text(back), "Zigzag");
}

// A block from a file is outside input: only a whole block is read, and its
// counts and names cannot lead the planner's walks and copies astray.
TEST(AutoPaintingSettings, AFileBlockIsCheckedBeforeUse) {
  AutoPaintingSettings s;
  std::vector<uint8_t> b = Encoded(s);
  AutoPaintingSettings kept;
  kept.speed = 7;
  EXPECT_FALSE(decode_autopaint_settings(b.data(), b.size() - 1, &kept));
  EXPECT_EQ(kept.speed, 7);

  b[524] = 25;                                  // passCount
  std::memset(b.data(), 'x', 256);              // category, no terminator
  std::memset(b.data() + 524 + 724, 'y', 256);  // pass 0's category
  b[11729] = 200;                               // stroke name length
  AutoPaintingSettings read;
  ASSERT_TRUE(decode_autopaint_settings(b.data(), b.size(), &read));
  EXPECT_EQ(read.smartStyle.passCount, 20);
  EXPECT_EQ(std::strlen(read.category), 255u);
  EXPECT_EQ(std::strlen(read.smartStyle.category[0]), 255u);
  EXPECT_LE(stroke_name_text(read).size(), 100u);
  b[524] = 0xFF;
  b[525] = 0xFF;  // -1
  ASSERT_TRUE(decode_autopaint_settings(b.data(), b.size(), &read));
  EXPECT_EQ(read.smartStyle.passCount, 0);
}

// Names are cut to their field on a character boundary, never inside a
// character.
TEST(AutoPaintingSettings, LongNamesAreCutOnACharacterBoundary) {
  AutoPaintingSettings s;
  std::string name(99, 'a');
  name += "\xC3\xA9\xC3\xA9";  // two two-byte characters: 103 bytes
  set_stroke_name(&s, name);
  EXPECT_EQ(stroke_name_text(s), std::string(99, 'a'));
  AutoPaintingStyle style;
  std::string brush(254, 'b');
  brush += "\xE2\x82\xAC";  // a three-byte character past 255
  copy_brush_name(style.category, brush);
  EXPECT_EQ(std::string(style.category), std::string(254, 'b'));
  copy_brush_name(style.variant, "Round");
  EXPECT_STREQ(style.variant, "Round");
}

TEST(AutoPaintingSettings, StrokeModeSetsItsFourFlags) {
  struct Case {
    int16_t mode;
    bool copy, smart, use_smart, custom;
  };
  for (const Case& c : {Case{1, true, false, false, false}, Case{2, false, true, true, false},
                        Case{3, false, false, false, true}, Case{0, false, true, true, false}}) {
    AutoPaintingSettings s;
    set_stroke_mode(&s, c.mode);
    EXPECT_EQ(s.copySource, c.copy) << c.mode;
    EXPECT_EQ(s.smartStrokes, c.smart) << c.mode;
    EXPECT_EQ(s.useSmartSettings, c.use_smart) << c.mode;
    EXPECT_EQ(s.customStrokes, c.custom) << c.mode;
  }
}

}  // namespace
